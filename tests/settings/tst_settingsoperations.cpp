// Reading and writing a terminal's settings and its off-line settings through the main window,
// on the simulated line.
#include "Frames.h"
#include "ProgramFixture.h"
#include "ui/FieldColours.h"
#include "ui/IndexSelector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kalvor;

namespace {
// Messages are compared verbatim against what the notifier records, so a single changed character
// in the program's text fails every test that expects them.
const QString NoAnswer = QStringLiteral("Нет ответа от терминала!");
const QString ReadFailed = QStringLiteral("Ошибка установки имени или чтения данных!");
const QString WrongTerminalName = QStringLiteral("Неправильное имя терминала!");
// Spelt with a Latin 'a' after the first "з".
const QString SettingsLoaded =
    QStringLiteral("Установки з") + QLatin1Char('a') + QStringLiteral("гружены в терминал!");
// Spelt with the same Latin 'a' as SettingsLoaded; a test expecting this text fails if the program
// spells the word with a Cyrillic letter.
const QString OfflineSettingsLoaded = QStringLiteral("Off-line установки з") + QLatin1Char('a') +
                                      QStringLiteral("гружены в терминал!");

// Exact command bodies sent by the settings read and the off-line read. Frames are compared whole,
// so any change to the addresses asked for, or to their order, fails these tests.
const QByteArray SettingsRead = "$$10111216171318191A01?";
const QByteArray OfflineRead = "$$20212223241514?";

// The order is relay 1, relay 2, "Запрет", relay 3, relay 4. Both fixture.texts and the typed
// lists in writeNumberFields follow this order, so reordering the list reorders every expected
// list built on it.
const QStringList SettingsEdits = {"relay1TimeEdit", "relay2TimeEdit", "prohibitionEdit",
                                   "relay3TimeEdit", "relay4TimeEdit"};
// Bits of the flags byte at 0x13, as the rows of readFlags and writeFlags show them: 0x40
// off-line, 0x20 autonomous, 0x80 automatic change, and 0x07 for blocking and the two
// relay-off-by-sensor boxes.
const QStringList ModeBoxes = {"readerBlockingBox",    "offlineModeBox",
                               "autonomousModeBox",    "autoOfflineChangeBox",
                               "relay1OffBySensorBox", "relay2OffBySensorBox"};
const QStringList SirenAndDoorBoxes = {"siren1Box", "siren2Box", "door1Box", "door2Box"};
// The boxes that a model may disable. readShowsTheModel checks which of them stay enabled for each
// type code.
const QStringList ModelBoxes = QStringList{"autoOfflineChangeBox"} + SirenAndDoorBoxes;
const QStringList OfflineEdits = {"masterCardEdit", "cardWaitTimeEdit", "memoryEraseTimeEdit"};
// Inputs 1..8 of the control row and of the poll row.
const QStringList ControlBoxes = {"inputControl1Box", "inputControl2Box", "inputControl3Box",
                                  "inputControl4Box", "inputControl5Box", "inputControl6Box",
                                  "inputControl7Box", "inputControl8Box"};
const QStringList PollBoxes = {"inputPoll1Box", "inputPoll2Box", "inputPoll3Box", "inputPoll4Box",
                               "inputPoll5Box", "inputPoll6Box", "inputPoll7Box", "inputPoll8Box"};

// The program on COM1 with one terminal at 'G', settings as given over its factory ones.
sim::Terminal& addTerminal(ProgramFixture& fixture, std::uint8_t typeCode,
                           const QList<QPair<int, int>>& settings = {}) {
    // The settings are written after the terminal is created, so they overwrite its factory
    // memory. Both address and value are cut to 8 bits.
    sim::Terminal& terminal = fixture.line.addTerminal('G', typeCode);
    for (const auto& [address, value] : settings) {
        terminal.setMemory(std::uint8_t(address), std::uint8_t(value));
    }
    return terminal;
}

// A fixed five-byte card, which the off-line field shows as the hex digits "0A1B2C3D4E".
void setMasterCard(sim::Terminal& terminal) {
    terminal.setMasterCard({0x0A, 0x1B, 0x2C, 0x3D, 0x4E});
}

// Widgets are found by object name. The name is converted to Latin-1 because find takes a const
// char*.
QLineEdit* edit(ProgramFixture& fixture, const QString& name) {
    return fixture.find<QLineEdit>(name.toLatin1().constData());
}

QCheckBox* box(ProgramFixture& fixture, const QString& name) {
    return fixture.find<QCheckBox>(name.toLatin1().constData());
}

// Calls click() directly, so the button's handler runs synchronously before the next assertion.
void click(ProgramFixture& fixture, const char* button) {
    fixture.find<QPushButton>(button)->click();
}

// Clears the field first so the text replaces rather than appends. keyClicks sends real key
// events, so the field's validator and edit signals see the text as they would from a user.
void typeInto(ProgramFixture& fixture, const QString& name, const QString& text) {
    QLineEdit* field = edit(fixture, name);
    field->clear();
    QTest::keyClicks(field, text);
}

// Keeps the names in the order of boxes, so the result can be compared with list literals written
// in that order.
QStringList enabled(ProgramFixture& fixture, const QStringList& boxes) {
    QStringList names;
    for (const QString& name : boxes) {
        if (box(fixture, name)->isEnabled()) {
            names.append(name);
        }
    }
    return names;
}

QStringList allTicked(ProgramFixture& fixture) {
    // Expected lists of ticked boxes follow this concatenation order: modes, then control inputs,
    // then poll inputs, then sirens and doors.
    return fixture.ticked(ModeBoxes + ControlBoxes + PollBoxes + SirenAndDoorBoxes);
}

// Frees the selection and types an index into the hex list as a user would.
void typeIndex(ProgramFixture& fixture, const QString& hexText) {
    // Clicking toggles the box. This assumes it starts ticked, as it does in a fresh fixture.
    box(fixture, "defaultIndexBox")->click();
    QLineEdit* hexEdit = fixture.find<QComboBox>("hexList")->lineEdit();
    hexEdit->clear();
    QTest::keyClicks(hexEdit, hexText);
}

// Fails the test at once if the preparatory read raised any message. It then clears the recorded
// frames and messages, so later checks see only the action under test.
void readAndForget(ProgramFixture& fixture) {
    click(fixture, "readSettingsButton");
    QCOMPARE(fixture.notifier.messages, QStringList{});
    fixture.clearRecords();
}

// Time from the start of one write to the start of the next.
std::int64_t gapUs(const ProgramFixture& fixture, std::size_t first) {
    // Needs at least first + 2 recorded writes. The value is measured start to start, so it
    // includes the first write's own transmission and the terminal's answer.
    const auto& writes = fixture.line.writes();
    return writes.at(first + 1).timeUs - writes.at(first).timeUs;
}
}  // namespace

