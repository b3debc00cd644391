// The configurator window filling the main window's settings fields.
#include "ProgramFixture.h"
#include "SettingsControlNames.h"
#include "settings/Presets.h"
#include "ui/ConfiguratorDialog.h"
#include "ui/FieldColours.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kalvor;

namespace {
// The order matters: presetFillsTheFields compares these texts with four copies of the preset's
// relay time followed by "20", so the prohibition edit must stay last.
const QStringList RelayAndProhibitionEdits = {"relay1TimeEdit", "relay2TimeEdit", "relay3TimeEdit",
                                              "relay4TimeEdit", "prohibitionEdit"};
const QStringList ControlBoxes = settingscontrols::InputControlBoxes;
const QStringList PollBoxes = settingscontrols::InputPollBoxes;
// QCOMPARE on string lists is order-sensitive, so each expected list in presetFillsTheFields_data
// must name its boxes in the order fixture.ticked reports them from this concatenation.
const QStringList OtherBoxes = settingscontrols::ModeBoxes + settingscontrols::SirenAndDoorBoxes;

// Object names are plain ASCII, so the Latin-1 bytes are the same name that find expects as a
// const char*.
QCheckBox* box(ProgramFixture& fixture, const QString& name) {
    return fixture.find<QCheckBox>(name.toLatin1().constData());
}

QLineEdit* edit(ProgramFixture& fixture, const char* name) {
    return fixture.find<QLineEdit>(name);
}

// Searches the configurator dialog's own children by object name. findChild returns null when
// nothing matches, and callers dereference the result at once, so a misspelt name crashes the
// test.
template <class Control>
Control* inConfigurator(ProgramFixture& fixture, const char* name) {
    return fixture.program->configuratorDialog().findChild<Control*>(QLatin1String(name));
}

// The input numbers (1..8) ticked in a row.
QList<int> tickedInputs(ProgramFixture& fixture, const QStringList& row) {
    // Position k in the row stands for input k + 1. For example, if only the first and eighth
    // boxes of an eight-box row are ticked, the result is {1, 8}. This needs the row to list its
    // boxes in input order.
    QList<int> inputs;
    for (qsizetype k = 0; k < row.size(); ++k) {
        if (box(fixture, row[k])->isChecked()) {
            inputs.append(int(k) + 1);
        }
    }
    return inputs;
}

// Setting the index only selects a preset; the fields are filled here through the apply click,
// which the tests expect to act on whatever the list currently holds.
void choosePreset(ProgramFixture& fixture, int position) {
    inConfigurator<QComboBox>(fixture, "presetList")->setCurrentIndex(position);
    inConfigurator<QPushButton>(fixture, "applyButton")->click();
}

// A ЛИРС2-3К b4.2 in autonomous mode with every box ticked, read into the window, so that each
// preset's untouched boxes and the emptied off-line group show.
void readEverythingTicked(ProgramFixture& fixture) {
    // Five addresses get 99 and three get 0xFF, so that a preset that leaves a box or time alone
    // shows up as a leftover from this read.
    sim::Terminal& terminal = fixture.line.addTerminal('G', 0x15);
    for (int address : {0x10, 0x11, 0x12, 0x16, 0x17}) {
        terminal.setMemory(std::uint8_t(address), 99);
    }
    for (int address : {0x13, 0x18, 0x19}) {
        terminal.setMemory(std::uint8_t(address), 0xFF);
    }
    terminal.setMemory(0x1A, 0x0F);
    fixture.find<QPushButton>("readSettingsButton")->click();
    // The card wait edit showing "10" proves the read reached the window before any preset is
    // applied. clearRecords then makes the later frame and message checks see only what the preset
    // does.
    QCOMPARE(edit(fixture, "cardWaitTimeEdit")->text(), QStringLiteral("10"));
    fixture.clearRecords();
}
}  // namespace

// Each private slot is one Qt Test case, and each _data slot supplies the rows for the slot of the
// same name. Every case builds its own ProgramFixture, so no state carries between them.
class ConfiguratorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offersTheEightPresetsFirstOneChosen();
    void presetFillsTheFields_data();
    void presetFillsTheFields();
    void presetTicksOfflineModeWhichLetsAutonomousModeBeTicked();
    void typedTextChoosesOnlyANamedPreset_data();
    void typedTextChoosesOnlyANamedPreset();
    void buttonShowsItTopmostMenuOnlyShowsIt();
};

