// kalvor's command line: what it asks of the run, and the program's answers and exit statuses.
#include "app/CommandLine.h"

#include <QProcess>
#include <QtTest>

using namespace kalvor;

// Two table-driven tests. `parse` drives `CommandLine` directly, and
// `theProgramAnswersWithoutAWindow` starts the built program as a child process and reads its exit
// code and output.
class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void theProgramAnswersWithoutAWindow_data();
    void theProgramAnswersWithoutAWindow();
};

// `portDevice` is compared for every row. `refusal` and `forQt` are only compared on rows whose
// outcome is `Refuse`.
void CommandLineTest::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("portDevice");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("forQt");

    // The outcomes are kept as plain ints, so a row can carry them in an `int` column and `parse`
    // can compare them with `int(...)`.
    const int run = int(CommandLine::Outcome::Run);
    const int help = int(CommandLine::Outcome::ShowHelp);
    const int version = int(CommandLine::Outcome::ShowVersion);
    const int refuse = int(CommandLine::Outcome::Refuse);
    const QString tryHelp = QStringLiteral("kalvor: try 'kalvor --help' for the options\n");
    // The first argument is the program's own path. It is never taken as an argument, whereas the
    // "an argument" row shows a bare word after it being refused.
    QTest::newRow("nothing") << QStringList{"/usr/bin/kalvor"} << run << ""
                             << "" << false;
    QTest::newRow("a port") << QStringList{"kalvor", "--port", "/dev/ttyUSB0"} << run
                            << "/dev/ttyUSB0"
                            << "" << false;
    QTest::newRow("a port with =")
        << QStringList{"kalvor", "--port=/dev/pts/3"} << run << "/dev/pts/3"
        << "" << false;
    QTest::newRow("help") << QStringList{"kalvor", "--help"} << help << ""
                          << "" << false;
    QTest::newRow("-h") << QStringList{"kalvor", "-h"} << help << ""
                        << "" << false;
    QTest::newRow("version") << QStringList{"kalvor", "--version"} << version << ""
                             << "" << false;
    QTest::newRow("-v") << QStringList{"kalvor", "-v"} << version << ""
                        << "" << false;
    // Every refusal ends with the same hint line, `tryHelp`, after the one-line reason.
    QTest::newRow("unknown option") << QStringList{"kalvor", "--bogus"} << refuse << ""
                                    << "kalvor: Unknown option 'bogus'.\n" + tryHelp << false;
    QTest::newRow("no device") << QStringList{"kalvor", "--port"} << refuse << ""
                               << "kalvor: Missing value after '--port'.\n" + tryHelp << false;
    QTest::newRow("an empty device")
        << QStringList{"kalvor", "--port", ""} << refuse << ""
        << "kalvor: The device after --port is empty.\n" + tryHelp << false;
    QTest::newRow("an argument") << QStringList{"kalvor", "/dev/ttyUSB0"} << refuse << ""
                                 << "kalvor: Unexpected argument '/dev/ttyUSB0'.\n" + tryHelp
                                 << false;
    // Left for the application object, which takes its own options out before a second look.
    QTest::newRow("Qt's own option")
        << QStringList{"kalvor", "-platform", "offscreen", "--port", "/dev/pts/1"} << refuse << ""
        << "kalvor: Unknown option 'platform'.\n" + tryHelp << true;
    // Two refused names are reported together in one line, in the order given. `forQt` is false
    // here because `bogus` is not Qt's.
    QTest::newRow("Qt's and an unknown one")
        << QStringList{"kalvor", "-style", "fusion", "--bogus"} << refuse << ""
        << "kalvor: Unknown options: style, bogus.\n" + tryHelp << false;
}

void CommandLineTest::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, outcome);
    QFETCH(QString, portDevice);
    QFETCH(QString, refusal);
    QFETCH(bool, forQt);

    CommandLine commandLine;
    QCOMPARE(int(commandLine.parse(arguments)), outcome);
    QCOMPARE(commandLine.options().portDevice, portDevice);
    // The refusal text and the Qt-only flag mean nothing on a run, help or version outcome, so
    // they are only checked on refusals.
    if (outcome == int(CommandLine::Outcome::Refuse)) {
        QCOMPARE(commandLine.refusal(), refusal);
        QCOMPARE(commandLine.refusedOnlyQtStyleOptions(), forQt);
    }
}

// `output` and `errors` hold prefixes. For example, the help row only requires standard output to
// begin with the usage line.
void CommandLineTest::theProgramAnswersWithoutAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");  // the start of standard output
    QTest::addColumn<QString>("errors");  // the start of standard error

    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QStringLiteral("kalvor %1\n").arg(QLatin1String(KALVOR_VERSION))
                             << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: kalvor [options]\n"
                          << "";
    // A refusal exits with status 2, and its standard error need only begin with the reason line.
    QTest::newRow("a bad option") << QStringList{"--bogus"} << 2 << ""
                                  << "kalvor: Unknown option 'bogus'.\n";
    QTest::newRow("no device") << QStringList{"--port"} << 2 << ""
                               << "kalvor: Missing value after '--port'.\n";
    // Qt's option before `--version` still gives the version and status 0: the whole program
    // accepts what `CommandLine` alone refuses in the "Qt's own option" row.
    QTest::newRow("version after Qt's option")
        << QStringList{"-platform", "offscreen", "--version"} << 0
        << QStringLiteral("kalvor %1\n").arg(QLatin1String(KALVOR_VERSION)) << "";
}

void CommandLineTest::theProgramAnswersWithoutAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);

    QProcess program;
    // No display: what needs no window must not need one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing these three variables means a child that tried to open a window would find no
    // display and fail, so help, version and refusals are shown to work without one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KALVOR_PROGRAM), arguments);
    // A run that hangs fails here after 30 seconds instead of blocking the test.
    QVERIFY(program.waitForFinished(30'000));
    // A crash would count as an abnormal exit, so a zero exit code alone cannot hide one.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // An empty expected output means nothing at all on standard output. An empty expected error
    // only forbids lines starting with "kalvor:", so platform warnings on standard error do not
    // fail the row.
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
    QVERIFY2(errors.isEmpty() ? !err.contains(QLatin1String("kalvor:")) : err.startsWith(errors),
             qPrintable(err));
}

// The parsing tests need no widgets; the child process makes its own application.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