// QtTest runs the private slots in declaration order. Each _data slot supplies the rows for the
// slot of the same name, and QFETCH reads one row per run.
class SettingsOperationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readShowsTheModel_data();
    void readShowsTheModel();
    void readFillsEveryField();
    void readFlags_data();
    void readFlags();
    void readClearsBeforeTheSelectionCheck_data();
    void readClearsBeforeTheSelectionCheck();
    void failedReads_data();
    void failedReads();
    void offlineReadButtonReadsAgain();
    void refusedSelectionSendsNothing_data();
    void refusedSelectionSendsNothing();

    void writeSendsTheExampleFrameAndShowsWhatTheTerminalHolds();
    void writeNumberFields_data();
    void writeNumberFields();
    void writeFlags_data();
    void writeFlags();
    void failedSendShowsNothing_data();
    void failedSendShowsNothing();
    void failedReadBackGivesNoConfirmation();

    void offlineWrite();
    void offlineWriteRefusals_data();
    void offlineWriteRefusals();
    void offlineWriteToATerminalThatLeftAutonomousMode();
};

void SettingsOperationsTest::readShowsTheModel_data() {
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("enabledModelBoxes");
    QTest::addColumn<bool>("autonomousEnabled");

    const QString lirs2_3 = QStringLiteral("ЛИРС2-3К");
    const QString lirs2_12 = QStringLiteral("ЛИРС2-12К");
    const QString lirs3_3 = QStringLiteral("ЛИРС3-3K");
    const QStringList autoChange = {"autoOfflineChangeBox"};
    const QStringList all = ModelBoxes;

    // Type codes 0x10 to 0x14 enable at most automatic change, 0x15 and 0x5x enable all model
    // boxes, and the 0x2x and 0x30 codes take autonomous mode away.
    QTest::newRow("10") << 0x10 << lirs2_3 << "b3.4-b3.6" << QStringList{} << true;
    QTest::newRow("11") << 0x11 << lirs2_3 << "b3.7" << autoChange << true;
    QTest::newRow("12") << 0x12 << lirs2_3 << "b3.8" << autoChange << true;
    QTest::newRow("13") << 0x13 << lirs2_3 << "b4.0" << autoChange << true;
    QTest::newRow("14") << 0x14 << lirs2_3 << "b4.1" << autoChange << true;
    QTest::newRow("15") << 0x15 << lirs2_3 << "b4.2" << all << true;
    QTest::newRow("20") << 0x20 << lirs2_12 << "V1.11" << QStringList{} << false;
    QTest::newRow("21") << 0x21 << lirs2_12 << "V1.2" << autoChange << false;
    QTest::newRow("22") << 0x22 << lirs2_12 << "V1.3" << autoChange << false;
    QTest::newRow("23") << 0x23 << lirs2_12 << "V1.4" << autoChange << false;
    QTest::newRow("24") << 0x24 << lirs2_12 << "V1.5" << autoChange << false;
    QTest::newRow("25") << 0x25 << lirs2_12 << "V1.6" << autoChange << false;
    QTest::newRow("30") << 0x30 << lirs2_12 << "1-V1.1" << QStringList{} << false;
    QTest::newRow("50") << 0x50 << lirs3_3 << "V1.0" << all << true;
    QTest::newRow("53, no version") << 0x53 << lirs3_3 << "" << all << true;
    // An unknown code shows dashes in both fields, while 0x70 leaves them empty. Nothing is
    // enabled in either case.
    QTest::newRow("40, unknown") << 0x40 << "-----"
                                 << "-----" << QStringList{} << true;
    QTest::newRow("70, nothing shown") << 0x70 << ""
                                       << "" << QStringList{} << true;
}

