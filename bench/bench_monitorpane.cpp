// How the line monitor copes with a long shift: the CPU time the pane takes to take in 10 MB of
// received traffic tick by tick at the line's pace, how long one tick takes once the pane holds
// 1, 10 and 50 MB, the memory the process holds at 50 MB, and how long switching to each view
// of the 50 MB, changing the frames view's filter and scrolling it from end to end take. The
// program runs as main() builds it, on the simulated line, with its window shown, so every tick's
// layout and painting are counted.
#include "SimulatedLineProgram.h"
#include "Timing.h"
#include "serial/PortStore.h"
#include "ui/MainWindow.h"
#include "ui/MonitorControls.h"
#include "ui/TrafficDisplay.h"
#include "ui/TrafficRowsView.h"
#include "ui/TrafficTextWidget.h"

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace kalvor;

namespace {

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
    MonitorControls& monitor;
    TrafficTextWidget& pane;
    qint64 held = 0;

    struct Time {
        double wallUs;
        double cpuUs;
    };

    // One tick with `bytes` waiting, and the window brought up to date.
    Time tick(const QByteArray& bytes) {
        const auto lineTimeUs = std::int64_t(bytes.size() * sim::byteTimeUs(sim::DefaultBaud));
        line.injectBytes(bytes, line.nowUs() - lineTimeUs - 1);
        const double cpuStart = threadCpuUs();
        QElapsedTimer timer;
        timer.start();
        monitor.monitorTick();
        QApplication::processEvents();
        held += bytes.size();
        return {double(timer.nsecsElapsed()) / 1000.0, threadCpuUs() - cpuStart};
    }

    static double threadCpuUs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
    }

    void fillTo(qint64 target, const QByteArray& bytes) {
        while (held < target) {
            tick(bytes);
        }
    }
};

struct TickTimes {
    double medianUs = 0;
    double worstUs = 0;
    double worstCpuUs = 0;
};

TickTimes measureTicks(Monitor& monitor, const QByteArray& bytes, int ticks) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < ticks; ++i) {
        const Monitor::Time time = monitor.tick(bytes);
        wall.push_back(time.wallUs);
        cpu.push_back(time.cpuUs);
    }
    std::sort(wall.begin(), wall.end());
    return {wall[wall.size() / 2], wall.back(), *std::max_element(cpu.begin(), cpu.end())};
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> pages = status.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

constexpr qint64 Megabyte = 1'000'000;

void printTicks(const char* what, const TickTimes& times) {
    std::printf("%-34s %12.3f %12.3f %12.3f\n", what, times.medianUs / 1000, times.worstUs / 1000,
                times.worstCpuUs / 1000);
}

}  // namespace

