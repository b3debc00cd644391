#pragma once

#include <QObject>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace kalvor {

class LineControls;
class Notifier;

// The main window's index group: which terminal the operations talk to. The hex list is the
// source of truth; the character list follows it, and the default-index box locks both on 'G'.
class IndexSelector : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QComboBox* hexList;
        QComboBox* charList;
        QCheckBox* defaultIndexBox;
        QPushButton* setIndexButton;
        QPushButton* cancelIndexButton;
    };

    IndexSelector(const Controls& controls, LineControls& lineControls, Notifier& notifier);

    // Checks the hex list's text; the index, or 0 (a refused index is told to the user).
    int checkedIndex();
    // The index the last check took, valid or not.
    int lastIndex() const { return lastIndex_; }
    void setLastIndex(int index) { lastIndex_ = index; }

    void hexListChanged();
    void charListChanged();
    void defaultIndexClicked();

    // Ticks the default-index box; its click rule runs only if the tick really changes.
    void tickDefaultIndex();
    // Ticks the box and applies the locked selection even when it was ticked already.
    void lockOnDefaultIndex();
    // Selects the terminal at `index` as the user would: one without an index of its own
    // ('G') by the default-index box, any other by freeing the lists and choosing it there.
    void selectIndex(std::uint8_t index);

private:
    Controls controls_;
    LineControls& lineControls_;
    Notifier& notifier_;
    int lastIndex_ = 0;
};

}  // namespace kalvor
