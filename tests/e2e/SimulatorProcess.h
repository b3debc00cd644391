#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// kalvor-sim as a process of its own, with its log in a file: a pipe that nobody drains while
// the program under test blocks would stall the simulator. It is always stopped in the end, and
// when the test failed the end of its log is printed: it shows what went over the line.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList& arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The device from the first line of its output; empty if it didn't come up in time.
    QString devicePath() const { return devicePath_; }
    // Everything it printed so far.
    QString log() const;
    // SIGTERM, then waits for the exit; false if it had to be killed or had already died.
    bool stop();
    // SIGKILL, as a crash or a pulled cable would end it: it cleans nothing up.
    void kill();
    int exitCode() const { return process_.exitCode(); }

    static QString program();

private:
    QTemporaryDir logDir_;
    QString logPath_;
    QProcess process_;
    QString devicePath_;
};
