#pragma once

#include "Bus.h"
#include "serial/Clock.h"
#include "serial/LineDevice.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace sim {

struct LoggedWrite {
    std::int64_t timeUs = 0;  // when the program called write
    QByteArray bytes;
    QString port;
};

// The serial port and the clock of a program under test, on a simulated line. Time moves only
// when the program sleeps, waits or transmits, so an 8-second wait costs nothing.
class VirtualLine : public kalvor::LineDevice, public kalvor::Clock {
public:
    // What waitForLineEvent reports.
    enum class LineEvents {
        NotReported,  // the device cannot report line events: std::nullopt at once
        CtsChanged,   // the CTS change (0x0008) at once
        None,         // nothing happens: 0 after the whole wait
    };
    static constexpr std::uint32_t CtsChangedEvent = 0x0008;

    explicit VirtualLine(std::uint32_t lineBaud = DefaultBaud);

    bool open(const QString& portName, const kalvor::LineSettings& settings) override;
    bool close() override;
    bool isOpen() const override { return !openPort_.isEmpty(); }
    bool discardInput() override;
    std::optional<std::uint8_t> takeByte() override;
    bool waitForByte(int ms) override;
    void write(const QByteArray& bytes, int timeoutMs) override;
    bool drain(int ms) override;
    bool discardOutput() override;
    std::optional<std::uint32_t> waitForLineEvent(int ms) override;
    kalvor::OpenFailure openFailure() const override { return openFailure_; }
    bool lost() const override { return lost_; }
    bool present(const QString& portName) const override { return portNames_.contains(portName); }

    void sleep(int ms) override;
    std::int64_t nowUs() const override { return nowUs_; }
    // Moves time on to `atUs` (never back), as if the program slept.
    void advanceTo(std::int64_t atUs);

    Bus& bus() { return bus_; }
    Terminal& addTerminal(char index, std::uint8_t typeCode);
    Terminal& terminal(std::size_t position) { return bus_.terminal(position); }
    Terminal* terminalWithIndex(char index) { return bus_.terminalWithIndex(std::uint8_t(index)); }

    // The names open() accepts; COM1..COM4 unless set. A name left out is a missing port.
    void setPortNames(const QStringList& names) { portNames_ = names; }
    const QStringList& portNames() const { return portNames_; }
    // A busy port is held by another program: open() fails on it.
    void setPortBusy(const QString& name, bool busy);
    // open() fails on the named port for this reason (None: it opens again).
    void setPortFailure(const QString& name, kalvor::OpenFailure failure);
    // The adapter of the open port is pulled: the port is lost and closed.
    void pullAdapter();
    QString openPort() const { return openPort_; }
    void setLineEvents(LineEvents events) { lineEvents_ = events; }
    // A write ends as soon as the port's driver has queued the bytes, as on a real port. By
    // default it ends once they have left (or its wait ran out), which keeps a test's times
    // plain; either way drain() waits for them to leave.
    void setWritesQueued(bool queued) { writesQueued_ = queued; }
    // The other end holds CTS off until `atUs`: the port's output (under CTS flow control, as
    // the program's line settings have it) waits in its driver until then.
    void holdCtsUntil(std::int64_t atUs);

    // Everything the program wrote while a port was open, in order.
    const std::vector<LoggedWrite>& writes() const { return writes_; }
    void clearLog() { writes_.clear(); }
    // Bytes that reach the program's port (not the terminals) one byte time apart, the first
    // complete at `atUs`.
    void injectBytes(const QByteArray& bytes, std::int64_t atUs);
    void injectBytesAfter(const QByteArray& bytes, std::int64_t delayUs);
    // Called after every write has ended, with the bytes written.
    void setWriteHook(std::function<void(const QByteArray&)> hook) { writeHook_ = std::move(hook); }
    // Bytes that have arrived and wait to be taken.
    int bytesWaiting() const;

    // The program's uses of its port and its clock, as the access hook reports them.
    enum class Access { Open, Close, Discard, Take, Wait, Write, WaitForLineEvent, Sleep };
    // Called as each use begins, so that a test can check from where the line is touched.
    void setAccessHook(std::function<void(Access)> hook) { accessHook_ = std::move(hook); }

private:
    void runTo(std::int64_t atUs);
    void collectFromLine();
    bool outputLeft() const;
    // The next moment something happens on the line or at the port, if anything is pending.
    std::optional<std::int64_t> nextEventUs() const;
    bool byteWaiting() const;
    void dropArrived();
    void queue(const ReceivedByte& byte);

    Bus bus_;
    std::int64_t nowUs_ = 0;
    QStringList portNames_;
    QStringList busyPorts_;
    QHash<QString, kalvor::OpenFailure> portFailures_;
    kalvor::OpenFailure openFailure_ = kalvor::OpenFailure::None;
    bool lost_ = false;
    QString openPort_;
    std::uint32_t portBaud_ = DefaultBaud;
    LineEvents lineEvents_ = LineEvents::NotReported;
    bool writesQueued_ = false;
    std::int64_t ctsHeldUntilUs_ = 0;
    QByteArray heldOutput_;              // written while CTS is held off; empty once it is not
    std::deque<ReceivedByte> received_;  // by arrival, including injected bytes still to come
    std::vector<LoggedWrite> writes_;
    std::function<void(const QByteArray&)> writeHook_;
    std::function<void(Access)> accessHook_;

    void reportAccess(Access access) const {
        if (accessHook_) {
            accessHook_(access);
        }
    }
};

}  // namespace sim