void SettingsOperationsTest::readShowsTheModel() {
    QFETCH(int, typeCode);
    QFETCH(QString, model);
    QFETCH(QString, version);
    QFETCH(QStringList, enabledModelBoxes);
    QFETCH(bool, autonomousEnabled);

    ProgramFixture fixture;
    // Off-line mode ticked, so only the model can take autonomous mode away.
    addTerminal(fixture, std::uint8_t(typeCode), {{0x13, 0x40}});
    click(fixture, "readSettingsButton");

    // Only the settings read is sent. Flags 0x40 lack the autonomous bit, so no off-line read
    // follows.
    QCOMPARE(fixture.frames(), frames::commands('G', {SettingsRead}));
    QCOMPARE(fixture.notifier.messages, QStringList{});
    QCOMPARE(edit(fixture, "modelEdit")->text(), model);
    QCOMPARE(edit(fixture, "versionEdit")->text(), version);
    QCOMPARE(enabled(fixture, ModelBoxes), enabledModelBoxes);
    QVERIFY(box(fixture, "offlineModeBox")->isChecked());
    QCOMPARE(box(fixture, "autonomousModeBox")->isEnabled(), autonomousEnabled);
}

void SettingsOperationsTest::readFillsEveryField() {
    ProgramFixture fixture;
    // Type 0x15 enables every model box, so the box states reflect only the flag bytes and not the
    // model.
    addTerminal(fixture, 0x15,
                {{0x10, 0x00},
                 {0x11, 0xFF},
                 {0x12, 0x7B},
                 {0x16, 0x03},
                 {0x17, 0x04},
                 {0x13, 0x87},
                 {0x18, 0x81},
                 {0x19, 0x42},
                 {0x1A, 0xF5}});
    click(fixture, "readSettingsButton");

    QCOMPARE(fixture.notifier.messages, QStringList{});
    // Relay 1, relay 2, "Запрет", relay 3, relay 4; a 0 is shown although it cannot be written.
    QCOMPARE(fixture.texts(SettingsEdits), (QStringList{"0", "255", "123", "3", "4"}));
    // Flags 87: blocking, relays off by their sensors, automatic change. Control 81: inputs 1
    // and 8; poll 42: inputs 2 and 7; siren and door F5: the unused high bits count for nothing.
    QCOMPARE(allTicked(fixture),
             (QStringList{"readerBlockingBox", "autoOfflineChangeBox", "relay1OffBySensorBox",
                          "relay2OffBySensorBox", "inputControl1Box", "inputControl8Box",
                          "inputPoll2Box", "inputPoll7Box", "siren1Box", "door1Box"}));
}

void SettingsOperationsTest::readFlags_data() {
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("tickedBoxes");
    QTest::addColumn<bool>("autonomousEnabled");
    QTest::addColumn<bool>("offlineRead");

    // The autonomous bit without off-line ticks nothing, and it triggers no off-line read. The
    // autonomous box is enabled only when off-line is set on a model that allows it.
    QTest::newRow("autonomous bit alone") << 0x15 << 0x20 << QStringList{} << false << false;
    QTest::newRow("off-line alone")
        << 0x15 << 0x40 << QStringList{"offlineModeBox"} << true << false;
    QTest::newRow("off-line and autonomous, then the off-line read")
        << 0x15 << 0x60 << QStringList{"offlineModeBox", "autonomousModeBox"} << true << true;
    // Bits 3 and 4 (0x18) have no box, so setting them ticks nothing.
    QTest::newRow("unused bits 3 and 4") << 0x15 << 0x18 << QStringList{} << false << false;
    QTest::newRow("relays off by sensors, blocking")
        << 0x15 << 0x07
        << QStringList{"readerBlockingBox", "relay1OffBySensorBox", "relay2OffBySensorBox"} << false
        << false;
    // Even when the model disables the autonomous box, the box is still ticked from the bits, and
    // off-line and autonomous together still start the off-line read.
    QTest::newRow("ЛИРС2-12К in autonomous mode: disabled, still read")
        << 0x20 << 0x60 << QStringList{"offlineModeBox", "autonomousModeBox"} << false << true;
    // The automatic-change bit is shown ticked even though model 0x10 disables that box.
    QTest::newRow("automatic change on a model without it")
        << 0x10 << 0x80 << QStringList{"autoOfflineChangeBox"} << false << false;
}