// A fresh program keeps the configurator hidden. Its list holds exactly the configuratorPresets
// entries in their order, with the first one chosen.
void ConfiguratorTest::offersTheEightPresetsFirstOneChosen() {
    ProgramFixture fixture;
    ConfiguratorDialog& configurator = fixture.program->configuratorDialog();
    QVERIFY(!configurator.isVisible());
    QCOMPARE(configurator.windowTitle(), QStringLiteral("Конфигуратор контроллеров"));
    auto* list = inConfigurator<QComboBox>(fixture, "presetList");
    QCOMPARE(list->count(), 8);
    for (int k = 0; k < list->count(); ++k) {
        QCOMPARE(list->itemText(k), configuratorPresets()[std::size_t(k)].name);
    }
    QCOMPARE(list->currentIndex(), 0);
}

// Each row gives a preset position, the one time written to all four relay edits, the mode, siren
// and door boxes left ticked, and the ticked control and poll inputs as 1-based numbers.
void ConfiguratorTest::presetFillsTheFields_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("relayTime");
    QTest::addColumn<QStringList>("tickedBoxes");  // of the mode, sensor, siren and door boxes
    QTest::addColumn<QList<int>>("control");
    QTest::addColumn<QList<int>>("poll");

    // Before each, a read ticked every box; the door boxes are never touched, and
    // the siren boxes only by the turnstile presets.
    const QStringList untouched = {"siren1Box", "siren2Box", "door1Box", "door2Box"};
    const QStringList doors = {"door1Box", "door2Box"};
    const QStringList offBySensors = {"relay1OffBySensorBox", "relay2OffBySensorBox"};
    const QStringList blocking = {"readerBlockingBox", "offlineModeBox"};
    const QStringList offline = {"offlineModeBox"};

    // Row 0, for example, leaves reader blocking and off-line mode ticked, unticks every control
    // input and keeps only input 5 polled, while the siren and door boxes stay ticked from the
    // read.
    QTest::newRow("0") << 0 << "20" << blocking + untouched << QList<int>{} << QList<int>{5};
    QTest::newRow("1") << 1 << "20" << blocking + untouched << QList<int>{6} << QList<int>{5};
    QTest::newRow("2") << 2 << "20" << offline + untouched << QList<int>{1, 2} << QList<int>{5};
    QTest::newRow("3") << 3 << "20" << offline + offBySensors + untouched << QList<int>{1, 2, 6, 7}
                       << QList<int>{5};
    // From position 4 on, the relay time drops to 5 and the siren boxes are unticked, which is why
    // only the door boxes remain beside the mode boxes.
    QTest::newRow("4") << 4 << "5" << blocking + offBySensors + doors << QList<int>{1, 2, 3, 4, 6}
                       << QList<int>{5};
    QTest::newRow("5") << 5 << "5" << blocking + offBySensors + doors << QList<int>{1, 2, 3, 4, 6}
                       << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("6") << 6 << "5" << blocking + offBySensors + doors
                       << QList<int>{1, 2, 3, 4, 6, 7} << QList<int>{5, 7};
    QTest::newRow("7") << 7 << "5" << blocking + offBySensors + doors
                       << QList<int>{1, 2, 3, 4, 6, 7} << QList<int>{1, 2, 3, 4, 5, 7};
}

// The read ticks every box first, so each expected unticked box proves the preset cleared it, not
// that it was never set.
void ConfiguratorTest::presetFillsTheFields() {
    QFETCH(int, position);
    QFETCH(QString, relayTime);
    QFETCH(QStringList, tickedBoxes);
    QFETCH(QList<int>, control);
    QFETCH(QList<int>, poll);

    ProgramFixture fixture;
    readEverythingTicked(fixture);
    choosePreset(fixture, position);

    QCOMPARE(fixture.texts(RelayAndProhibitionEdits),
             (QStringList{relayTime, relayTime, relayTime, relayTime, "20"}));
    QCOMPARE(fixture.ticked(OtherBoxes), tickedBoxes);
    QCOMPARE(tickedInputs(fixture, ControlBoxes), control);
    QCOMPARE(tickedInputs(fixture, PollBoxes), poll);
    // Unticking autonomous mode emptied and closed the off-line group; off-line mode stays
    // ticked, so autonomous mode may be ticked again.
    QCOMPARE(fixture.texts({"masterCardEdit", "cardWaitTimeEdit", "memoryEraseTimeEdit"}),
             (QStringList{"", "", ""}));
    // The off-line group is left both disabled and shown in the system menu colour, matching how
    // the window draws closed fields.
    QVERIFY(!edit(fixture, "cardWaitTimeEdit")->isEnabled());
    QCOMPARE(fieldBackground(edit(fixture, "cardWaitTimeEdit")), systemMenuColour());
    QVERIFY(!fixture.find<QPushButton>("writeOfflineButton")->isEnabled());
    QVERIFY(box(fixture, "autonomousModeBox")->isEnabled());
    // Nothing of the model's enabling, the type shown or the terminal changes.
    for (const char* name :
         {"autoOfflineChangeBox", "siren1Box", "siren2Box", "door1Box", "door2Box"}) {
        QVERIFY(box(fixture, name)->isEnabled());
    }
    // The model edit still shows what the read found, so applying a preset does not retarget the
    // window at another terminal.
    QCOMPARE(edit(fixture, "modelEdit")->text(), QStringLiteral("ЛИРС2-3К"));
    // Applying a preset only fills fields: nothing goes out on the line and no message box
    // appears.
    QVERIFY(fixture.frames().isEmpty());
    QVERIFY(fixture.notifier.messages.isEmpty());
}

