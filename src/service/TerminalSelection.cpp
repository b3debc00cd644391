#include "TerminalSelection.h"

#include "Controls.h"
#include "Cp1251.h"
#include "Notifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QValidator>

namespace {
const char* const WrongTerminalName = "Неправильное имя терминала!";
constexpr int ListTextLimit = 8;

// Typed letters in the hex list become capitals as they are typed.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// The item whose text the list shows, or -1 when the typed text names none.
int shownItem(const QComboBox* list) {
    return list->findText(list->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// Programs may put more into a list than a user may type (eight hex digits of a refused code).
void setListText(QComboBox* list, int item, const QString& text) {
    const QSignalBlocker blocker(list);
    QLineEdit* edit = list->lineEdit();
    const int limit = edit->maxLength();
    edit->setMaxLength(std::max(limit, ListTextLimit));
    list->setCurrentIndex(item);
    list->setEditText(text);
    edit->setMaxLength(limit);
}

void prepareList(QComboBox* list) {
    list->setEditable(true);
    list->setCompleter(nullptr);
    list->setInsertPolicy(QComboBox::NoInsert);
}
}  // namespace

int parseHexIndex(const QString& text) {
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    if (!hexDigits.match(text).hasMatch()) {
        return 0;
    }
    return int(std::int32_t(text.toUInt(nullptr, 16)));
}

TerminalSelection::TerminalSelection(QWidget& window, Notifier& notifier)
    : hexList_(control<QComboBox>(window, "ComboBox1")),
      charList_(control<QComboBox>(window, "ComboBox2")),
      defaultIndexBox_(control<QCheckBox>(window, "CheckBox3")),
      setIndexButton_(control<QPushButton>(window, "Button1")),
      cancelIndexButton_(control<QPushButton>(window, "Button2")),
      notifier_(notifier) {
    prepareList(hexList_);
    prepareList(charList_);
    hexList_->lineEdit()->setMaxLength(2);
    charList_->lineEdit()->setMaxLength(1);
    hexList_->lineEdit()->setValidator(new UpperCaseValidator(hexList_));

    // Only the user's typing and choosing run the list handlers; the program rewrites the
    // lists from within them.
    connect(hexList_->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox1Change(); });
    connect(hexList_, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(charList_->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox2Change(); });
    connect(charList_, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    connect(defaultIndexBox_, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
}

int TerminalSelection::GetSelectedIndex() {
    const QString text = hexList_->currentText();
    if (text.size() < 2) {
        return 0;
    }
    SelectedIndex = parseHexIndex(text);
    if (SelectedIndex < DefaultIndex || SelectedIndex > HighestIndex) {
        notifier_.showMessage(QString::fromUtf8(WrongTerminalName));
        return 0;
    }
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
    const auto code = std::int8_t(toWire(text.left(1)).at(0));
    const QString hex = QString::number(std::uint32_t(std::int32_t(code)), 16)
                            .toUpper()
                            .rightJustified(2, QLatin1Char('0'));
    setListText(hexList_, shownItem(charList_), hex);
    GetSelectedIndex();
}

void TerminalSelection::CheckBox3Click() {
    const bool locked = defaultIndexBox_->isChecked();
    const QColor background = locked ? systemMenuColour() : systemWindowColour();
    for (QComboBox* list : {hexList_, charList_}) {
        setFieldBackground(list, background);
        if (locked) {
            setListText(list, 0, list->itemText(0));
        }
        list->setEnabled(!locked);
    }
    setIndexButton_->setEnabled(!locked);
    cancelIndexButton_->setEnabled(!locked);
    GetSelectedIndex();
}

void TerminalSelection::tickDefaultIndex() {
    defaultIndexBox_->setChecked(true);
}

void TerminalSelection::lockOnDefaultIndex() {
    if (defaultIndexBox_->isChecked()) {
        CheckBox3Click();
    } else {
        tickDefaultIndex();
    }
}
