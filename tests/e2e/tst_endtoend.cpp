// The whole program in real time against kalvor-sim over a pseudo-terminal, through its real
// serial device and clock: the paths where timing, the operating system's device and the
// simulator's own process all matter. Few on purpose; each one takes seconds.
#include "RealLineProgram.h"
#include "SimulatorProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

namespace {

// Spelt with a Latin 'a' after the first "з".
const QString SettingsLoaded =
    QStringLiteral("Установки з") + QLatin1Char('a') + QStringLiteral("гружены в терминал!");

const QStringList SettingsEdits = {"Edit3", "Edit4", "Edit5", "Edit6", "Edit10"};
const QStringList SettingsBoxes = {
    "CheckBox1",  "CheckBox2",  "CheckBox5",  "CheckBox21", "CheckBox22", "CheckBox23",
    "CheckBox4",  "CheckBox6",  "CheckBox7",  "CheckBox8",  "CheckBox9",  "CheckBox10",
    "CheckBox11", "CheckBox12", "CheckBox13", "CheckBox14", "CheckBox15", "CheckBox16",
    "CheckBox17", "CheckBox18", "CheckBox19", "CheckBox20", "CheckBox24", "CheckBox25",
    "CheckBox27", "CheckBox28"};

QStringList texts(RealLineProgram& program, const QStringList& edits) {
    QStringList shown;
    for (const QString& name : edits) {
        shown.append(program.find<QLineEdit>(name.toLatin1().constData())->text());
    }
    return shown;
}

QStringList ticked(RealLineProgram& program) {
    QStringList names;
    for (const QString& name : SettingsBoxes) {
        if (program.find<QCheckBox>(name.toLatin1().constData())->isChecked()) {
            names.append(name);
        }
    }
    return names;
}

void typeInto(RealLineProgram& program, const char* edit, const QString& text) {
    auto* field = program.find<QLineEdit>(edit);
    field->clear();
    QTest::keyClicks(field, text);
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsReadThenWriteWithReadBack();
};

void EndToEndTest::settingsReadThenWriteWithReadBack() {
    SimulatorProcess simulator({"--terminal", "G:15"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());
    QCOMPARE(program.window().windowTitle(), QStringLiteral("Kalvor: COM1, 9600"));

    // A door controller as it leaves the factory.
    program.click("Button3");
    QCOMPARE(program.notifier.messages, QStringList{});
    QCOMPARE(texts(program, {"Edit1", "Edit2"}), (QStringList{"ЛИРС2-3К", "b4.2"}));
    QCOMPARE(texts(program, SettingsEdits), (QStringList{"20", "20", "20", "20", "20"}));
    QCOMPARE(ticked(program), (QStringList{"CheckBox1", "CheckBox2", "CheckBox17"}));

    typeInto(program, "Edit3", "35");
    typeInto(program, "Edit10", "7");
    program.find<QCheckBox>("CheckBox1")->click();
    program.find<QCheckBox>("CheckBox6")->click();
    program.click("Button4");

    QCOMPARE(program.notifier.messages, QStringList{SettingsLoaded});
    // Read back from the terminal, not left over from the typing: the read clears them first.
    QCOMPARE(texts(program, SettingsEdits), (QStringList{"35", "20", "20", "20", "7"}));
    QCOMPARE(ticked(program), (QStringList{"CheckBox2", "CheckBox6", "CheckBox17"}));
    QVERIFY(simulator.stop());
    QVERIFY(simulator.log().contains(QStringLiteral(
        "GG!1023111412141340191018021A0016141707?<6A>: write 10=23 11=14 12=14 13=40 19=10 "
        "18=02 1A=00 16=14 17=07, answered \"$?\"\n")));
}

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
