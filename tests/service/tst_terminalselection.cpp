// The index group: the hex list, the character list and the default-index lock.
#include "ProgramFixture.h"
#include "protocol/TerminalIndex.h"
#include "ui/FieldColours.h"
#include "ui/IndexSelector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kalvor;

namespace {
// The message the notifier records each time a typed index is refused.
const QString WrongName = QStringLiteral("Неправильное имя терминала!");

// The main window of a whole program, with the default-index box cleared so both lists can be
// edited.
struct Selection {
    ProgramFixture fixture;
    QComboBox* hexList = fixture.find<QComboBox>("hexList");
    QComboBox* charList = fixture.find<QComboBox>("charList");
    QCheckBox* defaultBox = fixture.find<QCheckBox>("defaultIndexBox");

    // Unchecking frees the lists. Start-up leaves them locked on 0x47 and G, which is where the
    // typing tests begin.
    Selection() { defaultBox->setChecked(false); }
    IndexSelector& indexSelector() { return fixture.window().indexSelector(); }
    void type(QComboBox* list, const QString& text) {
        // The field is cleared first, so each typed string starts from an empty field.
        list->lineEdit()->clear();
        // keyClicks takes Latin letters only; Cyrillic ones go as key events with their text.
        for (const QChar character : text) {
            // Each character goes as its own key click, so the field reacts after each one, as it
            // would to a user typing.
            QTest::sendKeyEvent(QTest::Click, list->lineEdit(), Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }
};
}  // namespace

class TerminalSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typingIntoTheHexList_data();
    void typingIntoTheHexList();
    void typingIntoTheCharacterList_data();
    void typingIntoTheCharacterList();
    void choosingAnItemKeepsTheListsInStep();
    void theDefaultIndexBoxLocksAndFrees();
    void aRefusedCodeCanBeEditedAway();
    void hexTexts_data();
    void hexTexts();
};

void TerminalSelectionTest::typingIntoTheHexList_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hexText");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<QString>("characterText");

    // SelectedIndex starts at 0x47 from the locked start-up.
    QTest::newRow("one digit does nothing") << "4"
                                            << "4" << QStringList{} << 0x47 << "G";
    // lastIndex becomes 0, the value parseHexIndex gives for text it refuses, and the character
    // list is left unchanged.
    QTest::newRow("not hex") << "4G"
                             << "4G" << QStringList{WrongName} << 0 << "G";
    QTest::newRow("beyond the list")
        << "80"
        << "80" << QStringList{} << 0x80 << QString(QChar(0x0402));  // 0x80 is Ђ in Windows-1251
    QTest::newRow("small letters become capitals") << "4a"
                                                   << "4A" << QStringList{} << 0x4A << "J";
    // 0x46 and 0xFF are parsed but refused: lastIndex takes the value while the character list
    // keeps G.
    QTest::newRow("below G") << "46"
                             << "46" << QStringList{WrongName} << 0x46 << "G";
    QTest::newRow("FF refused") << "FF"
                                << "FF" << QStringList{WrongName} << 0xFF << "G";
    QTest::newRow("FE accepted") << "fe"
                                 << "FE" << QStringList{} << 0xFE << QStringLiteral("ю");
    // The third digit is dropped, leaving 7A, which is z.
    QTest::newRow("typing stops at two") << "7A1"
                                         << "7A" << QStringList{} << 0x7A << "z";
}

void TerminalSelectionTest::typingIntoTheHexList() {
    QFETCH(QString, typed);
    Selection s;
    s.fixture.clearRecords();
    s.type(s.hexList, typed);
    QTEST(s.hexList->currentText(), "hexText");
    QTEST(s.fixture.notifier.messages, "messages");
    QTEST(s.indexSelector().lastIndex(), "selectedIndex");
    QTEST(s.charList->currentText(), "characterText");
}

void TerminalSelectionTest::typingIntoTheCharacterList_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hexText");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("hexItem");

    // 0x5A - 0x47 = 19, the item of 5A in a hex list that starts at 47.
    QTest::newRow("a listed character") << "Z"
                                        << "5A" << QStringList{} << 19;
    // '0' is 0x30, below G, so the hex field shows it but no item is current.
    QTest::newRow("a digit") << "0"
                             << "30" << QStringList{WrongName} << -1;
    // The hex field shows eight digits, FFFFFF followed by the character's byte, and no item is
    // current.
    QTest::newRow("a code from 0x80 up")
        << QStringLiteral("Ж") << "FFFFFFC6" << QStringList{WrongName} << -1;
    // Characters that are no byte on the line are refused as typed: the lists stay as they were.
    QTest::newRow("a zero-width space") << QString(QChar(0x200B)) << "47" << QStringList{} << 0;
    QTest::newRow("a byte-order mark") << QString(QChar(0xFEFF)) << "47" << QStringList{} << 0;
}

void TerminalSelectionTest::typingIntoTheCharacterList() {
    QFETCH(QString, typed);
    Selection s;
    s.fixture.clearRecords();
    s.type(s.charList, typed);
    QTEST(s.hexList->currentText(), "hexText");
    QTEST(s.fixture.notifier.messages, "messages");
    QTEST(s.hexList->currentIndex(), "hexItem");
}

