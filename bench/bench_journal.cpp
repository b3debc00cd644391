// How long a long shift's journal takes to open: 50 MB of a busy line (96-byte ticks with an
// acknowledgement now and then) saved in pcapng and as bytes, read into a log, and opened through
// the main window's menu in each view, the window shown, so that the pane's wrapping and the
// view's rows are counted. The window thread is busy for all of the opening.
#include "SimulatedLineProgram.h"
#include "monitor/TrafficFile.h"
#include "serial/PortStore.h"
#include "ui/MainWindow.h"
#include "ui/MonitorControls.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>

using namespace kalvor;

namespace {

constexpr qint64 Megabyte = 1 << 20;

// A shift of a busy line: 100 ms ticks of terminals' packets and replies, and every tenth tick
// an acknowledgement sent.
void fillShift(TrafficLog& log, qint64 size) {
    const QByteArray packets = QByteArray::fromHex("FFFFFFFF4747313F") +
                               QByteArray::fromHex("FFFFFFFF484831323334353637") + '?' +
                               QByteArray("H:14141414140A0A1E10?") + char(0x5D);
    QByteArray tick;
    while (tick.size() < 96) {
        tick += packets;
    }
    tick.truncate(96);
    const QByteArray acknowledgement = QByteArray::fromHex("FFFFFFFF47472B3F14");
    qint64 timeMs = 1765620000000;
    for (int i = 0; log.size() < size; ++i, timeMs += 100) {
        log.append(tick, TrafficLog::Direction::Received, timeMs);
        if (i % 10 == 0) {
            log.append(acknowledgement, TrafficLog::Direction::Sent, timeMs + 12);
        }
    }
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    drawOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    const BenchSettingsStore dir;

    TrafficLog shift;
    fillShift(shift, 50 * Megabyte);
    const QString pcapng = dir.filePath(QStringLiteral("shift.pcapng"));
    const QString bytes = dir.filePath(QStringLiteral("shift.bin"));
    QElapsedTimer timer;
    timer.start();
    if (!saveTraffic(shift, nullptr, QStringLiteral("COM1"), TrafficFileFormat::Pcapng, pcapng)
             .isEmpty() ||
        !saveTraffic(shift, nullptr, QString(), TrafficFileFormat::Bytes, bytes).isEmpty()) {
        std::fprintf(stderr, "the journals could not be written\n");
        return 1;
    }
    std::printf("Journal of %.1f MB in %lld runs: pcapng %.1f MB; both saved in %.0f ms\n\n",
                double(shift.size()) / Megabyte, shift.runCount(),
                double(QFileInfo(pcapng).size()) / Megabyte, msSince(timer));

    std::printf("%-28s %10s\n", "read into a log", "ms");
    for (const QString& path : {pcapng, bytes}) {
        TrafficLog log;
        timer.restart();
        const QString problem = loadTraffic(path, log);
        std::printf("%-28s %10.0f%s\n", qPrintable(QFileInfo(path).fileName()), msSince(timer),
                    problem.isEmpty() ? "" : " refused");
    }

    SimulatedLineProgram simulated;
    MainWindow& window = simulated.window;

    std::printf("\n%-28s %10s\n", "opened in the window", "ms");
    for (const char* view :
         {"actionViewText", "actionViewHex", "actionViewTimeStamps", "actionViewFrames"}) {
        window.findChild<QAction*>(QLatin1String(view))->trigger();
        for (const QString& path : {pcapng, bytes}) {
            // From an empty pane, as after Clear.
            window.monitorControls().clearMonitor();
            QApplication::processEvents();
            simulated.fileChooser.answer = path;
            timer.restart();
            window.findChild<QAction*>(QStringLiteral("actionOpenLog"))->trigger();
            QApplication::processEvents();
            const QString what =
                QStringLiteral("%1, %2").arg(QLatin1String(view + 10), QFileInfo(path).fileName());
            std::printf("%-28s %10.0f\n", qPrintable(what), msSince(timer));
        }
    }
    return 0;
}
