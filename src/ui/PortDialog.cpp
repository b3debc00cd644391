#include "ui/PortDialog.h"

#include "protocol/Notifier.h"
#include "ui_PortDialog.h"

#include <QHash>
#include <QSerialPortInfo>

namespace kalvor {

namespace {
const QString ChoosePort = QStringLiteral("Выберите порт!");

QString comName(int number) {
    return QStringLiteral("COM%1").arg(number);
}
}  // namespace

PortDialog::PortDialog(const PortStore& store, Notifier& notifier, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PortDialog>()), store_(store), notifier_(notifier) {
    ui_->setupUi(this);
    setFixedSize(size());
    const auto buttons = radioButtons();
    for (int number = 1; number <= buttons.size(); ++number) {
        connect(buttons[number - 1], &QRadioButton::clicked, this,
                [this, number] { choosePort(number); });
    }
    connect(ui_->Button2, &QPushButton::clicked, this, &PortDialog::accept);
    connect(ui_->Button3, &QPushButton::clicked, this, &PortDialog::reject);

    const bool mapsNames = PortStore::mapsNames();
    const QList<QWidget*> deviceControls{ui_->DeviceLabel,  ui_->DeviceCombo,  ui_->DeviceLabel1,
                                         ui_->DeviceLabel2, ui_->DeviceLabel3, ui_->DeviceLabel4};
    for (QWidget* deviceControl : deviceControls) {
        deviceControl->setVisible(mapsNames);
    }
    ui_->DeviceCombo->setEditable(true);
    ui_->DeviceCombo->setInsertPolicy(QComboBox::NoInsert);
}

PortDialog::~PortDialog() = default;

QList<QRadioButton*> PortDialog::radioButtons() const {
    return {ui_->RadioButton1, ui_->RadioButton2, ui_->RadioButton3, ui_->RadioButton4};
}

void PortDialog::untickPorts() {
    // An exclusive group refuses to have its last ticked button unticked.
    for (QRadioButton* button : radioButtons()) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void PortDialog::showStoredChoice(const QString& portName) {
    chosenPort_ = portName;
    showDevices();
    if (portName == PortStore::NoPort) {
        untickPorts();
        return;
    }
    const auto buttons = radioButtons();
    for (int number = 1; number <= buttons.size(); ++number) {
        if (portName == comName(number)) {
            buttons[number - 1]->setChecked(true);
        }
    }
}

void PortDialog::choosePort(int number) {
    chosenPort_ = comName(number);
    showOpenFailure(OpenFailure::None);
    showDevices();
}

void PortDialog::showOpenFailure(OpenFailure failure) {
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
    ui_->DeviceFailureLabel->setText(reasons.value(failure));
}

void PortDialog::showDevices() {
    if (!PortStore::mapsNames()) {
        return;
    }
    const QList<QLabel*> labels{ui_->DeviceLabel1, ui_->DeviceLabel2, ui_->DeviceLabel3,
                                ui_->DeviceLabel4};
    for (int number = 1; number <= labels.size(); ++number) {
        labels[number - 1]->setText(store_.deviceFor(comName(number)));
    }
    ui_->DeviceCombo->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ui_->DeviceCombo->addItem(info.systemLocation());
    }
    const bool comChosen = chosenPort_.startsWith(QLatin1String("COM"));
    ui_->DeviceCombo->setEnabled(comChosen);
    ui_->DeviceCombo->setEditText(comChosen ? store_.deviceFor(chosenPort_) : QString());
}

QPushButton* PortDialog::okButton() const {
    return ui_->Button2;
}

void PortDialog::accept() {
    if (chosenPort_ == PortStore::NoPort) {
        notifier_.showMessage(ChoosePort);
        return;
    }
    PortChoice choice{chosenPort_, std::nullopt};
    if (PortStore::mapsNames() && ui_->DeviceCombo->isEnabled()) {
        choice.device = ui_->DeviceCombo->currentText().trimmed();
    }
    Q_EMIT portChosen(choice);
    showDevices();
    QDialog::accept();
}

}  // namespace kalvor
