#include "ui/MainWindow.h"

#include "protocol/Notifier.h"
#include "serial/PortConnection.h"
#include "service/ServiceOperations.h"
#include "settings/SettingsOperations.h"
#include "ui/AboutDialog.h"
#include "ui/ConfiguratorDialog.h"
#include "ui/IndexSelector.h"
#include "ui/MemoryTestDialog.h"
#include "ui/MonitorPanel.h"
#include "ui/PortDialog.h"
#include "ui/ProgressDialog.h"
#include "ui/SettingsPanel.h"
#include "ui_MainWindow.h"

namespace kalvor {

namespace {
const QString NoPortCaption = QStringLiteral("Kalvor: Выберите порт!");
}  // namespace

MainWindow::MainWindow(const Operations& operations, const Windows& windows, Notifier& notifier)
    : ui_(std::make_unique<Ui::MainWindow>()),
      operations_(operations),
      windows_(windows),
      notifier_(notifier) {
    ui_->setupUi(this);
    // The layout's fonts are given in pixels; a .ui file can only say points.
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QFont paneFont = ui_->RichEdit1->font();
    paneFont.setPixelSize(12);
    ui_->RichEdit1->setFont(paneFont);
    move(17, 3);
    for (QDialog* dialog : std::initializer_list<QDialog*>{
             &windows_.portDialog, &windows_.aboutDialog, &windows_.progressDialog,
             &windows_.memoryTestDialog, &windows_.configuratorDialog}) {
        dialog->setParent(this, dialog->windowFlags());
    }

    indexSelector_ = std::make_unique<IndexSelector>(
        IndexSelector::Controls{ui_->ComboBox1, ui_->ComboBox2, ui_->CheckBox3, ui_->Button1,
                                ui_->Button2},
        notifier_);
    settingsPanel_ = std::make_unique<SettingsPanel>(SettingsPanel::Controls{
        ui_->Edit1,
        ui_->Edit2,
        {ui_->Edit3, ui_->Label3},
        {ui_->Edit4, ui_->Label4},
        {ui_->Edit5, ui_->Label5},
        {ui_->Edit6, ui_->Label6},
        {ui_->Edit10, ui_->Label13},
        ui_->CheckBox1,
        ui_->CheckBox2,
        ui_->CheckBox5,
        ui_->CheckBox21,
        ui_->CheckBox22,
        ui_->CheckBox23,
        ui_->CheckBox24,
        ui_->CheckBox25,
        ui_->CheckBox27,
        ui_->CheckBox28,
        {ui_->CheckBox4, ui_->CheckBox6, ui_->CheckBox7, ui_->CheckBox8, ui_->CheckBox9,
         ui_->CheckBox10, ui_->CheckBox11, ui_->CheckBox12},
        {ui_->CheckBox13, ui_->CheckBox14, ui_->CheckBox15, ui_->CheckBox16, ui_->CheckBox17,
         ui_->CheckBox18, ui_->CheckBox19, ui_->CheckBox20},
        ui_->Edit7,
        {ui_->Edit8, ui_->Label8},
        {ui_->Edit9, ui_->Label9},
        {ui_->Button6, ui_->Button8, ui_->Button9},
    });
    monitorPanel_ = std::make_unique<MonitorPanel>(
        MonitorPanel::Controls{this, ui_->RichEdit1, ui_->Button10, ui_->Button13, ui_->CheckBox26,
                               ui_->Edit11, ui_->N4},
        operations_.monitor, operations_.rawSender);

    connectControls();
    prepareAtStartup();
    openStoredPort();
}

MainWindow::~MainWindow() = default;

void MainWindow::connectControls() {
    IndexSelector* selector = indexSelector_.get();
    // Only the user's typing and choosing run the list handlers; the program rewrites the
    // lists from within them.
    connect(ui_->ComboBox1->lineEdit(), &QLineEdit::textEdited, selector,
            &IndexSelector::hexListChanged);
    connect(ui_->ComboBox1, &QComboBox::activated, selector, &IndexSelector::hexListChanged);
    connect(ui_->ComboBox2->lineEdit(), &QLineEdit::textEdited, selector,
            &IndexSelector::charListChanged);
    connect(ui_->ComboBox2, &QComboBox::activated, selector, &IndexSelector::charListChanged);
    connect(ui_->CheckBox3, &QCheckBox::toggled, selector, &IndexSelector::defaultIndexClicked);

    // A mode box's rule runs on every real change of its tick, whoever makes it.
    SettingsPanel* settings = settingsPanel_.get();
    connect(ui_->CheckBox2, &QCheckBox::toggled, settings, &SettingsPanel::offlineModeClicked);
    connect(ui_->CheckBox5, &QCheckBox::toggled, settings, &SettingsPanel::autonomousModeClicked);

    connect(ui_->Button3, &QPushButton::clicked, this, &MainWindow::readSettings);
    connect(ui_->Button4, &QPushButton::clicked, this, &MainWindow::writeSettings);
    connect(ui_->Button5, &QPushButton::clicked, this, &MainWindow::clearSettings);
    connect(ui_->Button8, &QPushButton::clicked, this, &MainWindow::readOfflineSettings);
    connect(ui_->Button9, &QPushButton::clicked, this, &MainWindow::writeOfflineSettings);
    connect(ui_->Button1, &QPushButton::clicked, this, &MainWindow::setIndex);
    connect(ui_->Button2, &QPushButton::clicked, this, &MainWindow::cancelIndex);
    connect(ui_->Button6, &QPushButton::clicked, this, &MainWindow::initMasterCard);
    connect(ui_->Button15, &QPushButton::clicked, this, &MainWindow::runMemoryTest);
    connect(ui_->Button16, &QPushButton::clicked, this, &MainWindow::resetToFactory);
    connect(ui_->Button18, &QPushButton::clicked, this, &MainWindow::runTransferTest);
    connect(&windows_.progressDialog, &ProgressDialog::transferTestRequested, this, [this] {
        operations_.service.runTransferTest(std::uint8_t(lastIndex()), windows_.progressDialog);
    });

    connect(ui_->Button7, &QPushButton::clicked, this, &MainWindow::showPortDialog);
    connect(ui_->actionConnectToPort, &QAction::triggered, this, &MainWindow::showPortDialog);
    connect(&windows_.portDialog, &PortDialog::portChosen, this, &MainWindow::connectPort);
    connect(ui_->actionExit, &QAction::triggered, this, &QWidget::close);
    connect(ui_->actionAbout, &QAction::triggered, this, &MainWindow::showAboutBox);
    connect(ui_->Button17, &QPushButton::clicked, this, &MainWindow::showConfiguratorOnTop);
    connect(ui_->actionConfigurator, &QAction::triggered, this, &MainWindow::showConfigurator);
    connect(&windows_.configuratorDialog, &ConfiguratorDialog::presetChosen, settings,
            &SettingsPanel::applyPreset);

    MonitorPanel* monitor = monitorPanel_.get();
    const auto handle = [this, monitor](void (MonitorPanel::*handler)()) {
        return reportingFailures(notifier_, [monitor, handler] { (monitor->*handler)(); });
    };
    connect(&monitor->timer(), &QTimer::timeout, monitor, handle(&MonitorPanel::monitorTick));
    connect(ui_->Button10, &QPushButton::clicked, monitor, handle(&MonitorPanel::startMonitor));
    connect(ui_->Button13, &QPushButton::clicked, monitor, handle(&MonitorPanel::stopMonitor));
    connect(ui_->Button11, &QPushButton::clicked, monitor, handle(&MonitorPanel::clearMonitor));
    connect(ui_->Button12, &QPushButton::clicked, monitor, handle(&MonitorPanel::sendText));
    connect(ui_->Edit11, &QLineEdit::returnPressed, monitor,
            handle(&MonitorPanel::sendTextOnEnter));
    connect(ui_->Button14, &QPushButton::clicked, monitor, handle(&MonitorPanel::sendFile));
}

void MainWindow::prepareAtStartup() {
    ui_->ComboBox1->setCurrentIndex(0);
    ui_->ComboBox2->setCurrentIndex(0);
    ui_->CheckBox5->setChecked(false);
    settingsPanel_->autonomousModeClicked();
    ui_->CheckBox2->setChecked(false);
    settingsPanel_->offlineModeClicked();
    ui_->CheckBox3->setChecked(true);
    ui_->CheckBox21->setEnabled(false);
    ui_->RadioButton1->setChecked(true);
    monitorPanel_->prepareAtStartup();
}

void MainWindow::openStoredPort() {
    bool opened = false;
    const QString portName = operations_.portConnection.openStoredPort(opened);
    windows_.portDialog.showStoredChoice(portName);
    if (portName != PortStore::NoPort && !opened) {
        notifier_.showMessage(portName + QStringLiteral(" UNABLE!"));
    }
    showPortState(portName, opened);
}

void MainWindow::showPortState(const QString& portName, bool open) {
    setWindowTitle(open ? QStringLiteral("Kalvor: ") + portName + QStringLiteral(", ") +
                              QString::number(operations_.portConnection.baudRate())
                        : NoPortCaption);
}

void MainWindow::showPortDialog() {
    windows_.portDialog.exec();
}

void MainWindow::connectPort(const PortChoice& choice) {
    const bool opened = operations_.portConnection.connect(choice);
    if (!opened) {
        windows_.portDialog.untickPorts();
        notifier_.showMessage(choice.portName + QStringLiteral(" UNABLE!"));
    }
    showPortState(choice.portName, opened);
}

void MainWindow::showAboutBox() {
    windows_.aboutDialog.exec();
}

void MainWindow::showConfigurator() {
    windows_.configuratorDialog.show();
}

void MainWindow::showConfiguratorOnTop() {
    ConfiguratorDialog& configurator = windows_.configuratorDialog;
    configurator.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    configurator.show();
    configurator.raise();
}

void MainWindow::readSettings() {
    operations_.settings.readSettings(*this);
}

void MainWindow::writeSettings() {
    operations_.settings.writeSettings(settingsPanel_->settingsEntry(), *this);
}

void MainWindow::readOfflineSettings() {
    operations_.settings.readOfflineSettings(*this);
}

void MainWindow::writeOfflineSettings() {
    operations_.settings.writeOfflineSettings(settingsPanel_->offlineEntry(), *this);
}

void MainWindow::setIndex() {
    operations_.service.setIndex(*this);
}

void MainWindow::cancelIndex() {
    operations_.service.cancelIndex(*this);
}

void MainWindow::resetToFactory() {
    operations_.service.resetToFactory(*this);
}

void MainWindow::initMasterCard() {
    operations_.service.initMasterCard(*this);
}

void MainWindow::runMemoryTest() {
    operations_.service.runMemoryTest(ui_->RadioButton1->isChecked(), *this);
}

void MainWindow::runTransferTest() {
    if (checkedIndex() == 0) {
        return;
    }
    windows_.progressDialog.openForTransferTest();
}

int MainWindow::checkedIndex() {
    return indexSelector_->checkedIndex();
}

int MainWindow::lastIndex() const {
    return indexSelector_->lastIndex();
}

void MainWindow::setLastIndex(int index) {
    indexSelector_->setLastIndex(index);
}

void MainWindow::tickDefaultIndex() {
    indexSelector_->tickDefaultIndex();
}

void MainWindow::lockOnDefaultIndex() {
    indexSelector_->lockOnDefaultIndex();
}

void MainWindow::clearSettings() {
    settingsPanel_->clearSettings();
}

void MainWindow::showSettings(const ControllerSettings& settings) {
    settingsPanel_->showSettings(settings);
}

void MainWindow::clearOfflineSettings() {
    settingsPanel_->clearOfflineSettings();
}

void MainWindow::showOfflineSettings(const OfflineSettings& settings) {
    settingsPanel_->showOfflineSettings(settings);
}

void MainWindow::showRestartWait(const QString& caption) {
    windows_.progressDialog.showRestartWait(caption);
}

void MainWindow::hideRestartWait() {
    windows_.progressDialog.hide();
}

void MainWindow::showMemoryTest() {
    windows_.memoryTestDialog.show();
    windows_.memoryTestDialog.repaint();
}

void MainWindow::closeMemoryTest() {
    windows_.memoryTestDialog.close();
}

}  // namespace kalvor
