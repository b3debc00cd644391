// Saving the settings fields to a file and loading them back into the fields, in the whole
// program on the simulated line: what the file holds, what loading does and does not do, and the
// files it refuses.
#include "ProgramFixture.h"
#include "SettingsControlNames.h"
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
// TimeEdits comes first, then the two off-line times. With putTerminalOnLine's memory, this yields
// 20, 21, 22, 23 and 255 from 0x10, 0x11, 0x12, 0x16 and 0x17, then 10 from 0x14 and 200 from
// 0x15.
const QStringList NumberEdits =
    settingscontrols::TimeEdits + QStringList{"cardWaitTimeEdit", "memoryEraseTimeEdit"};
// The order here fixes the order of Fields::ticked. filesOfTheFirstFormatStillLoad depends on it:
// mode boxes, then siren and door boxes, then control inputs, then poll inputs.
const QStringList Boxes = settingscontrols::ModeBoxes + settingscontrols::SirenAndDoorBoxes +
                          settingscontrols::InputControlBoxes + settingscontrols::InputPollBoxes;

// What the settings fields show, and which of them the user may change.
struct Fields {
    QStringList texts;
    QStringList ticked;
    QStringList enabled;
    bool operator==(const Fields&) const = default;
};

// The enabled list names the edits before the boxes, each in its list's order, so two snapshots of
// the same window always compare equal.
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
    // The five times are distinct (20, 21, 22, 23, 255) so that a value landing in the wrong edit
    // shows. 255 sits at the top of the 0..255 range the file checks enforce.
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

// The fake file chooser must hold its answer before the action runs, because the action asks for
// the path. The filter's extension is added when the name has none: "door-1" is saved as
// "door-1.kalvor.json".
void saveTo(ProgramFixture& fixture, const QString& path) {
    fixture.fileChooser.saveAnswer = {path, settingsFileFilter()};
    trigger(fixture, "actionSaveSettings");
}

void loadFrom(ProgramFixture& fixture, const QString& path) {
    fixture.fileChooser.answer = path;
    trigger(fixture, "actionLoadSettings");
}

// An unreadable file gives an empty array. fromJson turns that into an empty object, so the checks
// fail on missing keys instead of crashing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every relay time and "Запрет" 20, off-line mode ticked; the model of the terminal given.
SettingsFile fileOf(std::optional<std::uint8_t> typeCode) {
    SettingsFile file;
    file.settings.relay1Time = file.settings.relay2Time = file.settings.prohibition = 20;
    file.settings.relay3Time = file.settings.relay4Time = 20;
    file.settings.flags.offlineMode = true;
    if (typeCode) {
        file.terminal = TerminalRecord{'G', *typeCode};
    }
    return file;
}

// A good file, with one value changed or, with an undefined value, taken out; `place` names
// the object and the key, as in "settings.relay4Time".
QByteArray goodFileWith(const QString& place = {}, const QJsonValue& value = {}) {
    SettingsFile file = fileOf(0x15);
    file.cardWaitTime = 10;
    file.memoryEraseTime = 200;
    QJsonObject root = QJsonDocument::fromJson(settingsFileJson(file, QDateTime())).object();
    if (!place.isEmpty()) {
        const QString objectName = place.section(u'.', 0, 0);
        // Section 1 with no end index takes everything after the first dot.
        const QString key = place.section(u'.', 1);
        QJsonObject object = root.value(objectName).toObject();
        if (value.isUndefined()) {
            object.remove(key);
        } else {
            object.insert(key, value);
        }
        // QJsonObject::toObject hands back a copy, so the edited object has to be put back into
        // the root or the change would be lost.
        root.insert(objectName, object);
    }
    return QJsonDocument(root).toJson();
}

// This succeeds only when the file opens and every byte is written; a short write counts as
// failure.
bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}
}  // namespace

