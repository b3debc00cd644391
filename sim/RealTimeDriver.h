#pragma once

#include "Bus.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <vector>

namespace sim {

class HostPort;

// Runs the bus in real time against the program's port: bytes from the program go on the line
// when they come, bytes for the program leave when the line delivers them, and the terminals'
// own deadlines wake it on time. Prints one line per burst of bytes each way and per thing a
// terminal did.
class RealTimeDriver : public QObject {
    Q_OBJECT
public:
    using Printer = std::function<void(const QString&)>;

    RealTimeDriver(Bus& bus, HostPort& port, Printer print, QObject* parent = nullptr);

    // Prints the bytes to the program that wait for the end of their burst; call before stopping.
    void printPending();

Q_SIGNALS:
    void deviceLost(const QString& reason);

private:
    std::int64_t nowUs() const;
    void takeFromProgram();
    void runUntilNow();
    void deliverUntil(std::int64_t nowUs);
    void scheduleNextWake();
    void print(std::int64_t atUs, const QString& text);

    Bus& bus_;
    HostPort& port_;
    Printer print_;
    QElapsedTimer started_;
    QSocketNotifier readable_;
    QTimer wake_;
    // Bytes delivered to the program that are still to be printed as one line.
    std::vector<ReceivedByte> burstToProgram_;
    // The quiet time after which a burst is over.
    std::int64_t burstGapUs_;
};

}  // namespace sim