void SettingsOperationsTest::readFlags() {
    QFETCH(int, typeCode);
    QFETCH(int, flags);
    QFETCH(QStringList, tickedBoxes);
    QFETCH(bool, autonomousEnabled);
    QFETCH(bool, offlineRead);

    ProgramFixture fixture;
    sim::Terminal& terminal =
        addTerminal(fixture, std::uint8_t(typeCode), {{0x13, flags}, {0x15, 0x1E}, {0x14, 0x05}});
    setMasterCard(terminal);
    click(fixture, "readSettingsButton");

    QCOMPARE(fixture.notifier.messages, QStringList{});
    QCOMPARE(fixture.ticked(ModeBoxes), tickedBoxes);
    QCOMPARE(box(fixture, "autonomousModeBox")->isEnabled(), autonomousEnabled);
    // Without the off-line read, the off-line fields stay empty and are disabled.
    if (!offlineRead) {
        QCOMPARE(fixture.frames(), frames::commands('G', {SettingsRead}));
        QCOMPARE(fixture.texts(OfflineEdits), (QStringList{"", "", ""}));
        QVERIFY(!edit(fixture, "cardWaitTimeEdit")->isEnabled());
        return;
    }
    QCOMPARE(fixture.frames(), frames::commands('G', {SettingsRead, OfflineRead}));
    // The card number as sent, then card wait 05 and memory erase 1E in decimal.
    QCOMPARE(fixture.texts(OfflineEdits), (QStringList{"0A1B2C3D4E", "5", "30"}));
    for (const QString& name : OfflineEdits) {
        // Each successfully read off-line field is reset to the system window colour, rather than
        // a marking colour from FieldColours.
        QCOMPARE(fieldBackground(edit(fixture, name)), systemWindowColour());
    }
    // The master card field is shown but stays read-only. The two times and the three off-line
    // buttons become usable.
    QVERIFY(!edit(fixture, "masterCardEdit")->isEnabled());
    QVERIFY(edit(fixture, "cardWaitTimeEdit")->isEnabled());
    QVERIFY(edit(fixture, "memoryEraseTimeEdit")->isEnabled());
    for (const char* button : {"initMasterCardButton", "readOfflineButton", "writeOfflineButton"}) {
        QVERIFY(fixture.find<QPushButton>(button)->isEnabled());
    }
}

void SettingsOperationsTest::readClearsBeforeTheSelectionCheck_data() {
    QTest::addColumn<QString>("hexText");
    QTest::addColumn<QStringList>("messages");

    // "30" raises the wrong-name message. A single digit "4" raises none, yet in both rows nothing
    // is sent and the fields are still cleared.
    QTest::newRow("refused index") << "30" << QStringList{WrongTerminalName};
    QTest::newRow("one digit") << "4" << QStringList{};
}

void SettingsOperationsTest::readClearsBeforeTheSelectionCheck() {
    QFETCH(QString, hexText);
    QFETCH(QStringList, messages);

    ProgramFixture fixture;
    // All flag, control, poll, siren and door bits are set, so the first read ticks every box the
    // later clearing must untick.
    addTerminal(fixture, 0x15, {{0x13, 0xE7}, {0x18, 0xFF}, {0x19, 0xFF}, {0x1A, 0x0F}});
    readAndForget(fixture);
    typeIndex(fixture, hexText);
    fixture.clearRecords();

    click(fixture, "readSettingsButton");
    QCOMPARE(fixture.notifier.messages, messages);
    QVERIFY(fixture.frames().isEmpty());
    // Ten fields: the five settings, model and version, and the three off-line fields.
    QCOMPARE(fixture.texts(SettingsEdits + QStringList{"modelEdit", "versionEdit"} + OfflineEdits),
             QStringList(10, QString()));
    QCOMPARE(allTicked(fixture), QStringList{});
    // The model's boxes stay as the last read left them.
    QCOMPARE(enabled(fixture, ModelBoxes), ModelBoxes);
}

