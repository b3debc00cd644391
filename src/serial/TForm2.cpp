/*
 * A dialog for choosing COM1..COM4 and opening the port. The constructor wires the radio buttons
 * and the two buttons and shows the device-mapping controls only where names are mapped;
 * FormCreate then reopens the stored port. A radio click only records ChosenPort and refreshes the
 * device view. Button2Click closes the port, stores a typed device for the name and opens it, then
 * either saves the name and settings or restores the earlier mapping. The main window's title
 * shows the open port and its baud rate, or that none is open.
 */
#include "TForm2.h"

#include "Notifier.h"
#include "SerialPort.h"
#include "ui_TForm2.h"

#include <QSerialPortInfo>

namespace {
const char* const NoPortCaption = "Kalvor: Выберите порт!";
const char* const ChoosePort = "Выберите порт!";
// The stored name that stands for no choice; FormCreate and Button2Click compare ChosenPort
// against it.
const char* const NoPortStored = "NULL";
const char* const DefaultDefinition = "baud=9600 parity=N data=8 stop=1";

QString comName(int number) {
    return QStringLiteral("COM%1").arg(number);
}
}  // namespace

TForm2::TForm2(SerialPort& port, Notifier& notifier, QWidget& mainWindow, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TForm2>()),
      port_(port),
      notifier_(notifier),
      mainWindow_(mainWindow) {
    ui_->setupUi(this);
    // The dialog keeps the size its form was laid out with.
    setFixedSize(size());
    connect(ui_->RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(ui_->RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(ui_->RadioButton3, &QRadioButton::clicked, this, [this] { RadioButton3Click(); });
    connect(ui_->RadioButton4, &QRadioButton::clicked, this, [this] { RadioButton4Click(); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui_->Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    const bool mapsNames = PortNames::mapsNames();
    const QList<QWidget*> deviceControls{ui_->DeviceLabel,  ui_->DeviceCombo,  ui_->DeviceLabel1,
                                         ui_->DeviceLabel2, ui_->DeviceLabel3, ui_->DeviceLabel4};
    for (QWidget* deviceControl : deviceControls) {
        deviceControl->setVisible(mapsNames);
    }
    // Editable so a device path missing from the list can be typed; NoInsert keeps typed text out
    // of the list items.
    ui_->DeviceCombo->setEditable(true);
    ui_->DeviceCombo->setInsertPolicy(QComboBox::NoInsert);
    FormCreate();
}

TForm2::~TForm2() = default;

QList<QRadioButton*> TForm2::radioButtons() const {
    return {ui_->RadioButton1, ui_->RadioButton2, ui_->RadioButton3, ui_->RadioButton4};
}

void TForm2::deselectAll() {
    // An exclusive group refuses to have its last ticked button unticked.
    for (QRadioButton* button : radioButtons()) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void TForm2::showOpenPort() {
    mainWindow_.setWindowTitle(QStringLiteral("Kalvor: ") + ChosenPort + QStringLiteral(", ") +
                               QString::number(port_.BaudRate()));
}

void TForm2::showNoPort() {
    mainWindow_.setWindowTitle(QString::fromUtf8(NoPortCaption));
}

void TForm2::FormCreate() {
    // While StoreKey is still empty, showDevices falls back to this same key.
    StoreKey = QStringLiteral("Software\\Kalvor");
    port_.SetDefaults();
    ChosenPort = port_.LoadPortName(StoreKey);
    showDevices();
    if (ChosenPort == QLatin1String(NoPortStored)) {
        deselectAll();
        showNoPort();
        return;
    }
    const auto buttons = radioButtons();
    // A stored name outside COM1..COM4 ticks no button but is still opened.
    for (int number = 1; number <= buttons.size(); ++number) {
        if (ChosenPort == comName(number)) {
            buttons[number - 1]->setChecked(true);
        }
    }
    if (port_.Open(ChosenPort)) {
        showOpenPort();
    } else {
        notifier_.showMessage(ChosenPort + QStringLiteral(" UNABLE!"));
        showNoPort();
    }
}

void TForm2::choosePort(const QString& portName) {
    ChosenPort = portName;
    showDevices();
}

void TForm2::RadioButton1Click() {
    choosePort(comName(1));
}
void TForm2::RadioButton2Click() {
    choosePort(comName(2));
}
void TForm2::RadioButton3Click() {
    choosePort(comName(3));
}
void TForm2::RadioButton4Click() {
    choosePort(comName(4));
}

void TForm2::showDevices() {
    if (!PortNames::mapsNames()) {
        return;
    }
    const PortNames names(StoreKey.isEmpty() ? QStringLiteral("Software\\Kalvor") : StoreKey);
    const QList<QLabel*> labels{ui_->DeviceLabel1, ui_->DeviceLabel2, ui_->DeviceLabel3,
                                ui_->DeviceLabel4};
    for (int number = 1; number <= labels.size(); ++number) {
        labels[number - 1]->setText(names.deviceFor(comName(number)));
    }
    ui_->DeviceCombo->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ui_->DeviceCombo->addItem(info.systemLocation());
    }
    // Only a COM name gets a device mapping; for any other name the combo is disabled and blanked,
    // which also makes Button2Click skip the mapping.
    const bool comChosen = ChosenPort.startsWith(QLatin1String("COM"));
    ui_->DeviceCombo->setEnabled(comChosen);
    ui_->DeviceCombo->setEditText(comChosen ? names.deviceFor(ChosenPort) : QString());
}

void TForm2::Button2Click() {
    if (ChosenPort == QLatin1String(NoPortStored)) {
        notifier_.showMessage(QString::fromUtf8(ChoosePort));
        return;
    }
    port_.Close();

    // The device typed for a COM name is tried with the open; it stays only if the port opened.
    const PortNames names(StoreKey);
    const bool mapDevice = PortNames::mapsNames() && ui_->DeviceCombo->isEnabled();
    // The old mapping is read before it is overwritten, so that a failed open can put it back.
    const QString previousDevice = mapDevice ? names.storedDevice(ChosenPort) : QString();
    const QString typedDevice = ui_->DeviceCombo->currentText().trimmed();
    if (mapDevice) {
        // Typing the conventional device stores nothing and removes the entry: COM2 with
        // /dev/ttyS1 clears Ports/COM2, leaving the fallback to supply the same device.
        names.storeDevice(ChosenPort, typedDevice == PortNames::conventionalDevice(ChosenPort)
                                          ? QString()
                                          : typedDevice);
    }

    // With a zero baud rate the port is opened from the built-in definition of 9600 baud, no
    // parity, 8 data bits and 1 stop bit instead of with Open.
    const bool opened = port_.BaudRate() != 0 ? port_.Open(ChosenPort)
                                              : port_.OpenWithDefinition(
                                                    ChosenPort, QLatin1String(DefaultDefinition));
    if (opened) {
        port_.SavePortName(StoreKey, ChosenPort);
        port_.SaveDcb(StoreKey);
        showOpenPort();
    } else {
        // Restores the earlier entry; an empty earlier value removes the one just written.
        if (mapDevice) {
            names.storeDevice(ChosenPort, previousDevice);
        }
        deselectAll();
        notifier_.showMessage(ChosenPort + QStringLiteral(" UNABLE!"));
        showNoPort();
    }
    // Refreshes the labels and combo to the mapping that now stands, whether the open succeeded or
    // not.
    showDevices();
    done(QDialog::Accepted);
}

void TForm2::Button3Click() {
    // With a zero baud rate, cancelling leaves no button ticked.
    if (port_.BaudRate() == 0) {
        deselectAll();
    }
    done(QDialog::Rejected);
}
