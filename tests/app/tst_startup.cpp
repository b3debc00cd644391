// Start-up and the port dialog, through the real windows on the simulated line.
#include "ProgramFixture.h"
#include "ui/FieldColours.h"
#include "ui/IndexSelector.h"
#include "ui/PortDialog.h"
#include "ui/TrafficTextWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace kalvor;

namespace {
// Caption the window is expected to show whenever no port is open. Several tests below compare the
// title against it.
const QString NoPortCaption = QStringLiteral("Kalvor: Выберите порт!");

// Finds the dialog's radio button for COMn by object name; for example, number 3 looks up
// "com3Button". The callers dereference the result directly, so they rely on buttons 1 to 4
// existing.
QRadioButton* portButton(ProgramFixture& fixture, int number) {
    return fixture.program->portDialog().findChild<QRadioButton*>(
        QStringLiteral("com%1Button").arg(number));
}

// Collects the checked state of the COM1 to COM4 buttons in that order, so one comparison covers
// all four. Only COM2 checked gives {false, true, false, false}.
QList<bool> portButtonsChecked(ProgramFixture& fixture) {
    QList<bool> checked;
    for (int number = 1; number <= 4; ++number) {
        checked.append(portButton(fixture, number)->isChecked());
    }
    return checked;
}

// Sends a simulated left mouse click to a push button of the port dialog, found by object name, so
// the button's own click handling runs.
void clickDialogButton(ProgramFixture& fixture, const char* name) {
    QTest::mouseClick(fixture.program->portDialog().findChild<QPushButton*>(QLatin1String(name)),
                      Qt::LeftButton);
}
}  // namespace

// Each slot builds its own ProgramFixture from a stored port name. Each _data slot feeds rows to
// the slot of the same name, which reads them back with QFETCH.
class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRunShowsTheLockedSelectionAndNoPort();
    void storedPortAtStartup_data();
    void storedPortAtStartup();
    void okStoresAPortThatOpened();
    void okWithAPortThatFailsClosesTheOldOneAndKeepsTheStore();
    void okWithoutAChoiceAsksForOne();
    void cancelKeepsTheOpenPortAndTheChoice();
    void comNamesMapToDevicesThatOkStores();
    void aDeviceGivenForTheRunOpensAndIsNotStored();
    void aPortThatFailsSaysWhy_data();
    void aPortThatFailsSaysWhy();
    void aLostPortIsToldAndReopensWhenItsDeviceReturns();
    void anUnreadableStoreIsKeptAndReported();
};