void SettingsOperationsTest::failedReads_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("portClosed");
    QTest::addColumn<QString>("message");

    // With no reply fault, only the silent flag or the closed port causes the failure. Each of
    // those rows expects the no-answer message.
    const int none = int(sim::ReplyFault::None);
    QTest::newRow("settings: port closed")
        << "readSettingsButton" << none << false << true << NoAnswer;
    QTest::newRow("settings: no answer")
        << "readSettingsButton" << none << true << false << NoAnswer;
    QTest::newRow("settings: reply one digit short")
        << "readSettingsButton" << int(sim::ReplyFault::Short) << false << false << ReadFailed;
    QTest::newRow("settings: reply not hex")
        << "readSettingsButton" << int(sim::ReplyFault::NotHex) << false << false << ReadFailed;
    QTest::newRow("settings: reply without ':'")
        << "readSettingsButton" << int(sim::ReplyFault::WrongSecondByte) << false << false
        << ReadFailed;
    QTest::newRow("settings: reply without '?'")
        << "readSettingsButton" << int(sim::ReplyFault::NoEnd) << false << false << ReadFailed;
    QTest::newRow("off-line: no answer")
        << "readOfflineButton" << none << true << false << NoAnswer;
    QTest::newRow("off-line: reply one digit short")
        << "readOfflineButton" << int(sim::ReplyFault::Short) << false << false << ReadFailed;
    QTest::newRow("off-line: reply not hex")
        << "readOfflineButton" << int(sim::ReplyFault::NotHex) << false << false << ReadFailed;
}

void SettingsOperationsTest::failedReads() {
    QFETCH(QString, button);
    QFETCH(int, fault);
    QFETCH(bool, silent);
    QFETCH(bool, portClosed);
    QFETCH(QString, message);

    ProgramFixture fixture;
    // Flags 0x60 make readAndForget also perform the off-line read, so the off-line rows start
    // from filled fields.
    sim::Terminal& terminal = addTerminal(fixture, 0x15, {{0x13, 0x60}});
    setMasterCard(terminal);
    readAndForget(fixture);
    sim::TerminalFaults faults;
    faults.replyFault = sim::ReplyFault(fault);
    faults.silent = silent;
    terminal.setFaults(faults);
    if (portClosed) {
        // Closing the port is tried only with the settings read button.
        fixture.program->port().close();
    }

    click(fixture, button.toLatin1().constData());
    QCOMPARE(fixture.notifier.messages, QStringList{message});
    // Either failed read empties the off-line fields.
    QCOMPARE(fixture.texts(OfflineEdits), (QStringList{"", "", ""}));
    if (button == QLatin1String("readSettingsButton")) {
        QCOMPARE(fixture.texts(SettingsEdits), QStringList(5, QString()));
        QCOMPARE(allTicked(fixture), QStringList{});
    } else {
        // The main settings stay as read.
        QCOMPARE(fixture.texts(SettingsEdits), (QStringList{"20", "20", "20", "20", "20"}));
        QVERIFY(box(fixture, "autonomousModeBox")->isChecked());
    }
}

void SettingsOperationsTest::offlineReadButtonReadsAgain() {
    ProgramFixture fixture;
    // Type 0x50 with flags 0x60 makes the first read include the off-line read. The card and times
    // are changed afterwards, so the shown values prove that a second read took place.
    sim::Terminal& terminal = addTerminal(fixture, 0x50, {{0x13, 0x60}});
    readAndForget(fixture);
    setMasterCard(terminal);
    terminal.setMemory(0x14, 0xFF);
    terminal.setMemory(0x15, 0x01);

    click(fixture, "readOfflineButton");
    // The button sends only the off-line read, not the settings read before it.
    QCOMPARE(fixture.frames(), frames::commands('G', {OfflineRead}));
    QCOMPARE(fixture.notifier.messages, QStringList{});
    QCOMPARE(fixture.texts(OfflineEdits), (QStringList{"0A1B2C3D4E", "255", "1"}));
}

void SettingsOperationsTest::refusedSelectionSendsNothing_data() {
    QTest::addColumn<QString>("button");

    QTest::newRow("read") << "readSettingsButton";
    QTest::newRow("write") << "writeSettingsButton";
    QTest::newRow("off-line read") << "readOfflineButton";
    // The off-line write takes the index the last check stored; it must not be one it refused.
    QTest::newRow("off-line write") << "writeOfflineButton";
}

void SettingsOperationsTest::refusedSelectionSendsNothing() {
    QFETCH(QString, button);

    ProgramFixture fixture;
    addTerminal(fixture, 0x15, {{0x13, 0x60}});
    readAndForget(fixture);
    // The index is refused, but the selector still stores 0x30 as its last index. Every button
    // must check again rather than trust that stored value.
    typeIndex(fixture, QStringLiteral("30"));
    QCOMPARE(fixture.notifier.messages, QStringList{WrongTerminalName});
    QCOMPARE(fixture.window().indexSelector().lastIndex(), 0x30);
    fixture.clearRecords();

    click(fixture, button.toLatin1().constData());
    QCOMPARE(fixture.notifier.messages, QStringList{WrongTerminalName});
    QVERIFY(fixture.frames().isEmpty());
}

