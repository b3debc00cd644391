/*
 * Turns scan report rows into CSV text and writes it to a file. A field is quoted only when it
 * needs to be, each line ends in CRLF after a fixed header row, and the whole text is encoded as
 * UTF-8 before saveWholeFile writes it.
 */
#include "service/ScanReport.h"

#include "settings/SavedFile.h"

#include <QFileInfo>

namespace kalvor {

namespace {
QString csvField(const QString& text) {
    // A field with no comma, quote, CR or LF goes out as it is; otherwise a"b becomes "a""b".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r')) {
        return text;
    }
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString csvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        quoted.append(csvField(field));
    }
    return quoted.join(u',') + QStringLiteral("\r\n");
}
}  // namespace

QByteArray scanReportCsv(const QList<ScanReportRow>& rows) {
    QString text =
        csvLine({QStringLiteral("Индекс"), QStringLiteral("Символ"), QStringLiteral("Модель"),
                 QStringLiteral("Версия"), QStringLiteral("Примечание"),
                 QStringLiteral("Результат"), QStringLiteral("Время")});
    for (const ScanReportRow& row : rows) {
        text += csvLine(
            {row.index, row.character, row.model, row.version, row.note, row.result, row.time});
    }
    return text.toUtf8();
}

QString scanReportFilter() {
    return QStringLiteral("Отчёт CSV (*.csv)");
}

QString scanReportPath(const QString& chosenPath) {
    // A path that already has a suffix is kept as chosen; "report." becomes "report.csv" rather
    // than "report..csv".
    if (!QFileInfo(chosenPath).suffix().isEmpty()) {
        return chosenPath;
    }
    return chosenPath.endsWith(u'.') ? chosenPath + QStringLiteral("csv")
                                     : chosenPath + QStringLiteral(".csv");
}

QString saveScanReport(const QList<ScanReportRow>& rows, const QString& path) {
    return saveWholeFile(path, scanReportCsv(rows));
}

}  // namespace kalvor
