// How the line monitor copes with a long shift: the time the pane takes to take in 1 MB and
// 10 MB of received traffic at the line's pace, and how long one tick takes once the pane
// holds 10 MB. The program runs as main() builds it, on the simulated line, with its window
// shown, so every tick's layout and painting are counted.
#include "Timing.h"
#include "VirtualLine.h"
#include "app/Program.h"
#include "monitor/FileChooser.h"
#include "protocol/Notifier.h"
#include "serial/PortStore.h"
#include "ui/MainWindow.h"
#include "ui/MonitorPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kalvor;

namespace {

class SilentNotifier : public Notifier {
public:
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

class NoFileChooser : public FileChooser {
public:
    QString chooseFile(const QString&, const QString&, const QString&) override { return {}; }
};

// What 100 ms of a busy line brings: terminals' packets and replies, back to back.
QByteArray tickOfTraffic() {
    const QByteArray packets[] = {QByteArray::fromHex("FFFFFFFF4747313F"),
                                  QByteArray::fromHex("FFFFFFFF484831323334353637") + '?',
                                  QByteArray("H:14141414140A0A1E10?") + char(0x5D),
                                  QByteArray::fromHex("FFFFFFFF49492B3F14")};
    QByteArray bytes;
    for (int i = 0; bytes.size() < 96; ++i) {
        bytes += packets[i % 4];
    }
    bytes.truncate(96);
    return bytes;
}

struct Monitor {
    sim::VirtualLine& line;
    MonitorPanel& monitor;
    QTextEdit& pane;

    // One tick with `bytes` waiting, and the window brought up to date; its wall time in us.
    double tick(const QByteArray& bytes) {
        const auto lineTimeUs = std::int64_t(bytes.size() * sim::byteTimeUs(sim::DefaultBaud));
        line.injectBytes(bytes, line.nowUs() - lineTimeUs - 1);
        QElapsedTimer timer;
        timer.start();
        monitor.monitorTick();
        QApplication::processEvents();
        return double(timer.nsecsElapsed()) / 1000.0;
    }
};

struct TickTimes {
    double medianUs = 0;
    double worstUs = 0;
};

TickTimes measureTicks(Monitor& monitor, const QByteArray& bytes, int ticks) {
    std::vector<double> times;
    for (int i = 0; i < ticks; ++i) {
        times.push_back(monitor.tick(bytes));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // A settings store of its own: the user's stays untouched.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    openSettingsStore(QStringLiteral("Software\\Kalvor"))
        ->setValue(QStringLiteral("ComSettings/Port"), QStringLiteral("COM1"));

    sim::VirtualLine line;
    SilentNotifier notifier;
    NoFileChooser fileChooser;
    Program program(Seams{line, line, notifier, fileChooser, LineWorker::Mode::CallerThread});
    MainWindow& window = program.mainWindow();
    window.show();
    QApplication::processEvents();
    window.findChild<QPushButton*>(QStringLiteral("Button10"))->click();
    // The ticks are driven here, one after another, rather than every 100 ms.
    window.monitorPanel().timer().stop();

    Monitor monitor{line, window.monitorPanel(),
                    *window.findChild<QTextEdit*>(QStringLiteral("RichEdit1"))};
    const QByteArray traffic = tickOfTraffic();
    constexpr qsizetype Megabyte = 1'000'000;

    std::printf("Line monitor pane, %d bytes per tick (100 ms of a busy line at 9600 baud)\n\n",
                int(traffic.size()));
    std::printf("%-44s %12s %14s %14s\n", "pane holds", "total, s", "median tick, us",
                "worst tick, us");
    QElapsedTimer total;
    total.start();
    qsizetype received = 0;
    std::vector<double> times;
    for (qsizetype target : {1 * Megabyte, 10 * Megabyte}) {
        while (received < target) {
            times.push_back(monitor.tick(traffic));
            received += traffic.size();
        }
        std::sort(times.begin(), times.end());
        std::printf("%-44s %12.2f %14.0f %14.0f\n",
                    qPrintable(QStringLiteral("%1 MB taken in from empty").arg(target / Megabyte)),
                    double(total.nsecsElapsed()) / 1e9, times[times.size() / 2], times.back());
    }

    const TickTimes busy = measureTicks(monitor, traffic, 200);
    std::printf("%-44s %12s %14.0f %14.0f\n", "one tick of 96 bytes, pane at 10 MB", "",
                busy.medianUs, busy.worstUs);
    // After a modal window or a long exchange the port may hold its whole receive queue.
    const TickTimes burst = measureTicks(monitor, QByteArray(12'800, 'x'), 20);
    std::printf("%-44s %12s %14.0f %14.0f\n", "one tick of 12800 bytes, pane at 10 MB", "",
                burst.medianUs, burst.worstUs);
    std::printf("\npane text: %d characters in %d lines\n",
                monitor.pane.document()->characterCount() - 1,
                monitor.pane.document()->blockCount());
    return 0;
}