// All cases share this temporary directory, which QTemporaryDir removes when the test object is
// destroyed. Files are named per case, such as "times.kalvor.json", and rewritten by each data
// row.
class SettingsFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savingAndLoadingGiveTheFieldsBack();
    void loadingTicksAsTheUserWould();
    void aTerminalHoldingZeroIsKeptAsRead_data();
    void aTerminalHoldingZeroIsKeptAsRead();
    void offlineTimesLoadWhateverTheMode_data();
    void offlineTimesLoadWhateverTheMode();
    void loadingShowsTheFilesModel_data();
    void loadingShowsTheFilesModel();
    void filesOfTheFirstFormatStillLoad();
    void saveRefusesWhatNoReadCanShow_data();
    void saveRefusesWhatNoReadCanShow();
    void badFilesAreRefusedAndTheFieldsStay_data();
    void badFilesAreRefusedAndTheFieldsStay();

private:
    QTemporaryDir dir_;
};

// The path runs read, save, clear, load and compare, then a second save, which checks that loaded
// values carry no terminal.
void SettingsFilesTest::savingAndLoadingGiveTheFieldsBack() {
    ProgramFixture fixture(QStringLiteral("COM1"), putTerminalOnLine);
    fixture.find<QPushButton>("readSettingsButton")->click();
    const Fields read = fieldsOf(fixture);
    QCOMPARE(read.texts, (QStringList{"20", "21", "22", "23", "255", "10", "200"}));

    // No extension given: the dialog's own is added.
    saveTo(fixture, dir_.filePath(QStringLiteral("door-1")));
    const QString path = dir_.filePath(QStringLiteral("door-1.kalvor.json"));
    const QJsonObject saved = QJsonDocument::fromJson(readAll(path)).object();
    QCOMPARE(saved.value(QStringLiteral("format")).toString(), QStringLiteral("Kalvor settings"));
    QCOMPARE(saved.value(QStringLiteral("formatVersion")).toInt(), 1);
    const QJsonObject terminal = saved.value(QStringLiteral("terminal")).toObject();
    // The index is saved as the hexadecimal code of the character 'G', which is 0x47.
    QCOMPARE(terminal.value(QStringLiteral("index")).toString(), QStringLiteral("47"));
    QCOMPARE(terminal.value(QStringLiteral("model")).toString(), QStringLiteral("ЛИРС2-3К"));
    QCOMPARE(terminal.value(QStringLiteral("version")).toString(), QStringLiteral("b4.2"));
    QCOMPARE(
        saved.value(QStringLiteral("settings")).toObject().value(QStringLiteral("inputControl")),
        QJsonValue(QJsonArray{1, 8}));

    fixture.find<QPushButton>("clearSettingsButton")->click();
    // Unless clearing changes the fields, the equality after the load would prove nothing.
    QVERIFY(fieldsOf(fixture) != read);
    fixture.clearRecords();
    loadFrom(fixture, path);
    QCOMPARE(fieldsOf(fixture), read);
    // Loading only fills the window: no frame reaches the line and no message appears.
    QCOMPARE(fixture.frames(), QList<QByteArray>{});
    QCOMPARE(fixture.notifier.messages, QStringList{});

    // Loaded values are no terminal's: a save now keeps no record of one.
    saveTo(fixture, path);
    QVERIFY(!QJsonDocument::fromJson(readAll(path)).object().contains(QStringLiteral("terminal")));
}

void SettingsFilesTest::loadingTicksAsTheUserWould() {
    ProgramFixture fixture;
    // Autonomous mode ticked, then a file without off-line mode: the rule unticks and disables
    // the off-line group, which still takes the file's off-line times.
    fixture.find<QCheckBox>("offlineModeBox")->click();
    fixture.find<QCheckBox>("autonomousModeBox")->click();
    fixture.find<QLineEdit>("cardWaitTimeEdit")->setText(QStringLiteral("7"));
    SettingsFile file;
    file.settings.relay1Time = file.settings.relay2Time = file.settings.prohibition = 1;
    file.settings.relay3Time = file.settings.relay4Time = 1;
    file.settings.flags.autonomousMode = true;
    file.cardWaitTime = 10;
    const QString path = dir_.filePath(QStringLiteral("plain.kalvor.json"));
    // The test treats an empty return from saveSettingsFile as success.
    QVERIFY(saveSettingsFile(file, QDateTime::currentDateTime(), path).isEmpty());
    loadFrom(fixture, path);
    const Fields loaded = fieldsOf(fixture);
    // The five time edits get 1 and the card wait edit gets the file's 10 in place of the typed 7.
    // The memory erase edit is empty because the file sets no memory erase time.
    QCOMPARE(loaded.texts, (QStringList{"1", "1", "1", "1", "1", "10", ""}));
    QCOMPARE(loaded.ticked, QStringList{});
    QVERIFY(!loaded.enabled.contains(QStringLiteral("autonomousModeBox")));
    QVERIFY(!loaded.enabled.contains(QStringLiteral("cardWaitTimeEdit")));
}

