#pragma once

#include "SettingsStore.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TForm2;
}
class Notifier;
class QRadioButton;
class SerialPort;

// The port selection dialog: chooses COM1..COM4, opens it and remembers a choice that opened.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(SerialPort& port, Notifier& notifier, QWidget& mainWindow, QWidget* parent = nullptr);
    ~TForm2() override;

    void FormCreate();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void Button2Click();
    void Button3Click();
    // Escape and the close button cancel like the Cancel button.
    void reject() override { Button3Click(); }

    QString StoreKey;
    QString ChosenPort;

private:
    void choosePort(const QString& portName);
    void deselectAll();
    void showOpenPort();
    void showNoPort();
    QList<QRadioButton*> radioButtons() const;
    void showDevices();

    std::unique_ptr<Ui::TForm2> ui_;
    SerialPort& port_;
    Notifier& notifier_;
    QWidget& mainWindow_;
};
