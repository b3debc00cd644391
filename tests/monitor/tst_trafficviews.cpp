// The monitor's other views of the held traffic, and saving the traffic to a file.
#include "monitor/HexRows.h"
#include "monitor/TimeStampRows.h"
#include "monitor/TrafficFile.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kalvor;

// Registered so TrafficFileFormat can serve as a QTest data column.
Q_DECLARE_METATYPE(kalvor::TrafficFileFormat)

namespace {

using Direction = TrafficLog::Direction;
using Format = TrafficFileFormat;
using Ink = TrafficRows::Ink;

qint64 at(const char* time) {
    // Milliseconds since the epoch for a time of day on one fixed day in local time. Only the
    // differences and printed times matter to the tests.
    return QDateTime(QDate(2026, 12, 13), QTime::fromString(QLatin1String(time), "hh:mm:ss.zzz"))
        .toMSecsSinceEpoch();
}

// Each row as its text, and its spans as "ink:length" after a bar.
QStringList described(const TrafficRows& rows) {
    // Labels are looked up by the ink's integer value.
    static const char* const Inks[] = {"received", "sent", "note"};
    QStringList result;
    for (qint64 index = 0; index < rows.rowCount(); ++index) {
        const TrafficRows::Row row = rows.row(index);
        QStringList spans;
        // The span lengths are summed, and any mismatch with the text length is appended to the
        // line. Gaps or overlaps between spans then make the expected strings fail.
        qsizetype covered = 0;
        for (const TrafficRows::Span& span : row.spans) {
            spans
                << QStringLiteral("%1:%2").arg(QLatin1String(Inks[int(span.ink)])).arg(span.length);
            covered += span.length;
        }
        if (covered != row.text.size()) {
            spans << QStringLiteral("spans cover %1 of %2").arg(covered).arg(row.text.size());
        }
        // For example, "FF 47 00 | received:8": a byte's span covers the space before it, except
        // on a row's first byte.
        result << row.text + QStringLiteral(" | ") + spans.join(u' ');
    }
    return result;
}

}  // namespace

class TrafficViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hexRowsWrapAtTheColumnsAndColourEachByte_data();
    void hexRowsWrapAtTheColumnsAndColourEachByte();
    void timeStampRowsStartEachRunWithItsTime();
    void updatesEqualABuildFromScratch();
    void aFileNameChoosesTheFormat_data();
    void aFileNameChoosesTheFormat();
    void savedBytesEqualTheBytesHeld();
    void savedTextIsTheViewsText();
    void aWriteErrorIsReportedAndTheOldFileStays();
    void aBytesFileOpensAsOneReceivedRunAtItsLastChange();
};

void TrafficViewsTest::hexRowsWrapAtTheColumnsAndColourEachByte_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("rows");
    // 4 received bytes, then 2 sent.
    QTest::newRow("all in one row") << 80 << QStringList{"FF 47 00 3F 2B 3F | received:11 sent:6"};
    // Nine columns fit three bytes (8 characters); a fourth byte would need 11.
    QTest::newRow("three bytes to a row")
        << 9 << QStringList{"FF 47 00 | received:8", "3F 2B 3F | received:2 sent:6"};
    // Two columns fit exactly one byte per row.
    QTest::newRow("one byte to a row")
        << 2 << QStringList{"FF | received:2", "47 | received:2", "00 | received:2",
                            "3F | received:2", "2B | sent:2",     "3F | sent:2"};
}

void TrafficViewsTest::hexRowsWrapAtTheColumnsAndColourEachByte() {
    QFETCH(int, columns);
    QFETCH(QStringList, rows);
    TrafficLog log;
    log.append(QByteArray::fromHex("FF47003F"), Direction::Received, 0);
    log.append(QByteArray::fromHex("2B3F"), Direction::Sent, 0);
    HexRows hex(log);
    hex.setColumns(columns);
    // rebuild is called after setColumns, so the rows reflect the new width.
    hex.rebuild();
    QCOMPARE(described(hex), rows);
}

void TrafficViewsTest::timeStampRowsStartEachRunWithItsTime() {
    TrafficLog log;
    log.append("abc", Direction::Received, at("09:05:01.007"));
    log.append(QByteArray("\x00\xFF\x01", 3), Direction::Sent, at("09:05:01.120"));
    log.append(QByteArray(20, 'x'), Direction::Received, at("23:59:59.999"));
    TimeStampRows rows(log);
    // Rows hold at most 8 bytes after the time stamp, so the 20-byte run splits 8, 8 and 4.
    rows.setColumns(TimeStampRows::PrefixLength + 8);  // the narrowest rows: 8 bytes
    const QString indent(TimeStampRows::PrefixLength, u' ');
    // The prefix is a 14-character note span. Continuation rows carry spaces in its place yet keep
    // the note span. The three sent bytes each show as one character.
    QCOMPARE(described(rows),
             (QStringList{"09:05:01.007  abc | note:14 received:3",
                          QStringLiteral("09:05:01.120  \u200B\u044F\u263A | note:14 sent:3"),
                          "23:59:59.999  xxxxxxxx | note:14 received:8",
                          indent + "xxxxxxxx | note:14 received:8",
                          indent + "xxxx | note:14 received:4"}));
}

