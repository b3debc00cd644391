#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace kalvor {

// What the command line asks of this run.
struct StartOptions {
    // The device COM1 stands for in this run, opened at start-up; empty: as the store says.
    QString portDevice;
};

// kalvor's command line. --help and --version are answered before the window system is
// reached, so that they work without a display.
class CommandLine {
public:
    enum class Outcome { Run, ShowHelp, ShowVersion, Refuse };
    static constexpr int ExitBadOptions = 2;

    CommandLine();

    // `arguments` starts with the program name, as QCoreApplication::arguments() does.
    Outcome parse(const QStringList& arguments);
    const StartOptions& options() const { return options_; }
    QString helpText() const;
    QString versionText() const;
    // Why the command line was refused, and where to look for the options.
    QString refusal() const;
    // Whether what was refused may be Qt's own options (-platform, -style...), which only the
    // application object knows and takes out of the arguments.
    bool refusedOnlyQtStyleOptions() const;

private:
    QCommandLineParser parser_;
    QCommandLineOption help_;
    QCommandLineOption version_;
    QCommandLineOption port_;
    QStringList arguments_;
    StartOptions options_;
    QString programName_;
    QString error_;
};

}  // namespace kalvor