int main(int argc, char* argv[]) {
    drawOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    const BenchSettingsStore settingsStore;

    SimulatedLineProgram simulated;
    sim::VirtualLine& line = simulated.line;
    MainWindow& window = simulated.window;
    window.findChild<QPushButton*>(QStringLiteral("startMonitorButton"))->click();
    // The ticks are driven here, one after another, rather than every 100 ms.
    window.monitorControls().timer().stop();
    QApplication::processEvents();
    const qint64 residentBefore = residentBytes();

    Monitor monitor{line, window.monitorControls(),
                    *window.findChild<TrafficTextWidget*>(QStringLiteral("trafficPane"))};
    const QByteArray traffic = tickOfTraffic();
    const QByteArray burst(12'800, 'x');
    constexpr int MeasuredTicks = 500;
    constexpr int MeasuredBursts = 20;

    std::printf("Line monitor pane, %d bytes per tick (100 ms of a busy line at 9600 baud)\n\n",
                int(traffic.size()));

    // From empty to 10 MB, every tick through the program; the ticks measured at 1 MB count in.
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    monitor.fillTo(1 * Megabyte, traffic);
    const TickTimes at1 = measureTicks(monitor, traffic, MeasuredTicks);
    monitor.fillTo(10 * Megabyte, traffic);
    const double cpu10 = cpuSeconds() - cpuStart;
    const double wall10 = double(wall.nsecsElapsed()) / 1e9;
    const TickTimes at10 = measureTicks(monitor, traffic, MeasuredTicks);
    monitor.fillTo(50 * Megabyte, traffic);
    const double cpu50 = cpuSeconds() - cpuStart;
    const TickTimes at50 = measureTicks(monitor, traffic, MeasuredTicks);
    // After a modal window or a long exchange the port may hold its whole receive queue.
    const TickTimes burstAt50 = measureTicks(monitor, burst, MeasuredBursts);
    const qint64 residentAfter = residentBytes();

    // Each view in turn over the same 50 MB, and the frames view's filters, drawn on the screen,
    // and a tick's cost after each.
    TrafficDisplay& pane = window.monitorControls().display();
    TrafficRowsModel& rowsModel = pane.rowsModel();
    const TrafficRowsView& rowsView = pane.rowsView();
    QScrollBar& rowsBar = *rowsView.findChild<QScrollBar*>(QStringLiteral("rowsScrollBar"));
    const auto filtered = [&rowsModel](auto change) {
        return [&rowsModel, change] {
            FrameFilter filter = rowsModel.frameFilter();
            change(filter);
            rowsModel.setFrameFilter(filter);
        };
    };
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    struct StepFigures {
        double changeMs;
        TickTimes ticks;
        qint64 rows;
        qint64 topRow;  // the row at the top of the table, before the ticks
    };
    std::vector<Step> steps{
        {"hex view", [&pane] { pane.setView(TrafficView::Hex); }},
        {"time-stamp view", [&pane] { pane.setView(TrafficView::TimeStamps); }},
        {"frames view", [&pane] { pane.setView(TrafficView::Frames); }},
        {"filter: errors only", filtered([](FrameFilter& f) { f.errorsOnly = true; })},
        {"filter: all, terminal 'H'", filtered([](FrameFilter& f) {
             f.errorsOnly = false;
             f.index = 'H';
         })},
        {"filter: no sensor packets", filtered([](FrameFilter& f) {
             f.index = -1;
             f.setShowsKind(FrameRows::Kind::SensorPacket, false);
         })},
        {"filter: off", filtered([](FrameFilter& f) { f = FrameFilter(); })},
        // The traffic goes on below rows the user scrolled back to, then the view follows again.
        {"frames scrolled to the first row",
         [&rowsBar] { rowsBar.triggerAction(QAbstractSlider::SliderToMinimum); }},
        {"frames scrolled back to the end",
         [&rowsBar] { rowsBar.triggerAction(QAbstractSlider::SliderToMaximum); }},
        {"text view", [&pane] { pane.setView(TrafficView::Text); }},
    };
    std::vector<StepFigures> stepFigures;
    for (const Step& step : steps) {
        QElapsedTimer changeTimer;
        changeTimer.start();
        step.change();
        window.repaint();
        QApplication::processEvents();
        const double changeMs = double(changeTimer.nsecsElapsed()) / 1e6;
        const qint64 rows = rowsModel.shownRowCount();
        const qint64 topRow = rowsView.topRow();
        stepFigures.push_back(
            {changeMs, measureTicks(monitor, traffic, MeasuredTicks / 5), rows, topRow});
    }
    const qint64 residentAfterViews = residentBytes();

    std::printf("%-34s %8.2f s CPU (%.2f s wall)\n", "10 MB taken in from empty", cpu10, wall10);
    std::printf("%-34s %8.2f s CPU\n", "50 MB taken in from empty", cpu50);
    std::printf("\n%-34s %12s %12s %12s\n", "one tick (wall time; CPU time)", "median, ms",
                "worst, ms", "worst CPU, ms");
    printTicks("96 bytes, pane at 1 MB", at1);
    printTicks("96 bytes, pane at 10 MB", at10);
    printTicks("96 bytes, pane at 50 MB", at50);
    printTicks("12800 bytes, pane at 50 MB", burstAt50);
    std::printf("(%d ticks of 96 bytes and %d of 12800 bytes at each size)\n", MeasuredTicks,
                MeasuredBursts);

    const double held = double(monitor.pane.characterCount());
    std::printf(
        "\nresident memory with the pane at %.1f MB: %.1f MB (%.1f MB before the first "
        "byte)\n",
        held / 1e6, double(residentAfter) / 1e6, double(residentBefore) / 1e6);
    std::printf("grown by %.2f bytes per byte held; bound 3 bytes per byte + 60 MB = %.1f MB\n",
                double(residentAfter - residentBefore) / held, (3 * held + 60e6) / 1e6);
    std::printf("\n%-34s %12s %12s %12s %12s %12s\n", "views and filters at 50 MB", "change, ms",
                "tick median", "tick worst", "rows", "top row");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const StepFigures& figures = stepFigures[i];
        std::printf("%-34s %12.1f %12.3f %12.3f %12lld %12lld\n", steps[i].name, figures.changeMs,
                    figures.ticks.medianUs / 1000, figures.ticks.worstUs / 1000,
                    static_cast<long long>(figures.rows), static_cast<long long>(figures.topRow));
    }
    std::printf("(a change includes drawing the window; %d ticks of 96 bytes after each)\n",
                MeasuredTicks / 5);
    std::printf("resident memory after every view was shown: %.1f MB\n",
                double(residentAfterViews) / 1e6);
    std::printf("pane: %lld bytes in %lld runs, %lld lines\n",
                static_cast<long long>(monitor.pane.characterCount()),
                static_cast<long long>(monitor.monitor.display().log().runCount()),
                static_cast<long long>(monitor.pane.lineCount()));
    return 0;
}
