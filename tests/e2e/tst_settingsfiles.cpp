// A settings file carries one terminal's settings to another, in real time against kalvor-sim
// over a pseudo-terminal: the replacement of a broken controller.
#include "RealLineProgram.h"
#include "SettingsControlNames.h"
#include "SimulatorProcess.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace kalvor;

namespace {
// The message is put together from three pieces so that the character after the first "з" stays a
// Latin 'a', as the program spells it.
const QString SettingsLoaded =
    QStringLiteral("Установки з") + QLatin1Char('a') + QStringLiteral("гружены в терминал!");
// These lists are the fields compared. Edits are read as text, and boxes count only when they are
// checked.
const QStringList Edits = QStringList{"modelEdit", "versionEdit"} + settingscontrols::TimeEdits;
const QStringList Boxes = settingscontrols::ModeBoxes + settingscontrols::SirenAndDoorBoxes +
                          settingscontrols::InputControlBoxes + settingscontrols::InputPollBoxes;

// Each edit gives "name=text", and only checked boxes add their name. The order comes from the
// fixed lists, so two snapshots are equal only when every field matches.
QStringList shown(RealLineProgram& program) {
    QStringList state;
    for (const QString& name : Edits) {
        state.append(name + u'=' + program.find<QLineEdit>(name.toLatin1().constData())->text());
    }
    for (const QString& name : Boxes) {
        if (program.find<QCheckBox>(name.toLatin1().constData())->isChecked()) {
            state.append(name);
        }
    }
    return state;
}
}  // namespace

class SettingsFilesRealTimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFileCarriesSettingsToAnotherTerminal();
};

void SettingsFilesRealTimeTest::aFileCarriesSettingsToAnotherTerminal() {
    // Both terminals have type code 15: G stands for the old controller and H for its replacement.
    SimulatorProcess simulator({"--terminal", "G:15", "--terminal", "H:15"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());

    // The old controller holds settings of its own, not the factory's.
    for (const auto& [edit, text] :
         {std::pair{"relay1TimeEdit", "31"}, std::pair{"relay2TimeEdit", "32"},
          std::pair{"prohibitionEdit", "33"}, std::pair{"relay3TimeEdit", "34"},
          std::pair{"relay4TimeEdit", "35"}}) {
        program.find<QLineEdit>(edit)->setText(QString::fromLatin1(text));
    }
    for (const char* box : {"readerBlockingBox", "offlineModeBox", "inputControl4Box",
                            "inputPoll3Box", "siren1Box"}) {
        program.find<QCheckBox>(box)->click();
    }
    program.click("writeSettingsButton");
    // Exactly one message, the success text, must follow the write; anything else means the write
    // went wrong.
    QCOMPARE(program.notifier.messages, QStringList{SettingsLoaded});
    program.notifier.messages.clear();

    // The values are read back so the snapshot holds what the terminal keeps, not just what was
    // typed into the form.
    program.click("readSettingsButton");
    const QStringList old = shown(program);
    QVERIFY2(old.contains(QStringLiteral("relay1TimeEdit=31")), qPrintable(old.join(u' ')));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("door-7.kalvor.json"));
    program.fileChooser.saveAnswer = {path, settingsFileFilter()};
    program.find<QAction>("actionSaveSettings")->trigger();
    program.click("clearSettingsButton");
    // Clearing must change the form, or the equality checked at the end would prove nothing about
    // the file.
    QVERIFY(shown(program) != old);

    program.fileChooser.answer = path;
    program.find<QAction>("actionLoadSettings")->trigger();
    program.find<QCheckBox>("defaultIndexBox")->click();
    auto* hexList = program.find<QComboBox>("hexList");
    // 48 is the hex code of the character H, as the scan table pairs 47 with G, so the loaded
    // settings are written to the replacement.
    hexList->setCurrentIndex(hexList->findText(QStringLiteral("48")));
    program.click("writeSettingsButton");
    QCOMPARE(program.notifier.messages, QStringList{SettingsLoaded});
    program.click("readSettingsButton");
    // The messages were not cleared after the second write, and the read adds none, so the list
    // still holds that write's one message.
    QCOMPARE(shown(program), old);
    QCOMPARE(program.notifier.messages, QStringList{SettingsLoaded});
}

QTEST_MAIN(SettingsFilesRealTimeTest)
#include "tst_settingsfiles.moc"
