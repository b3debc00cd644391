/*
 * Checks the settings codec, the terminal type table and the configurator presets against fixed
 * byte texts and field values. Small helpers turn pointer-to-member lists into ModeFlags, and
 * 1-based input numbers into InputBits and back, so each expectation reads as a short list. Most
 * checks are data-driven: QTest calls each X_data slot to build a table of rows, then runs X once
 * per row, with QFETCH pulling that row's columns by name and type. Reading is checked from the
 * command text through reply parsing down to per-byte unpacking, and writing mirrors this from
 * packing up to the whole frame.
 */
#include "settings/Presets.h"
#include "settings/SettingsCodec.h"
#include "settings/TypeTable.h"

#include <QtTest>
#include <initializer_list>

using namespace kalvor;

// Registering both types lets them serve as QTest::addColumn and QFETCH column types; without it
// the table columns holding flags and whole settings would not compile.
Q_DECLARE_METATYPE(ModeFlags)
Q_DECLARE_METATYPE(ControllerSettings)

namespace {

// Starts from a default-constructed ModeFlags and sets each named member to true through its
// member pointer, so members not listed keep their default. An empty list gives the same value as
// ModeFlags{}, and a member named twice is simply set twice.
ModeFlags flagsWith(std::initializer_list<bool ModeFlags::*> set) {
    ModeFlags flags;
    for (bool ModeFlags::*member : set) {
        flags.*member = true;
    }
    return flags;
}

// Inputs are numbered from 1, so input n lands in bits[n - 1]: {1, 6} sets bits[0] and bits[5].
// The braces zero every bit first, and each number must lie between 1 and the array size.
InputBits inputsFrom(const QList<int>& numbers) {
    InputBits bits{};
    for (int number : numbers) {
        bits[number - 1] = true;
    }
    return bits;
}

// Inverse of inputsFrom: scans from index 0 and appends index + 1 for each set bit, so the result
// is always ascending and the expected lists in the tables must be too.
QList<int> inputNumbers(const InputBits& bits) {
    QList<int> numbers;
    for (std::size_t k = 0; k < bits.size(); ++k) {
        if (bits[k]) {
            numbers.append(int(k) + 1);
        }
    }
    return numbers;
}

// Values that differ from each other and from their neighbours, so a swapped field shows.
ControllerSettings distinctSettings() {
    ControllerSettings s;
    s.relay1Time = 1;
    s.relay2Time = 2;
    s.prohibition = 3;
    s.relay3Time = 4;
    s.relay4Time = 255;
    s.flags = flagsWith({&ModeFlags::readerBlocking});
    s.inputControl = inputsFrom({1});
    s.inputPoll = inputsFrom({8});
    s.sirenAndDoor.door2ClosureCheck = true;
    return s;
}

}  // namespace

// Each private slot is one test function; a slot whose name ends in _data only fills the row table
// for the slot of the same name without that suffix.
class TestSettingsLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readCommandTexts();

    void settingsReplyFillsEveryField();
    void offlineReplyFillsEveryField();
    void malformedRepliesAreRefused_data();
    void malformedRepliesAreRefused();

    void flagsByteReading_data();
    void flagsByteReading();
    void flagsByteWriting_data();
    void flagsByteWriting();
    void inputAndSirenBytes();

    void numberFields_data();
    void numberFields();
    void invalidParameterMessageNamesTheField();

    void settingsWriteText_data();
    void settingsWriteText();
    void offlineWriteText_data();
    void offlineWriteText();

    void typeTable_data();
    void typeTable();
    void modelNamesEndInTheirOwnLetterK();

    void presets_data();
    void presets();
};

void TestSettingsLogic::readCommandTexts() {
    // Each read command is a run of two-digit hex register codes between the '$$' and '?' the test
    // adds. The settings codes 10 11 12 16 17 13 18 19 1A 01 also fix the order in which the reply
    // bytes are parsed; the off-line codes 20 to 24 ask for the five card-number bytes, then 15
    // and 14 for the two times.
    QCOMPARE("$$" + settingsReadParameters() + "?", QByteArray("$$10111216171318191A01?"));
    QCOMPARE("$$" + offlineReadParameters() + "?", QByteArray("$$20212223241514?"));
}