// Each row names the address to zero, the edit it reaches, the button whose write must refuse the
// zero, and the caption that the refusal message names.
void SettingsFilesTest::aTerminalHoldingZeroIsKeptAsRead_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("writeButton");
    QTest::addColumn<QString>("caption");
    QTest::newRow("relay 1") << 0x10 << "relay1TimeEdit"
                             << "writeSettingsButton"
                             << "Реле 1";
    QTest::newRow("Запрет") << 0x12 << "prohibitionEdit"
                            << "writeSettingsButton"
                            << "Запрет";
    QTest::newRow("relay 4") << 0x17 << "relay4TimeEdit"
                             << "writeSettingsButton"
                             << "Реле 4";
    QTest::newRow("card wait") << 0x14 << "cardWaitTimeEdit"
                               << "writeOfflineButton"
                               << "Ожидание карточки";
    QTest::newRow("memory erase") << 0x15 << "memoryEraseTimeEdit"
                                  << "writeOfflineButton"
                                  << "Стирание памяти";
}

void SettingsFilesTest::aTerminalHoldingZeroIsKeptAsRead() {
    QFETCH(int, address);
    QFETCH(QString, edit);
    QFETCH(QString, writeButton);
    QFETCH(QString, caption);
    // The lambda captures the address by value because it runs inside the fixture's constructor.
    // terminal(0) is the one terminal that putTerminalOnLine adds.
    ProgramFixture fixture(QStringLiteral("COM1"), [address](sim::VirtualLine& line) {
        putTerminalOnLine(line);
        line.terminal(0).setMemory(std::uint8_t(address), 0);
    });
    fixture.find<QPushButton>("readSettingsButton")->click();
    const Fields read = fieldsOf(fixture);
    QCOMPARE(fixture.texts({edit}), QStringList{"0"});
    fixture.clearRecords();

    const QString path = dir_.filePath(QStringLiteral("zero.kalvor.json"));
    saveTo(fixture, path);
    // A zero is saved without complaint, so the file keeps what the read showed, even though a
    // write refuses it.
    QCOMPARE(fixture.notifier.messages, QStringList{});
    QVERIFY(QFile::exists(path));
    fixture.find<QPushButton>("clearSettingsButton")->click();
    loadFrom(fixture, path);
    QCOMPARE(fieldsOf(fixture), read);

    // As after the read, the write refuses what it cannot send.
    fixture.find<QPushButton>(writeButton.toLatin1().constData())->click();
    QCOMPARE(fixture.notifier.messages,
             QStringList{QStringLiteral("Недопустимое значение параметра '%1'!").arg(caption)});
    QCOMPARE(fixture.frames(), QList<QByteArray>{});
}

void SettingsFilesTest::offlineTimesLoadWhateverTheMode_data() {
    QTest::addColumn<bool>("offlineMode");
    QTest::addColumn<bool>("autonomousMode");
    QTest::addColumn<bool>("withMemoryErase");
    QTest::addColumn<QStringList>("times");  // card wait, memory erase
    // The last row leaves memoryEraseTime unset in the file, so its edit ends up empty rather than
    // keeping the typed "8".
    QTest::newRow("neither mode") << false << false << true << QStringList{"10", "200"};
    QTest::newRow("off-line mode alone") << true << false << true << QStringList{"10", "200"};
    QTest::newRow("autonomous mode") << true << true << true << QStringList{"10", "200"};
    QTest::newRow("one time in the file") << true << false << false << QStringList{"10", ""};
}

