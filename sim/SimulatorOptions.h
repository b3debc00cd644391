#pragma once

#include "Bus.h"
#include "Terminal.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// One terminal of kalvor-sim's line, as the command line sets it up.
struct TerminalSetup {
    std::uint8_t index = Terminal::DefaultIndex;
    std::uint8_t typeCode = 0x15;
    TerminalTimings timings;
    TerminalFaults faults;
    std::optional<CardNumber> presentedCard;  // without one the model's sample card
};

struct SimulatorOptions {
    std::vector<TerminalSetup> terminals;
    QString device;  // a serial device to sit on; empty for a new pseudo-terminal
    QString link;    // a symbolic link to make to the device; empty for none
    // Serve the line over TCP on 127.0.0.1 at this port (0: any free one) instead.
    std::optional<std::uint16_t> listenPort;
    bool paced = true;
    std::optional<LineNoise> noise;
};

// kalvor-sim's command line.
class SimulatorCommandLine {
public:
    enum class Outcome { Run, ShowHelp, ShowVersion, Refuse };

    SimulatorCommandLine();

    // `arguments` starts with the program name, as QCoreApplication::arguments() does.
    Outcome parse(const QStringList& arguments);
    const SimulatorOptions& options() const { return options_; }
    // Why the command line was refused.
    const QString& error() const { return error_; }
    QString helpText() const;

private:
    void build();
    void applyPerTerminal(const QCommandLineOption& option, const auto& apply);
    void applyToNamedTerminals(const QCommandLineOption& option, const auto& apply);
    std::vector<TerminalSetup*> terminalsFor(const QCommandLineOption& option,
                                             const std::optional<std::uint8_t>& index);

    QCommandLineParser parser_;
    QCommandLineOption terminal_;
    QCommandLineOption device_;
    QCommandLineOption link_;
    QCommandLineOption listen_;
    QCommandLineOption noPace_;
    QCommandLineOption silent_;
    QCommandLineOption dropAcks_;
    QCommandLineOption reject_;
    QCommandLineOption badReply_;
    QCommandLineOption answerLimit_;
    QCommandLineOption sensorPackets_;
    QCommandLineOption sensorData_;
    QCommandLineOption restartTime_;
    QCommandLineOption memoryTestTime_;
    QCommandLineOption memoryFault_;
    QCommandLineOption masterCard_;
    QCommandLineOption noise_;
    QCommandLineOption seed_;
    SimulatorOptions options_;
    QString error_;
};

}  // namespace sim