// With an empty stored port, start-up must open nothing and show no message. Every port button
// must be unchecked, and the monitor, index and offline controls must be disabled.
void StartupTest::firstRunShowsTheLockedSelectionAndNoPort() {
    ProgramFixture fixture(QString{});
    MainWindow& window = fixture.window();

    QCOMPARE(window.windowTitle(), NoPortCaption);
    QVERIFY(fixture.notifier.messages.isEmpty());
    QVERIFY(!fixture.line.isOpen());
    QCOMPARE(portButtonsChecked(fixture), (QList<bool>{false, false, false, false}));

    QVERIFY(!fixture.find<QPushButton>("stopMonitorButton")->isEnabled());
    auto* pane = fixture.find<TrafficTextWidget>("trafficPane");
    // The zero is written as qint64 because QCOMPARE needs both sides to have the same type.
    QCOMPARE(pane->characterCount(), qint64(0));
    QVERIFY(!pane->isEnabled());
    // A disabled field is expected to take the system menu colour as its background.
    QCOMPARE(fieldBackground(pane), systemMenuColour());
    QVERIFY(fixture.find<QRadioButton>("smallMemoryButton")->isChecked());
    QVERIFY(!fixture.find<QAction>("actionAddCheckByte")->isChecked());

    auto* hexList = fixture.find<QComboBox>("hexList");
    auto* charList = fixture.find<QComboBox>("charList");
    // The index lists start on 0x47, shown as "47" in the hex list and "G" in the character list.
    // The selector's lastIndex must agree with both.
    QCOMPARE(hexList->currentText(), QStringLiteral("47"));
    QCOMPARE(charList->currentText(), QStringLiteral("G"));
    QVERIFY(!hexList->isEnabled());
    QVERIFY(!charList->isEnabled());
    QVERIFY(!fixture.find<QPushButton>("setIndexButton")->isEnabled());
    QVERIFY(!fixture.find<QPushButton>("cancelIndexButton")->isEnabled());
    QCOMPARE(window.indexSelector().lastIndex(), 0x47);

    QVERIFY(!fixture.find<QCheckBox>("offlineModeBox")->isChecked());
    QVERIFY(!fixture.find<QCheckBox>("autonomousModeBox")->isEnabled());
    QVERIFY(!fixture.find<QCheckBox>("autoOfflineChangeBox")->isEnabled());
    // Each of the three offline edits must be disabled and also painted with the menu colour.
    for (const char* name : {"masterCardEdit", "cardWaitTimeEdit", "memoryEraseTimeEdit"}) {
        QVERIFY(!fixture.find<QLineEdit>(name)->isEnabled());
        QCOMPARE(fieldBackground(fixture.find<QLineEdit>(name)), systemMenuColour());
    }
    for (const char* name : {"initMasterCardButton", "readOfflineButton", "writeOfflineButton"}) {
        QVERIFY(!fixture.find<QPushButton>(name)->isEnabled());
    }
}

// Each row gives the stored port name and whether the line lists it. It also gives the expected
// caption, notifier messages and the number of the checked button.
void StartupTest::storedPortAtStartup_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("checkedButton");  // 0: none

    // An opened port puts its name and the baud 9600 in the caption, shows no message and checks
    // its button.
    QTest::newRow("COM2 opens") << "COM2" << true << "Kalvor: COM2, 9600" << QStringList{} << 2;
    // A stored port that fails at start-up still has its button checked. A failed choice made in
    // the dialog instead leaves all four unchecked, as okWithAPortThatFails below expects.
    QTest::newRow("COM2 missing") << "COM2" << false << NoPortCaption << QStringList{"COM2 UNABLE!"}
                                  << 2;
    // COM7 opens, but the dialog has buttons for COM1 to COM4 only. So checkedButton 0 expects all
    // four unchecked.
    QTest::newRow("COM7 opens as stored")
        << "COM7" << true << "Kalvor: COM7, 9600" << QStringList{} << 0;
}

void StartupTest::storedPortAtStartup() {
    QFETCH(QString, stored);
    QFETCH(bool, available);
    QFETCH(QString, caption);
    QFETCH(QStringList, messages);
    QFETCH(int, checkedButton);

    // The line always lists COM1, COM3 and COM4. It adds the stored name only when the row marks
    // it available, so a missing COM2 cannot be opened.
    ProgramFixture fixture(stored, [&](sim::VirtualLine& line) {
        QStringList names{"COM1", "COM3", "COM4"};
        if (available) {
            names.append(stored);
        }
        line.setPortNames(names);
    });

    QCOMPARE(fixture.window().windowTitle(), caption);
    QCOMPARE(fixture.notifier.messages, messages);
    QCOMPARE(fixture.line.isOpen(), available);
    for (int number = 1; number <= 4; ++number) {
        // When checkedButton is 0, the comparison expects every button to be unchecked.
        QCOMPARE(portButton(fixture, number)->isChecked(), number == checkedButton);
    }
    // Start-up only reads the store.
    QVERIFY(!fixture.storedValue(QStringLiteral("DCB/BaudRate")).isValid());
}