void TestSettingsLogic::settingsReplyFillsEveryField() {
    // Relay 4 at 00 is shown as 0 although writing refuses it; the tail after '?' is left
    // over from an older, longer reply.
    const auto settings = parseSettingsPayload("01ff147F008721900A53?0A0B0C");
    QVERIFY(settings.has_value());
    // Reply bytes follow the read command order: 01 relay 1, ff relay 2, 14 prohibition, 7F relay
    // 3, 00 relay 4, 87 flags, 21 input control, 90 input poll, 0A siren and door, 53 type code.
    // 0x87 is 0x80 | 0x04 | 0x02 | 0x01, 0x21 gives inputs 1 and 6, and 0x90 gives 5 and 8.
    QCOMPARE(settings->relay1Time, 0x01);
    QCOMPARE(settings->relay2Time, 0xFF);
    QCOMPARE(settings->prohibition, 0x14);
    QCOMPARE(settings->relay3Time, 0x7F);
    QCOMPARE(settings->relay4Time, 0x00);
    QCOMPARE(settings->flags,
             flagsWith({&ModeFlags::relay1OffBySensor, &ModeFlags::relay2OffBySensor,
                        &ModeFlags::readerBlocking, &ModeFlags::autoOfflineChange}));
    QCOMPARE(inputNumbers(settings->inputControl), QList<int>({1, 6}));
    QCOMPARE(inputNumbers(settings->inputPoll), QList<int>({5, 8}));
    QCOMPARE(settings->sirenAndDoor, (SirenAndDoorOptions{false, true, false, true}));
    QCOMPARE(settings->typeCode, 0x53);
}

void TestSettingsLogic::offlineReplyFillsEveryField() {
    // The first ten hex digits stay as text with their letter case kept, 1E is read as the memory
    // erase time 30 and 05 as the card wait time 5, matching the 15-then-14 order of the read
    // command.
    const auto offline = parseOfflinePayload("00ab12CD341E05?");
    QVERIFY(offline.has_value());
    QCOMPARE(offline->masterCardNumber, QStringLiteral("00ab12CD34"));
    QCOMPARE(offline->memoryEraseTime, 30);
    QCOMPARE(offline->cardWaitTime, 5);
}

void TestSettingsLogic::malformedRepliesAreRefused_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("offlineRead");

    // A settings reply needs exactly 20 hex digits before '?'; digits after the '?' never count
    // toward them, as the short row below shows.
    QTest::newRow("settings: empty") << QByteArray("?") << false;
    QTest::newRow("settings: 19 digits") << QByteArray("0102030405060708091?") << false;
    QTest::newRow("settings: short, older digits after '?'")
        << QByteArray("0102?030405060708090A0B") << false;
    QTest::newRow("settings: letter beyond F") << QByteArray("01020304050G0708090A?") << false;
    // These rows keep the full 20-character length, so only the per-character hex check can refuse
    // a blank, a leading '+' that a number parser might take, or an embedded zero byte.
    QTest::newRow("settings: blank instead of a digit")
        << QByteArray("010203 4050607080901?") << false;
    QTest::newRow("settings: sign") << QByteArray("+1020304050607080901?") << false;
    QTest::newRow("settings: zero byte")
        << QByteArray("01020304050607080901?").replace(10, 1, QByteArray(1, '\0')) << false;
    // An off-line reply needs 14 hex digits: ten for the card number and two for each time.
    QTest::newRow("off-line: 13 digits") << QByteArray("00112233441E0?") << true;
    QTest::newRow("off-line: card number not hex") << QByteArray("0011ZZ33441E05?") << true;
    QTest::newRow("off-line: time not hex") << QByteArray("00112233441E-5?") << true;
}

void TestSettingsLogic::malformedRepliesAreRefused() {
    QFETCH(QByteArray, payload);
    QFETCH(bool, offlineRead);
    if (offlineRead) {
        QVERIFY(!parseOfflinePayload(payload).has_value());
    } else {
        QVERIFY(!parseSettingsPayload(payload).has_value());
    }
}

