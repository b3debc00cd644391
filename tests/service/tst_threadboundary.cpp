// Where line work meets the window, in the whole program on the simulated line: an operation
// takes its terminal at the click and nothing changes it afterwards, the controls that could
// are off meanwhile, each window's stop reaches its own job alone, and the monitor answers the
// terminals while an operation's message box is open.
#include "ServiceFixture.h"
#include "ui/LineScanDialog.h"
#include "ui/MonitorControls.h"
#include "ui/PortDialog.h"

#include <QAction>
#include <QRadioButton>
#include <QTableWidget>

using namespace kalvor;

namespace {
constexpr char H = 'H';
constexpr std::uint8_t SmallMemoryType = 0x10;
constexpr std::uint8_t AutonomousType = 0x33;
const QString NoAnswer = QStringLiteral("Нет ответа от терминала!");
// Spelt with a Latin 'a' after the first "з".
const QString SettingsLoaded =
    QStringLiteral("Установки з") + QLatin1Char('a') + QStringLiteral("гружены в терминал!");
const QString MemoryPassed = QStringLiteral("Тест памяти завершен успешно!");

// A terminal that works autonomously: off-line and autonomous mode on, so that a read of its
// settings reads its off-line settings too.
void addAutonomousTerminal(sim::VirtualLine& line, char index) {
    line.addTerminal(index, AutonomousType).setMemory(0x13, 0x64);
}

// The terminal each frame went to: the first byte after the preamble.
QList<char> addressees(const QList<QByteArray>& frames) {
    QList<char> indices;
    for (const QByteArray& frame : frames) {
        indices.append(frame.size() > 4 ? frame.at(4) : '\0');
    }
    return indices;
}
}  // namespace

class ThreadBoundaryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sensorPacketsAreAnsweredWhileAMessageBoxIsOpen_data();
    void sensorPacketsAreAnsweredWhileAMessageBoxIsOpen();
    void theTerminalIsTakenAtTheClick_data();
    void theTerminalIsTakenAtTheClick();
    void nothingThatRetargetsWorksDuringLineWork();
    void theMonitorsStopLeavesOtherJobsAlone();
    void aStopNeverCarriesIntoTheNextJob_data();
    void aStopNeverCarriesIntoTheNextJob();
};

void ThreadBoundaryTest::sensorPacketsAreAnsweredWhileAMessageBoxIsOpen_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    // 'J' is not on the line: the read ends in the box.
    QTest::newRow("no answer") << QStringLiteral("readSettingsButton") << NoAnswer;
    QTest::newRow("settings written") << QStringLiteral("writeSettingsButton") << SettingsLoaded;
}

void ThreadBoundaryTest::sensorPacketsAreAnsweredWhileAMessageBoxIsOpen() {
    QFETCH(QString, button);
    QFETCH(QString, message);
    ServiceFixture f;
    sim::VirtualLine& line = f.fixture.line;
    addAutonomousTerminal(line, H);
    // 'G' sends its packet every 0.8 s.
    sim::TerminalFaults packets;
    packets.sensorPackets = {800'000, "1"};
    line.addTerminal('G', 0x15).setFaults(packets);
    f.find<QCheckBox>("answerSensorsBox")->setChecked(true);
    f.click("startMonitorButton");
    MonitorControls& monitor = f.fixture.window().monitorControls();
    // The fields hold what a write sends.
    f.select(QStringLiteral("48"));
    f.click("readSettingsButton");
    f.select(button == QStringLiteral("readSettingsButton") ? QStringLiteral("4A")
                                                            : QStringLiteral("48"));
    f.fixture.clearRecords();
    line.bus().takeEvents();

    // The box stays open for three seconds; the monitor's timer goes on firing meanwhile.
    std::int64_t boxOpenedUs = 0;
    f.fixture.notifier.onMessage = [&](const QString&) {
        boxOpenedUs = line.nowUs();
        while (line.nowUs() < boxOpenedUs + 3'000'000) {
            monitor.monitorTick();
        }
    };
    f.click(button.toLatin1().constData());

    QCOMPARE(f.messages(), QStringList{message});
    QList<QByteArray> acknowledgements;
    for (const QByteArray& frame : f.frames()) {
        if (frame == frames::acknowledgement('G')) {
            acknowledgements.append(frame);
        }
    }
    // Packets at every 0.8 s of the box's three seconds, each answered within its tick.
    QVERIFY(acknowledgements.size() >= 3);
    int heard = 0;
    for (const sim::TerminalEvent& event : line.bus().takeEvents()) {
        heard += event.text.contains(QStringLiteral("acknowledge"));
    }
    QVERIFY(heard >= 3);
}

void ThreadBoundaryTest::theTerminalIsTakenAtTheClick_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("frames");  // what the operation sends to 'H'
    QTest::newRow("read, off-line read too") << QStringLiteral("readSettingsButton") << 2;
    QTest::newRow("write and read back") << QStringLiteral("writeSettingsButton") << 3;
    QTest::newRow("off-line write and read back") << QStringLiteral("writeOfflineButton") << 3;
    QTest::newRow("memory test") << QStringLiteral("memoryTestButton") << 1;
    QTest::newRow("master card") << QStringLiteral("initMasterCardButton") << 2;
}

