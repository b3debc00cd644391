/*
 * Drives the Bus by a monotonic clock in microseconds since construction. Two entry points,
 * takeFromProgram when the port is readable and runUntilNow when the single-shot timer fires, both
 * advance the bus to now. Each run writes the bytes the PC's receiver got to the port and prints
 * the terminals' events, and runUntilNow then rearms the timer for the next bus event or the end
 * of the current burst. Bytes sent to the program collect in burstToProgram_ and are printed as
 * one line once a gap longer than burstGapUs_ follows them, or when the program sends.
 */
#include "RealTimeDriver.h"

#include "HostSystem.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

// The burst gap is the time of three bytes at the bus's rate, but at least ShortestBurstGapUs.
constexpr int BurstGapBytes = 3;
// Below this the timer's own granularity would split one answer into several lines.
constexpr std::int64_t ShortestBurstGapUs = 3'000;

QString hexAndText(const QByteArray& bytes) {
    return QStringLiteral("%1  \"%2\"")
        .arg(QString::fromLatin1(bytes.toHex(' ').toUpper()), describeBytes(bytes));
}

}  // namespace

RealTimeDriver::RealTimeDriver(Bus& bus, HostPort& port, Printer print, QObject* parent)
    : QObject(parent),
      bus_(bus),
      port_(port),
      print_(std::move(print)),
      readable_(port.descriptor(), QSocketNotifier::Read),
      burstGapUs_(std::max(ShortestBurstGapUs, transmissionEndUs(0, BurstGapBytes, bus.baud()))) {
    // Started before the first run, so the bus clock and this clock both count from construction.
    started_.start();
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&readable_, &QSocketNotifier::activated, this, &RealTimeDriver::takeFromProgram);
    connect(&wake_, &QTimer::timeout, this, &RealTimeDriver::runUntilNow);
    // Arms the timer for anything already pending on the bus.
    runUntilNow();
}

std::int64_t RealTimeDriver::nowUs() const {
    return started_.nsecsElapsed() / 1000;
}

void RealTimeDriver::print(std::int64_t atUs, const QString& text) {
    // Seconds since start, with three decimals, right-aligned in nine characters.
    print_(QStringLiteral("%1  %2").arg(double(atUs) / 1e6, 9, 'f', 3).arg(text));
}

void RealTimeDriver::takeFromProgram() {
    const std::int64_t now = nowUs();
    // Whatever was due before these bytes came happens first.
    deliverUntil(now);
    QByteArray bytes;
    try {
        bytes = port_.readAvailable();
    } catch (const std::runtime_error& error) {
        // The notifier and timer are turned off, so the driver stays quiet after the device is
        // lost.
        readable_.setEnabled(false);
        wake_.stop();
        Q_EMIT deviceLost(QString::fromLocal8Bit(error.what()));
        return;
    }
    if (!bytes.isEmpty()) {
        // The answer still waiting to be printed goes out before the PC's line, so the log keeps
        // the order of events.
        printPending();
        print(now, QStringLiteral("PC -> line  ") + hexAndText(bytes));
        bus_.transmitFromPc(bytes, now, bus_.baud());
    }
    // Reschedules, because the new bytes add events on the line.
    runUntilNow();
}

void RealTimeDriver::runUntilNow() {
    const std::int64_t now = nowUs();
    deliverUntil(now);
    // A burst that ended in silence has no later byte to close it, so it is closed here.
    if (!burstToProgram_.empty() && now - burstToProgram_.back().arrivalUs > burstGapUs_) {
        printPending();
    }
    scheduleNextWake();
}

void RealTimeDriver::deliverUntil(std::int64_t nowUs) {
    bus_.advanceTo(nowUs);
    QByteArray toProgram;
    for (const ReceivedByte& byte : bus_.takeReceivedByPc()) {
        // The gap is measured between arrival times on the bus, not by when the driver happens to
        // run.
        if (!burstToProgram_.empty() &&
            byte.arrivalUs - burstToProgram_.back().arrivalUs > burstGapUs_) {
            printPending();
        }
        burstToProgram_.push_back(byte);
        toProgram += char(byte.value);
    }
    if (!toProgram.isEmpty()) {
        port_.write(toProgram);
    }
    // What the terminals did explains the bytes they sent, so it comes first.
    for (const TerminalEvent& event : bus_.takeEvents()) {
        print(event.timeUs, event.text);
    }
}

void RealTimeDriver::printPending() {
    if (burstToProgram_.empty()) {
        return;
    }
    QByteArray bytes;
    for (const ReceivedByte& byte : burstToProgram_) {
        bytes += char(byte.value);
    }
    print(burstToProgram_.front().arrivalUs, QStringLiteral("line -> PC  ") + hexAndText(bytes));
    burstToProgram_.clear();
}

void RealTimeDriver::scheduleNextWake() {
    std::optional<std::int64_t> next = bus_.nextEventUs();
    if (!burstToProgram_.empty()) {
        // One microsecond past the gap, because a burst ends only when the gap is strictly
        // exceeded.
        const std::int64_t burstOverUs = burstToProgram_.back().arrivalUs + burstGapUs_ + 1;
        next = next ? std::min(*next, burstOverUs) : burstOverUs;
    }
    if (!next) {
        wake_.stop();
        return;
    }
    // Rounds up to whole milliseconds so the timer never fires early; for example, 2500 us becomes
    // 3 ms. Events already due give a wait of 0.
    const std::int64_t waitUs = std::max<std::int64_t>(0, *next - nowUs());
    wake_.start(int((waitUs + 999) / 1000));
}

}  // namespace sim
