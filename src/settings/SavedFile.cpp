/*
 * Writes through QSaveFile, which fills a temporary file and puts it in place only at commit; any
 * failing step returns its error text.
 */
#include "settings/SavedFile.h"

#include <QSaveFile>

namespace kalvor {

QString saveWholeFile(const QString& path, const QByteArray& contents) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

}  // namespace kalvor
