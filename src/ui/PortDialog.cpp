/*
 * Lets the user pick one of four COM port buttons and, where the store maps COM names to devices,
 * the device behind the chosen name; OK emits the choice as a PortChoice. chosenPort_ holds the
 * current choice and starts as PortStore::NoPort. Button clicks and showStoredChoice set it, and
 * each change calls showDevices, which refreshes the device labels and the editable list from the
 * store. showOpenFailure puts a reason under the device field, and a new click clears it.
 */
#include "ui/PortDialog.h"

#include "protocol/Notifier.h"
#include "ui_PortDialog.h"

#include <QHash>
#include <QSerialPortInfo>

namespace kalvor {

namespace {
// Shown through the notifier when OK is pressed with no port chosen.
const QString ChoosePort = QStringLiteral("Выберите порт!");

// Button number n stands for the name "COMn"; 3, for example, gives "COM3". The same mapping
// matches stored names back to buttons.
QString comName(int number) {
    return QStringLiteral("COM%1").arg(number);
}
}  // namespace

PortDialog::PortDialog(const PortStore& store, Notifier& notifier, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PortDialog>()), store_(store), notifier_(notifier) {
    ui_->setupUi(this);
    setFixedSize(size());
    const auto buttons = radioButtons();
    // number is captured by value, so each button's lambda keeps its own 1-based number.
    for (int number = 1; number <= buttons.size(); ++number) {
        connect(buttons[number - 1], &QRadioButton::clicked, this,
                [this, number] { choosePort(number); });
    }
    connect(ui_->okButton, &QPushButton::clicked, this, &PortDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &PortDialog::reject);

    // Without name mapping the device controls are hidden, and showDevices and accept check
    // mapsNames too, so the hidden list is never filled or read.
    const bool mapsNames = PortStore::mapsNames();
    const QList<QWidget*> deviceControls{ui_->deviceLabel,     ui_->deviceList,
                                         ui_->com1DeviceLabel, ui_->com2DeviceLabel,
                                         ui_->com3DeviceLabel, ui_->com4DeviceLabel};
    for (QWidget* deviceControl : deviceControls) {
        deviceControl->setVisible(mapsNames);
    }
    // Editable with NoInsert: the user may type a device path that is not listed, and typing never
    // adds an item to the list.
    ui_->deviceList->setEditable(true);
    ui_->deviceList->setInsertPolicy(QComboBox::NoInsert);
}

PortDialog::~PortDialog() = default;

QList<QRadioButton*> PortDialog::radioButtons() const {
    return {ui_->com1Button, ui_->com2Button, ui_->com3Button, ui_->com4Button};
}

void PortDialog::untickPorts() {
    // An exclusive group refuses to have its last ticked button unticked.
    for (QRadioButton* button : radioButtons()) {
        // Exclusivity is turned off per button so that setChecked(false) takes effect, then turned
        // back on.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void PortDialog::showStoredChoice(const QString& portName) {
    // Set before showDevices, which reads chosenPort_ to decide whether the device list is enabled
    // and what it shows.
    chosenPort_ = portName;
    showDevices();
    if (portName == PortStore::NoPort) {
        untickPorts();
        return;
    }
    const auto buttons = radioButtons();
    // A stored name outside COM1..COM4 ticks no button and leaves the current ticks as they are,
    // though chosenPort_ still takes the name.
    for (int number = 1; number <= buttons.size(); ++number) {
        if (portName == comName(number)) {
            buttons[number - 1]->setChecked(true);
        }
    }
}

void PortDialog::choosePort(int number) {
    chosenPort_ = comName(number);
    // A new click clears any reason left from an earlier failed open.
    showOpenFailure(OpenFailure::None);
    showDevices();
}

void PortDialog::showOpenFailure(OpenFailure failure) {
    // Built on the first call only. value() gives an empty string for a key with no entry, so
    // OpenFailure::None, which has none, empties the label.
    static const QHash<OpenFailure, QString> reasons{
        {OpenFailure::InUse, QStringLiteral("Порт занят другой программой.")},
        {OpenFailure::NoSuchDevice, QStringLiteral("Нет такого устройства.")},
        {OpenFailure::NotSerial, QStringLiteral("Это не последовательный порт.")},
        {OpenFailure::PermissionDenied,
         QStringLiteral("Нет доступа к устройству: добавьте себя в группу dialout.")},
        {OpenFailure::BadAddress, QStringLiteral("Неверный адрес: нужны хост и порт сервера.")},
        {OpenFailure::HostNotFound, QStringLiteral("Сервер с таким именем не найден.")},
        {OpenFailure::Refused, QStringLiteral("Сервер отказал в соединении.")},
        {OpenFailure::NoRoute, QStringLiteral("Нет пути к серверу: проверьте сеть.")},
        {OpenFailure::TimedOut, QStringLiteral("Сервер не ответил за 3 секунды.")},
        {OpenFailure::PortControlRefused,
         QStringLiteral("Сервер не даёт настроить порт (RFC 2217).")},
        {OpenFailure::Other, QStringLiteral("Порт не открывается.")},
    };
    ui_->openFailureLabel->setText(reasons.value(failure));
}

void PortDialog::showDevices() {
    if (!PortStore::mapsNames()) {
        return;
    }
    const QList<QLabel*> labels{ui_->com1DeviceLabel, ui_->com2DeviceLabel, ui_->com3DeviceLabel,
                                ui_->com4DeviceLabel};
    for (int number = 1; number <= labels.size(); ++number) {
        labels[number - 1]->setText(store_.deviceFor(comName(number)));
    }
    ui_->deviceList->clear();
    // Refilled on every call with the system locations of the ports present now. The edit text is
    // set separately below.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ui_->deviceList->addItem(info.systemLocation());
    }
    // Only COM names get a device. For NoPort or any other name the list is disabled and blank.
    const bool comChosen = chosenPort_.startsWith(QLatin1String("COM"));
    ui_->deviceList->setEnabled(comChosen);
    ui_->deviceList->setEditText(comChosen ? store_.deviceFor(chosenPort_) : QString());
}

QPushButton* PortDialog::okButton() const {
    return ui_->okButton;
}

void PortDialog::accept() {
    // With no port chosen the dialog stays open after the message.
    if (chosenPort_ == PortStore::NoPort) {
        notifier_.showMessage(ChoosePort);
        return;
    }
    // device stays nullopt unless names are mapped and the list is enabled.
    PortChoice choice{chosenPort_, std::nullopt};
    if (PortStore::mapsNames() && ui_->deviceList->isEnabled()) {
        // Trimmed so that spaces typed around the path do not become part of the device.
        choice.device = ui_->deviceList->currentText().trimmed();
    }
    // With a direct connection the receiver runs before showDevices below, so a mapping it stores
    // shows at once in the labels.
    Q_EMIT portChosen(choice);
    showDevices();
    QDialog::accept();
}

}  // namespace kalvor