void SettingsOperationsTest::writeSendsTheExampleFrameAndShowsWhatTheTerminalHolds() {
    ProgramFixture fixture;
    // 0x12 and 0x19 start at other values, so the later reads of memory show that the write
    // reached the terminal.
    sim::Terminal& terminal = addTerminal(fixture, 0x10, {{0x12, 0x01}, {0x19, 0x00}});
    // "020" is accepted as 20 and sent as 14 in hex.
    typeInto(fixture, "relay1TimeEdit", "020");
    typeInto(fixture, "relay2TimeEdit", "20");
    typeInto(fixture, "prohibitionEdit", "20");
    typeInto(fixture, "relay3TimeEdit", "20");
    typeInto(fixture, "relay4TimeEdit", "20");
    // Reader blocking plus off-line give the flags pair 13 44 (0x04 and 0x40). Poll input 5 gives
    // 19 10.
    box(fixture, "readerBlockingBox")->click();
    box(fixture, "offlineModeBox")->click();
    box(fixture, "inputPoll5Box")->click();

    click(fixture, "writeSettingsButton");
    // The whole frame is spelt out byte for byte, so the bytes before and after the command are
    // pinned as well as the address/value pairs.
    const QByteArray example = QByteArray::fromHex("FFFFFFFF4747") +
                               "!1014111412141344191018001A0016141714?" + QByteArray::fromHex("6A");
    // A successful write is always followed by a settings read, whose result refills the fields.
    QCOMPARE(fixture.frames(), (QList<QByteArray>{example, frames::command('G', SettingsRead)}));
    QCOMPARE(fixture.notifier.messages, QStringList{SettingsLoaded});
    QCOMPARE(terminal.memory()[0x12], std::uint8_t(20));
    QCOMPARE(terminal.memory()[0x19], std::uint8_t(0x10));
    // The fields show what the terminal now holds, not what was typed.
    QCOMPARE(fixture.texts(SettingsEdits), (QStringList{"20", "20", "20", "20", "20"}));
    QCOMPARE(edit(fixture, "modelEdit")->text(), QStringLiteral("ЛИРС2-3К"));
    // The read-back starts after the terminal's answer and 400 ms for it to store the values.
    QVERIFY2(gapUs(fixture, 0) >= 400'000 && gapUs(fixture, 0) < 500'000,
             qPrintable(QString::number(gapUs(fixture, 0))));
}

void SettingsOperationsTest::writeNumberFields_data() {
    QTest::addColumn<QStringList>("typed");  // relay 1, relay 2, "Запрет", relay 3, relay 4
    QTest::addColumn<QString>("refusedLabel");
    QTest::addColumn<QByteArray>("command");

    // Values must be whole numbers from 1 to 255. The fields are checked from relay 4 back to
    // relay 1, and only the first refusal is reported, which these rows pin in pairs.
    QTest::newRow("relay 1 empty, relay 4 300: relay 4 named alone")
        << QStringList{"", "20", "20", "20", "300"} << "Реле 4" << QByteArray();
    QTest::newRow("relay 4 before relay 3")
        << QStringList{"20", "20", "20", "0", "abc"} << "Реле 4" << QByteArray();
    QTest::newRow("relay 3 before Запрет")
        << QStringList{"20", "20", "x", "0", "20"} << "Реле 3" << QByteArray();
    QTest::newRow("Запрет before relay 2")
        << QStringList{"20", "-1", "256", "20", "20"} << "Запрет" << QByteArray();
    QTest::newRow("relay 2 before relay 1")
        << QStringList{"", "1.5", "20", "20", "20"} << "Реле 2" << QByteArray();
    QTest::newRow("relay 1 zero") << QStringList{"0", "20", "20", "20", "20"} << "Реле 1"
                                  << QByteArray();
    // Worked: 255 is sent as FF, 1 as 01, "007" as 07, 100 as 64 and 99 as 63. The flags and
    // inputs are the factory zeros of type 0x10, since nothing was read first.
    QTest::newRow("255 and 1 as FF and 01") << QStringList{"255", "1", "007", "100", "99"} << ""
                                            << QByteArray("!10FF110112071300190018001A0016641763?");
}

void SettingsOperationsTest::writeNumberFields() {
    QFETCH(QStringList, typed);
    QFETCH(QString, refusedLabel);
    QFETCH(QByteArray, command);

    ProgramFixture fixture;
    addTerminal(fixture, 0x10);
    for (qsizetype k = 0; k < typed.size(); ++k) {
        typeInto(fixture, SettingsEdits[k], typed[k]);
    }

    click(fixture, "writeSettingsButton");
    if (!refusedLabel.isEmpty()) {
        QCOMPARE(fixture.notifier.messages,
                 QStringList{QStringLiteral("Недопустимое значение параметра '") + refusedLabel +
                             QStringLiteral("'!")});
        QVERIFY(fixture.frames().isEmpty());
        // On refusal, the typed text is left in place and nothing is sent.
        QCOMPARE(fixture.texts(SettingsEdits), typed);
        return;
    }
    QCOMPARE(fixture.frames(), frames::commands('G', {command, SettingsRead}));
    QCOMPARE(fixture.notifier.messages, QStringList{SettingsLoaded});
}

