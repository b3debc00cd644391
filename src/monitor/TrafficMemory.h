#pragma once

#include "serial/PortStore.h"

#include <QFile>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class QLockFile;

namespace kalvor {

// How much of the traffic and of its indexes the process keeps in memory, and where the rest
// goes: files in the user's cache folder that a writer thread of its own fills, so that taking
// in traffic never waits for the disk. What is older than the limit allows is read from those
// files, mapped into memory.
class TrafficMemory {
public:
    static constexpr qint64 DefaultLimitMB = 256;
    static constexpr qint64 Megabyte = qint64(1) << 20;

    // Applies to blocks filled from now on.
    static void setLimit(qint64 bytes);
    static qint64 limit();
    // QStandardPaths::CacheLocation unless set; files made from now on go there.
    static void setFolder(const QString& folder);
    static QString folder();

    // The bytes of blocks held in memory now, the written ones a reader still holds included.
    static qint64 held();
    // Why the last write to the cache folder failed, or nothing once one succeeds again. What
    // cannot be written stays in memory.
    static QString failure();
    static bool failing();

    // Waits until the writer has done everything handed to it so far. For tests and benches:
    // nothing else waits for the disk.
    static void waitForWriter();
    // Removes the files of runs that ended without removing theirs; a running instance's files
    // stay, held by their locks.
    static void removeStaleFiles();

    // What the blocks below use.
    template <class T>
    static std::shared_ptr<T[]> allocate(qint64 count);
    static bool overLimit();
    static void post(std::function<void()> work);
    class File;
    static std::shared_ptr<File> newFile();
    // Counts a block's bytes as on their way to the disk while it lives.
    class Leaving {
    public:
        explicit Leaving(qint64 bytes);
        ~Leaving();
        Leaving(const Leaving&) = delete;
        Leaving& operator=(const Leaving&) = delete;

    private:
        const qint64 bytes_;
    };

private:
    static void countHeld(qint64 bytes);
};

// The limit the settings store keeps ("Monitor/MemoryLimitMB", in MB), in bytes.
qint64 loadTrafficMemoryLimit(const QString& storeKey = PortStore::DefaultKey);

// One file of blocks, made at its first write; removed once nothing reads from it.
class TrafficMemory::File {
public:
    explicit File(QString folder);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Appends `length` bytes and maps them; null when either failed. On the writer's thread.
    const uchar* writeAndMap(const void* data, qint64 length);

private:
    bool open();

    const QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QFile file_;
    qint64 end_ = 0;
    std::vector<uchar*> maps_;
};

template <class T>
std::shared_ptr<T[]> TrafficMemory::allocate(qint64 count) {
    const qint64 bytes = count * qint64(sizeof(T));
    countHeld(bytes);
    // Left uninitialised where T allows: a block's pages cost memory only once items are written.
    return std::shared_ptr<T[]>(new T[std::size_t(count)], [bytes](T* items) {
        delete[] items;
        countHeld(-bytes);
    });
}

}  // namespace kalvor