void SettingsFilesTest::offlineTimesLoadWhateverTheMode() {
    QFETCH(bool, offlineMode);
    QFETCH(bool, autonomousMode);
    QFETCH(bool, withMemoryErase);
    QFETCH(QStringList, times);
    ProgramFixture fixture;
    // Times typed before are not the file's.
    fixture.find<QCheckBox>("offlineModeBox")->click();
    fixture.find<QCheckBox>("autonomousModeBox")->click();
    fixture.find<QLineEdit>("cardWaitTimeEdit")->setText(QStringLiteral("7"));
    fixture.find<QLineEdit>("memoryEraseTimeEdit")->setText(QStringLiteral("8"));
    SettingsFile file = fileOf(std::nullopt);
    file.settings.flags.offlineMode = offlineMode;
    file.settings.flags.autonomousMode = autonomousMode;
    file.cardWaitTime = 10;
    if (withMemoryErase) {
        file.memoryEraseTime = 200;
    }
    const QString path = dir_.filePath(QStringLiteral("times.kalvor.json"));
    QVERIFY(saveSettingsFile(file, QDateTime::currentDateTime(), path).isEmpty());
    loadFrom(fixture, path);
    QCOMPARE(fixture.notifier.messages, QStringList{});
    QCOMPARE(fixture.texts({"cardWaitTimeEdit", "memoryEraseTimeEdit"}), times);
    // The card wait edit is enabled exactly when the file's autonomous mode is on, yet the loaded
    // times are there in every row.
    QCOMPARE(fixture.find<QLineEdit>("cardWaitTimeEdit")->isEnabled(), autonomousMode);

    // Ticking autonomous mode makes them the times to write.
    if (!offlineMode) {
        fixture.find<QCheckBox>("offlineModeBox")->click();
    }
    if (!autonomousMode) {
        fixture.find<QCheckBox>("autonomousModeBox")->click();
    }
    QCOMPARE(fixture.texts({"cardWaitTimeEdit", "memoryEraseTimeEdit"}), times);
    QVERIFY(fixture.find<QLineEdit>("cardWaitTimeEdit")->isEnabled());
}

void SettingsFilesTest::loadingShowsTheFilesModel_data() {
    QTest::addColumn<int>("readType");
    QTest::addColumn<int>("fileType");  // -1: the file names no terminal
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("enabled");
    // Every row compares the model, the version and the enabled subset of these six boxes, in this
    // order.
    const QStringList all = {"autonomousModeBox", "autoOfflineChangeBox",
                             "siren1Box",         "siren2Box",
                             "door1Box",          "door2Box"};
    QTest::newRow("b3.4 after b4.2") << 0x15 << 0x10 << "ЛИРС2-3К"
                                     << "b3.4-b3.6" << QStringList{"autonomousModeBox"};
    QTest::newRow("b4.2 after b3.4") << 0x10 << 0x15 << "ЛИРС2-3К"
                                     << "b4.2" << all;
    QTest::newRow("ЛИРС2-12К after b4.2") << 0x15 << 0x21 << "ЛИРС2-12К"
                                          << "V1.2" << QStringList{"autoOfflineChangeBox"};
    QTest::newRow("ЛИРС3-3K after ЛИРС2-12К") << 0x20 << 0x50 << "ЛИРС3-3K"
                                              << "V1.0" << all;
    QTest::newRow("ЛИРС3-3K without a version") << 0x20 << 0x53 << "ЛИРС3-3K"
                                                << "" << all;
    QTest::newRow("unknown code") << 0x15 << 0x40 << "-----"
                                  << "-----" << QStringList{"autonomousModeBox"};
    QTest::newRow("code above the table") << 0x15 << 0x70 << ""
                                          << "" << QStringList{"autonomousModeBox"};
    QTest::newRow("no terminal in the file") << 0x15 << -1 << ""
                                             << "" << QStringList{"autonomousModeBox"};
}

