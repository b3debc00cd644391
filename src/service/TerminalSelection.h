#pragma once

#include "SelectedTerminal.h"

#include <QObject>

class Notifier;
class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

// The main window's index group: which terminal the operations talk to. The hex list is the
// source of truth; the character list follows it, and the default-index box locks both on 'G'.
class TerminalSelection : public QObject, public SelectedTerminal {
    Q_OBJECT
public:
    TerminalSelection(QWidget& window, Notifier& notifier);

    int GetSelectedIndex() override;
    int selectedIndex() const override { return SelectedIndex; }

    void ComboBox1Change();
    void ComboBox2Change();
    void CheckBox3Click();

    // Ticks the default-index box; its click rule runs only if the tick really changes.
    void tickDefaultIndex();
    // Ticks the box and applies the locked selection even when it was ticked already.
    void lockOnDefaultIndex();

    int SelectedIndex = 0;

private:
    QComboBox* hexList_;
    QComboBox* charList_;
    QCheckBox* defaultIndexBox_;
    QPushButton* setIndexButton_;
    QPushButton* cancelIndexButton_;
    Notifier& notifier_;
};

// The hex list's text as a number: up to eight hex digits, two's complement; 0 for anything else.
int parseHexIndex(const QString& text);