void TestSettingsLogic::flagsByteReading_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<ModeFlags>("expected");

    // Bit 0x20 only reads as autonomous mode when off-line bit 0x40 is also set, and bits 0x08 and
    // 0x10 are ignored, so 0xFF yields every flag while those two bits add nothing.
    QTest::newRow("autonomous bit alone counts for nothing") << 0x20 << ModeFlags{};
    QTest::newRow("off-line alone") << 0x40 << flagsWith({&ModeFlags::offlineMode});
    QTest::newRow("off-line and autonomous")
        << 0x60 << flagsWith({&ModeFlags::offlineMode, &ModeFlags::autonomousMode});
    QTest::newRow("unused bits 3 and 4") << 0x18 << ModeFlags{};
    QTest::newRow("relay 1 off by sensor") << 0x01 << flagsWith({&ModeFlags::relay1OffBySensor});
    QTest::newRow("relay 2 off by sensor") << 0x02 << flagsWith({&ModeFlags::relay2OffBySensor});
    QTest::newRow("reader blocking") << 0x04 << flagsWith({&ModeFlags::readerBlocking});
    QTest::newRow("automatic change") << 0x80 << flagsWith({&ModeFlags::autoOfflineChange});
    QTest::newRow("every bit") << 0xFF
                               << flagsWith(
                                      {&ModeFlags::relay1OffBySensor, &ModeFlags::relay2OffBySensor,
                                       &ModeFlags::readerBlocking, &ModeFlags::autonomousMode,
                                       &ModeFlags::offlineMode, &ModeFlags::autoOfflineChange});
}

void TestSettingsLogic::flagsByteReading() {
    QFETCH(int, byte);
    QFETCH(ModeFlags, expected);
    QCOMPARE(unpackModeFlags(std::uint8_t(byte)), expected);
}

void TestSettingsLogic::flagsByteWriting_data() {
    QTest::addColumn<ModeFlags>("flags");
    QTest::addColumn<int>("expected");

    QTest::newRow("nothing ticked") << ModeFlags{} << 0x00;
    QTest::newRow("off-line alone") << flagsWith({&ModeFlags::offlineMode}) << 0x40;
    QTest::newRow("off-line and autonomous")
        << flagsWith({&ModeFlags::offlineMode, &ModeFlags::autonomousMode}) << 0x60;
    // Packing keeps the same rule: autonomous mode without off-line mode writes no 0x20.
    QTest::newRow("autonomous without off-line") << flagsWith({&ModeFlags::autonomousMode}) << 0x00;
    QTest::newRow("relay 1 off by sensor") << flagsWith({&ModeFlags::relay1OffBySensor}) << 0x01;
    QTest::newRow("relay 2 off by sensor") << flagsWith({&ModeFlags::relay2OffBySensor}) << 0x02;
    QTest::newRow("reader blocking") << flagsWith({&ModeFlags::readerBlocking}) << 0x04;
    QTest::newRow("automatic change") << flagsWith({&ModeFlags::autoOfflineChange}) << 0x80;
    // 0xFF unpacks to every flag, and packing those back gives 0xFF with 0x08 and 0x10 cleared,
    // which is 0xE7.
    QTest::newRow("read back from FF: bits 3 and 4 go out as 0") << unpackModeFlags(0xFF) << 0xE7;
}

void TestSettingsLogic::flagsByteWriting() {
    QFETCH(ModeFlags, flags);
    QFETCH(int, expected);
    QCOMPARE(int(packModeFlags(flags)), expected);
}

