#include "ui/IndexSelector.h"

#include "protocol/Cp1251.h"
#include "protocol/HexText.h"
#include "protocol/Notifier.h"
#include "protocol/TerminalIndex.h"
#include "settings/OperationMessages.h"
#include "ui/FieldColours.h"
#include "ui/LineControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QValidator>

namespace kalvor {

namespace {

// Limits what the user types (the program may put more there: eight hex digits of a refused
// code) and turns typed letters into capitals where asked.
// Every character must be one byte on the line: one that encodes to nothing (a zero-width
// space, a lone surrogate) names no index. Deleting is always allowed, so that a longer text
// the program put there (a refused code) can be edited.
class TypedTextValidator : public QValidator {
public:
    TypedTextValidator(int limit, bool upperCase, QLineEdit* edit)
        : QValidator(edit), limit_(limit), upperCase_(upperCase), edit_(edit) {}
    State validate(QString& input, int&) const override {
        if (upperCase_) {
            input = input.toUpper();
        }
        if (toWire(input).size() != input.size()) {
            return Invalid;
        }
        return input.size() <= limit_ || input.size() < edit_->text().size() ? Acceptable : Invalid;
    }

private:
    int limit_;
    bool upperCase_;
    QLineEdit* edit_;
};

// The item whose text the list shows, or -1 when the typed text names none.
int shownItem(const QComboBox* list) {
    return list->findText(list->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// The item first, then the text: choosing no item must not blank the text.
void setListText(QComboBox* list, int item, const QString& text) {
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(item);
    list->setEditText(text);
}

void prepareList(QComboBox* list, int typedLimit, bool upperCase) {
    list->setEditable(true);
    list->setCompleter(nullptr);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->lineEdit()->setMaxLength(32767);
    list->lineEdit()->setValidator(new TypedTextValidator(typedLimit, upperCase, list->lineEdit()));
}
}  // namespace

IndexSelector::IndexSelector(const Controls& controls, LineControls& lineControls,
                             Notifier& notifier)
    : controls_(controls), lineControls_(lineControls), notifier_(notifier) {
    prepareList(controls_.hexList, 2, true);
    prepareList(controls_.charList, 1, false);
}

int IndexSelector::checkedIndex() {
    const QString text = controls_.hexList->currentText();
    if (text.size() < 2) {
        return 0;
    }
    lastIndex_ = parseHexIndex(text);
    if (!isTerminalIndex(lastIndex_)) {
        notifier_.showMessage(QString::fromUtf8(messages::WrongTerminalName));
        return 0;
    }
    setListText(controls_.charList, shownItem(controls_.hexList),
                fromWire(QByteArray(1, char(lastIndex_))));
    return lastIndex_;
}

void IndexSelector::hexListChanged() {
    checkedIndex();
}

void IndexSelector::charListChanged() {
    const QString text = controls_.charList->currentText();
    if (text.isEmpty()) {
        return;
    }
    const QByteArray encoded = toWire(text.left(1));
    if (encoded.size() != 1) {
        return;
    }
    const auto code = std::int8_t(encoded.at(0));
    const QString hex = QString::number(std::uint32_t(std::int32_t(code)), 16)
                            .toUpper()
                            .rightJustified(2, QLatin1Char('0'));
    setListText(controls_.hexList, shownItem(controls_.charList), hex);
    checkedIndex();
}

void IndexSelector::defaultIndexClicked() {
    const bool locked = controls_.defaultIndexBox->isChecked();
    const QColor background = locked ? systemMenuColour() : systemWindowColour();
    for (QComboBox* list : {controls_.hexList, controls_.charList}) {
        setFieldBackground(list, background);
        if (locked) {
            setListText(list, 0, list->itemText(0));
        }
        lineControls_.setEnabled(list, !locked);
    }
    lineControls_.setEnabled(controls_.setIndexButton, !locked);
    lineControls_.setEnabled(controls_.cancelIndexButton, !locked);
    checkedIndex();
}

void IndexSelector::tickDefaultIndex() {
    controls_.defaultIndexBox->setChecked(true);
}

void IndexSelector::lockOnDefaultIndex() {
    if (controls_.defaultIndexBox->isChecked()) {
        defaultIndexClicked();
    } else {
        tickDefaultIndex();
    }
}

void IndexSelector::selectIndex(std::uint8_t index) {
    if (index == DefaultIndex) {
        lockOnDefaultIndex();
        return;
    }
    controls_.defaultIndexBox->setChecked(false);
    QComboBox* hexList = controls_.hexList;
    const QString hex = hexPair(index);
    // An index beyond the list's items is typed, as the user would type it.
    setListText(hexList, hexList->findText(hex), hex);
    hexListChanged();
}

}  // namespace kalvor
