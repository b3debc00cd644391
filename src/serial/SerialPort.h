#pragma once

#include "serial/LineDevice.h"
#include "serial/LineSettings.h"
#include "serial/StopFlag.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

namespace kalvor {

class Clock;

// Told of the bytes the port moves, on the thread that talks on the line.
class TrafficTap {
public:
    virtual ~TrafficTap() = default;
    virtual void received(std::uint8_t byte) = 0;
    virtual void sent(const QByteArray& bytes) = 0;
};

// The program's one connection to the serial line: it moves bytes, with the waits the line
// needs, and knows nothing of what they mean.
class SerialPort {
public:
    SerialPort(LineDevice& device, Clock& clock);

    static constexpr std::uint32_t CtsChanged = 0x0008;
    static constexpr int PortReadLimitMs = 5;

    // 9600 baud, 8N1, CTS output flow control and the RTS handshake: what the line needs.
    static LineSettings defaultSettings();
    void setDefaults();
    std::uint32_t baudRate() const { return lineSettings_.baudRate; }
    const LineSettings& settings() const { return lineSettings_; }

    // Refuses while the line settings were never set.
    bool open(const QString& portName);
    bool openWithDefinition(const QString& portName, const QString& definition);
    bool close();
    bool purgeInput();
    // Throws away what was written and has not left the port yet.
    bool discardOutput();
    // A byte if one comes within `waitMs`; the whole wait is taken either way.
    bool readByte(std::uint8_t& byte, int waitMs);
    // The next byte, waiting for it until the clock reaches `deadlineUs` at the latest; a
    // `stoppable` wait also ends when the user asks to stop.
    std::optional<std::uint8_t> receiveByte(std::int64_t deadlineUs, bool stoppable = false);
    // Waits, while no stop is asked for, until what was written has left the device, at most as
    // long as `size` bytes may take to leave; true when it has.
    bool drainOutput(qsizetype size);
    // Where a write ends: once the device has taken the bytes, or once they have left it too.
    enum class WriteEnd { Taken, Left };
    // Writes the bytes once a CTS change has been reported (a device that reports no line events
    // counts as having reported one), giving them 10 ms a byte to be taken and, with
    // `WriteEnd::Left`, to leave within the same time.
    void write(const QByteArray& bytes, WriteEnd end = WriteEnd::Taken);
    // How long a write of `size` bytes may take to leave: 10 ms a byte, at most what an int
    // holds.
    static int writeWaitFor(qsizetype size);
    // How long `size` bytes take on the line at the port's baud rate: ten bits each.
    std::int64_t wireTimeUs(qsizetype size) const;

    // Line events last reported; kept for the object's whole life.
    std::uint32_t eventWord() const { return eventWord_; }

    // Every byte read and written from now on is told to `tap`; null: to nobody. Set before the
    // line work starts.
    void setTap(TrafficTap* tap) { tap_ = tap; }
    // While one lives, what the port moves is not told to the tap: the monitor shows its own.
    class Untapped {
    public:
        explicit Untapped(SerialPort& port) : port_(port), tap_(port.tap_) { port.tap_ = nullptr; }
        ~Untapped() { port_.tap_ = tap_; }
        Untapped(const Untapped&) = delete;
        Untapped& operator=(const Untapped&) = delete;

    private:
        SerialPort& port_;
        TrafficTap* tap_;
    };

    StopFlag& stopFlag() { return stopFlag_; }
    // The program is closing: from now on nothing goes on the line and every wait ends at once,
    // so that the job under way runs out. Safe from any thread; the close stays the worker's.
    void abandon() { abandoned_ = true; }
    Clock& clock() { return clock_; }

    // Why the last open failed.
    OpenFailure openFailure() const { return device_.openFailure(); }
    bool present(const QString& portName) const { return device_.present(portName); }
    // Called, on the thread that talks on the line, when the open device goes away; the port
    // is closed by then. The name is the one it was opened with.
    void setLostHandler(std::function<void(const QString& portName)> handler) {
        lostHandler_ = std::move(handler);
    }

private:
    enum class Handle { NotOpened, Open, Invalid };

    bool openDevice(const QString& portName);
    bool lineEventGateOpen(int waitMs);
    // True, once, when the device went away during the last call on it.
    bool deviceLost();
    bool usable() const { return handle_ == Handle::Open && !abandoned_; }
    // A byte taken from the device, told to the tap.
    std::optional<std::uint8_t> taken(std::optional<std::uint8_t> byte);

    LineDevice& device_;
    Clock& clock_;
    LineSettings lineSettings_;
    Handle handle_ = Handle::NotOpened;
    StopFlag stopFlag_;
    std::atomic<bool> abandoned_{false};
    QString openName_;
    std::function<void(const QString&)> lostHandler_;
    std::uint32_t eventWord_ = 0;
    TrafficTap* tap_ = nullptr;
};

}  // namespace kalvor