void TestSettingsLogic::inputAndSirenBytes() {
    // Input n maps to bit value 1 << (n - 1): inputs 1, 2, 3, 4, 6 and 7 sum to 0x01 + 0x02 + 0x04
    // + 0x08 + 0x20 + 0x40 = 0x6F, and inputs 5 and 8 to 0x10 + 0x80 = 0x90.
    QCOMPARE(inputNumbers(unpackInputBits(0x01)), QList<int>({1}));
    QCOMPARE(inputNumbers(unpackInputBits(0x80)), QList<int>({8}));
    QCOMPARE(int(packInputBits(inputsFrom({1, 2, 3, 4, 6, 7}))), 0x6F);
    QCOMPARE(int(packInputBits(inputsFrom({5, 8}))), 0x90);

    // The four siren and door options are the low four bits in field order, with the first field
    // in 0x01. The high nibble is ignored on reading, so 0xF0 unpacks to no options and 0xFF
    // round-trips as 0x0F.
    QCOMPARE(unpackSirenAndDoor(0x05), (SirenAndDoorOptions{true, false, true, false}));
    QCOMPARE(unpackSirenAndDoor(0xF0), SirenAndDoorOptions{});
    QCOMPARE(int(packSirenAndDoor({false, true, false, true})), 0x0A);
    QCOMPARE(int(packSirenAndDoor(unpackSirenAndDoor(0xFF))), 0x0F);
}

void TestSettingsLogic::numberFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");  // 0: refused
    QTest::addColumn<int>("shown");     // as a read may show it, 0 included; -1: refused

    // Texts of ASCII digits with an optional '+' and leading zeros give 1 to 255 in both columns.
    // Every other row expects 0 from numberFieldValue, while shownNumberValue also takes "0" and
    // "+0" but not "-0".
    QTest::newRow("smallest") << "1" << 1 << 1;
    QTest::newRow("largest") << "255" << 255 << 255;
    QTest::newRow("leading zero") << "020" << 20 << 20;
    QTest::newRow("plus sign") << "+5" << 5 << 5;
    QTest::newRow("empty") << "" << 0 << -1;
    QTest::newRow("zero") << "0" << 0 << 0;
    QTest::newRow("plus zero") << "+0" << 0 << 0;
    QTest::newRow("256") << "256" << 0 << -1;
    QTest::newRow("300") << "300" << 0 << -1;
    QTest::newRow("negative") << "-1" << 0 << -1;
    QTest::newRow("minus zero") << "-0" << 0 << -1;
    QTest::newRow("sign alone") << "-" << 0 << -1;
    QTest::newRow("text") << "abc" << 0 << -1;
    QTest::newRow("digits then a letter") << "12a" << 0 << -1;
    QTest::newRow("leading blank") << " 12" << 0 << -1;
    QTest::newRow("trailing blank") << "12 " << 0 << -1;
    QTest::newRow("fraction") << "1.5" << 0 << -1;
    QTest::newRow("hex notation") << "$1F" << 0 << -1;
    // Only ASCII digits count; a digit from another script is refused.
    QTest::newRow("non-Latin digit") << QStringLiteral("٣") << 0 << -1;
    // A value beyond int range is refused in both columns rather than wrapping into 1 to 255.
    QTest::newRow("too long to fit an int") << "99999999999999999999" << 0 << -1;
}

void TestSettingsLogic::numberFields() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(int, shown);
    // value_or(0) folds a refusal into 0, so in this column the zero rows cannot be told apart
    // from refused ones; the shown column keeps them apart with -1.
    QCOMPARE(int(numberFieldValue(text).value_or(0)), expected);
    const auto shownValue = shownNumberValue(text);
    QCOMPARE(shownValue ? int(*shownValue) : -1, shown);
}

void TestSettingsLogic::invalidParameterMessageNamesTheField() {
    // The field name appears inside single quotes in the fixed message, exactly as passed.
    QCOMPARE(invalidParameterMessage(QStringLiteral("Реле 4")),
             QStringLiteral("Недопустимое значение параметра 'Реле 4'!"));
}

