/*
 * Saves the traffic log as raw bytes, pane text or pcapng, and loads it back from raw bytes or
 * pcapng. trafficFileChoice() settles the format and path from a save dialog's answer.
 * saveTraffic() writes through a QSaveFile, so a failed save leaves any existing file as it was.
 * loadTraffic() maps the file where it can, then appends it to the log. The Formats table ties
 * each format to its extension and filter, and its first entry is the default.
 */
#include "monitor/TrafficFile.h"

#include "KalvorVersion.h"
#include "monitor/MonitorText.h"
#include "monitor/PcapngJournal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>

namespace kalvor {

namespace {

const QString BytesFilter = QStringLiteral("Байты с линии (*.bin)");
const QString TextFilter = QStringLiteral("Текст, как в окне (*.txt)");
const QString PcapngFilter = QStringLiteral("Журнал для Wireshark (*.pcapng)");
const QString JournalsFilter = QStringLiteral("Журналы (*.pcapng *.bin)");
const QString BytesExtension = QStringLiteral("bin");

struct FormatName {
    TrafficFileFormat format;
    QString extension;
    const QString& filter;
};
const std::array<FormatName, 3> Formats{{
    {TrafficFileFormat::Bytes, BytesExtension, BytesFilter},
    {TrafficFileFormat::Text, QStringLiteral("txt"), TextFilter},
    {TrafficFileFormat::Pcapng, QStringLiteral("pcapng"), PcapngFilter},
}};

// A piece at a time, so that a large journal never stands in memory twice.
constexpr qint64 PieceSize = 1 << 16;
constexpr qint64 RowsPerPiece = 1024;

// The monitor's bytes, as the plain pane shows them.
bool writeBytes(const MonitorText& text, QSaveFile& file) {
    for (qint64 at = 0; at < text.size();) {
        // piece() returns only bytes that lie together, so the loop advances by what it got. A
        // short write stops the loop.
        const QByteArrayView piece = text.piece(at, text.size());
        if (file.write(piece.data(), piece.size()) != piece.size()) {
            return false;
        }
        at += piece.size();
    }
    return true;
}

bool writeText(const MonitorText& monitorText, const TrafficRows* rows, QSaveFile& file) {
    if (rows == nullptr) {
        for (qint64 at = 0; at < monitorText.size(); at += PieceSize) {
            // A negative result means an error. The UTF-8 byte count differs from the character
            // count, so it is not compared.
            if (file.write(monitorText.text(at, at + PieceSize).toUtf8()) < 0) {
                return false;
            }
        }
        return true;
    }
    QString text;
    for (qint64 row = 0; row < rows->rowCount(); ++row) {
        text += rows->row(row).text;
        text += u'\n';
        // Text is flushed every RowsPerPiece rows and after the last row. With zero rows nothing
        // is written, and the file ends up empty.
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
    return BytesFilter + QStringLiteral(";;") + TextFilter + QStringLiteral(";;") + PcapngFilter;
}

TrafficFileChoice trafficFileChoice(const QString& path, const QString& filter) {
    // A known extension, in any letter case, wins over the chosen filter.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const FormatName& name : Formats) {
        if (suffix == name.extension) {
            return {path, name.format};
        }
    }
    const FormatName* chosen = &Formats[0];  // the bytes, unless another filter was chosen
    for (const FormatName& name : Formats) {
        if (filter == name.filter) {
            chosen = &name;
        }
    }
    // An unknown extension is kept as typed but takes the filter's format. For example, report.log
    // with the text filter stays report.log and is written as text.
    if (!suffix.isEmpty()) {
        return {path, chosen->format};
    }
    // A trailing dot is not doubled: with the bytes filter, both "log." and "log" become log.bin.
    return {path.endsWith(u'.') ? path + chosen->extension : path + u'.' + chosen->extension,
            chosen->format};
}

QString saveTraffic(const TrafficLog& log, const TrafficRows* rows, const QString& portName,
                    TrafficFileFormat format, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    MonitorText monitorText(log);
    monitorText.update();
    bool written = false;
    switch (format) {
        case TrafficFileFormat::Bytes:
            written = writeBytes(monitorText, file);
            break;
        case TrafficFileFormat::Text:
            written = writeText(monitorText, rows, file);
            break;
        case TrafficFileFormat::Pcapng:
            written = writePcapng(
                log, {QStringLiteral("Kalvor ") + QLatin1String(KalvorVersion), portName}, file);
            break;
    }
    // The reason is read before cancelWriting(), which makes sure the target is left untouched.
    if (!written) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only commit() replaces the target; until then everything went to a temporary file.
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

QString journalFileFilters() {
    return JournalsFilter + QStringLiteral(";;") + PcapngFilter + QStringLiteral(";;") +
           BytesFilter;
}

QString loadTraffic(const QString& path, TrafficLog& log) {
    const QFileInfo info(path);
    // Folders and missing paths are refused before anything is opened.
    if (!info.isFile()) {
        return QStringLiteral("файла нет");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return file.errorString();
    }
    // An empty file is refused, so neither reader is handed zero bytes.
    if (file.size() == 0) {
        return QStringLiteral("файл пуст");
    }
    // Mapped where the system allows, so that a large journal is never in memory twice.
    QByteArray read;
    QByteArrayView bytes;
    // The log copies the bytes into blocks of its own, so the mapping only has to outlive this
    // function.
    if (const uchar* mapped = file.map(0, file.size())) {
        bytes = QByteArrayView(mapped, file.size());
    } else {
        read = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            return file.errorString();
        }
        bytes = read;
    }
    // Only the .bin extension selects raw bytes. Every other name, .txt included, goes to the
    // pcapng reader.
    if (info.suffix().toLower() == BytesExtension) {
        // The whole file becomes one received run, stamped with its last change in ms since the
        // epoch.
        log.append(bytes, TrafficLog::Direction::Received, info.lastModified().toMSecsSinceEpoch());
        return {};
    }
    return readPcapng(bytes, log);
}

}  // namespace kalvor