void TrafficViewsTest::updatesEqualABuildFromScratch() {
    TrafficLog log;
    HexRows hex(log);
    TimeStampRows times(log);
    hex.setColumns(20);
    times.setColumns(TimeStampRows::PrefixLength + 10);
    // Run sizes of 2, 7, 1 and 25 bytes. The odd-sized runs go out as sent and "ab" as received,
    // so directions alternate within rows.
    const QList<QByteArray> runs{"ab", QByteArray(7, 'c'), "d", QByteArray(25, 'e')};
    for (const QByteArray& run : runs) {
        const qint64 hexRowsBefore = hex.rowCount();
        const qint64 timeRowsBefore = times.rowCount();
        const QStringList hexBefore = described(hex);
        log.append(run, run.size() % 2 ? Direction::Sent : Direction::Received, at("10:00:00.000"));
        // update returns the first row that changed.
        const qint64 hexFirst = hex.update();
        // Each run starts a new time-stamped row, so the first changed row is always the old row
        // count.
        QCOMPARE(times.update(), timeRowsBefore);
        // A partly filled last row reads differently now; the rows before it do not.
        QVERIFY(hexFirst <= hexRowsBefore);
        QCOMPARE(described(hex).mid(0, int(hexFirst)), hexBefore.mid(0, int(hexFirst)));

        // Fresh builds from the whole log serve as the reference for the incremental updates.
        HexRows freshHex(log);
        freshHex.setColumns(20);
        freshHex.rebuild();
        TimeStampRows freshTimes(log);
        freshTimes.setColumns(TimeStampRows::PrefixLength + 10);
        QCOMPARE(described(hex), described(freshHex));
        QCOMPARE(described(times), described(freshTimes));
    }
    // After clear, both updates report row 0 as the first change, and both views are empty.
    log.clear();
    QCOMPARE(hex.update(), 0);
    QCOMPARE(times.update(), 0);
    QCOMPARE(hex.rowCount(), 0);
    QCOMPARE(times.rowCount(), 0);
}

void TrafficViewsTest::aFileNameChoosesTheFormat_data() {
    QTest::addColumn<QString>("path");
    // Filter indexes follow the order of trafficFileFilters.
    QTest::addColumn<int>("filter");  // 0: bytes, 1: text, 2: pcapng
    QTest::addColumn<QString>("savedAs");
    QTest::addColumn<TrafficFileFormat>("format");
    QTest::newRow("bytes, no extension") << "/d/shift" << 0 << "/d/shift.bin" << Format::Bytes;
    QTest::newRow("text, no extension") << "/d/shift" << 1 << "/d/shift.txt" << Format::Text;
    QTest::newRow("pcapng, no extension") << "/d/shift" << 2 << "/d/shift.pcapng" << Format::Pcapng;
    // A known extension decides the format in any letter case and is kept as typed.
    QTest::newRow("extension wins over the filter")
        << "/d/shift.TXT" << 0 << "/d/shift.TXT" << Format::Text;
    QTest::newRow(".bin with the text filter")
        << "/d/shift.bin" << 1 << "/d/shift.bin" << Format::Bytes;
    QTest::newRow(".pcapng with the bytes filter")
        << "/d/shift.pcapng" << 0 << "/d/shift.pcapng" << Format::Pcapng;
    // An unknown extension stays on the name, and the filter decides the format.
    QTest::newRow("another extension is kept")
        << "/d/shift.log" << 1 << "/d/shift.log" << Format::Text;
    // A trailing dot counts as no extension, so the filter's extension replaces it.
    QTest::newRow("a trailing dot") << "/d/shift." << 0 << "/d/shift.bin" << Format::Bytes;
}

void TrafficViewsTest::aFileNameChoosesTheFormat() {
    QFETCH(QString, path);
    QFETCH(int, filter);
    QFETCH(QString, savedAs);
    QFETCH(TrafficFileFormat, format);
    // ";;" is the filter separator used by QFileDialog.
    const QStringList filters = trafficFileFilters().split(QStringLiteral(";;"));
    QCOMPARE(filters.size(), 3);
    const TrafficFileChoice choice = trafficFileChoice(path, filters[filter]);
    QCOMPARE(choice.path, savedAs);
    QCOMPARE(choice.format, format);
}

