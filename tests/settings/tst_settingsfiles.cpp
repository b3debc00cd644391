// Saving the settings fields to a file and loading them back into the fields, in the whole
// program on the simulated line: what the file holds, what loading does and does not do, and the
// files it refuses.
#include "ProgramFixture.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kalvor;

namespace {
const QStringList NumberEdits = {"Edit3", "Edit4", "Edit5", "Edit6", "Edit10", "Edit8", "Edit9"};
const QStringList Boxes = {"CheckBox1",  "CheckBox2",  "CheckBox5",  "CheckBox21", "CheckBox22",
                           "CheckBox23", "CheckBox24", "CheckBox25", "CheckBox27", "CheckBox28",
                           "CheckBox4",  "CheckBox6",  "CheckBox7",  "CheckBox8",  "CheckBox9",
                           "CheckBox10", "CheckBox11", "CheckBox12", "CheckBox13", "CheckBox14",
                           "CheckBox15", "CheckBox16", "CheckBox17", "CheckBox18", "CheckBox19",
                           "CheckBox20"};

// What the settings fields show, and which of them the user may change.
struct Fields {
    QStringList texts;
    QStringList ticked;
    QStringList enabled;
    bool operator==(const Fields&) const = default;
};

Fields fieldsOf(ProgramFixture& fixture) {
    QStringList enabled;
    for (const QString& name : NumberEdits) {
        if (fixture.find<QLineEdit>(name.toLatin1().constData())->isEnabled()) {
            enabled.append(name);
        }
    }
    for (const QString& name : Boxes) {
        if (fixture.find<QCheckBox>(name.toLatin1().constData())->isEnabled()) {
            enabled.append(name);
        }
    }
    return {fixture.texts(NumberEdits), fixture.ticked(Boxes), enabled};
}

// A ЛИРС2-3К b4.2 at 'G' in autonomous mode, every kind of setting away from zero.
void putTerminalOnLine(sim::VirtualLine& line) {
    sim::Terminal& terminal = line.addTerminal('G', 0x15);
    const std::pair<int, int> memory[] = {{0x10, 20},   {0x11, 21},   {0x12, 22},   {0x16, 23},
                                          {0x17, 255},  {0x13, 0x65}, {0x18, 0x81}, {0x19, 0x10},
                                          {0x1A, 0x05}, {0x14, 10},   {0x15, 200}};
    for (const auto& [address, value] : memory) {
        terminal.setMemory(std::uint8_t(address), std::uint8_t(value));
    }
}

void trigger(ProgramFixture& fixture, const char* action) {
    fixture.find<QAction>(action)->trigger();
}

void saveTo(ProgramFixture& fixture, const QString& path) {
    fixture.fileChooser.saveAnswer = {path, settingsFileFilter()};
    trigger(fixture, "actionSaveSettings");
}

void loadFrom(ProgramFixture& fixture, const QString& path) {
    fixture.fileChooser.answer = path;
    trigger(fixture, "actionLoadSettings");
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A good file, with one value of its "settings" object changed or, with an undefined value,
// taken out.
QByteArray goodFileWith(const char* key = nullptr, const QJsonValue& value = {}) {
    SettingsFile file;
    file.settings.relay1Time = file.settings.relay2Time = file.settings.prohibition = 20;
    file.settings.relay3Time = file.settings.relay4Time = 20;
    file.settings.flags.offlineMode = true;
    QJsonObject root = QJsonDocument::fromJson(settingsFileJson(file, QDateTime())).object();
    if (key != nullptr) {
        QJsonObject settings = root.value(QStringLiteral("settings")).toObject();
        if (value.isUndefined()) {
            settings.remove(QLatin1String(key));
        } else {
            settings.insert(QLatin1String(key), value);
        }
        root.insert(QStringLiteral("settings"), settings);
    }
    return QJsonDocument(root).toJson();
}
}  // namespace

class SettingsFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savingAndLoadingGiveTheFieldsBack();
    void loadingTicksAsTheUserWould();
    void saveRefusesWhatWriteWouldRefuse_data();
    void saveRefusesWhatWriteWouldRefuse();
    void badFilesAreRefusedAndTheFieldsStay_data();
    void badFilesAreRefusedAndTheFieldsStay();

private:
    QTemporaryDir dir_;
};