void TestSettingsLogic::settingsWriteText_data() {
    QTest::addColumn<ControllerSettings>("settings");
    QTest::addColumn<QByteArray>("expected");

    ControllerSettings example;
    example.relay1Time = example.relay2Time = example.prohibition = 20;
    example.relay3Time = example.relay4Time = 20;
    example.flags = flagsWith({&ModeFlags::offlineMode, &ModeFlags::readerBlocking});
    example.inputPoll = inputsFrom({5});
    // Write frames are register-and-value pairs in the order 10, 11, 12, 13, 19, 18, 1A, 16, 17:
    // relay 1, relay 2, prohibition, flags, input poll, input control, siren and door, relay 3,
    // relay 4. This differs from the read order.
    QTest::newRow("example frame")
        << example << QByteArray("!1014111412141344191018001A0016141714?");

    // distinctSettings shows that each pair lands in its own slot: 13 04 is reader blocking, 19 80
    // is input 8, 18 01 is input 1, 1A 08 is the fourth siren option and 17 FF is the relay 4 time
    // of 255.
    QTest::newRow("every pair in its place")
        << distinctSettings() << QByteArray("!1001110212031304198018011A08160417FF?");

    ControllerSettings autonomous = distinctSettings();
    autonomous.flags = flagsWith({&ModeFlags::offlineMode, &ModeFlags::autonomousMode});
    autonomous.sirenAndDoor = {true, true, true, true};
    // typeCode is only read and never written: setting it to 0x53 leaves the frame the same, with
    // no 01 pair.
    autonomous.typeCode = 0x53;
    QTest::newRow("autonomous, every siren and door box, type code not sent")
        << autonomous << QByteArray("!1001110212031360198018011A0F160417FF?");

    ControllerSettings autoChange = distinctSettings();
    // 0x80 for automatic change plus 0x02 for relay 2 gives 82.
    autoChange.flags = flagsWith({&ModeFlags::autoOfflineChange, &ModeFlags::relay2OffBySensor});
    autoChange.sirenAndDoor = {};
    QTest::newRow("automatic change, no siren options")
        << autoChange << QByteArray("!1001110212031382198018011A00160417FF?");
}

void TestSettingsLogic::settingsWriteText() {
    QFETCH(ControllerSettings, settings);
    QFETCH(QByteArray, expected);
    QCOMPARE("!" + settingsWriteParameters(settings) + "?", expected);
}

void TestSettingsLogic::offlineWriteText_data() {
    QTest::addColumn<int>("cardWaitTime");
    QTest::addColumn<int>("memoryEraseTime");
    QTest::addColumn<QByteArray>("expected");

    // The 15 pair carries the memory erase time and the 14 pair the card wait time, so 200 and 10
    // become 15C8 then 140A, even though the function takes the card wait time first.
    QTest::newRow("example") << 10 << 200 << QByteArray("!15C8140A?");
    QTest::newRow("range ends") << 255 << 1 << QByteArray("!150114FF?");
}

void TestSettingsLogic::offlineWriteText() {
    QFETCH(int, cardWaitTime);
    QFETCH(int, memoryEraseTime);
    QFETCH(QByteArray, expected);
    QCOMPARE("!" +
                 offlineWriteParameters(std::uint8_t(cardWaitTime), std::uint8_t(memoryEraseTime)) +
                 "?",
             expected);
}

