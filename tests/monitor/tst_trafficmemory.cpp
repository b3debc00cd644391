// The traffic and its indexes past the memory limit: what goes to the cache folder reads back
// exactly, the files go when the traffic does, and a folder that cannot be written loses nothing.
#include "monitor/FrameRows.h"
#include "monitor/LineWrapIndex.h"
#include "monitor/TimeStampRows.h"
#include "monitor/TrafficLog.h"
#include "monitor/TrafficMemory.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

using namespace kalvor;

namespace {

constexpr qint64 Block = qint64(1) << 16;  // the log's bytes go to the disk a block at a time
// Four blocks, 262,144 bytes, so the tests' few megabytes of traffic spill well past it.
constexpr qint64 Limit = 4 * Block;

// Bytes that differ from block to block, so that a block read from the wrong place shows.
QByteArray traffic(qint64 size, qint64 from = 0) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        // The at / 251 term shifts the pattern, which would otherwise repeat every 256 bytes. Byte
        // 0 is 0, but byte 65536 is 65536 x 7 + 261, whose low eight bits are 5.
        const qint64 at = from + i;
        bytes[i] = char(at * 7 + at / 251);
    }
    return bytes;
}

// Grows the log to `total` bytes in runs of `runLength`, their times and directions following the
// run's number.
void fill(TrafficLog& log, qint64 total, qint64 runLength) {
    // Starts from the log's size, so a later call grows the same log; nothing is added if the log
    // is already that long. The last run is cut to end at total. The run number is read before
    // each append, which counts each append as one run. Every third run is sent, every fifth comes
    // from the program, and run n is stamped 1,700,000,000,000 + n ms.
    for (qint64 from = log.size(); from < total; from += runLength) {
        const qint64 run = log.runCount();
        log.append(traffic(std::min(runLength, total - from), from),
                   run % 3 == 0 ? TrafficLog::Direction::Sent : TrafficLog::Direction::Received,
                   1'700'000'000'000 + run,
                   run % 5 == 0 ? TrafficLog::Origin::Program : TrafficLog::Origin::Monitor);
    }
}

QStringList filesIn(const QString& folder) {
    // Only files are listed, not subfolders.
    return QDir(folder).entryList(QDir::Files);
}

}  // namespace

class TrafficMemoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void everythingReadsBackAcrossTheSpill_data();
    void everythingReadsBackAcrossTheSpill();
    void aSnapshotReadsWhatItSaw();
    void theFileGoesWithTheTraffic_data();
    void theFileGoesWithTheTraffic();
    void anUnwritableFolderLosesNothing();
    void indexesReadAsWithoutALimit();
    void staleFilesGoButARunningInstancesStay_data();
    void staleFilesGoButARunningInstancesStay();
    void theLimitComesFromTheStore_data();
    void theLimitComesFromTheStore();

private:
    // Held in an optional so that init makes a fresh folder for every test and cleanup deletes it.
    std::optional<QTemporaryDir> folder_;
};

void TrafficMemoryTest::init() {
    folder_.emplace();
    // The folder and the limit are set on the class, not on a log, and before any log is made.
    TrafficMemory::setFolder(folder_->path());
    TrafficMemory::setLimit(Limit);
}

void TrafficMemoryTest::cleanup() {
    // The background writer is waited for before the folder is deleted. The limit goes back to its
    // default so later tests see it.
    TrafficMemory::waitForWriter();
    TrafficMemory::setLimit(TrafficMemory::DefaultLimitMB * TrafficMemory::Megabyte);
    folder_.reset();
}

void TrafficMemoryTest::everythingReadsBackAcrossTheSpill_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("runLength");

    // 2,621,440 bytes in runs of 96 make 27,307 runs.
    QTest::newRow("ticks of a busy line") << 40 * Block << qint64(96);
    // Enough runs that their blocks go to the disk too.
    QTest::newRow("single bytes") << 2 * Block << qint64(1);
    // Each run crosses at least one block boundary.
    QTest::newRow("runs longer than a block") << 40 * Block << Block + 17;
    QTest::newRow("runs ending on blocks' ends") << 40 * Block << Block;
}

