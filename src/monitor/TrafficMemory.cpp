/*
 * Holds the process-wide accounting and disk side that SpillableBlocks relies on. One State keeps
 * the memory limit, the bytes held, the bytes on their way to disk, the cache folder and the last
 * disk failure. Blocks spill while held minus leaving exceeds the limit. The disk work runs as
 * jobs posted to one writer thread, and each File appends blocks to its own file and maps them
 * back. Every data file has a lock file beside it, so removeStaleFiles() deletes only files whose
 * lock no live process holds.
 */
#include "monitor/TrafficMemory.h"

#include "monitor/JournalWriterThread.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QUuid>
#include <atomic>
#include <mutex>

namespace kalvor {

namespace {

const QString LimitKey = QStringLiteral("Monitor/MemoryLimitMB");
const QString FilePrefix = QStringLiteral("traffic-");
const QString FileSuffix = QStringLiteral(".blocks");
const QString LockSuffix = QStringLiteral(".lock");

struct State {
    // The counters are atomics, read and changed without the mutex; only the two strings are
    // guarded by it.
    std::atomic<qint64> limit{TrafficMemory::DefaultLimitMB * TrafficMemory::Megabyte};
    std::atomic<qint64> held{0};
    std::atomic<qint64> leaving{0};
    std::mutex mutex;  // for the texts
    QString folder;
    QString failure;
};

State& state() {
    static State shared;
    return shared;
}

// Made at the first spill and ended with the process, after the work still queued.
JournalWriterThread& writer() {
    static JournalWriterThread thread;
    return thread;
}

// The texts cross between the threads as copies of their own: Qt frees a shared string's data
// where it was last let go, out of ThreadSanitizer's sight.
QString ownCopy(const QString& text) {
    return QString(text.constData(), text.size());
}

void setFailure(const QString& failure) {
    State& shared = state();
    const std::lock_guard lock(shared.mutex);
    shared.failure = ownCopy(failure);
}

}  // namespace

void TrafficMemory::setLimit(qint64 bytes) {
    state().limit = bytes;
}

qint64 TrafficMemory::limit() {
    return state().limit;
}

void TrafficMemory::setFolder(const QString& folder) {
    State& shared = state();
    const std::lock_guard lock(shared.mutex);
    shared.folder = ownCopy(folder);
}

QString TrafficMemory::folder() {
    State& shared = state();
    const std::lock_guard lock(shared.mutex);
    // An empty folder means none was set, and the platform's cache location is used instead.
    return shared.folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                   : ownCopy(shared.folder);
}

qint64 TrafficMemory::held() {
    return state().held;
}

QString TrafficMemory::failure() {
    State& shared = state();
    const std::lock_guard lock(shared.mutex);
    return ownCopy(shared.failure);
}

bool TrafficMemory::failing() {
    State& shared = state();
    const std::lock_guard lock(shared.mutex);
    // An empty text means the last disk write succeeded, because writeAndMap() clears the failure
    // on success.
    return !shared.failure.isEmpty();
}

void TrafficMemory::waitForWriter() {
    writer().waitUntilIdle();
}

void TrafficMemory::removeStaleFiles() {
    const QDir dir(folder());
    const QStringList names = dir.entryList(
        {FilePrefix + u'*' + FileSuffix, FilePrefix + u'*' + FileSuffix + LockSuffix}, QDir::Files);
    for (const QString& name : names) {
        // A name of either kind leads back to the data path, and the lock is then tried for that
        // path.
        const QString path =
            dir.filePath(name.endsWith(LockSuffix) ? name.chopped(LockSuffix.size()) : name);
        QLockFile lock(path + LockSuffix);
        // Only the process that made a lock can hold it: a dead one's is taken over.
        lock.setStaleLockTime(0);
        // Getting the lock means no live process holds it. The lock file goes when lock is
        // destroyed at the end of the iteration.
        if (lock.tryLock(0)) {
            QFile::remove(path);
        }
    }
}

bool TrafficMemory::overLimit() {
    const State& shared = state();
    // Bytes already handed to the writer are left out, so blocks in flight do not set off further
    // spills.
    return shared.held - shared.leaving > shared.limit;
}

void TrafficMemory::post(std::function<void()> work) {
    writer().post(std::move(work));
}

std::shared_ptr<TrafficMemory::File> TrafficMemory::newFile() {
    // Closing and removing a file is disk work too: it happens on the writer's thread.
    return std::shared_ptr<File>(new File(folder()),
                                 [](File* file) { post([file] { delete file; }); });
}

void TrafficMemory::countHeld(qint64 bytes) {
    state().held += bytes;
}

TrafficMemory::Leaving::Leaving(qint64 bytes) : bytes_(bytes) {
    // A block counts as leaving for the Write's whole lifetime, and the destructor gives the bytes
    // back.
    state().leaving += bytes_;
}

TrafficMemory::Leaving::~Leaving() {
    state().leaving -= bytes_;
}

TrafficMemory::File::File(QString folder) : folder_(std::move(folder)) {}

TrafficMemory::File::~File() {
    // A file never opened has no maps, data or lock to undo.
    if (!file_.isOpen()) {
        return;
    }
    for (uchar* map : maps_) {
        file_.unmap(map);
    }
    file_.close();
    // The data file is removed after its maps are gone. The lock file goes with lock_ once this
    // body ends.
    file_.remove();
}

bool TrafficMemory::File::open() {
    // Each failure below is recorded for failing() and failure() before false is returned.
    if (!QDir().mkpath(folder_)) {
        setFailure(QStringLiteral("Не удаётся создать папку %1").arg(folder_));
        return false;
    }
    // A fresh random name per file keeps processes and logs apart within one folder.
    const QString path = QDir(folder_).filePath(
        FilePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + FileSuffix);
    auto lock = std::make_unique<QLockFile>(path + LockSuffix);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        setFailure(QStringLiteral("Не удаётся создать файл %1").arg(path + LockSuffix));
        return false;
    }
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        setFailure(QStringLiteral("Не удаётся создать файл %1: %2").arg(path, file_.errorString()));
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

const uchar* TrafficMemory::File::writeAndMap(const void* data, qint64 length) {
    if (!file_.isOpen() && !open()) {
        return nullptr;
    }
    uchar* map = nullptr;
    // The block is written at end_ and flushed before mapping, so the mapping sees it. end_ moves
    // only on success.
    if (file_.seek(end_) && file_.write(static_cast<const char*>(data), length) == length &&
        file_.flush()) {
        map = file_.map(end_, length);
    }
    if (map == nullptr) {
        setFailure(QStringLiteral("Не удаётся записать в файл %1: %2")
                       .arg(file_.fileName(), file_.errorString()));
        // This cuts off any part of the failed block that reached the file, so the next block
        // lands where this one would have.
        file_.resize(end_);
        return nullptr;
    }
    maps_.push_back(map);
    end_ += length;
    // Success clears an earlier failure, which lets spill() hand over more than one block per call
    // again.
    setFailure(QString());
    return map;
}

qint64 loadTrafficMemoryLimit(const QString& storeKey) {
    bool ok = false;
    // The limit is stored in megabytes under LimitKey in the store named by storeKey.
    const qint64 megabytes = openSettingsStore(storeKey)->value(LimitKey).toLongLong(&ok);
    // A hand-edited store may hold anything.
    constexpr qint64 MostMegabytes = qint64(1) << 30;
    // A value that is unreadable, zero or below, or above 2^30 falls back to the default. A stored
    // 512 gives 512 × Megabyte bytes.
    return (ok && megabytes > 0 && megabytes <= MostMegabytes ? megabytes
                                                              : TrafficMemory::DefaultLimitMB) *
           TrafficMemory::Megabyte;
}

}  // namespace kalvor
