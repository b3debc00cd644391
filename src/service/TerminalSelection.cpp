/*
 * Keeps the hex list and the character list showing the same terminal index, and keeps
 * SelectedIndex in step with the hex list. Typing or choosing in either list rewrites the other
 * list with its own signals blocked, then parses the hex text. A name that isTerminalIndex refuses
 * brings up a warning. Ticking the default-index box moves both lists to their first item and
 * gives them the menu colour. It also disables them along with the set and cancel buttons.
 * Operations read the result through GetSelectedIndex or selectedIndex.
 */
#include "TerminalSelection.h"

#include "Controls.h"
#include "Cp1251.h"
#include "ExchangeMessages.h"
#include "Notifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QValidator>

namespace {

// Limits what the user types (the program may put more there: eight hex digits of a refused
// code) and turns typed letters into capitals where asked.
class TypedTextValidator : public QValidator {
public:
    TypedTextValidator(int limit, bool upperCase, QObject* parent)
        : QValidator(parent), limit_(limit), upperCase_(upperCase) {}
    // The text is turned into capitals before the length check, so the field itself receives
    // capitals.
    State validate(QString& input, int&) const override {
        if (upperCase_) {
            input = input.toUpper();
        }
        // Longer text is Invalid, not Intermediate, so the edit drops the keystroke. With limit 2,
        // typing a third digit after '1A' leaves '1A'.
        return input.size() <= limit_ ? Acceptable : Invalid;
    }

private:
    int limit_;
    bool upperCase_;
};

// The item whose text the list shows, or -1 when the typed text names none.
int shownItem(const QComboBox* list) {
    // The match is exact and case-sensitive, so in the character list a typed 'g' does not find an
    // item 'G'.
    return list->findText(list->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// The item first, then the text: choosing no item must not blank the text.
void setListText(QComboBox* list, int item, const QString& text) {
    // The list's own signals stay quiet through both steps, so nothing connected to its index or
    // text sees the state between them.
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(item);
    list->setEditText(text);
}

void prepareList(QComboBox* list, int typedLimit, bool upperCase) {
    list->setEditable(true);
    list->setCompleter(nullptr);
    list->setInsertPolicy(QComboBox::NoInsert);
    // The edit's own length cap stays at its largest, so only typing is limited by the validator,
    // while the program may place longer text.
    list->lineEdit()->setMaxLength(32767);
    // The validator is parented to the list and goes away with it.
    list->lineEdit()->setValidator(new TypedTextValidator(typedLimit, upperCase, list));
}
}  // namespace

// The pattern keeps out signs, spaces, prefixes and more than eight digits. Whatever passes fits
// in 32 bits.
int parseHexIndex(const QString& text) {
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    if (!hexDigits.match(text).hasMatch()) {
        return 0;
    }
    // The cast wraps instead of failing: '47' gives 71 and 'FFFFFFFF' gives -1.
    return int(std::int32_t(text.toUInt(nullptr, 16)));
}

TerminalSelection::TerminalSelection(QWidget& window, Notifier& notifier)
    : hexList_(control<QComboBox>(window, "ComboBox1")),
      charList_(control<QComboBox>(window, "ComboBox2")),
      defaultIndexBox_(control<QCheckBox>(window, "CheckBox3")),
      setIndexButton_(control<QPushButton>(window, "Button1")),
      cancelIndexButton_(control<QPushButton>(window, "Button2")),
      notifier_(notifier) {
    // The hex list takes two typed characters in capitals; the character list takes one character
    // as typed.
    prepareList(hexList_, 2, true);
    prepareList(charList_, 1, false);

    // Only the user's typing and choosing run the list handlers; the program rewrites the
    // lists from within them.
    connect(hexList_->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox1Change(); });
    connect(hexList_, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(charList_->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox2Change(); });
    connect(charList_, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    // toggled also fires when the program calls setChecked, but only when the state really
    // changes; lockOnDefaultIndex depends on that.
    connect(defaultIndexBox_, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
}

int TerminalSelection::GetSelectedIndex() {
    const QString text = hexList_->currentText();
    // With fewer than two characters, SelectedIndex keeps its old value and 0 comes back without a
    // warning, so a half-typed '4' does nothing.
    if (text.size() < 2) {
        return 0;
    }
    // SelectedIndex is assigned before the check, so a refused value stays in it after the
    // warning.
    SelectedIndex = parseHexIndex(text);
    if (!isTerminalIndex(SelectedIndex)) {
        notifier_.showMessage(QString::fromUtf8(ExchangeMessages::WrongTerminalName));
        return 0;
    }
    // This relies on both lists holding matching items at the same positions. The character list's
    // text becomes the character whose byte is the index, e.g. 0x47 shows as 'G'.
    setListText(charList_, shownItem(hexList_), fromWire(QByteArray(1, char(SelectedIndex))));
    return SelectedIndex;
}

void TerminalSelection::ComboBox1Change() {
    GetSelectedIndex();
}

void TerminalSelection::ComboBox2Change() {
    const QString text = charList_->currentText();
    if (text.isEmpty()) {
        return;
    }
    // The byte is taken as signed, so values above 0x7F turn negative.
    const auto code = std::int8_t(toWire(text.left(1)).at(0));
    // Through the 32-bit cast, 'G' gives '47', while byte 0xC0 gives 'FFFFFFC0', which
    // parseHexIndex reads back as -64.
    const QString hex = QString::number(std::uint32_t(std::int32_t(code)), 16)
                            .toUpper()
                            .rightJustified(2, QLatin1Char('0'));
    setListText(hexList_, shownItem(charList_), hex);
    // The hex list is parsed again, which also rewrites the character list from the parsed value.
    GetSelectedIndex();
}

void TerminalSelection::CheckBox3Click() {
    const bool locked = defaultIndexBox_->isChecked();
    const QColor background = locked ? systemMenuColour() : systemWindowColour();
    for (QComboBox* list : {hexList_, charList_}) {
        setFieldBackground(list, background);
        if (locked) {
            // Locking puts each list on its first item, and that item's text replaces whatever was
            // typed.
            setListText(list, 0, list->itemText(0));
        }
        list->setEnabled(!locked);
    }
    setIndexButton_->setEnabled(!locked);
    cancelIndexButton_->setEnabled(!locked);
    // After locking, SelectedIndex follows the first item; after unlocking, it follows whatever
    // the lists still show.
    GetSelectedIndex();
}

void TerminalSelection::tickDefaultIndex() {
    defaultIndexBox_->setChecked(true);
}

void TerminalSelection::lockOnDefaultIndex() {
    // When the box is already ticked, setChecked would emit nothing, so the click rule is run
    // directly. Otherwise the toggled signal of the tick runs it.
    if (defaultIndexBox_->isChecked()) {
        CheckBox3Click();
    } else {
        tickDefaultIndex();
    }
}