// Choosing COM3 and pressing OK must open the port, store its name, and store the line settings
// under the DCB group.
void StartupTest::okStoresAPortThatOpened() {
    ProgramFixture fixture(QStringLiteral("COM1"));
    QTest::mouseClick(portButton(fixture, 3), Qt::LeftButton);
    clickDialogButton(fixture, "okButton");

    QCOMPARE(fixture.line.openPort(), QStringLiteral("COM3"));
    QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Kalvor: COM3, 9600"));
    QCOMPARE(fixture.storedValue(QStringLiteral("ComSettings/Port")).toString(),
             QStringLiteral("COM3"));
    // BaudRate is stored as eight raw bytes holding a little-endian double, which decodes to
    // 9600.0. fRtsControl is stored the same way and must read 2.0, while ByteSize reads back as
    // the plain integer 8.
    const QByteArray baud = fixture.storedValue(QStringLiteral("DCB/BaudRate")).toByteArray();
    QCOMPARE(baud.size(), 8);
    QCOMPARE(qFromLittleEndian<double>(baud.constData()), 9600.0);
    QCOMPARE(qFromLittleEndian<double>(
                 fixture.storedValue(QStringLiteral("DCB/fRtsControl")).toByteArray().constData()),
             2.0);
    QCOMPARE(fixture.storedValue(QStringLiteral("DCB/ByteSize")).toInt(), 8);
    QVERIFY(fixture.notifier.messages.isEmpty());

    // OK again with the same port closes it and opens it anew.
    clickDialogButton(fixture, "okButton");
    // A second OK on the port already open still ends with COM3 open and no message, so the reopen
    // counts as a success.
    QCOMPARE(fixture.line.openPort(), QStringLiteral("COM3"));
    QVERIFY(fixture.notifier.messages.isEmpty());
}

// COM4 is marked busy so that its open fails after COM1 was open.
void StartupTest::okWithAPortThatFailsClosesTheOldOneAndKeepsTheStore() {
    ProgramFixture fixture(QStringLiteral("COM1"));
    fixture.line.setPortBusy(QStringLiteral("COM4"), true);
    QTest::mouseClick(portButton(fixture, 4), Qt::LeftButton);
    clickDialogButton(fixture, "okButton");

    // The failed open clears every port button and closes the line. The store still names COM1, so
    // the next start would try COM1 again.
    QCOMPARE(fixture.notifier.messages, QStringList{"COM4 UNABLE!"});
    QCOMPARE(portButtonsChecked(fixture), (QList<bool>{false, false, false, false}));
    QVERIFY(!fixture.line.isOpen());
    QCOMPARE(fixture.window().windowTitle(), NoPortCaption);
    QCOMPARE(fixture.storedValue(QStringLiteral("ComSettings/Port")).toString(),
             QStringLiteral("COM1"));
    // The closed port sends nothing: a probe fails at once, without writing.
    QVERIFY(!fixture.program->exchange().probeTerminal('G'));
    // No frames are recorded, showing the failed probe wrote nothing to the line.
    QVERIFY(fixture.frames().isEmpty());
}

// With no button checked, OK only asks for a choice and opens nothing.
void StartupTest::okWithoutAChoiceAsksForOne() {
    ProgramFixture fixture(QString{});
    clickDialogButton(fixture, "okButton");
    QCOMPARE(fixture.notifier.messages, QStringList{"Выберите порт!"});
    QCOMPARE(fixture.window().windowTitle(), NoPortCaption);
    QVERIFY(!fixture.line.isOpen());
}

// COM1 is clicked and then Cancel is pressed, which leaves COM2 open. The later OK, with no new
// click, opens and stores COM1, so the radio choice survived Cancel.
void StartupTest::cancelKeepsTheOpenPortAndTheChoice() {
    ProgramFixture fixture(QStringLiteral("COM2"));
    QTest::mouseClick(portButton(fixture, 1), Qt::LeftButton);
    clickDialogButton(fixture, "cancelButton");
    QCOMPARE(fixture.line.openPort(), QStringLiteral("COM2"));
    QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Kalvor: COM2, 9600"));

    clickDialogButton(fixture, "okButton");
    QCOMPARE(fixture.line.openPort(), QStringLiteral("COM1"));
    QCOMPARE(fixture.storedValue(QStringLiteral("ComSettings/Port")).toString(),
             QStringLiteral("COM1"));
}