void SettingsFilesTest::savingAndLoadingGiveTheFieldsBack() {
    ProgramFixture fixture(QStringLiteral("COM1"), putTerminalOnLine);
    fixture.find<QPushButton>("Button3")->click();
    const Fields read = fieldsOf(fixture);
    QCOMPARE(read.texts, (QStringList{"20", "21", "22", "23", "255", "10", "200"}));

    // No extension given: the dialog's own is added.
    saveTo(fixture, dir_.filePath(QStringLiteral("door-1")));
    const QString path = dir_.filePath(QStringLiteral("door-1.kalvor.json"));
    const QJsonObject saved = QJsonDocument::fromJson(readAll(path)).object();
    QCOMPARE(saved.value(QStringLiteral("format")).toString(), QStringLiteral("Kalvor settings"));
    QCOMPARE(saved.value(QStringLiteral("formatVersion")).toInt(), 1);
    const QJsonObject terminal = saved.value(QStringLiteral("terminal")).toObject();
    QCOMPARE(terminal.value(QStringLiteral("index")).toString(), QStringLiteral("47"));
    QCOMPARE(terminal.value(QStringLiteral("model")).toString(), QStringLiteral("ЛИРС2-3К"));
    QCOMPARE(terminal.value(QStringLiteral("version")).toString(), QStringLiteral("b4.2"));
    QCOMPARE(
        saved.value(QStringLiteral("settings")).toObject().value(QStringLiteral("inputControl")),
        QJsonValue(QJsonArray{1, 8}));

    fixture.find<QPushButton>("Button5")->click();
    QVERIFY(fieldsOf(fixture) != read);
    fixture.clearRecords();
    loadFrom(fixture, path);
    QCOMPARE(fieldsOf(fixture), read);
    QCOMPARE(fixture.frames(), QList<QByteArray>{});
    QCOMPARE(fixture.notifier.messages, QStringList{});

    // Loaded values are no terminal's: a save now keeps no record of one.
    saveTo(fixture, path);
    QVERIFY(!QJsonDocument::fromJson(readAll(path)).object().contains(QStringLiteral("terminal")));
}

void SettingsFilesTest::loadingTicksAsTheUserWould() {
    ProgramFixture fixture;
    // Autonomous mode ticked, then a file without off-line mode: the rule unticks, empties and
    // disables the off-line group, and the file's off-line times go nowhere.
    fixture.find<QCheckBox>("CheckBox2")->click();
    fixture.find<QCheckBox>("CheckBox5")->click();
    fixture.find<QLineEdit>("Edit8")->setText(QStringLiteral("7"));
    SettingsFile file;
    file.settings.relay1Time = file.settings.relay2Time = file.settings.prohibition = 1;
    file.settings.relay3Time = file.settings.relay4Time = 1;
    file.settings.flags.autonomousMode = true;
    file.cardWaitTime = 10;
    const QString path = dir_.filePath(QStringLiteral("plain.kalvor.json"));
    QVERIFY(saveSettingsFile(file, QDateTime::currentDateTime(), path).isEmpty());
    loadFrom(fixture, path);
    const Fields loaded = fieldsOf(fixture);
    QCOMPARE(loaded.texts, (QStringList{"1", "1", "1", "1", "1", "", ""}));
    QCOMPARE(loaded.ticked, QStringList{});
    QVERIFY(!loaded.enabled.contains(QStringLiteral("CheckBox5")));
    QVERIFY(!loaded.enabled.contains(QStringLiteral("Edit8")));
}

