#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kalvor {

// The scan window's list as a report keeps it: one row per terminal, with what became of the
// settings written to it and when.
struct ScanReportRow {
    QString index;
    QString character;
    QString model;
    QString version;
    QString note;
    QString result;  // empty where nothing was written
    QString time;    // of the result
};

// Comma-separated values with a header row: UTF-8, CRLF line ends, and every field that holds
// a comma, a quote or a line break in quotes, its quotes doubled.
QByteArray scanReportCsv(const QList<ScanReportRow>& rows);

QString scanReportFilter();
// The path with ".csv" added when it has no extension of its own.
QString scanReportPath(const QString& chosenPath);

// An existing file is replaced only once everything is written. The reason it could not be
// written, or an empty string.
QString saveScanReport(const QList<ScanReportRow>& rows, const QString& path);

}  // namespace kalvor