void ThreadBoundaryTest::theTerminalIsTakenAtTheClick() {
    QFETCH(QString, button);
    QFETCH(int, frames);
    ServiceFixture f;
    addAutonomousTerminal(f.fixture.line, H);
    addAutonomousTerminal(f.fixture.line, 'J');
    f.select(QStringLiteral("48"));
    f.click("readSettingsButton");
    f.fixture.clearRecords();

    // However the list comes to change while the operation runs, its frames stay with 'H'.
    auto* hexList = f.find<QComboBox>("hexList");
    f.fixture.line.setWriteHook([hexList, &f](const QByteArray&) {
        hexList->setCurrentIndex(hexList->findText(QStringLiteral("4A")));
        f.fixture.window().indexSelector().hexListChanged();
    });
    f.click(button.toLatin1().constData());

    QCOMPARE(addressees(f.frames()), QList<char>(frames, H));
    if (button == QStringLiteral("writeSettingsButton")) {
        QCOMPARE(f.messages(), QStringList{SettingsLoaded});
    }
}

void ThreadBoundaryTest::nothingThatRetargetsWorksDuringLineWork() {
    ServiceFixture f;
    addAutonomousTerminal(f.fixture.line, H);
    addAutonomousTerminal(f.fixture.line, 'J');
    f.select(QStringLiteral("48"));
    f.click("readSettingsButton");
    MainWindow& window = f.fixture.window();
    PortDialog& portDialog = f.fixture.program->portDialog();
    LineScanDialog& scanWindow = f.fixture.program->lineScanDialog();
    window.findChild<QAction*>(QStringLiteral("actionLineScan"))->trigger();
    scanWindow.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    auto* scanTable = scanWindow.findChild<QTableWidget*>(QStringLiteral("resultTable"));
    QCOMPARE(scanTable->rowCount(), 2);
    f.fixture.clearRecords();

    const QList<QObject*> controls = {
        f.find<QComboBox>("hexList"),          f.find<QComboBox>("charList"),
        f.find<QCheckBox>("defaultIndexBox"),  f.find<QAction>("actionConnectToPort"),
        f.find<QAction>("actionSaveSettings"), f.find<QAction>("actionLoadSettings"),
        f.find<QPushButton>("portButton"),     portDialog.okButton(),
    };
    const auto enabled = [](QObject* control) {
        if (auto* action = qobject_cast<QAction*>(control)) {
            return action->isEnabled();
        }
        return qobject_cast<QWidget*>(control)->isEnabled();
    };
    QList<bool> enabledMeanwhile;
    f.fixture.line.setWriteHook([&](const QByteArray&) {
        if (enabledMeanwhile.isEmpty()) {
            for (QObject* control : controls) {
                enabledMeanwhile.append(enabled(control));
            }
            // A double click on 'J' in the scan window chooses nothing now.
            Q_EMIT scanTable->cellDoubleClicked(1, 0);
        }
    });
    f.click("writeSettingsButton");

    QCOMPARE(enabledMeanwhile, QList<bool>(controls.size(), false));
    QCOMPARE(addressees(f.frames()), QList<char>(3, H));
    QCOMPARE(f.find<QComboBox>("hexList")->currentText(), QStringLiteral("48"));
    for (QObject* control : controls) {
        QVERIFY2(enabled(control), qPrintable(control->objectName()));
    }
}

void ThreadBoundaryTest::theMonitorsStopLeavesOtherJobsAlone() {
    ServiceFixture f;
    sim::VirtualLine& line = f.fixture.line;
    sim::TerminalTimings timings;
    timings.memoryTestUs = 2'000'000;
    line.addTerminal(H, SmallMemoryType).setTimings(timings);
    f.click("startMonitorButton");
    f.select(QStringLiteral("48"));
    // The user stops the monitor while the terminal tests its memory.
    line.setWriteHook([&f](const QByteArray& bytes) {
        if (bytes == frames::memoryTest(H)) {
            f.click("stopMonitorButton");
        }
    });
    f.click("memoryTestButton");

    QCOMPARE(f.messages(), QStringList{MemoryPassed});
    QVERIFY(!f.testingWindow.isVisible());
}

void ThreadBoundaryTest::aStopNeverCarriesIntoTheNextJob_data() {
    QTest::addColumn<QString>("stoppedBy");
    QTest::newRow("a stopped scan") << QStringLiteral("scan");
    QTest::newRow("the monitor's stop") << QStringLiteral("monitor");
}

void ThreadBoundaryTest::aStopNeverCarriesIntoTheNextJob() {
    QFETCH(QString, stoppedBy);
    ServiceFixture f;
    sim::VirtualLine& line = f.fixture.line;
    line.addTerminal('G', 0x15);
    line.addTerminal(H, SmallMemoryType);
    LineScanDialog& scanWindow = f.fixture.program->lineScanDialog();
    auto* scanStart = scanWindow.findChild<QPushButton*>(QStringLiteral("startButton"));
    auto* scanStop = scanWindow.findChild<QPushButton*>(QStringLiteral("stopButton"));
    auto* scanTable = scanWindow.findChild<QTableWidget*>(QStringLiteral("resultTable"));
    f.fixture.window().findChild<QAction*>(QStringLiteral("actionLineScan"))->trigger();
    if (stoppedBy == QStringLiteral("scan")) {
        line.setWriteHook([scanStop](const QByteArray& bytes) {
            if (bytes == frames::probe('G')) {
                scanStop->click();
            }
        });
        scanStart->click();
        QCOMPARE(scanTable->rowCount(), 1);
        line.setWriteHook({});
        // The stop was the last job's: the next scan goes over every index.
        scanStart->click();
        QCOMPARE(scanTable->rowCount(), 2);
        return;
    }
    f.click("startMonitorButton");
    f.click("stopMonitorButton");
    f.select(QStringLiteral("48"));
    f.fixture.clearRecords();
    f.click("transferTestButton");
    QCOMPARE(f.frames().size(), ServiceOperations::TransferTestFrames);
    QCOMPARE(f.inProgressWindow<QLabel>("line1Label")->text(),
             QStringLiteral("Тест завершен успешно!"));
}

QTEST_MAIN(ThreadBoundaryTest)
#include "tst_threadboundary.moc"