// The labels show the device behind each COM name. COM1 is /dev/ttyS0 and COM4 is /dev/ttyS3, so
// the defaults here follow COMn to /dev/ttyS(n-1).
void StartupTest::comNamesMapToDevicesThatOkStores() {
    ProgramFixture fixture(QStringLiteral("COM1"));
    PortDialog& dialog = fixture.program->portDialog();
    auto* device1 = dialog.findChild<QLabel*>(QStringLiteral("com1DeviceLabel"));
    auto* device4 = dialog.findChild<QLabel*>(QStringLiteral("com4DeviceLabel"));
    QCOMPARE(device1->text(), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(device4->text(), QStringLiteral("/dev/ttyS3"));

    // Checking a button puts that port's device in the editable list. Text typed there is stored
    // under Ports/COMn, and shown on the port's label, once OK opens the port.
    QTest::mouseClick(portButton(fixture, 2), Qt::LeftButton);
    auto* deviceList = dialog.findChild<QComboBox*>(QStringLiteral("deviceList"));
    QCOMPARE(deviceList->currentText(), QStringLiteral("/dev/ttyS1"));
    deviceList->setEditText(QStringLiteral("/dev/pts/7"));
    clickDialogButton(fixture, "okButton");
    QCOMPARE(fixture.storedValue(QStringLiteral("Ports/COM2")).toString(),
             QStringLiteral("/dev/pts/7"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("com2DeviceLabel"))->text(),
             QStringLiteral("/dev/pts/7"));

    // A device typed for a port that then fails to open is not kept.
    fixture.line.setPortBusy(QStringLiteral("COM3"), true);
    QTest::mouseClick(portButton(fixture, 3), Qt::LeftButton);
    deviceList->setEditText(QStringLiteral("/dev/pts/9"));
    clickDialogButton(fixture, "okButton");
    // Ports/COM3 holds no value after the failed open, so the typed /dev/pts/9 was dropped.
    QVERIFY(!fixture.storedValue(QStringLiteral("Ports/COM3")).isValid());
}

// The third argument gives COM1 a device for this run only. The port opens and its button is
// checked.
void StartupTest::aDeviceGivenForTheRunOpensAndIsNotStored() {
    ProgramFixture fixture(
        QString{}, {}, PortStore::RunDevice{QStringLiteral("COM1"), QStringLiteral("/dev/pts/5")});
    QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Kalvor: COM1, 9600"));
    QVERIFY(fixture.line.isOpen());
    QCOMPARE(portButtonsChecked(fixture), (QList<bool>{true, false, false, false}));
    PortDialog& dialog = fixture.program->portDialog();
    auto* device1 = dialog.findChild<QLabel*>(QStringLiteral("com1DeviceLabel"));
    QCOMPARE(device1->text(), QStringLiteral("/dev/pts/5"));
    // The store under this key must hold no keys at all after start-up with a run device.
    QCOMPARE(openSettingsStore(QStringLiteral("Software\\Kalvor"))->allKeys(), QStringList());

    // A port the user chooses is stored as ever, and the run's device no longer stands in.
    QTest::mouseClick(portButton(fixture, 2), Qt::LeftButton);
    clickDialogButton(fixture, "okButton");
    QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Kalvor: COM2, 9600"));
    QCOMPARE(fixture.storedValue(QStringLiteral("ComSettings/Port")).toString(),
             QStringLiteral("COM2"));
    // Once COM2 is chosen, the COM1 label returns to /dev/ttyS0.
    QCOMPARE(device1->text(), QStringLiteral("/dev/ttyS0"));
}

// Each row pairs an OpenFailure value with the reason the dialog must show. The value is carried
// as an int and cast back with OpenFailure(failure).
void StartupTest::aPortThatFailsSaysWhy_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("held by another program")
        << int(OpenFailure::InUse) << QStringLiteral("Порт занят другой программой.");
    QTest::newRow("no device") << int(OpenFailure::NoSuchDevice)
                               << QStringLiteral("Нет такого устройства.");
    QTest::newRow("not a serial port")
        << int(OpenFailure::NotSerial) << QStringLiteral("Это не последовательный порт.");
    QTest::newRow("not permitted")
        << int(OpenFailure::PermissionDenied)
        << QStringLiteral("Нет доступа к устройству: добавьте себя в группу dialout.");
    QTest::newRow("a device server's address without its port")
        << int(OpenFailure::BadAddress)
        << QStringLiteral("Неверный адрес: нужны хост и порт сервера.");
    QTest::newRow("no server of that name")
        << int(OpenFailure::HostNotFound) << QStringLiteral("Сервер с таким именем не найден.");
    QTest::newRow("nothing at the server's port")
        << int(OpenFailure::Refused) << QStringLiteral("Сервер отказал в соединении.");
    QTest::newRow("no route to the server")
        << int(OpenFailure::NoRoute) << QStringLiteral("Нет пути к серверу: проверьте сеть.");
    QTest::newRow("no answer from the server")
        << int(OpenFailure::TimedOut) << QStringLiteral("Сервер не ответил за 3 секунды.");
    QTest::newRow("a server that does not let its port be set")
        << int(OpenFailure::PortControlRefused)
        << QStringLiteral("Сервер не даёт настроить порт (RFC 2217).");
}

