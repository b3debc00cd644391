#pragma once

#include "serial/PortConnection.h"

#include <QDialog>
#include <memory>

namespace Ui {
class PortDialog;
}
class QPushButton;
class QRadioButton;

namespace kalvor {

class Notifier;

// The port selection dialog: the user chooses COM1..COM4 and, where COM names stand for
// devices, the device; OK hands the choice to whoever opens the port.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    PortDialog(const PortStore& store, Notifier& notifier, QWidget* parent = nullptr);
    ~PortDialog() override;

    // The port the store names (PortStore::NoPort for none) is the dialog's choice.
    void showStoredChoice(const QString& portName);
    // No port button ticked, as when the chosen port failed to open.
    void untickPorts();
    // The devices the COM names stand for, as the store now has them.
    void showDevices();
    // Why the chosen port did not open, under the device field; None clears it.
    void showOpenFailure(OpenFailure failure);
    void accept() override;
    // OK opens a port: line work.
    QPushButton* okButton() const;

Q_SIGNALS:
    void portChosen(const kalvor::PortChoice& choice);

private:
    void choosePort(int number);
    QList<QRadioButton*> radioButtons() const;

    std::unique_ptr<Ui::PortDialog> ui_;
    const PortStore& store_;
    Notifier& notifier_;
    QString chosenPort_ = PortStore::NoPort;
};

}  // namespace kalvor