void TerminalSelectionTest::choosingAnItemKeepsTheListsInStep() {
    Selection s;
    const int item = s.hexList->findText(QStringLiteral("5A"));
    s.hexList->setCurrentIndex(item);
    // setCurrentIndex does not emit activated, so the emit stands in for the user's choice.
    Q_EMIT s.hexList->activated(item);
    QCOMPARE(s.charList->currentText(), QStringLiteral("Z"));
    // Both lists hold the same indexes in the same order, so their item numbers match.
    QCOMPARE(s.charList->currentIndex(), item);
    QCOMPARE(s.indexSelector().lastIndex(), 0x5A);

    const int other = s.charList->findText(QStringLiteral("k"));
    s.charList->setCurrentIndex(other);
    Q_EMIT s.charList->activated(other);
    QCOMPARE(s.hexList->currentText(), QStringLiteral("6B"));
    QCOMPARE(s.hexList->currentIndex(), other);
    // A choice from the character list gives 0x6B, the code of 'k'.
    QCOMPARE(s.indexSelector().checkedIndex(), 0x6B);
    QVERIFY(s.fixture.notifier.messages.isEmpty());
}

void TerminalSelectionTest::theDefaultIndexBoxLocksAndFrees() {
    Selection s;
    for (QWidget* control :
         {static_cast<QWidget*>(s.hexList), static_cast<QWidget*>(s.charList),
          static_cast<QWidget*>(s.fixture.find<QPushButton>("setIndexButton")),
          static_cast<QWidget*>(s.fixture.find<QPushButton>("cancelIndexButton"))}) {
        QVERIFY(control->isEnabled());
    }
    // While the lists are free the field has the system window colour; when locked it takes the
    // menu colour, as checked below.
    QCOMPARE(fieldBackground(s.hexList), systemWindowColour());
    s.type(s.hexList, QStringLiteral("5b"));
    QCOMPARE(s.indexSelector().lastIndex(), 0x5B);

    // Locking moves both lists back to 47 and G, replaces the typed 0x5B, and disables the lists
    // and both index buttons.
    s.defaultBox->setChecked(true);
    QCOMPARE(s.hexList->currentText(), QStringLiteral("47"));
    QCOMPARE(s.charList->currentText(), QStringLiteral("G"));
    QCOMPARE(s.indexSelector().lastIndex(), 0x47);
    QVERIFY(!s.hexList->isEnabled());
    QVERIFY(!s.charList->isEnabled());
    QVERIFY(!s.fixture.find<QPushButton>("setIndexButton")->isEnabled());
    QVERIFY(!s.fixture.find<QPushButton>("cancelIndexButton")->isEnabled());
    QCOMPARE(fieldBackground(s.charList), systemMenuColour());
}

void TerminalSelectionTest::hexTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("two digits") << "4a" << 0x4A;
    // FFFFFF80 read as a 32-bit two's complement value is -128.
    QTest::newRow("eight digits, negative") << "FFFFFF80" << -128;
    // Every refused text gives 0: more than eight digits, a blank, a sign, nothing at all, or a
    // line break after the digits.
    QTest::newRow("nine digits") << "000000047" << 0;
    QTest::newRow("blank inside") << "4 " << 0;
    QTest::newRow("sign") << "+47" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("a trailing line break") << "4A\n" << 0;
    QTest::newRow("one digit and a line break") << "A\n" << 0;
}

void TerminalSelectionTest::aRefusedCodeCanBeEditedAway() {
    Selection s;
    s.type(s.charList, QStringLiteral("Ж"));
    QCOMPARE(s.hexList->currentText(), QStringLiteral("FFFFFFC6"));
    // Forgets the refusal of Ж itself, so the count below covers only the edits.
    s.fixture.clearRecords();

    // Moves the cursor to the end without selecting, so each backspace drops the last digit.
    s.hexList->lineEdit()->end(false);
    // Six backspaces take FFFFFFC6 through FFFFFFC, FFFFFF, FFFFF, FFFF and FFF down to FF. Each
    // of these six codes is refused.
    for (int k = 0; k < 6; ++k) {
        QTest::keyClick(s.hexList->lineEdit(), Qt::Key_Backspace);
    }
    QCOMPARE(s.hexList->currentText(), QStringLiteral("FF"));
    // A single F is one digit and does nothing, and FE is accepted, so the count stays at six
    // messages.
    QTest::keyClick(s.hexList->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(s.hexList->lineEdit(), QStringLiteral("E"));
    QCOMPARE(s.hexList->currentText(), QStringLiteral("FE"));
    QCOMPARE(s.indexSelector().lastIndex(), 0xFE);
    // Each shorter code on the way is checked, and refused, as any typing is.
    QCOMPARE(s.fixture.notifier.messages, QStringList(6, WrongName));
}

void TerminalSelectionTest::hexTexts() {
    QFETCH(QString, text);
    QTEST(parseHexIndex(text), "value");
}

QTEST_MAIN(TerminalSelectionTest)
#include "tst_terminalselection.moc"