void TestSettingsLogic::typeTable_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("autoOfflineChange");   // the auto off-line change box enabled
    QTest::addColumn<bool>("sirenAndDoor");        // the siren and door boxes enabled
    QTest::addColumn<bool>("autonomousDisabled");  // the autonomous mode box disabled

    const QString lirs2_3 = QStringLiteral("ЛИРС2-3К");
    const QString lirs2_12 = QStringLiteral("ЛИРС2-12К");
    // Unlike the other two names, lirs3_3 ends in a Latin K. The strings look alike but compare
    // unequal, which modelNamesEndInTheirOwnLetterK checks separately.
    const QString lirs3_3 = QStringLiteral("ЛИРС3-3K");
    const QString dashes = QStringLiteral("-----");

    // Among these rows, codes 0x10 to 0x15, 0x20 to 0x25, 0x30 and 0x50 carry a version. Only 0x15
    // and the 0x5x codes enable the siren and door boxes, and only the 0x2x codes and 0x30 disable
    // the autonomous box.
    QTest::newRow("10") << 0x10 << lirs2_3 << "b3.4-b3.6" << false << false << false;
    QTest::newRow("11") << 0x11 << lirs2_3 << "b3.7" << true << false << false;
    QTest::newRow("12") << 0x12 << lirs2_3 << "b3.8" << true << false << false;
    QTest::newRow("13") << 0x13 << lirs2_3 << "b4.0" << true << false << false;
    QTest::newRow("14") << 0x14 << lirs2_3 << "b4.1" << true << false << false;
    QTest::newRow("15") << 0x15 << lirs2_3 << "b4.2" << true << true << false;
    QTest::newRow("20") << 0x20 << lirs2_12 << "V1.11" << false << false << true;
    QTest::newRow("21") << 0x21 << lirs2_12 << "V1.2" << true << false << true;
    QTest::newRow("22") << 0x22 << lirs2_12 << "V1.3" << true << false << true;
    QTest::newRow("23") << 0x23 << lirs2_12 << "V1.4" << true << false << true;
    QTest::newRow("24") << 0x24 << lirs2_12 << "V1.5" << true << false << true;
    QTest::newRow("25") << 0x25 << lirs2_12 << "V1.6" << true << false << true;
    QTest::newRow("30") << 0x30 << lirs2_12 << "1-V1.1" << false << false << true;
    QTest::newRow("50") << 0x50 << lirs3_3 << "V1.0" << true << true << false;
    QTest::newRow("51") << 0x51 << lirs3_3 << "" << true << true << false;
    QTest::newRow("53") << 0x53 << lirs3_3 << "" << true << true << false;
    QTest::newRow("5F") << 0x5F << lirs3_3 << "" << true << true << false;
    // Unknown codes tested below 0x50, including gaps inside a known family such as 0x16, 0x26 and
    // 0x31, show dashes in both fields with every switch off.
    QTest::newRow("00") << 0x00 << dashes << dashes << false << false << false;
    QTest::newRow("0F") << 0x0F << dashes << dashes << false << false << false;
    QTest::newRow("16") << 0x16 << dashes << dashes << false << false << false;
    QTest::newRow("26") << 0x26 << dashes << dashes << false << false << false;
    QTest::newRow("31") << 0x31 << dashes << dashes << false << false << false;
    QTest::newRow("40") << 0x40 << dashes << dashes << false << false << false;
    QTest::newRow("4F") << 0x4F << dashes << dashes << false << false << false;
    // Codes 0x60, 0x70 and 0xFF give empty model and version strings instead of dashes.
    QTest::newRow("60") << 0x60 << ""
                        << "" << false << false << false;
    QTest::newRow("70") << 0x70 << ""
                        << "" << false << false << false;
    QTest::newRow("FF") << 0xFF << ""
                        << "" << false << false << false;
}

void TestSettingsLogic::typeTable() {
    QFETCH(int, code);
    QFETCH(QString, model);
    QFETCH(QString, version);
    QFETCH(bool, autoOfflineChange);
    QFETCH(bool, sirenAndDoor);
    QFETCH(bool, autonomousDisabled);

    // Each code yields one TerminalType value, and all five of its fields are checked for every
    // row.
    const TerminalType type = terminalType(std::uint8_t(code));
    QCOMPARE(type.model, model);
    QCOMPARE(type.version, version);
    QCOMPARE(type.enablesAutoOfflineChange, autoOfflineChange);
    QCOMPARE(type.enablesSirenAndDoorOptions, sirenAndDoor);
    QCOMPARE(type.disablesAutonomousMode, autonomousDisabled);
}

void TestSettingsLogic::modelNamesEndInTheirOwnLetterK() {
    // Comparing code points catches a Latin K swapped for a Cyrillic Ka, or the reverse, which
    // looks identical on screen.
    const char16_t cyrillicKa = 0x041A;
    const char16_t latinK = 0x004B;
    QCOMPARE(terminalType(0x10).model.back().unicode(), cyrillicKa);
    QCOMPARE(terminalType(0x20).model.back().unicode(), cyrillicKa);
    QCOMPARE(terminalType(0x50).model.back().unicode(), latinK);
}