void TrafficMemoryTest::everythingReadsBackAcrossTheSpill() {
    QFETCH(qint64, total);
    QFETCH(qint64, runLength);

    TrafficLog log;
    fill(log, total, runLength);
    log.waitUntilWritten();

    QVERIFY(!filesIn(folder_->path()).isEmpty());
    // One block of each kind may still be filling.
    const qint64 runBlock = 4096 * qint64(sizeof(TrafficLog::Run));
    QCOMPARE_LE(TrafficMemory::held(), Limit + Block + runBlock);
    QVERIFY(TrafficMemory::failure().isEmpty());

    const QByteArray expected = traffic(total);
    QCOMPARE(log.size(), total);
    QCOMPARE(log.bytes(0, total), expected);
    // Where the disk's blocks end and the memory's begin, and across blocks.
    for (const qint64 at : {Block - 3, total / 2 - 5, total - Block - 1, total - 7}) {
        QCOMPARE(log.byteAt(at), std::uint8_t(expected[at]));
        // A read split in two must give the same text as one read across the split.
        QCOMPARE(log.text(at, at + 6), log.text(at, at + 3) + log.text(at + 3, at + 6));
        QCOMPARE(log.bytes(at, at + 6), expected.mid(at, 6));
    }
    // A piece ends at the end of the block it starts in: from Block - 3 it holds 3 bytes, though
    // up to total was asked for.
    QCOMPARE(log.piece(Block - 3, total).size(), 3);

    // Rounds up: 40 blocks in runs of Block + 17 make 40 runs, the last one short.
    QCOMPARE(log.runCount(), (total + runLength - 1) / runLength);
    for (qint64 run = 0; run < log.runCount(); ++run) {
        const TrafficLog::Run& held = log.run(run);
        // Every run but the last is runLength long, so run n starts at n x runLength.
        QCOMPARE(held.start, run * runLength);
        QCOMPARE(held.timeMs, 1'700'000'000'000 + run);
        QCOMPARE(held.direction,
                 run % 3 == 0 ? TrafficLog::Direction::Sent : TrafficLog::Direction::Received);
        QCOMPARE(held.origin,
                 run % 5 == 0 ? TrafficLog::Origin::Program : TrafficLog::Origin::Monitor);
        QCOMPARE(log.runAt(held.start), run);
        // runAt maps both the first and the last byte of a run back to that run.
        QCOMPARE(log.runAt(log.runEnd(run) - 1), run);
    }
}

void TrafficMemoryTest::aSnapshotReadsWhatItSaw() {
    // The high limit keeps the first 10 blocks and 5 bytes in memory when the first snapshot is
    // taken; lowering it afterwards makes the later traffic spill.
    TrafficMemory::setLimit(100 * Block);
    TrafficLog log;
    fill(log, 10 * Block + 5, 1000);
    const std::shared_ptr<const TrafficLog> beforeSpilling = log.snapshot();
    TrafficMemory::setLimit(Limit);
    fill(log, 30 * Block, 1000);
    log.waitUntilWritten();
    const std::shared_ptr<const TrafficLog> afterSpilling = log.snapshot();
    // This run is appended after the second snapshot, which does not see it; hence that snapshot's
    // count is one less.
    log.append("more", TrafficLog::Direction::Sent, 1);

    QCOMPARE(beforeSpilling->size(), 10 * Block + 5);
    QCOMPARE(beforeSpilling->bytes(0, beforeSpilling->size()), traffic(10 * Block + 5));
    QCOMPARE(afterSpilling->bytes(10 * Block, 30 * Block), log.bytes(10 * Block, 30 * Block));
    QCOMPARE(afterSpilling->runCount(), log.runCount() - 1);

    // Read while the traffic is emptied: its file lasts as long as the snapshot.
    log.clear();
    // Even after the writer has done the clear's work, the snapshot still reads the first block.
    TrafficMemory::waitForWriter();
    QCOMPARE(afterSpilling->bytes(0, Block), traffic(Block));
}

void TrafficMemoryTest::theFileGoesWithTheTraffic_data() {
    QTest::addColumn<bool>("destroyed");

    QTest::newRow("emptied") << false;
    QTest::newRow("destroyed") << true;
}