void SettingsFilesTest::saveRefusesWhatWriteWouldRefuse_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("relay 4 above 255") << "Edit10"
                                       << "300"
                                       << "Недопустимое значение параметра 'Реле 4'!";
    QTest::newRow("prohibition not a number") << "Edit5"
                                              << "2a"
                                              << "Недопустимое значение параметра 'Запрет'!";
    QTest::newRow("card wait 0") << "Edit8"
                                 << "0"
                                 << "Недопустимое значение параметра 'Ожидание карточки'!";
}

void SettingsFilesTest::saveRefusesWhatWriteWouldRefuse() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ProgramFixture fixture(QStringLiteral("COM1"), putTerminalOnLine);
    fixture.find<QPushButton>("Button3")->click();
    fixture.clearRecords();
    fixture.find<QLineEdit>(edit.toLatin1().constData())->setText(text);
    saveTo(fixture, dir_.filePath(QStringLiteral("refused.kalvor.json")));
    QCOMPARE(fixture.notifier.messages, QStringList{message});
    QCOMPARE(fixture.fileChooser.timesAsked, 0);
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("refused.kalvor.json"))));
}

void SettingsFilesTest::badFilesAreRefusedAndTheFieldsStay_data() {
    QTest::addColumn<QByteArray>("contents");  // null: no file at all
    QTest::addColumn<QString>("problem");
    const QByteArray good = goodFileWith();
    QJsonObject newer = QJsonDocument::fromJson(good).object();
    newer.insert(QStringLiteral("formatVersion"), 2);

    QTest::newRow("not JSON") << QByteArray("relay1=20\n") << "это не JSON (";
    QTest::newRow("another program's JSON")
        << QByteArray(R"({"name": "door", "version": "1.0"})") << "это не файл установок Kalvor";
    QTest::newRow("newer format") << QJsonDocument(newer).toJson()
                                  << "версия формата 2 новее той, что понимает программа (1)";
    QTest::newRow("relay time out of range")
        << goodFileWith("relay4Time", 300)
        << "«settings.relay4Time» = 300, а должно быть от 1 до 255";
    QTest::newRow("relay time 0") << goodFileWith("relay1Time", 0)
                                  << "«settings.relay1Time» = 0, а должно быть от 1 до 255";
    QTest::newRow("number as text") << goodFileWith("prohibition", QStringLiteral("20"))
                                    << "«settings.prohibition» не целое число";
    QTest::newRow("tick as text") << goodFileWith("readerBlocking", QStringLiteral("yes"))
                                  << "«settings.readerBlocking» не true и не false";
    QTest::newRow("no such input") << goodFileWith("inputPoll", QJsonArray{1, 9})
                                   << "«settings.inputPoll» не список разных номеров входов 1..8";
    QTest::newRow("value missing")
        << goodFileWith("relay3Time", QJsonValue::Undefined) << "«settings.relay3Time» отсутствует";
    QTest::newRow("truncated") << good.left(good.size() / 2) << "это не JSON (";
    QTest::newRow("empty") << QByteArray("") << "файл пуст";
    QTest::newRow("huge") << QByteArray(SettingsFileSizeLimit + 1, ' ') + good
                          << "файл больше 64 КБ, это не файл установок";
    QTest::newRow("missing") << QByteArray() << "файла нет";
}

void SettingsFilesTest::badFilesAreRefusedAndTheFieldsStay() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, problem);
    ProgramFixture fixture(QStringLiteral("COM1"), putTerminalOnLine);
    fixture.find<QPushButton>("Button3")->click();
    const Fields before = fieldsOf(fixture);
    fixture.clearRecords();

    const QString path = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()) +
                                       QStringLiteral(".kalvor.json"));
    if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    loadFrom(fixture, path);
    QCOMPARE(fixture.notifier.messages.size(), 1);
    const QString expected =
        QStringLiteral("Установки не загружены из файла %1: %2").arg(path, problem);
    QVERIFY2(fixture.notifier.messages.first().startsWith(expected),
             qPrintable(fixture.notifier.messages.first()));
    QCOMPARE(fieldsOf(fixture), before);
    QCOMPARE(fixture.frames(), QList<QByteArray>{});
}

QTEST_MAIN(SettingsFilesTest)
#include "tst_settingsfiles.moc"