void TestSettingsLogic::presets_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("relayTime");
    QTest::addColumn<int>("prohibition");
    QTest::addColumn<bool>("readerBlocking");
    QTest::addColumn<QList<int>>("control");
    QTest::addColumn<QList<int>>("poll");
    QTest::addColumn<bool>("offBySensors");
    QTest::addColumn<bool>("clearsSirens");

    QTest::newRow("0") << 0
                       << QStringLiteral(
                              "Дверь с двумя считывателями без отключения по датчику (для ЛИРС3)")
                       << 20 << 20 << true << QList<int>{} << QList<int>{5} << false << false;
    QTest::newRow("1") << 1
                       << QStringLiteral(
                              "Дверь с двумя считывателями с отключением по датчику  (для ЛИРС3)")
                       << 20 << 20 << true << QList<int>{6} << QList<int>{5} << false << false;
    QTest::newRow("2") << 2 << QStringLiteral("Две двери с кнопками без отключения по датчикам")
                       << 20 << 20 << false << QList<int>{1, 2} << QList<int>{5} << false << false;
    QTest::newRow("3") << 3 << QStringLiteral("Две двери с кнопками с отключением по датчикам")
                       << 20 << 20 << false << QList<int>{1, 2, 6, 7} << QList<int>{5} << true
                       << false;
    QTest::newRow("4") << 4 << QStringLiteral("Турникет со стандартными установками") << 5 << 20
                       << true << QList<int>{1, 2, 3, 4, 6} << QList<int>{5} << true << true;
    QTest::newRow("5") << 5
                       << QStringLiteral(
                              "Турникет с регистрацией нажатия кнопок без подтверждения прохода")
                       << 5 << 20 << true << QList<int>{1, 2, 3, 4, 6} << QList<int>{1, 2, 3, 4, 5}
                       << true << true;
    QTest::newRow("6") << 6
                       << QStringLiteral(
                              "Турникет с подтверждением прохода без регистрации нажатия кнопок")
                       << 5 << 20 << true << QList<int>{1, 2, 3, 4, 6, 7} << QList<int>{5, 7}
                       << true << true;
    QTest::newRow("7") << 7
                       << QStringLiteral(
                              "Турникет с регистрацией нажатия кнопок с подтверждением прохода")
                       << 5 << 20 << true << QList<int>{1, 2, 3, 4, 6, 7}
                       << QList<int>{1, 2, 3, 4, 5, 7} << true << true;
}

void TestSettingsLogic::presets() {
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(int, relayTime);
    QFETCH(int, prohibition);
    QFETCH(bool, readerBlocking);
    QFETCH(QList<int>, control);
    QFETCH(QList<int>, poll);
    QFETCH(bool, offBySensors);
    QFETCH(bool, clearsSirens);

    // position indexes the list returned by configuratorPresets; the rows cover positions 0 to 7.
    const ConfiguratorPreset& preset = configuratorPresets().at(position);
    QCOMPARE(preset.name, name);
    // Every preset uses one time for all four relays: 20 for positions 0 to 3 and 5 for positions
    // 4 to 7.
    QCOMPARE(preset.relay1Time, relayTime);
    QCOMPARE(preset.relay2Time, relayTime);
    QCOMPARE(preset.relay3Time, relayTime);
    QCOMPARE(preset.relay4Time, relayTime);
    QCOMPARE(preset.prohibition, prohibition);
    // Starting from default flags means the preset must also leave autonomous mode and automatic
    // change at their defaults. Off-line mode is set in every preset, and both relays share one
    // off-by-sensor value.
    ModeFlags flags;
    flags.readerBlocking = readerBlocking;
    flags.offlineMode = true;
    flags.relay1OffBySensor = offBySensors;
    flags.relay2OffBySensor = offBySensors;
    QCOMPARE(preset.flags, flags);
    QCOMPARE(inputNumbers(preset.inputControl), control);
    QCOMPARE(inputNumbers(preset.inputPoll), poll);
    // Positions 4 to 7 expect both siren options to hold false; positions 0 to 3 expect them to
    // hold no value at all.
    const std::optional<bool> siren = clearsSirens ? std::optional<bool>(false) : std::nullopt;
    QCOMPARE(preset.sirenOnSensor1, siren);
    QCOMPARE(preset.sirenOnSensor2, siren);
}

// Builds a main that runs the tests under QCoreApplication without a GUI. The .moc include below
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSettingsLogic)
#include "tst_settingslogic.moc"