void TrafficMemoryTest::theFileGoesWithTheTraffic() {
    QFETCH(bool, destroyed);

    auto log = std::make_unique<TrafficLog>();
    fill(*log, 20 * Block, 4000);
    log->waitUntilWritten();
    QVERIFY(!filesIn(folder_->path()).isEmpty());

    if (destroyed) {
        log.reset();
    } else {
        log->clear();
    }
    // Files are removed by the writer, so it is waited for before the folder is listed.
    TrafficMemory::waitForWriter();
    QCOMPARE(filesIn(folder_->path()), QStringList());
    // Nothing is left counted as held.
    QCOMPARE_LE(TrafficMemory::held(), 0);
}

void TrafficMemoryTest::anUnwritableFolderLosesNothing() {
    // A file stands where the folder should be made.
    const QString blocked = folder_->filePath(QStringLiteral("blocked"));
    QFile blocker(blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder cannot be made beneath a file.
    TrafficMemory::setFolder(blocked + QStringLiteral("/cache"));

    TrafficLog log;
    fill(log, 20 * Block, 96);
    log.waitUntilWritten();
    // The failure message names the blocked path, and all 20 blocks stay in memory and readable.
    QVERIFY(TrafficMemory::failure().contains(blocked));
    QCOMPARE_GE(TrafficMemory::held(), 20 * Block);
    QCOMPARE(log.bytes(0, log.size()), traffic(20 * Block));

    // Once the folder can be made, what waited goes as the traffic grows.
    QVERIFY(QFile::remove(blocked));
    fill(log, 60 * Block, 96);
    log.waitUntilWritten();
    // The failure is cleared once writing works again.
    QCOMPARE(TrafficMemory::failure(), QString());
    QCOMPARE(log.bytes(0, log.size()), traffic(60 * Block));
    // After one more block, what is held is back under the limit plus three blocks.
    fill(log, 61 * Block, 96);
    log.waitUntilWritten();
    QCOMPARE_LE(TrafficMemory::held(), Limit + 3 * Block);
}

void TrafficMemoryTest::indexesReadAsWithoutALimit() {
    // A limit of 2^40 bytes keeps the reference log wholly in memory.
    TrafficMemory::setLimit(qint64(1) << 40);
    TrafficLog log;
    fill(log, 30 * Block, 96);
    // Frames, so that the frame rows are many.
    for (int i = 0; i < 40'000; ++i) {
        log.append(QByteArray::fromHex("FFFFFFFF4747313F"), TrafficLog::Direction::Received, i);
    }
    LineWrapIndex::Advances advances;
    // Every character advances by 1 and lines wrap at 7, the same for both wrap indexes.
    advances.fill(1);
    MonitorText wholeText(log);
    wholeText.update();
    LineWrapIndex wholeWrap;
    wholeWrap.setAdvances(advances);
    wholeWrap.wrap(wholeText, 7);
    // The reference indexes are built once, over the whole log.
    const TimeStampRows wholeTimeStamps(log, 5);
    const FrameRows wholeFrames(log);

    // The grown log and its indexes are made under the small limit, empty, before any traffic.
    TrafficMemory::setLimit(Limit);
    TrafficLog grown;
    MonitorText grownText(grown);
    LineWrapIndex wrap;
    wrap.setAdvances(advances);
    wrap.wrap(grownText, 7);
    TimeStampRows timeStamps(grown, 5);
    FrameRows frames(grown);
    // Grown in pieces, so that the indexes change blocks they had already handed to the writer.
    for (qint64 from = 0; from < log.size(); from += 5000) {
        const qint64 to = std::min(log.size(), from + 5000);
        // Each 5000-byte step replays the runs that touch it. A run crossing a step's edge is
        // appended in parts, each starting at the later of the step's start and the run's start.
        for (qint64 run = log.runAt(from);
             run >= 0 && run < log.runCount() && log.run(run).start < to; ++run) {
            const qint64 start = std::max(from, log.run(run).start);
            grown.append(log.bytes(start, std::min(to, log.runEnd(run))), log.run(run).direction,
                         log.run(run).timeMs, log.run(run).origin);
        }
        // The text is updated before the wrap index extends over it, and the row indexes update
        // after the bytes are in.
        grownText.update();
        wrap.extend(grownText);
        timeStamps.update();
        frames.update();
    }
    grown.waitUntilWritten();
    // The bytes, the runs, the line starts, the time-stamp rows and the frame rows' tags.
    QCOMPARE_GE(filesIn(folder_->path()).filter(QStringLiteral(".blocks")).size(), 5);

    QCOMPARE(wrap.lineCount(), wholeWrap.lineCount());
    // Every 997th line is sampled, and each sampled start maps back to its line.
    for (qint64 line = 0; line < wrap.lineCount(); line += 997) {
        QCOMPARE(wrap.lineStart(line), wholeWrap.lineStart(line));
        QCOMPARE(wrap.lineOf(wrap.lineStart(line)), line);
    }
    QCOMPARE(timeStamps.rowCount(), wholeTimeStamps.rowCount());
    QCOMPARE(frames.rowCount(), wholeFrames.rowCount());
    for (qint64 row = 0; row < frames.rowCount(); row += 1009) {
        QCOMPARE(timeStamps.row(row).text, wholeTimeStamps.row(row).text);
        QCOMPARE(frames.row(row).text, wholeFrames.row(row).text);
        QCOMPARE(frames.tag(row).kind, wholeFrames.tag(row).kind);
    }
}

void TrafficMemoryTest::staleFilesGoButARunningInstancesStay_data() {
    QTest::addColumn<QString>("lockHolder");
    QTest::addColumn<bool>("removed");

    QTest::newRow("no lock") << QString() << true;
    QTest::newRow("a process that ended") << QStringLiteral("ended") << true;
    QTest::newRow("a running instance") << QStringLiteral("running") << false;
}

void TrafficMemoryTest::staleFilesGoButARunningInstancesStay() {
    QFETCH(QString, lockHolder);
    QFETCH(bool, removed);

    const QString path = folder_->filePath(QStringLiteral("traffic-left.blocks"));
    QFile left(path);
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.write(traffic(100));
    left.close();
    QLockFile running(path + QStringLiteral(".lock"));
    if (!lockHolder.isEmpty()) {
        // This process takes the lock, as a running instance would. In the running row it keeps
        // the lock until the test ends.
        QVERIFY(running.tryLock(0));
    }
    if (lockHolder == QStringLiteral("ended")) {
        // The lock as a crashed process leaves it: its process number names nobody.
        QFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = lock.readAll().split('\n');
        lock.close();
        // Unlocking removes the lock file. It is then written back with its first line, where
        // QLockFile keeps the holder's process number, set to 999999999.
        running.unlock();
        lines[0] = "999999999";
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(lines.join('\n'));
        lock.close();
    }
    const QString unrelated = folder_->filePath(QStringLiteral("notes.txt"));
    // An empty, unrelated file, which must survive the removal.
    QFile(unrelated).open(QIODevice::WriteOnly);

    TrafficMemory::removeStaleFiles();

    QCOMPARE(QFile::exists(path), !removed);
    QVERIFY(QFile::exists(unrelated));
    if (removed) {
        // A stale file's lock goes with it.
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }
}

void TrafficMemoryTest::theLimitComesFromTheStore_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("limitMB");

    // Anything that is not a positive number falls back to 256 MB; a number stored as text is
    // still read.
    QTest::newRow("nothing stored") << QVariant() << qint64(256);
    QTest::newRow("a limit") << QVariant(64) << qint64(64);
    QTest::newRow("several gigabytes") << QVariant(QStringLiteral("4096")) << qint64(4096);
    QTest::newRow("not a number") << QVariant(QStringLiteral("много")) << qint64(256);
    QTest::newRow("zero") << QVariant(0) << qint64(256);
    QTest::newRow("negative") << QVariant(-5) << qint64(256);
}

void TrafficMemoryTest::theLimitComesFromTheStore() {
    QFETCH(QVariant, stored);
    QFETCH(qint64, limitMB);

    // QSettings for the native format in the user scope is pointed at the test folder, so the
    // store written here belongs to this test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_->path());
    const QString storeKey = QStringLiteral("Software\\KalvorTest");
    if (stored.isValid()) {
        openSettingsStore(storeKey)->setValue(QStringLiteral("Monitor/MemoryLimitMB"), stored);
    }
    // The limit comes back in bytes: 64 MB is 67,108,864.
    QCOMPARE(loadTrafficMemoryLimit(storeKey), limitMB * 1024 * 1024);
}

QTEST_GUILESS_MAIN(TrafficMemoryTest)
#include "tst_trafficmemory.moc"
