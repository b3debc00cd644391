/*
 * Reads kalvor's command line into one of four outcomes: run, show help, show version or refuse.
 * The constructor registers the options once. parse() stores the arguments, the program name and
 * any error text. The text methods and refusedOnlyQtStyleOptions() read that stored state, so they
 * only make sense after a parse(). The port device is the one value carried into StartOptions.
 */
#include "app/CommandLine.h"

#include "KalvorVersion.h"

#include <QFileInfo>
#include <algorithm>

namespace kalvor {

namespace {
const QString ProgramName = QStringLiteral("kalvor");
}

// Help and version are plain switches with a short and a long name; the port option takes a value,
// shown as DEVICE in the help.
CommandLine::CommandLine()
    : help_({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show these options.")),
      version_({QStringLiteral("v"), QStringLiteral("version")},
               QStringLiteral("Show the version.")),
      port_(QStringLiteral("port"),
            QStringLiteral("Use DEVICE (e.g. /dev/ttyUSB0) for this run as if COM1 stood for it, "
                           "and open it at start-up. Nothing is stored unless a port is then "
                           "chosen in the port dialog."),
            QStringLiteral("DEVICE")) {
    parser_.setApplicationDescription(
        QStringLiteral("Kalvor: the service tool for the door and turnstile controllers of an "
                       "access-control line."));
    // Qt's own options are single-dash words, as -platform.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addOption(help_);
    parser_.addOption(version_);
    parser_.addOption(port_);
}

// Help wins over version, and both are answered before the port value is checked, so "--help
// --port=" shows help rather than refusing.
CommandLine::Outcome CommandLine::parse(const QStringList& arguments) {
    arguments_ = arguments;
    // An empty list falls back to the fixed name, so the messages still name a program.
    programName_ = arguments.isEmpty() ? ProgramName : QFileInfo(arguments.first()).fileName();
    if (!parser_.parse(arguments)) {
        error_ = parser_.errorText();
        return Outcome::Refuse;
    }
    // A bare word such as "kalvor foo" parses without error but is refused here; only the first
    // such word is named.
    if (!parser_.positionalArguments().isEmpty()) {
        error_ = QStringLiteral("Unexpected argument '%1'.").arg(parser_.positionalArguments()[0]);
        return Outcome::Refuse;
    }
    if (parser_.isSet(help_)) {
        return Outcome::ShowHelp;
    }
    if (parser_.isSet(version_)) {
        return Outcome::ShowVersion;
    }
    options_.portDevice = parser_.value(port_);
    // Catches "--port=" given with nothing after the equals sign; a missing --port leaves
    // portDevice empty without refusing.
    if (parser_.isSet(port_) && options_.portDevice.isEmpty()) {
        error_ = QStringLiteral("The device after --port is empty.");
        return Outcome::Refuse;
    }
    return Outcome::Run;
}

QString CommandLine::helpText() const {
    // Without an application object the parser cannot know the program's name.
    QString text = parser_.helpText();
    text.replace(QStringLiteral("<executable_name>"), programName_);
    return text;
}

QString CommandLine::versionText() const {
    return ProgramName + u' ' + QLatin1String(KalvorVersion) + u'\n';
}

QString CommandLine::refusal() const {
    return QStringLiteral("%1: %2\n%1: try '%1 --help' for the options\n")
        .arg(programName_, error_);
}

// Example: "-platform xcb" leaves the unknown name "platform", and the arguments hold "-platform"
// itself, so this is true. "--platform", a one-letter "-x", or any one unknown name failing the
// test make it false.
bool CommandLine::refusedOnlyQtStyleOptions() const {
    const QStringList unknown = parser_.unknownOptionNames();
    return !unknown.isEmpty() &&
           std::all_of(unknown.begin(), unknown.end(), [&](const QString& name) {
               return name.size() > 1 && arguments_.contains(u'-' + name);
           });
}

}  // namespace kalvor
