// Where line work meets the window, in real time against kalvor-sim: the monitor answers the
// terminals while an operation's message box stays open, closing the program ends it within a
// second whatever runs, and at start-up the port's own message comes before the window.
#include "RealLineProgram.h"
#include "SimulatorProcess.h"
#include "serial/PortStore.h"
#include "ui/RestartWaitAndTransferTestDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

using namespace kalvor;

namespace {

QStringList logLines(const SimulatorProcess& simulator) {
    return simulator.log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool anyWindowShown() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget* window) { return window->isVisible(); });
}

}  // namespace

class ThreadBoundaryRealTimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sensorPacketsAreAnsweredWhileAMessageBoxIsOpen();
    void closingDuringAnOperationEndsWithinASecond();
    void theStartupPortsMessageComesBeforeTheWindow();
};

void ThreadBoundaryRealTimeTest::sensorPacketsAreAnsweredWhileAMessageBoxIsOpen() {
    SimulatorProcess simulator(
        {"--terminal", "G:15", "--terminal", "H:15", "--sensor-packets", "H:0.5"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());
    program.find<QCheckBox>("answerSensorsBox")->setChecked(true);
    program.click("startMonitorButton");
    // The fields hold what the write sends.
    program.click("readSettingsButton");

    // The user leaves the box open for three seconds; the window goes on meanwhile.
    qsizetype linesBeforeTheBox = 0;
    qsizetype linesAfterTheBox = 0;
    program.notifier.onMessage = [&](const QString&) {
        linesBeforeTheBox = logLines(simulator).size();
        QTest::qWait(3000);
        linesAfterTheBox = logLines(simulator).size();
    };
    program.click("writeSettingsButton");
    // Spelt with a Latin 'a' after the first "з".
    QCOMPARE(program.notifier.messages,
             QStringList{QStringLiteral("Установки з") + QLatin1Char('a') +
                         QStringLiteral("гружены в терминал!")});
    QTest::qWait(500);
    program.click("stopMonitorButton");
    QVERIFY(simulator.stop());

    // Every packet sent while the box was open was answered before the next one came.
    const QStringList lines = logLines(simulator);
    int packets = 0;
    for (qsizetype line = linesBeforeTheBox; line < linesAfterTheBox; ++line) {
        if (!lines.at(line).contains(QStringLiteral("H sent its packet"))) {
            continue;
        }
        ++packets;
        bool answered = false;
        for (qsizetype next = line + 1; next < lines.size() && !answered; ++next) {
            if (lines.at(next).contains(QStringLiteral("H sent its packet"))) {
                break;
            }
            answered = lines.at(next).contains(QStringLiteral("H heard")) &&
                       lines.at(next).contains(QStringLiteral("acknowledge"));
        }
        QVERIFY2(answered, qPrintable(lines.at(line)));
    }
    QVERIFY2(packets >= 4, qPrintable(QString::number(packets)));
}

void ThreadBoundaryRealTimeTest::closingDuringAnOperationEndsWithinASecond() {
    SimulatorProcess simulator({"--terminal", "G:15"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());
    program.window().show();

    // Factory settings: the 8-second restart wait has begun.
    program.find<QPushButton>("resetToFactoryButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(program.program->restartWaitAndTransferTestDialog().isVisible(), 5000);
    const qsizetype linesAtClose = logLines(simulator).size();
    QElapsedTimer closing;
    closing.start();
    QVERIFY(program.program->shutDown());
    QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));

    // Nothing comes back, nothing more goes on the line, and the port is free again.
    QTest::qWait(1000);
    QVERIFY(!anyWindowShown());
    const QStringList lines = logLines(simulator);
    QVERIFY2(lines.mid(linesAtClose).filter(QStringLiteral("heard")).isEmpty(),
             qPrintable(lines.mid(linesAtClose).join(QLatin1Char('\n'))));
    QSerialPort port(simulator.devicePath());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
}

void ThreadBoundaryRealTimeTest::theStartupPortsMessageComesBeforeTheWindow() {
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    const QString storeKey = PortStore::DefaultKey;
    auto settings = openSettingsStore(storeKey);
    settings->setValue(QStringLiteral("ComSettings/Port"), QStringLiteral("COM2"));
    settings->setValue(QStringLiteral("Ports/COM2"), settingsDir.filePath("no-such-adapter"));
    settings.reset();
    const PortStore store(storeKey);
    QtClock clock;
    PortLineDevice line(store);
    RecordingNotifier notifier;
    ScriptedFileChooser fileChooser;
    Program program(Seams{line, clock, notifier, fileChooser, LineWorker::Mode::OwnThread, store});
    QList<bool> windowShownAtMessage;
    notifier.onMessage = [&](const QString&) {
        windowShownAtMessage.append(program.mainWindow().isVisible());
    };
    // As main() starts it.
    program.mainWindow().showWhenStarted();

    QTRY_VERIFY_WITH_TIMEOUT(program.mainWindow().isVisible(), 10'000);
    QCOMPARE(notifier.messages, QStringList{QStringLiteral("COM2 UNABLE!")});
    QCOMPARE(windowShownAtMessage, QList<bool>{false});
}

QTEST_MAIN(ThreadBoundaryRealTimeTest)
#include "tst_threadboundaryrealtime.moc"