// This runs without a read, so the autonomous box starts disabled. The preset ticks off-line mode,
// which enables the autonomous box without ticking it, and because autonomous mode stays off the
// card wait edit remains closed.
void ConfiguratorTest::presetTicksOfflineModeWhichLetsAutonomousModeBeTicked() {
    ProgramFixture fixture;
    QVERIFY(!box(fixture, "autonomousModeBox")->isEnabled());
    choosePreset(fixture, 2);
    QVERIFY(box(fixture, "offlineModeBox")->isChecked());
    QVERIFY(box(fixture, "autonomousModeBox")->isEnabled());
    QVERIFY(!box(fixture, "autonomousModeBox")->isChecked());
    QVERIFY(!edit(fixture, "cardWaitTimeEdit")->isEnabled());
    // Boxes the preset leaves alone stay as they were: here, unticked and disabled.
    QVERIFY(!box(fixture, "siren1Box")->isEnabled());
    QVERIFY(!box(fixture, "autoOfflineChangeBox")->isEnabled());
}

// An empty expected relay time means the fields of a fresh program stay untouched. The second row
// uses preset 4's exact name and so expects its time of 5, the same as row "4" of
// presetFillsTheFields.
void ConfiguratorTest::typedTextChoosesOnlyANamedPreset_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("relayTime");

    QTest::newRow("no preset's name") << "Турникет"
                                      << "";
    QTest::newRow("a preset's name") << configuratorPresets()[4].name << "5";
}

void ConfiguratorTest::typedTextChoosesOnlyANamedPreset() {
    QFETCH(QString, typed);
    QFETCH(QString, relayTime);

    ProgramFixture fixture;
    auto* list = inConfigurator<QComboBox>(fixture, "presetList");
    // QComboBox::lineEdit is non-null only for an editable combo box, so this relies on the list
    // being editable. Clearing first makes the insert replace the current preset's name instead of
    // adding to it.
    list->lineEdit()->clear();
    // Typed as a whole: keyClicks takes only Latin-1.
    list->lineEdit()->insert(typed);
    inConfigurator<QPushButton>(fixture, "applyButton")->click();
    QCOMPARE(edit(fixture, "relay1TimeEdit")->text(), relayTime);
}

// Position and size are checked before the window is ever shown, and again after it is reopened
// from the button, so showing it never moves or resizes it.
void ConfiguratorTest::buttonShowsItTopmostMenuOnlyShowsIt() {
    ProgramFixture fixture;
    ConfiguratorDialog& configurator = fixture.program->configuratorDialog();
    // Where the window's frame stands, and the size inside it.
    const QPoint placed(75, 337);
    QCOMPARE(configurator.pos(), placed);
    QCOMPARE(configurator.size(), QSize(556, 159));

    // Opened from the menu action, the window is plain: neither modal nor on top of other windows.
    fixture.find<QAction>("actionConfigurator")->trigger();
    QVERIFY(configurator.isVisible());
    QVERIFY(!configurator.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!configurator.isModal());

    inConfigurator<QComboBox>(fixture, "presetList")->setCurrentIndex(5);
    inConfigurator<QPushButton>(fixture, "closeButton")->click();
    QVERIFY(!configurator.isVisible());

    // Opened from the button, it gains the stays-on-top flag while keeping the same place and
    // size.
    fixture.find<QPushButton>("configuratorButton")->click();
    QVERIFY(configurator.isVisible());
    QVERIFY(configurator.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(configurator.pos(), placed);
    QCOMPARE(configurator.size(), QSize(556, 159));
    // Hiding and showing keep the chosen preset.
    QCOMPARE(inConfigurator<QComboBox>(fixture, "presetList")->currentIndex(), 5);
}

QTEST_MAIN(ConfiguratorTest)
#include "tst_configurator.moc"
