#pragma once

#include <QObject>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

// The main window's settings groups: reading, writing and clearing the controller's settings,
// the off-line settings, and the click rules that tie the mode boxes to the off-line group.
class SettingsOperations : public QObject {
    Q_OBJECT
public:
    explicit SettingsOperations(QWidget& window);

    void ClearParameters();
    void Button5Click();
    void CheckBox2Click();
    void CheckBox5Click();

private:
    QWidget& window_;
    QCheckBox* offlineModeBox_;
    QCheckBox* autonomousModeBox_;
};