void SettingsOperationsTest::writeFlags_data() {
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<int>("flagsRead");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QByteArray>("flagsPair");

    QTest::newRow("off-line alone")
        << 0x15 << 0x00 << QStringList{"offlineModeBox"} << QByteArray("1340");
    QTest::newRow("autonomous with off-line")
        << 0x15 << 0x00 << QStringList{"offlineModeBox", "autonomousModeBox"} << QByteArray("1360");
    // Unticking off-line also clears autonomous, even though the autonomous box was never clicked:
    // 0x60 becomes 00.
    QTest::newRow("autonomous goes with off-line")
        << 0x15 << 0x60 << QStringList{"offlineModeBox"} << QByteArray("1300");
    // 0xFF is written back as 0xE7. Bits 3 and 4 (0x18) are dropped, and all the other bits are
    // kept.
    QTest::newRow("unused bits never go back")
        << 0x15 << 0xFF << QStringList{} << QByteArray("13E7");
    // A ticked automatic-change box is written even on a model that disables it.
    QTest::newRow("automatic change ticked on a model without it")
        << 0x10 << 0x80 << QStringList{} << QByteArray("1380");
    QTest::newRow("relays off by sensors, blocking")
        << 0x15 << 0x00
        << QStringList{"relay1OffBySensorBox", "relay2OffBySensorBox", "readerBlockingBox"}
        << QByteArray("1307");
}

void SettingsOperationsTest::writeFlags() {
    QFETCH(int, typeCode);
    QFETCH(int, flagsRead);
    QFETCH(QStringList, clicks);
    QFETCH(QByteArray, flagsPair);

    ProgramFixture fixture;
    sim::Terminal& terminal = addTerminal(fixture, std::uint8_t(typeCode), {{0x13, flagsRead}});
    readAndForget(fixture);
    for (const QString& name : clicks) {
        box(fixture, name)->click();
    }

    click(fixture, "writeSettingsButton");
    // Only the flags pair varies. The other pairs are the factory values of type 0x15 as read
    // before.
    const QByteArray command = "!101411141214" + flagsPair + "191018001A0016141714?";
    QCOMPARE(fixture.frames().value(0), frames::command('G', command));
    // The terminal's memory must hold the value byte of the pair, e.g. "13E7" gives 0xE7.
    QCOMPARE(terminal.memory()[0x13], std::uint8_t(QByteArray::fromHex(flagsPair.mid(2))[0]));
    QCOMPARE(fixture.notifier.messages, QStringList{SettingsLoaded});
}

void SettingsOperationsTest::failedSendShowsNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("command");

    // Worked: 99 to 103 become 63 to 67, and flags 0x60 read before are sent back as 13 60. The
    // off-line frame carries 200 as C8 and 10 as 0A.
    QTest::newRow("write") << "writeSettingsButton"
                           << QByteArray("!1063116412651360191018001A0016661767?");
    QTest::newRow("off-line write") << "writeOfflineButton" << QByteArray("!15C8140A?");
}

void SettingsOperationsTest::failedSendShowsNothing() {
    QFETCH(QString, button);
    QFETCH(QByteArray, command);

    ProgramFixture fixture;
    sim::Terminal& terminal = addTerminal(fixture, 0x15, {{0x13, 0x60}});
    readAndForget(fixture);
    sim::TerminalFaults faults;
    faults.silent = true;
    terminal.setFaults(faults);
    const QStringList typed = {"99", "100", "101", "102", "103", "10", "200"};
    const QStringList fields =
        SettingsEdits + QStringList{"cardWaitTimeEdit", "memoryEraseTimeEdit"};
    for (qsizetype k = 0; k < typed.size(); ++k) {
        typeInto(fixture, fields[k], typed[k]);
    }

    click(fixture, button.toLatin1().constData());
    // Every attempt of the acknowledged write, then nothing: no wait, no read-back, no message.
    QCOMPARE(fixture.frames(), QList<QByteArray>(5, frames::command('G', command)));
    QCOMPARE(fixture.notifier.messages, QStringList{});
    // The typed values stay in the fields after the failed send.
    QCOMPARE(fixture.texts(fields), typed);
}

