#include "monitor/TrafficFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace kalvor {

namespace {

const QString BytesFilter = QStringLiteral("Байты с линии (*.bin)");
const QString TextFilter = QStringLiteral("Текст, как в окне (*.txt)");
// A piece at a time, so that a large journal never stands in memory twice.
constexpr qint64 PieceSize = 1 << 16;
constexpr qint64 RowsPerPiece = 1024;

bool writeBytes(const TrafficLog& log, QSaveFile& file) {
    for (qint64 at = 0; at < log.size();) {
        const QByteArrayView piece = log.piece(at, log.size());
        if (file.write(piece.data(), piece.size()) != piece.size()) {
            return false;
        }
        at += piece.size();
    }
    return true;
}

bool writeText(const TrafficLog& log, const TrafficRows* rows, QSaveFile& file) {
    if (rows == nullptr) {
        for (qint64 at = 0; at < log.size(); at += PieceSize) {
            if (file.write(log.text(at, at + PieceSize).toUtf8()) < 0) {
                return false;
            }
        }
        return true;
    }
    QString text;
    for (qint64 row = 0; row < rows->rowCount(); ++row) {
        text += rows->row(row).text;
        text += u'\n';
        if ((row + 1) % RowsPerPiece == 0 || row + 1 == rows->rowCount()) {
            if (file.write(text.toUtf8()) < 0) {
                return false;
            }
            text.clear();
        }
    }
    return true;
}

}  // namespace

QString trafficFileFilters() {
    return BytesFilter + QStringLiteral(";;") + TextFilter;
}

TrafficFileChoice trafficFileChoice(const QString& path, const QString& filter) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"bin") {
        return {path, TrafficFileFormat::Bytes};
    }
    if (suffix == u"txt") {
        return {path, TrafficFileFormat::Text};
    }
    const bool text = filter == TextFilter;
    const QString extension = text ? QStringLiteral("txt") : QStringLiteral("bin");
    const TrafficFileFormat format = text ? TrafficFileFormat::Text : TrafficFileFormat::Bytes;
    if (!suffix.isEmpty()) {
        return {path, format};
    }
    return {path.endsWith(u'.') ? path + extension : path + u'.' + extension, format};
}

QString saveTraffic(const TrafficLog& log, const TrafficRows* rows, TrafficFileFormat format,
                    const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    const bool written =
        format == TrafficFileFormat::Bytes ? writeBytes(log, file) : writeText(log, rows, file);
    if (!written) {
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