// Each failure is checked twice: for the stored port at start-up, and for the same port chosen in
// the dialog. Both times the notifier gets "COM3 UNABLE!" and the reason appears in
// openFailureLabel.
void StartupTest::aPortThatFailsSaysWhy() {
    QFETCH(int, failure);
    QFETCH(QString, reason);
    const auto shown = [](ProgramFixture& fixture) {
        return fixture.program->portDialog().findChild<QLabel*>(QStringLiteral("openFailureLabel"));
    };

    // At start-up, the stored port.
    ProgramFixture fixture(QStringLiteral("COM3"), [failure](sim::VirtualLine& line) {
        line.setPortFailure(QStringLiteral("COM3"), OpenFailure(failure));
    });
    QCOMPARE(fixture.notifier.messages, QStringList{"COM3 UNABLE!"});
    QCOMPARE(shown(fixture)->text(), reason);
    // Another choice clears it; one that opens leaves nothing to say.
    QTest::mouseClick(portButton(fixture, 1), Qt::LeftButton);
    // Clicking a different port button empties the reason, before any OK is pressed.
    QCOMPARE(shown(fixture)->text(), QString());

    // Chosen in the dialog: the message keeps its text, the reason shows under the device.
    fixture.clearRecords();
    // The earlier messages were cleared, so the list now holds only what this OK produces.
    QTest::mouseClick(portButton(fixture, 3), Qt::LeftButton);
    clickDialogButton(fixture, "okButton");
    QCOMPARE(fixture.notifier.messages, QStringList{"COM3 UNABLE!"});
    QCOMPARE(shown(fixture)->text(), reason);
    // Setting the failure back to None lets COM3 open, after which the label must be empty and the
    // caption must name COM3.
    fixture.line.setPortFailure(QStringLiteral("COM3"), OpenFailure::None);
    QTest::mouseClick(portButton(fixture, 3), Qt::LeftButton);
    clickDialogButton(fixture, "okButton");
    QCOMPARE(shown(fixture)->text(), QString());
    QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Kalvor: COM3, 9600"));
}