void SettingsFilesTest::loadingShowsTheFilesModel() {
    QFETCH(int, readType);
    QFETCH(int, fileType);
    QFETCH(QString, model);
    QFETCH(QString, version);
    QFETCH(QStringList, enabled);
    const QStringList modelBoxes = {"autonomousModeBox", "autoOfflineChangeBox",
                                    "siren1Box",         "siren2Box",
                                    "door1Box",          "door2Box"};
    // The result is model text, version text, then the names of the enabled model boxes, so it can
    // be compared directly with {model, version} plus the row's expected list.
    const auto shownModel = [&modelBoxes](ProgramFixture& fixture) {
        QStringList shown = fixture.texts({"modelEdit", "versionEdit"});
        for (const QString& name : modelBoxes) {
            if (fixture.find<QCheckBox>(name.toLatin1().constData())->isEnabled()) {
                shown.append(name);
            }
        }
        return shown;
    };
    // The terminal read before works autonomously, as the file's does.
    ProgramFixture fixture(QStringLiteral("COM1"), [readType](sim::VirtualLine& line) {
        // The read happens before the load so that each row checks the file's model replacing a
        // different one already on screen.
        line.addTerminal('G', std::uint8_t(readType)).setMemory(0x13, 0x60);
    });
    fixture.find<QPushButton>("readSettingsButton")->click();
    SettingsFile file = fileOf(fileType < 0 ? std::nullopt : std::optional(std::uint8_t(fileType)));
    file.settings.flags.autonomousMode = true;
    const QString path = dir_.filePath(QStringLiteral("model.kalvor.json"));
    QVERIFY(saveSettingsFile(file, QDateTime::currentDateTime(), path).isEmpty());
    loadFrom(fixture, path);
    const QStringList loaded = shownModel(fixture);
    QCOMPARE(loaded, QStringList({model, version}) + enabled);
    // fileOf ticks off-line mode and the test adds autonomous mode, so the load must tick both
    // whatever model the file names.
    QCOMPARE(fixture.ticked({"offlineModeBox", "autonomousModeBox"}),
             (QStringList{"offlineModeBox", "autonomousModeBox"}));

    // Rows with a type code also rewrite the simulated terminal's memory so that a fresh read
    // reports the file's type and relay times of 20. The window must then look the same as after
    // the load.
    if (fileType >= 0) {
        // A read of a terminal of the file's type, holding the file's settings, shows the same.
        sim::Terminal& terminal = fixture.line.terminal(0);
        terminal.setMemory(0x01, std::uint8_t(fileType));
        for (const int address : {0x10, 0x11, 0x12, 0x16, 0x17}) {
            terminal.setMemory(std::uint8_t(address), 20);
        }
        fixture.find<QPushButton>("readSettingsButton")->click();
        QCOMPARE(shownModel(fixture), loaded);
    }
}

void SettingsFilesTest::filesOfTheFirstFormatStillLoad() {
    // As the first version of the format wrote it after a read of a ЛИРС3-3K.
    const QByteArray saved = R"({
    "format": "Kalvor settings",
    "formatVersion": 1,
    "offline": {
        "cardWaitTime": 12,
        "memoryEraseTime": 34
    },
    "saved": "2024-05-06T07:08:09Z",
    "settings": {
        "autoOfflineChange": true,
        "autonomousMode": true,
        "door1ClosureCheck": false,
        "door2ClosureCheck": true,
        "inputControl": [2, 7],
        "inputPoll": [],
        "offlineMode": true,
        "prohibition": 3,
        "readerBlocking": false,
        "relay1OffBySensor": true,
        "relay1Time": 1,
        "relay2OffBySensor": false,
        "relay2Time": 2,
        "relay3Time": 4,
        "relay4Time": 255,
        "sirenOnSensor1": false,
        "sirenOnSensor2": true
    },
    "terminal": {
        "character": "Z",
        "index": "5A",
        "model": "ЛИРС3-3K",
        "typeCode": "50",
        "version": "V1.0"
    }
}
)";
    // The bytes are written as they stand instead of going through saveSettingsFile, so the test
    // checks that the current loader still accepts this older layout.
    ProgramFixture fixture;
    const QString path = dir_.filePath(QStringLiteral("first.kalvor.json"));
    QVERIFY(writeFile(path, saved));
    loadFrom(fixture, path);
    QCOMPARE(fixture.notifier.messages, QStringList{});
    QCOMPARE(fixture.texts({"modelEdit", "versionEdit", "relay1TimeEdit", "relay2TimeEdit",
                            "prohibitionEdit", "relay3TimeEdit", "relay4TimeEdit",
                            "cardWaitTimeEdit", "memoryEraseTimeEdit"}),
             (QStringList{"ЛИРС3-3K", "V1.0", "1", "2", "3", "4", "255", "12", "34"}));
    // The expected order follows Boxes, so the checked control inputs 2 and 7 come after the mode,
    // siren and door boxes.
    QCOMPARE(fixture.ticked(Boxes),
             (QStringList{"offlineModeBox", "autonomousModeBox", "autoOfflineChangeBox",
                          "relay1OffBySensorBox", "siren2Box", "door2Box", "inputControl2Box",
                          "inputControl7Box"}));
}

