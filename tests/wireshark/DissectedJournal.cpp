/*
 * Runs tshark with the Kalvor Lua dissector over a pcapng journal and turns its tab-separated
 * field output into `DissectedFrame`s, indices and continuations. Each output line is one packet,
 * and a field that occurs several times in that packet has its values joined by `Aggregator`. The
 * `row*` helpers take a frames view row's text apart, so that a test can check the dissector's own
 * fields against the text it wrote.
 */
#include "DissectedJournal.h"

#include "monitor/TrafficRows.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// One minute for tshark to finish; past that, `dissect` reports a failure.
constexpr int TimeoutMs = 60'000;
// Between the values of a field that a packet holds more than once; no row has it.
constexpr char Aggregator = '\x1F';

// The order must match `Column`, because the split columns are indexed by that enum.
const QStringList Fields = {"frame.number",     "frame.time_epoch",      "kalvor.first_packet",
                            "kalvor.direction", "kalvor.kind",           "kalvor.check",
                            "kalvor.row",       "kalvor.continues_from", "kalvor.index",
                            "kalvor.program"};
enum Column {
    Number,
    Time,
    FirstPacket,
    Direction,
    Kind,
    Check,
    Row,
    ContinuesFrom,
    Index,
    Program
};

// A row's index: the hex pair and its character, if it has one.
const QRegularExpression IndexField(QStringLiteral("^([0-9A-F]{2})( '.')?$"));

}  // namespace

// Any direction other than "sent" gets the received arrow.
QString DissectedFrame::viewRow() const {
    return kalvor::timeOfDay(timeMs) + (direction == QLatin1String("sent") ? "  →  " : "  ←  ") +
           row;
}

// Fields are separated by two spaces. A row that starts with an index, such as "48 'H'  проверка
// связи  КС 16 верна", gives its second field ("проверка связи"); "принято  $?" gives its first.
QString rowKind(const QString& row) {
    const QStringList fields = row.split(QStringLiteral("  "));
    return fields.size() > 1 && IndexField.match(fields[0]).hasMatch() ? fields[1] : fields[0];
}

// Only the leading field is tested: "48 'H'  …" gives 0x48 = 72, and "принято  $?" gives -1.
int rowIndex(const QString& row) {
    const QRegularExpressionMatch index = IndexField.match(row.section(QStringLiteral("  "), 0, 0));
    return index.hasMatch() ? index.captured(1).toInt(nullptr, 16) : -1;
}

// Both patterns are anchored to the end of the row, so only a trailing check byte counts.
QString rowCheckVerdict(const QString& row) {
    static const QRegularExpression good(QStringLiteral("  КС [0-9A-F]{2} верна$"));
    static const QRegularExpression bad(
        QStringLiteral("  КС [0-9A-F]{2} неверна, ожидалась [0-9A-F]{2}$"));
    if (good.match(row).hasMatch()) {
        return QStringLiteral("good");
    }
    if (bad.match(row).hasMatch()) {
        return QStringLiteral("bad");
    }
    return row.endsWith(QStringLiteral("  без КС")) ? QStringLiteral("missing")
                                                    : QStringLiteral("none");
}

QString DissectedJournal::tshark() {
    return QStandardPaths::findExecutable(QStringLiteral("tshark"));
}

QString DissectedJournal::dissect(const QString& journal, Passes passes) {
    QStringList arguments = {"-X", "lua_script:" KALVOR_DISSECTOR,
                             "-r", journal,
                             "-T", "fields",
                             "-E", "occurrence=a",
                             "-E", QStringLiteral("aggregator=") + QLatin1Char(Aggregator)};
    // With -2, tshark reads every packet before dissecting, which lets a packet see the ones that
    // follow it.
    if (passes == Passes::Two) {
        arguments << "-2";
    }
    for (const QString& field : Fields) {
        arguments << "-e" << field;
    }
    QProcess process;
    process.start(tshark(), arguments);
    if (!process.waitForFinished(TimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return QStringLiteral("tshark failed: ") +
               QString::fromUtf8(process.readAllStandardError());
    }
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Each line is one packet, with its fields in the order of `Fields`.
    for (const QString& line : lines) {
        const QStringList columns = line.split(u'\t');
        if (columns.size() != Fields.size()) {
            return QStringLiteral("a line of tshark's not in columns: ") + line;
        }
        const qint64 packet = columns[Number].toLongLong();
        // This is recorded before rows are checked, so a packet counts as a continuation even when
        // it shows no row.
        if (!columns[ContinuesFrom].isEmpty()) {
            continuations[packet] = columns[ContinuesFrom].toLongLong();
        }
        if (columns[Row].isEmpty()) {
            continue;
        }
        if (!columns[Index].isEmpty()) {
            // Base 0 accepts both "0x48" and "72".
            for (const QString& index : columns[Index].split(Aggregator)) {
                indices << index.toInt(nullptr, 0);
            }
        }
        const auto values = [&columns](Column column) { return columns[column].split(Aggregator); };
        const QStringList firstPackets = values(FirstPacket);
        const QStringList directions = values(Direction);
        const QStringList kinds = values(Kind);
        const QStringList checks = values(Check);
        const QStringList rows = values(Row);
        const QStringList programs = values(Program);
        // Every per-frame field must list one value per row, or the `i`-th values would pair with
        // the wrong row. Index is left out because only some frames have one.
        for (const QStringList& list : {firstPackets, directions, kinds, checks, programs}) {
            if (list.size() != rows.size()) {
                return QStringLiteral("a field missing from a frame: ") + line;
            }
        }
        // All frames in a packet share its time, converted to whole milliseconds: 12.3456 s gives
        // 12346.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            frames.append(
                {packet, firstPackets[i].toLongLong(), qRound64(columns[Time].toDouble() * 1000),
                 directions[i], kinds[i], checks[i], rows[i],
                 programs[i] == QLatin1String("1") || programs[i] == QLatin1String("True")});
        }
    }
    // The results are appended to `frames`, `indices` and `continuations`, so a second call adds
    // to the first.
    return {};
}
