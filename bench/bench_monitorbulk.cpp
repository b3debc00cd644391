// The line monitor on a device server that sends as fast as loopback TCP carries: a server in
// the bench sends a gigabyte (or the MiB given as the first argument) to the program's
// monitor, running as main() builds it on a tcp:// port, with its window shown. Printed: how
// fast the traffic came in, the memory the process held against the traffic's memory limit,
// whether every byte sent is in the log (read back across what went to the cache folder), and
// what a tick costs the window: the big ticks of the run, and ticks of 96 bytes, a busy serial
// line's 100 ms, once the whole traffic is held. A second argument stores a memory limit in MB
// in the bench's settings store.
#include "BenchSetUp.h"
#include "ScriptedFileChooser.h"
#include "app/Program.h"
#include "monitor/TrafficMemory.h"
#include "serial/PortLineDevice.h"
#include "serial/PortStore.h"
#include "serial/QtClock.h"
#include "ui/MainWindow.h"
#include "ui/MonitorControls.h"
#include "ui/TrafficDisplay.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <vector>

using namespace kalvor;

namespace {

constexpr qint64 Mebibyte = qint64(1) << 20;
constexpr qint64 ChunkSize = 64 * 1024;

// Terminals' packets and replies back to back, as a busy line brings them.
QByteArray busyLine(qint64 size) {
    const QByteArray packets[] = {QByteArray::fromHex("FFFFFFFF4747313F"),
                                  QByteArray::fromHex("FFFFFFFF484831323334353637") + '?',
                                  QByteArray("H:14141414140A0A1E10?") + char(0x5D),
                                  QByteArray::fromHex("FFFFFFFF49492B3F14")};
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i) {
        bytes += packets[i % 4];
    }
    bytes.truncate(size);
    return bytes;
}

// The device server: sends `total` bytes to whoever connected last, once told to go, as fast as
// the connection takes them. Each chunk starts with its number, so that a block read back from
// the wrong place shows in the checksum.
class DeviceServer : public QObject {
public:
    explicit DeviceServer(qint64 total) : total_(total), chunk_(busyLine(ChunkSize)) {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket_ = socket;
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                connect(socket, &QTcpSocket::bytesWritten, this, [this] { sendMore(); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    void go() { sendMore(); }
    bool done() const { return done_; }
    QByteArray checksum() const { return checksum_; }

private:
    void sendMore() {
        while (socket_ != nullptr && sent_ < total_ && socket_->bytesToWrite() < 8 * Mebibyte) {
            QByteArray chunk = chunk_.left(std::min(ChunkSize, total_ - sent_));
            const qint64 number = sent_ / ChunkSize;
            std::copy_n(reinterpret_cast<const char*>(&number),
                        std::min<qsizetype>(sizeof number, chunk.size()), chunk.data());
            hash_.addData(chunk);
            socket_->write(chunk);
            sent_ += chunk.size();
        }
        if (sent_ == total_ && !done_) {
            checksum_ = hash_.result();
            done_ = true;
        }
    }

    const qint64 total_;
    const QByteArray chunk_;
    QTcpServer server_{this};
    QTcpSocket* socket_ = nullptr;
    qint64 sent_ = 0;
    QCryptographicHash hash_{QCryptographicHash::Md5};
    std::atomic<bool> done_ = false;
    QByteArray checksum_;
};

// Times what the window thread does for each event that reaches it from outside: the line
// worker's ticks (they grow the log) and the drawing after them.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    const TrafficLog* log = nullptr;
    struct Tick {
        qint64 bytes;
        double ms;
    };
    std::vector<Tick> ticks;
    std::vector<double> drawingMs;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0 || log == nullptr) {
            return QApplication::notify(receiver, event);
        }
        ++depth_;
        const qint64 before = log->size();
        const QEvent::Type type = event->type();
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        --depth_;
        if (log->size() != before) {
            ticks.push_back({log->size() - before, ms});
        } else if (type == QEvent::UpdateRequest || type == QEvent::Paint) {
            drawingMs.push_back(ms);
        }
        return result;
    }

private:
    int depth_ = 0;
};