// Each row puts one invalid text in one edit: above 255, below zero, not a number, or empty. It
// expects the message naming that field's caption.
void SettingsFilesTest::saveRefusesWhatNoReadCanShow_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("relay 4 above 255") << "relay4TimeEdit"
                                       << "300"
                                       << "Недопустимое значение параметра 'Реле 4'!";
    QTest::newRow("prohibition not a number") << "prohibitionEdit"
                                              << "2a"
                                              << "Недопустимое значение параметра 'Запрет'!";
    QTest::newRow("relay 1 empty") << "relay1TimeEdit"
                                   << ""
                                   << "Недопустимое значение параметра 'Реле 1'!";
    QTest::newRow("card wait above 255") << "cardWaitTimeEdit"
                                         << "256"
                                         << "Недопустимое значение параметра 'Ожидание карточки'!";
    QTest::newRow("memory erase negative") << "memoryEraseTimeEdit"
                                           << "-1"
                                           << "Недопустимое значение параметра 'Стирание памяти'!";
}

// The read makes every other field valid, so only the edited field can cause the refusal.
void SettingsFilesTest::saveRefusesWhatNoReadCanShow() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ProgramFixture fixture(QStringLiteral("COM1"), putTerminalOnLine);
    fixture.find<QPushButton>("readSettingsButton")->click();
    fixture.clearRecords();
    fixture.find<QLineEdit>(edit.toLatin1().constData())->setText(text);
    saveTo(fixture, dir_.filePath(QStringLiteral("refused.kalvor.json")));
    QCOMPARE(fixture.notifier.messages, QStringList{message});
    // The file chooser is never asked, so the check happens before any path is chosen, and no file
    // is created.
    QCOMPARE(fixture.fileChooser.timesAsked, 0);
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("refused.kalvor.json"))));
}

