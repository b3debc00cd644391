// A settings file carries one terminal's settings to another, in real time against kalvor-sim
// over a pseudo-terminal: the replacement of a broken controller.
#include "RealLineProgram.h"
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
const QString SettingsLoaded =
    QStringLiteral("Установки з") + QLatin1Char('a') + QStringLiteral("гружены в терминал!");
const QStringList Edits = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit10"};
const QStringList Boxes = {"CheckBox1",  "CheckBox2",  "CheckBox5",  "CheckBox21", "CheckBox22",
                           "CheckBox23", "CheckBox24", "CheckBox25", "CheckBox27", "CheckBox28",
                           "CheckBox4",  "CheckBox6",  "CheckBox7",  "CheckBox8",  "CheckBox9",
                           "CheckBox10", "CheckBox11", "CheckBox12", "CheckBox13", "CheckBox14",
                           "CheckBox15", "CheckBox16", "CheckBox17", "CheckBox18", "CheckBox19",
                           "CheckBox20"};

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
    SimulatorProcess simulator({"--terminal", "G:15", "--terminal", "H:15"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());

    // The old controller holds settings of its own, not the factory's.
    for (const auto& [edit, text] :
         {std::pair{"Edit3", "31"}, std::pair{"Edit4", "32"}, std::pair{"Edit5", "33"},
          std::pair{"Edit6", "34"}, std::pair{"Edit10", "35"}}) {
        program.find<QLineEdit>(edit)->setText(QString::fromLatin1(text));
    }
    for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox8", "CheckBox15", "CheckBox24"}) {
        program.find<QCheckBox>(box)->click();
    }
    program.click("Button4");
    QCOMPARE(program.notifier.messages, QStringList{SettingsLoaded});
    program.notifier.messages.clear();

    program.click("Button3");
    const QStringList old = shown(program);
    QVERIFY2(old.contains(QStringLiteral("Edit3=31")), qPrintable(old.join(u' ')));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("door-7.kalvor.json"));
    program.fileChooser.saveAnswer = {path, settingsFileFilter()};
    program.find<QAction>("actionSaveSettings")->trigger();
    program.click("Button5");
    QVERIFY(shown(program) != old);

    program.fileChooser.answer = path;
    program.find<QAction>("actionLoadSettings")->trigger();
    program.find<QCheckBox>("CheckBox3")->click();
    auto* hexList = program.find<QComboBox>("ComboBox1");
    hexList->setCurrentIndex(hexList->findText(QStringLiteral("48")));
    program.click("Button4");
    QCOMPARE(program.notifier.messages, QStringList{SettingsLoaded});
    program.click("Button3");
    QCOMPARE(shown(program), old);
    QCOMPARE(program.notifier.messages, QStringList{SettingsLoaded});
}

QTEST_MAIN(SettingsFilesRealTimeTest)
#include "tst_settingsfiles.moc"