struct Memory {
    qint64 residentBytes = 0;
    qint64 peakBytes = 0;
    qint64 anonymousBytes = 0;
    qint64 fileBytes = 0;
};

Memory memoryNow() {
    QFile status(QStringLiteral("/proc/self/status"));
    Memory memory;
    if (!status.open(QIODevice::ReadOnly)) {
        return memory;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2) {
            continue;
        }
        const qint64 bytes = fields[1].toLongLong() * 1024;
        if (fields[0] == "VmRSS:") {
            memory.residentBytes = bytes;
        } else if (fields[0] == "VmHWM:") {
            memory.peakBytes = bytes;
        } else if (fields[0] == "RssAnon:") {
            memory.anonymousBytes = bytes;
        } else if (fields[0] == "RssFile:") {
            memory.fileBytes = bytes;
        }
    }
    return memory;
}

struct Spread {
    double median = 0;
    double worst = 0;
};

Spread spread(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

double megabytes(qint64 bytes) {
    return double(bytes) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    const qint64 total = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024) * Mebibyte;
    drawOffscreenWithoutDisplay();
    TimedApplication application(argc, argv);
    const BenchSettingsStore settingsStore;
    if (argc > 2) {
        openSettingsStore(PortStore::DefaultKey)
            ->setValue(QStringLiteral("Monitor/MemoryLimitMB"), QByteArray(argv[2]).toLongLong());
    }
    QTemporaryDir cacheFolder;
    TrafficMemory::setFolder(cacheFolder.path());
    TrafficMemory::setLimit(loadTrafficMemoryLimit());
    TrafficMemory::removeStaleFiles();

    QThread serverThread;
    serverThread.start();
    DeviceServer server(total);
    server.moveToThread(&serverThread);
    openSettingsStore(PortStore::DefaultKey)
        ->setValue(QStringLiteral("Ports/COM1"),
                   QStringLiteral("tcp://127.0.0.1:%1").arg(server.port()));

    const PortStore store;
    QtClock clock;
    PortLineDevice line(store);
    MessagesToStandardError notifier;
    ScriptedFileChooser fileChooser;
    std::optional<Program> program;
    program.emplace(Seams{line, clock, notifier, fileChooser, LineWorker::Mode::OwnThread, store});
    MainWindow& window = program->mainWindow();
    window.show();
    // The port opens on the line worker; Start waits for it.
    auto* start = window.findChild<QPushButton*>(QStringLiteral("startMonitorButton"));
    QElapsedTimer opening;
    opening.start();
    while (!start->isEnabled() && opening.elapsed() < 10'000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    start->click();
    const TrafficLog& log = window.monitorControls().display().log();
    // The monitor's start clears what the port holds: the traffic starts after it.
    while (program->lineWorker().operationActive()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QThread::msleep(300);
    const Memory before = memoryNow();

    application.log = &log;
    QElapsedTimer wall;
    wall.start();
    QMetaObject::invokeMethod(&server, [&server] { server.go(); });
    qint64 peakResident = 0;
    // Nothing within seconds: the port did not open.
    while (log.size() < total && wall.elapsed() < (log.isEmpty() ? 10'000 : 15 * 60 * 1000)) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        peakResident = std::max(peakResident, memoryNow().residentBytes);
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    application.log = nullptr;
    window.findChild<QPushButton*>(QStringLiteral("stopMonitorButton"))->click();
    QApplication::processEvents();
    const qint64 taken = log.size();
    const Memory afterIntake = memoryNow();

    // A busy serial line's ticks with the whole traffic held, as the window takes them.
    TrafficDisplay& display = window.monitorControls().display();
    const QByteArray tick = busyLine(96);
    std::vector<double> tickMs;
    for (int i = 0; i < 500; ++i) {
        QElapsedTimer timer;
        timer.start();
        display.showReceived(tick);
        QApplication::processEvents();
        tickMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const_cast<TrafficLog&>(log).waitUntilWritten();
    const qint64 heldAfterWriting = TrafficMemory::held();

    // Every byte sent, read back through the log; a server whose bytes were never taken is not
    // waited for.
    while (taken == total && !server.done()) {
        QThread::msleep(10);
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (qint64 from = 0; from < taken;) {
        const QByteArrayView piece = log.piece(from, taken);
        hash.addData(piece);
        from += piece.size();
    }
    const bool everyByte = taken == total && hash.result() == server.checksum();
    const Memory afterReading = memoryNow();

    std::vector<double> bigTickMs;
    std::vector<double> bigTickBytes;
    for (const TimedApplication::Tick& taken : application.ticks) {
        bigTickMs.push_back(taken.ms);
        bigTickBytes.push_back(double(taken.bytes));
    }
    const Spread big = spread(bigTickMs);
    const Spread bigBytes = spread(bigTickBytes);
    const Spread drawing = spread(application.drawingMs);
    const Spread small = spread(tickMs);
    const qint64 limit = TrafficMemory::limit();

    std::printf("Line monitor on a tcp:// port at loopback speed, memory limit %.0f MB\n\n",
                megabytes(limit));
    std::printf("%-46s %14.1f MB\n", "bytes taken in", megabytes(taken));
    std::printf("%-46s %14.1f s\n", "wall time", seconds);
    std::printf("%-46s %14.1f MB/s\n", "intake", megabytes(taken) / seconds);
    std::printf("%-46s %14.1f MB\n", "resident before the traffic",
                megabytes(before.residentBytes));
    std::printf("%-46s %14.1f MB\n", "peak resident while taking in (VmRSS)",
                megabytes(peakResident));
    std::printf("%-46s %14.1f MB\n", "resident after taking in",
                megabytes(afterIntake.residentBytes));
    std::printf("%-46s %14.1f MB\n", "goal: under the limit + 100 MB", megabytes(limit) + 100);
    std::printf("%-46s %14.1f MB\n", "blocks in memory once written", megabytes(heldAfterWriting));
    // Pages of the cache folder's files that were read count as resident while they stay in
    // the page cache; the system takes them back when it needs the memory.
    std::printf("%-46s %14.1f MB (%.1f MB anonymous, %.1f MB of mapped files)\n",
                "resident after reading every byte back", megabytes(afterReading.residentBytes),
                megabytes(afterReading.anonymousBytes), megabytes(afterReading.fileBytes));
    std::printf("%-46s %14.1f MB\n", "peak resident of the whole run (VmHWM)",
                megabytes(afterReading.peakBytes));
    std::printf("%-46s %14s\n", "every byte sent is in the log", everyByte ? "yes" : "NO");
    if (!TrafficMemory::failure().isEmpty()) {
        std::printf("cache folder: %s\n", qPrintable(TrafficMemory::failure()));
    }
    std::printf("\n%-46s %10s %10s %10s\n", "the window's cost", "count", "median", "worst");
    std::printf("%-46s %10zu %8.3f ms %8.3f ms\n", "a tick of the run, taken in", bigTickMs.size(),
                big.median, big.worst);
    std::printf("%-46s %10s %7.2f MB %7.2f MB\n", "  its bytes", "", bigBytes.median / 1e6,
                bigBytes.worst / 1e6);
    std::printf("%-46s %10zu %8.3f ms %8.3f ms\n", "drawing during the run",
                application.drawingMs.size(), drawing.median, drawing.worst);
    std::printf("%-46s %10zu %8.3f ms %8.3f ms\n", "a 96-byte tick with it all held, drawn",
                tickMs.size(), small.median, small.worst);

    // The traffic's files go on the writer's thread; the cache folder goes after them.
    program.reset();
    TrafficMemory::waitForWriter();
    serverThread.quit();
    serverThread.wait();
    return everyByte ? 0 : 1;
}