void SettingsOperationsTest::failedReadBackGivesNoConfirmation() {
    ProgramFixture fixture;
    sim::Terminal& terminal = addTerminal(fixture, 0x15);
    readAndForget(fixture);
    sim::TerminalFaults faults;
    // NotHex corrupts the reply to the read-back that follows the write.
    faults.replyFault = sim::ReplyFault::NotHex;
    terminal.setFaults(faults);

    click(fixture, "writeSettingsButton");
    // Exactly two frames are sent, the write and the read-back, with no further attempts.
    QCOMPARE(fixture.frames().size(), 2);
    QCOMPARE(fixture.notifier.messages, QStringList{ReadFailed});
    // The failed read-back clears the fields instead of keeping the typed or earlier values.
    QCOMPARE(fixture.texts(SettingsEdits), QStringList(5, QString()));
}

void SettingsOperationsTest::offlineWrite() {
    ProgramFixture fixture;
    sim::Terminal& terminal = addTerminal(fixture, 0x15, {{0x13, 0x60}});
    setMasterCard(terminal);
    readAndForget(fixture);
    typeInto(fixture, "cardWaitTimeEdit", "10");
    typeInto(fixture, "memoryEraseTimeEdit", "200");

    click(fixture, "writeOfflineButton");
    // The off-line write is followed by a settings read. Since the flags still hold 0x60, an
    // off-line read follows that.
    QCOMPARE(fixture.frames(), frames::commands('G', {"!15C8140A?", SettingsRead, OfflineRead}));
    QCOMPARE(fixture.notifier.messages, QStringList{OfflineSettingsLoaded});
    QCOMPARE(terminal.memory()[0x14], std::uint8_t(10));
    QCOMPARE(terminal.memory()[0x15], std::uint8_t(200));
    QCOMPARE(fixture.texts(OfflineEdits), (QStringList{"0A1B2C3D4E", "10", "200"}));
    // The wait after an off-line write is 500 to 600 ms, longer than the 400 to 500 ms window
    // after a settings write.
    QVERIFY2(gapUs(fixture, 0) >= 500'000 && gapUs(fixture, 0) < 600'000,
             qPrintable(QString::number(gapUs(fixture, 0))));
}

void SettingsOperationsTest::offlineWriteRefusals_data() {
    QTest::addColumn<QString>("cardWait");
    QTest::addColumn<QString>("memoryErase");
    QTest::addColumn<QString>("refusedLabel");

    QTest::newRow("card wait 0") << "0"
                                 << "200"
                                 << "Ожидание карточки";
    // Both values are invalid, but card wait is checked first, so only its label appears. Zero and
    // 256 are each out of range.
    QTest::newRow("card wait first") << ""
                                     << "300"
                                     << "Ожидание карточки";
    QTest::newRow("memory erase 256") << "10"
                                      << "256"
                                      << "Стирание памяти";
}

void SettingsOperationsTest::offlineWriteRefusals() {
    QFETCH(QString, cardWait);
    QFETCH(QString, memoryErase);
    QFETCH(QString, refusedLabel);

    ProgramFixture fixture;
    addTerminal(fixture, 0x15, {{0x13, 0x60}});
    readAndForget(fixture);
    typeInto(fixture, "cardWaitTimeEdit", cardWait);
    typeInto(fixture, "memoryEraseTimeEdit", memoryErase);

    click(fixture, "writeOfflineButton");
    QCOMPARE(fixture.notifier.messages,
             QStringList{QStringLiteral("Недопустимое значение параметра '") + refusedLabel +
                         QStringLiteral("'!")});
    QVERIFY(fixture.frames().isEmpty());
}

void SettingsOperationsTest::offlineWriteToATerminalThatLeftAutonomousMode() {
    ProgramFixture fixture;
    sim::Terminal& terminal = addTerminal(fixture, 0x15, {{0x13, 0x60}});
    readAndForget(fixture);
    // The terminal leaves autonomous mode after the first read, so the fields still show the
    // off-line values when the write is sent.
    terminal.setMemory(0x13, 0x40);
    typeInto(fixture, "cardWaitTimeEdit", "10");
    typeInto(fixture, "memoryEraseTimeEdit", "200");

    click(fixture, "writeOfflineButton");
    // The read-back finds no autonomous bit, so it stops without an off-line read.
    QCOMPARE(fixture.frames(), frames::commands('G', {"!15C8140A?", SettingsRead}));
    QCOMPARE(fixture.notifier.messages, QStringList{OfflineSettingsLoaded});
    // The off-line fields are then emptied and disabled, and the off-line write button too,
    // although the write itself was confirmed.
    QCOMPARE(fixture.texts(OfflineEdits), (QStringList{"", "", ""}));
    QVERIFY(!edit(fixture, "cardWaitTimeEdit")->isEnabled());
    QVERIFY(!fixture.find<QPushButton>("writeOfflineButton")->isEnabled());
}

QTEST_MAIN(SettingsOperationsTest)
#include "tst_settingsoperations.moc"