void SettingsFilesTest::badFilesAreRefusedAndTheFieldsStay_data() {
    // QByteArray() is null while QByteArray("") is empty but not null. This is what separates the
    // "missing" row, which writes no file, from the "empty" row.
    QTest::addColumn<QByteArray>("contents");  // null: no file at all
    QTest::addColumn<QString>("problem");
    const QByteArray good = goodFileWith();
    // The good file with formatVersion raised to 2 is refused as newer than the program
    // understands.
    QJsonObject newer = QJsonDocument::fromJson(good).object();
    newer.insert(QStringLiteral("formatVersion"), 2);

    QTest::newRow("not JSON") << QByteArray("relay1=20\n") << "это не JSON (";
    QTest::newRow("another program's JSON")
        << QByteArray(R"({"name": "door", "version": "1.0"})") << "это не файл установок Kalvor";
    QTest::newRow("newer format") << QJsonDocument(newer).toJson()
                                  << "версия формата 2 новее той, что понимает программа (1)";
    QTest::newRow("relay time out of range")
        << goodFileWith("settings.relay4Time", 300)
        << "«settings.relay4Time» = 300, а должно быть от 0 до 255";
    QTest::newRow("relay time negative") << goodFileWith("settings.relay1Time", -1)
                                         << "«settings.relay1Time» = -1, а должно быть от 0 до 255";
    QTest::newRow("number as text") << goodFileWith("settings.prohibition", QStringLiteral("20"))
                                    << "«settings.prohibition» не целое число";
    QTest::newRow("tick as text") << goodFileWith("settings.readerBlocking", QStringLiteral("yes"))
                                  << "«settings.readerBlocking» не true и не false";
    QTest::newRow("no such input") << goodFileWith("settings.inputPoll", QJsonArray{1, 9})
                                   << "«settings.inputPoll» не список разных номеров входов 1..8";
    QTest::newRow("value missing") << goodFileWith("settings.relay3Time", QJsonValue::Undefined)
                                   << "«settings.relay3Time» отсутствует";
    QTest::newRow("off-line time above 255")
        << goodFileWith("offline.cardWaitTime", 256)
        << "«offline.cardWaitTime» = 256, а должно быть от 0 до 255";
    QTest::newRow("off-line time negative")
        << goodFileWith("offline.memoryEraseTime", -1)
        << "«offline.memoryEraseTime» = -1, а должно быть от 0 до 255";
    QTest::newRow("off-line time as text")
        << goodFileWith("offline.cardWaitTime", QStringLiteral("10"))
        << "«offline.cardWaitTime» не целое число";
    QTest::newRow("off-line time a fraction") << goodFileWith("offline.memoryEraseTime", 2.5)
                                              << "«offline.memoryEraseTime» не целое число";
    QTest::newRow("type code not hex") << goodFileWith("terminal.typeCode", QStringLiteral("1G"))
                                       << "«terminal.typeCode» не две шестнадцатеричные цифры";
    QTest::newRow("type code as a number") << goodFileWith("terminal.typeCode", 21)
                                           << "«terminal.typeCode» не две шестнадцатеричные цифры";
    QTest::newRow("type code missing") << goodFileWith("terminal.typeCode", QJsonValue::Undefined)
                                       << "«terminal.typeCode» отсутствует";
    // The first half of a valid file breaks off mid-object and fails as JSON, giving the same
    // message start as the "not JSON" row.
    QTest::newRow("truncated") << good.left(good.size() / 2) << "это не JSON (";
    QTest::newRow("empty") << QByteArray("") << "файл пуст";
    // Leading spaces are valid JSON, so only the size check can refuse this file.
    QTest::newRow("huge") << QByteArray(SettingsFileSizeLimit + 1, ' ') + good
                          << "файл больше 64 КБ, это не файл установок";
    QTest::newRow("missing") << QByteArray() << "файла нет";
}

// The terminal is read first so the snapshot holds real values. Any change a failed load made
// would show in the final comparison.
void SettingsFilesTest::badFilesAreRefusedAndTheFieldsStay() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, problem);
    ProgramFixture fixture(QStringLiteral("COM1"), putTerminalOnLine);
    fixture.find<QPushButton>("readSettingsButton")->click();
    const Fields before = fieldsOf(fixture);
    fixture.clearRecords();

    // The file is named after the data tag, so each row has its own file and the "missing" row's
    // path is never written by another row.
    const QString path = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()) +
                                       QStringLiteral(".kalvor.json"));
    if (!contents.isNull()) {
        QVERIFY(writeFile(path, contents));
    }
    loadFrom(fixture, path);
    QCOMPARE(fixture.notifier.messages.size(), 1);
    const QString expected =
        QStringLiteral("Установки не загружены из файла %1: %2").arg(path, problem);
    // startsWith is used because some messages, such as the JSON parse error, go on past the
    // expected text with detail that is not fixed here.
    QVERIFY2(fixture.notifier.messages.first().startsWith(expected),
             qPrintable(fixture.notifier.messages.first()));
    QCOMPARE(fieldsOf(fixture), before);
    QCOMPARE(fixture.frames(), QList<QByteArray>{});
}

QTEST_MAIN(SettingsFilesTest)
#include "tst_settingsfiles.moc"
