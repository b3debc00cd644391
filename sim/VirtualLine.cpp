/*
 * Adapts the simulated Bus to the port-and-clock interface the program under test uses. Each port
 * call either reads state or moves virtual time on through advanceTo, which first releases output
 * held back by CTS, then runs the bus and collects what the program's port received into
 * received_, kept sorted by arrival. A byte whose arrival time has passed is waiting; later ones
 * are still on their way. waitForByte and drain step time from one pending event to the next until
 * they succeed or their deadline comes.
 */
#include "VirtualLine.h"

#include <algorithm>
#include <utility>

namespace sim {

VirtualLine::VirtualLine(std::uint32_t lineBaud)
    : bus_(lineBaud),
      portNames_{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                 QStringLiteral("COM4")} {}

Terminal& VirtualLine::addTerminal(char index, std::uint8_t typeCode) {
    return bus_.addTerminal(std::uint8_t(index), typeCode);
}

void VirtualLine::setPortBusy(const QString& name, bool busy) {
    busyPorts_.removeAll(name);
    if (busy) {
        busyPorts_.append(name);
    }
}

void VirtualLine::setPortFailure(const QString& name, kalvor::OpenFailure failure) {
    if (failure == kalvor::OpenFailure::None) {
        portFailures_.remove(name);
    } else {
        portFailures_.insert(name, failure);
    }
}

// Marks the port lost and closes it without an Access::Close report. Only bytes already arrived
// are dropped here; later ones stay queued, and collectFromLine discards them as time passes them
// while the port is closed.
void VirtualLine::pullAdapter() {
    if (isOpen()) {
        lost_ = true;
        openPort_.clear();
        heldOutput_.clear();
        dropArrived();
    }
}

void VirtualLine::holdCtsUntil(std::int64_t atUs) {
    ctsHeldUntilUs_ = atUs;
    // If `atUs` is not later than now, this releases any held output at once.
    advanceTo(nowUs_);  // held output goes now if CTS is back already
}

bool VirtualLine::open(const QString& portName, const kalvor::LineSettings& settings) {
    reportAccess(Access::Open);
    using kalvor::OpenFailure;
    if (isOpen()) {
        return false;
    }
    // The checks run in this order, so a name missing from portNames_ reports NoSuchDevice even
    // when it is also marked busy or failing, and a zero baud rate is refused only after the
    // per-port failures.
    openFailure_ = !portNames_.contains(portName)     ? OpenFailure::NoSuchDevice
                   : busyPorts_.contains(portName)    ? OpenFailure::InUse
                   : portFailures_.contains(portName) ? portFailures_.value(portName)
                   : settings.baudRate == 0           ? OpenFailure::Other
                                                      : OpenFailure::None;
    if (openFailure_ != OpenFailure::None) {
        return false;
    }
    lost_ = false;
    openPort_ = portName;
    portBaud_ = settings.baudRate;
    bus_.setPcBaud(portBaud_);
    // Bytes that arrived while the port was closed are dropped, so the newly opened port starts
    // with nothing waiting.
    dropArrived();
    return true;
}

bool VirtualLine::close() {
    reportAccess(Access::Close);
    if (!isOpen()) {
        return false;
    }
    openPort_.clear();
    heldOutput_.clear();
    return true;
}

void VirtualLine::queue(const ReceivedByte& byte) {
    // upper_bound puts the byte after any with the same arrival time, so equal-time bytes keep the
    // order they were queued in.
    const auto at = std::upper_bound(
        received_.begin(), received_.end(), byte.arrivalUs,
        [](std::int64_t arrival, const ReceivedByte& other) { return arrival < other.arrivalUs; });
    received_.insert(at, byte);
}

void VirtualLine::collectFromLine() {
    for (const ReceivedByte& byte : bus_.takeReceivedByPc()) {
        queue(byte);
    }
    if (!isOpen()) {
        dropArrived();  // a closed port receives nothing
    }
}

void VirtualLine::dropArrived() {
    while (!received_.empty() && received_.front().arrivalUs <= nowUs_) {
        received_.pop_front();
    }
}

bool VirtualLine::byteWaiting() const {
    return !received_.empty() && received_.front().arrivalUs <= nowUs_;
}

int VirtualLine::bytesWaiting() const {
    return int(std::count_if(received_.begin(), received_.end(), [this](const ReceivedByte& byte) {
        return byte.arrivalUs <= nowUs_;
    }));
}

void VirtualLine::advanceTo(std::int64_t atUs) {
    if (!heldOutput_.isEmpty() && ctsHeldUntilUs_ <= atUs) {
        // The held bytes leave when CTS comes back, not at `atUs`: time first runs to
        // ctsHeldUntilUs_, the bytes go out from there, then time runs on. If that moment is
        // already past, runTo keeps nowUs_ and the bytes go from now.
        runTo(ctsHeldUntilUs_);
        bus_.transmitFromPc(std::exchange(heldOutput_, {}), nowUs_, portBaud_);
    }
    runTo(atUs);
}

void VirtualLine::runTo(std::int64_t atUs) {
    // A call with an earlier time leaves the clock where it is but still runs the bus and collects
    // received bytes.
    nowUs_ = std::max(nowUs_, atUs);
    bus_.advanceTo(nowUs_);
    collectFromLine();
}

std::optional<std::int64_t> VirtualLine::nextEventUs() const {
    std::optional<std::int64_t> next = bus_.nextEventUs();
    const auto consider = [&next](std::int64_t atUs) {
        if (!next || atUs < *next) {
            next = atUs;
        }
    };
    if (!received_.empty()) {
        consider(received_.front().arrivalUs);
    }
    if (!heldOutput_.isEmpty()) {
        consider(ctsHeldUntilUs_);
    }
    return next;
}

void VirtualLine::sleep(int ms) {
    reportAccess(Access::Sleep);
    if (ms > 0) {
        advanceTo(nowUs_ + std::int64_t(ms) * 1000);
    }
}

bool VirtualLine::discardInput() {
    reportAccess(Access::Discard);
    if (!isOpen()) {
        return false;
    }
    dropArrived();
    return true;
}

std::optional<std::uint8_t> VirtualLine::takeByte() {
    reportAccess(Access::Take);
    if (!isOpen() || !byteWaiting()) {
        return std::nullopt;
    }
    const std::uint8_t value = received_.front().value;
    received_.pop_front();
    return value;
}

bool VirtualLine::waitForByte(int ms) {
    reportAccess(Access::Wait);
    if (!isOpen()) {
        return false;
    }
    // A negative wait counts as zero. When no event comes before the deadline, time jumps to the
    // deadline and the answer is whether a byte has arrived by then.
    const std::int64_t deadline = nowUs_ + std::max(0, ms) * std::int64_t(1000);
    while (!byteWaiting()) {
        const std::optional<std::int64_t> next = nextEventUs();
        if (!next || *next > deadline) {
            advanceTo(deadline);
            return byteWaiting();
        }
        advanceTo(*next);
    }
    return true;
}

void VirtualLine::write(const QByteArray& bytes, int timeoutMs) {
    reportAccess(Access::Write);
    if (!isOpen()) {
        return;
    }
    // The write is logged even when CTS holds it back.
    writes_.push_back({nowUs_, bytes, openPort_});
    if (nowUs_ < ctsHeldUntilUs_) {
        heldOutput_ += bytes;
    } else {
        bus_.transmitFromPc(bytes, nowUs_, portBaud_);
    }
    // By default the write lasts until its bytes have left or timeoutMs runs out; with writes
    // queued it returns at once.
    if (!writesQueued_) {
        drain(timeoutMs);
    }
    if (writeHook_) {
        writeHook_(bytes);
    }
}

bool VirtualLine::outputLeft() const {
    return heldOutput_.isEmpty() && bus_.pcTransmitterFreeUs() <= nowUs_;
}

bool VirtualLine::drain(int ms) {
    if (!isOpen()) {
        return false;
    }
    const std::int64_t deadline = nowUs_ + std::max(0, ms) * std::int64_t(1000);
    while (!outputLeft() && nowUs_ < deadline) {
        // Each step goes to the moment the PC transmitter frees up, or to the CTS release while
        // output is held, but never past the deadline.
        const std::int64_t next =
            heldOutput_.isEmpty() ? bus_.pcTransmitterFreeUs() : ctsHeldUntilUs_;
        advanceTo(std::min(next, deadline));
    }
    return outputLeft();
}

bool VirtualLine::discardOutput() {
    if (!isOpen()) {
        return false;
    }
    heldOutput_.clear();
    bus_.discardPcOutput();
    return true;
}

std::optional<std::uint32_t> VirtualLine::waitForLineEvent(int ms) {
    reportAccess(Access::WaitForLineEvent);
    switch (lineEvents_) {
        case LineEvents::NotReported:
            return std::nullopt;
        case LineEvents::CtsChanged:
            return CtsChangedEvent;
        // With None, the access hook sees WaitForLineEvent and then Sleep, since sleep() reports
        // too; the other two cases leave time where it is.
        case LineEvents::None:
            sleep(ms);
            return 0u;
    }
    return std::nullopt;
}

void VirtualLine::injectBytes(const QByteArray& bytes, std::int64_t atUs) {
    // Spacing uses the line's baud, not the port's. At 9600 baud a byte takes 1041.67 us, so three
    // bytes injected at atUs arrive at atUs, atUs+1042 and atUs+2084. They go straight into
    // received_ and never pass the terminals.
    const double byteUs = byteTimeUs(bus_.baud());
    for (int i = 0; i < bytes.size(); ++i) {
        queue({wholeUsAtOrAfter(double(atUs) + i * byteUs), std::uint8_t(bytes[i])});
    }
}

void VirtualLine::injectBytesAfter(const QByteArray& bytes, std::int64_t delayUs) {
    injectBytes(bytes, nowUs_ + delayUs);
}

}  // namespace sim