void StartupTest::aLostPortIsToldAndReopensWhenItsDeviceReturns() {
    ProgramFixture fixture(QStringLiteral("COM1"));
    // A terminal for index 'G' is added, so the read after the reopen has something to answer it.
    fixture.line.addTerminal('G', 0x15);
    // The adapter is pulled while a read waits for its answer.
    fixture.line.setWriteHook([&fixture](const QByteArray&) {
        // This runs inside the read's first write. It removes the adapter, leaves only COM2
        // listed, and then clears the hook so writes after the reopen go through.
        fixture.line.pullAdapter();
        fixture.line.setPortNames({QStringLiteral("COM2")});
        fixture.line.setWriteHook({});
    });
    // Simulated time in microseconds is taken before the click. The read must end within 100 000
    // of them, which is 0.1 s.
    const std::int64_t before = fixture.line.nowUs();
    fixture.find<QPushButton>("readSettingsButton")->click();

    // The read ends at once on its failure path, then the loss is told, naming the device.
    QVERIFY(fixture.line.nowUs() - before < 100'000);
    // Two messages are expected, in this order: the read's own no-answer message, then the loss
    // message naming both the port and its device.
    QCOMPARE(fixture.notifier.messages,
             (QStringList{"Нет ответа от терминала!",
                          "Связь с портом COM1 (/dev/ttyS0) потеряна! Порт откроется сам, когда "
                          "устройство вернётся."}));
    QCOMPARE(fixture.window().windowTitle(), NoPortCaption);
    QVERIFY(!fixture.line.isOpen());

    // Not back yet: nothing happens.
    fixture.clearRecords();
    // While COM1 is still not listed, reopenLostPort must leave the line closed.
    fixture.window().reopenLostPort();
    QVERIFY(!fixture.line.isOpen());
    // Back: opened again by itself, and a read works.
    fixture.line.setPortNames({QStringLiteral("COM1"), QStringLiteral("COM2")});
    // With COM1 listed again, the same call reopens it and restores the caption.
    fixture.window().reopenLostPort();
    QCOMPARE(fixture.line.openPort(), QStringLiteral("COM1"));
    QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Kalvor: COM1, 9600"));
    fixture.find<QPushButton>("readSettingsButton")->click();
    QCOMPARE(fixture.notifier.messages, QStringList{});
    // The read after the reopen must give no message and must fill versionEdit with "b4.2".
    QCOMPARE(fixture.find<QLineEdit>("versionEdit")->text(), QStringLiteral("b4.2"));
}

// The store file is overwritten with a few bytes given in hex, followed by an INI-style section
// naming COM1. Start-up must keep the file aside, report it, and begin with defaults.
void StartupTest::anUnreadableStoreIsKeptAndReported() {
    const QByteArray junk = QByteArray::fromHex("00ff13e8") + "[ComSettings]\nPort=COM1\n";
    QString storePath;
    // The setup lambda writes to the file path that openSettingsStore reports for the default key.
    ProgramFixture fixture(QStringLiteral("COM1"), [&](sim::VirtualLine&) {
        storePath = openSettingsStore(PortStore::DefaultKey)->fileName();
        QFile file(storePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(junk);
    });

    // The %1 appears twice in the message, and arg fills both places with storePath.
    QCOMPARE(
        fixture.notifier.messages,
        QStringList{QStringLiteral("Файл настроек %1 не читается. Он сохранён как %1.unreadable, "
                                   "Kalvor начинает с настройками по умолчанию.")
                        .arg(storePath)});
    // Even though the junk names COM1, no port is open after start-up.
    QCOMPARE(fixture.window().windowTitle(), NoPortCaption);
    QFile kept(storePath + QStringLiteral(".unreadable"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The kept copy must hold exactly the bytes that were written.
    QCOMPARE(kept.readAll(), junk);

    // A later choice is stored anew, and the copy stays.
    QTest::mouseClick(portButton(fixture, 2), Qt::LeftButton);
    clickDialogButton(fixture, "okButton");
    QCOMPARE(fixture.storedValue(QStringLiteral("ComSettings/Port")).toString(),
             QStringLiteral("COM2"));
    // Storing COM2 writes the store anew and leaves the .unreadable copy in place.
    QVERIFY(QFile::exists(storePath + QStringLiteral(".unreadable")));
}

// QTEST_MAIN supplies main(), which creates the application and runs each private slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