void TrafficViewsTest::savedBytesEqualTheBytesHeld() {
    // Runs across the log's 64 KiB pieces, every byte value, both directions.
    TrafficLog log;
    QByteArray held;
    // Runs grow from 997 bytes by one each, so 184 runs pass 200,000 bytes. Values cycle through
    // all 256, and every third run, starting with the first, is sent.
    for (int i = 0; held.size() < 200'000; ++i) {
        QByteArray run;
        for (int j = 0; j < 997 + i; ++j) {
            run += char((i * 31 + j) & 0xFF);
        }
        log.append(run, i % 3 ? Direction::Received : Direction::Sent, i);
        held += run;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shift.bin"));
    // An empty string means success. The bytes format needs no rows view.
    QCOMPARE(saveTraffic(log, nullptr, QString(), TrafficFileFormat::Bytes, path), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved file is every byte, in order, whatever its direction.
    QCOMPARE(file.readAll(), held);
}

void TrafficViewsTest::savedTextIsTheViewsText() {
    TrafficLog log;
    log.append(QByteArray("\x00\xC0\x01", 3), Direction::Received, at("10:00:00.001"));
    log.append("+?", Direction::Sent, at("10:00:00.250"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shift.txt"));
    auto saved = [&](const TrafficRows* rows) {
        if (!saveTraffic(log, rows, QString(), TrafficFileFormat::Text, path).isEmpty()) {
            // Any error text turns into a marker that cannot equal the expected contents.
            return QString(QStringLiteral("not saved"));
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The text view: the pane's characters, no line breaks of ours.
    QCOMPARE(saved(nullptr), QStringLiteral("\u200B\u0410\u263A+?"));
    HexRows hex(log);
    hex.setColumns(80);
    hex.rebuild();
    // Hex rows are written one per line, each ending in "\n".
    QCOMPARE(saved(&hex), QStringLiteral("00 C0 01 2B 3F\n"));
    TimeStampRows times(log);
    times.setColumns(80);
    // Each time-stamped row is written as shown, followed by "\n".
    QCOMPARE(saved(&times), QStringLiteral("10:00:00.001  \u200B\u0410\u263A\n"
                                           "10:00:00.250  +?\n"));
}

void TrafficViewsTest::aWriteErrorIsReportedAndTheOldFileStays() {
    TrafficLog log;
    log.append("new", Direction::Received, 0);
    QTemporaryDir dir;
    // A directory stands where the file would go: the finished file cannot replace it, even
    // for root.
    const QString path = dir.filePath(QStringLiteral("kept.bin"));
    // A directory named like the target, with a file inside it, shows whether the save disturbs
    // what stood there.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kept.bin")));
    QFile old(path + QStringLiteral("/old"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(!saveTraffic(log, nullptr, QString(), TrafficFileFormat::Bytes, path).isEmpty());
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QFileInfo::exists(path + QStringLiteral("/old")));
    // No regular file is left in the temporary directory, so whatever the failed save wrote is
    // gone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());

    // A path whose parent directories do not exist must also return an error text.
    QVERIFY(!saveTraffic(log, nullptr, QString(), TrafficFileFormat::Bytes,
                         dir.filePath(QStringLiteral("no/such/dir/x.bin")))
                 .isEmpty());
}

void TrafficViewsTest::aBytesFileOpensAsOneReceivedRunAtItsLastChange() {
    // Larger than the log's 64 KiB pieces: still one run.
    QByteArray bytes;
    for (int i = 0; i < 100'000; ++i) {
        // char(i * 7) wraps, so the bytes cycle through every value.
        bytes += char(i * 7);
    }
    QTemporaryDir dir;
    // The upper-case ".BIN" must still be read as a bytes file.
    const QString path = dir.filePath(QStringLiteral("shift.BIN"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // The modification time is set before closing, and it becomes the run's time stamp.
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(at("10:00:00.250")),
                             QFileDevice::FileModificationTime));
    file.close();
    TrafficLog log;
    // An empty string means the load succeeded.
    QCOMPARE(loadTraffic(path, log), QString());
    QCOMPARE(log.bytes(0, log.size()), bytes);
    QCOMPARE(log.runCount(), 1);
    QCOMPARE(log.run(0).direction, Direction::Received);
    QCOMPARE(log.run(0).timeMs, at("10:00:00.250"));
}

// No widgets are involved, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TrafficViewsTest)
#include "tst_trafficviews.moc"
