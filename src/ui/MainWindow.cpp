#include "ui/MainWindow.h"

#include "monitor/FileChooser.h"
#include "protocol/Notifier.h"
#include "serial/LineWorker.h"
#include "serial/PortConnection.h"
#include "service/LineScan.h"
#include "service/LineScanStore.h"
#include "service/ScanReport.h"
#include "service/ServiceOperations.h"
#include "settings/SettingsOperations.h"
#include "ui/AboutDialog.h"
#include "ui/ConfiguratorDialog.h"
#include "ui/IndexSelector.h"
#include "ui/LineScanDialog.h"
#include "ui/MemoryTestDialog.h"
#include "ui/MonitorPanel.h"
#include "ui/PortDialog.h"
#include "ui/ProgressDialog.h"
#include "ui/SettingsPanel.h"
#include "ui/TrafficRowsPane.h"
#include "ui_MainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <limits>

namespace kalvor {

namespace {
const QString NoPortCaption = QStringLiteral("Kalvor: Выберите порт!");
constexpr int LostPortWatchMs = 1000;
}  // namespace

MainWindow::MainWindow(const Operations& operations, const Windows& windows, Notifier& notifier)
    : ui_(std::make_unique<Ui::MainWindow>()),
      operations_(operations),
      windows_(windows),
      notifier_(notifier),
      viewFromWorker_(*this),
      transferTestFromWorker_(windows.progressDialog),
      lineScanFromWorker_(windows.lineScanDialog, windows.lineScanDialog),
      commissioningFromWorker_(windows.lineScanDialog, windows.lineScanDialog) {
    ui_->setupUi(this);
    // The layout's fonts are given in pixels; a .ui file can only say points.
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QFont paneFont = ui_->RichEdit1->font();
    paneFont.setPixelSize(12);
    ui_->RichEdit1->setFont(paneFont);
    // The other views take the pane's place, in a font whose characters line up in columns.
    auto* rowsPane = new TrafficRowsPane(ui_->RichEdit1->parentWidget());
    rowsPane->setObjectName(QStringLiteral("trafficRows"));
    rowsPane->setGeometry(ui_->RichEdit1->geometry());
    rowsPane->setAccessibleName(ui_->RichEdit1->accessibleName());
    paneFont.setStyleHint(QFont::TypeWriter);
    paneFont.setFixedPitch(true);
    rowsPane->setFont(paneFont);
    move(17, 3);
    // Text for the line has no length limit of its own: a pasted file must not be cut short.
    ui_->Edit11->setMaxLength(std::numeric_limits<int>::max());
    for (QDialog* dialog : std::initializer_list<QDialog*>{
             &windows_.portDialog, &windows_.aboutDialog, &windows_.progressDialog,
             &windows_.memoryTestDialog, &windows_.configuratorDialog, &windows_.lineScanDialog}) {
        dialog->setParent(this, dialog->windowFlags());
    }

    addLineControls();
    indexSelector_ = std::make_unique<IndexSelector>(
        IndexSelector::Controls{ui_->ComboBox1, ui_->ComboBox2, ui_->CheckBox3, ui_->Button1,
                                ui_->Button2},
        lineControls_, notifier_);
    settingsPanel_ = std::make_unique<SettingsPanel>(
        SettingsPanel::Controls{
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
        },
        lineControls_);
    monitorPanel_ = std::make_unique<MonitorPanel>(
        MonitorPanel::Controls{this, ui_->RichEdit1, rowsPane, ui_->Button10, ui_->Button13,
                               ui_->CheckBox26, ui_->Edit11, ui_->N4},
        MonitorPanel::Line{operations_.worker, operations_.monitor, operations_.rawSender,
                           notifier_, windows_.fileChooser},
        lineControls_);

    connectControls();
    prepareAtStartup();
    lostPortWatch_.setInterval(LostPortWatchMs);
    connect(&lostPortWatch_, &QTimer::timeout, this, &MainWindow::reopenLostPort);
    openStoredPort();
}

MainWindow::~MainWindow() {
    // An operation still running ends with the program, never with the window's cursor.
    if (operations_.worker.operationActive()) {
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::addLineControls() {
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui_->Button7, ui_->Button1, ui_->Button2, ui_->Button3, ui_->Button4, ui_->Button6,
             ui_->Button8, ui_->Button9, ui_->Button10, ui_->Button12, ui_->Button14, ui_->Button15,
             ui_->Button16, ui_->Button18}) {
        lineControls_.add(control);
    }
    lineControls_.add(ui_->actionConnectToPort);
    // The fields belong to the operation while it runs: it reads and fills them.
    lineControls_.add(ui_->actionSaveSettings);
    lineControls_.add(ui_->actionLoadSettings);
    lineControls_.add(windows_.lineScanDialog.startButton());
    lineControls_.add(windows_.lineScanDialog.commissionButton());
    connect(&operations_.worker, &LineWorker::operationActiveChanged, this,
            &MainWindow::operationActiveChanged);
}

void MainWindow::operationActiveChanged(bool active) {
    lineControls_.setOperationActive(active);
    if (active) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
        if (lostPortMessageDue_) {
            showLostPortMessage();
        }
    }
}

void MainWindow::portLost(const QString& portName) {
    lostPort_ = portName;
    showPortState(portName, false);
    lostPortWatch_.start();
    // After the operation's own outcome, not in the middle of it.
    lostPortMessageDue_ = true;
    if (!operations_.worker.operationActive()) {
        showLostPortMessage();
    }
}

void MainWindow::showLostPortMessage() {
    lostPortMessageDue_ = false;
    notifier_.showMessage(QStringLiteral("Связь с портом %1 (%2) потеряна! Порт откроется сам, "
                                         "когда устройство вернётся.")
                              .arg(lostPort_, operations_.portConnection.deviceFor(lostPort_)));
}

void MainWindow::reopenLostPort() {
    if (lostPort_.isEmpty() || operations_.worker.operationActive() ||
        !operations_.portConnection.present(lostPort_)) {
        return;
    }
    runOperation([this, portName = lostPort_] {
        if (operations_.portConnection.reopen(portName)) {
            onWindowThread([this, &portName] {
                if (lostPort_ == portName) {
                    lostPort_.clear();
                    lostPortWatch_.stop();
                }
                showPortState(portName, true);
            });
        }
    });
}

bool MainWindow::runOperation(std::function<void()> job, std::function<void()> done) {
    return operations_.worker.startOperation(reportingFailures(notifier_, std::move(job)),
                                             std::move(done));
}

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
    connect(ui_->actionSaveSettings, &QAction::triggered, this, &MainWindow::saveSettingsFile);
    connect(ui_->actionLoadSettings, &QAction::triggered, this, &MainWindow::loadSettingsFile);
    connect(ui_->Button8, &QPushButton::clicked, this, &MainWindow::readOfflineSettings);
    connect(ui_->Button9, &QPushButton::clicked, this, &MainWindow::writeOfflineSettings);
    connect(ui_->Button1, &QPushButton::clicked, this, &MainWindow::setIndex);
    connect(ui_->Button2, &QPushButton::clicked, this, &MainWindow::cancelIndex);
    connect(ui_->Button6, &QPushButton::clicked, this, &MainWindow::initMasterCard);
    connect(ui_->Button15, &QPushButton::clicked, this, &MainWindow::runMemoryTest);
    connect(ui_->Button16, &QPushButton::clicked, this, &MainWindow::resetToFactory);
    connect(ui_->Button18, &QPushButton::clicked, this, &MainWindow::runTransferTest);
    connect(&windows_.progressDialog, &ProgressDialog::transferTestRequested, this,
            &MainWindow::startTransferTest);
    connect(&windows_.progressDialog, &ProgressDialog::stopRequested, &operations_.worker,
            &LineWorker::requestStop);
    connect(&windows_.memoryTestDialog, &MemoryTestDialog::closedByUser, &operations_.worker,
            &LineWorker::requestStop);
    LineScanDialog& lineScan = windows_.lineScanDialog;
    connect(ui_->actionLineScan, &QAction::triggered, this, &MainWindow::showLineScan);
    connect(&lineScan, &LineScanDialog::scanRequested, this, &MainWindow::runLineScan);
    connect(&lineScan, &LineScanDialog::stopRequested, &operations_.worker,
            &LineWorker::requestStop);
    connect(&lineScan, &LineScanDialog::terminalChosen, selector, &IndexSelector::selectIndex);
    connect(&lineScan, &LineScanDialog::tickedChanged, this, [this](bool anyTicked) {
        lineControls_.setEnabled(windows_.lineScanDialog.commissionButton(), anyTicked);
    });
    connect(&lineScan, &LineScanDialog::commissionRequested, this,
            &MainWindow::commissionTickedTerminals);
    connect(&lineScan, &LineScanDialog::reportRequested, this, &MainWindow::saveScanReport);
    connect(&lineScan, &LineScanDialog::answerWaitChanged, this,
            [store = &operations_.lineScanStore](int ms) { store->saveAnswerWaitMs(ms); });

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
    connect(ui_->actionSaveLog, &QAction::triggered, monitor, handle(&MonitorPanel::saveLog));
    addTrafficViews();
}

void MainWindow::addTrafficViews() {
    auto* views = new QActionGroup(this);
    for (const auto& [item, view] : std::initializer_list<std::pair<QAction*, TrafficView>>{
             {ui_->actionViewText, TrafficView::Text},
             {ui_->actionViewHex, TrafficView::Hex},
             {ui_->actionViewTimeStamps, TrafficView::TimeStamps},
             {ui_->actionViewFrames, TrafficView::Frames}}) {
        views->addAction(item);
        // Copied by name: clang 14 cannot capture a structured binding.
        connect(item, &QAction::triggered, this,
                [this, view = view] { monitorPanel_->pane().setView(view); });
    }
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
    windows_.lineScanDialog.setAnswerWaitMs(operations_.lineScanStore.loadAnswerWaitMs());
}

void MainWindow::openStoredPort() {
    runOperation([this] {
        const auto setAside = operations_.portConnection.setAsideUnreadableStore();
        bool opened = false;
        const QString portName = operations_.portConnection.openStoredPort(opened);
        onWindowThread([this, &setAside, &portName, opened] {
            if (setAside) {
                notifier_.showMessage(
                    QStringLiteral("Файл настроек %1 не читается. Он сохранён как %2, "
                                   "Kalvor начинает с настройками по умолчанию.")
                        .arg(setAside->first, setAside->second));
            }
            windows_.portDialog.showStoredChoice(portName);
            if (portName != PortStore::NoPort && !opened) {
                windows_.portDialog.showOpenFailure(operations_.portConnection.openFailure());
                notifier_.showMessage(portName + QStringLiteral(" UNABLE!"));
            }
            showPortState(portName, opened);
        });
    });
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
    runOperation([this, choice] {
        const bool opened = operations_.portConnection.connect(choice);
        const OpenFailure failure = operations_.portConnection.openFailure();
        onWindowThread([this, &choice, opened, failure] {
            // The user's choice ends any watch for a lost port.
            lostPort_.clear();
            lostPortWatch_.stop();
            windows_.portDialog.showOpenFailure(opened ? OpenFailure::None : failure);
            if (!opened) {
                windows_.portDialog.untickPorts();
                notifier_.showMessage(choice.portName + QStringLiteral(" UNABLE!"));
            }
            showPortState(choice.portName, opened);
            windows_.portDialog.showDevices();
        });
    });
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
    runOperation([this] { operations_.settings.readSettings(viewFromWorker_); });
}

void MainWindow::writeSettings() {
    runOperation([this, entry = settingsPanel_->settingsEntry()] {
        operations_.settings.writeSettings(entry, viewFromWorker_);
    });
}

void MainWindow::saveSettingsFile() {
    const FieldsForFile fields = settingsFileFromFields(
        settingsPanel_->settingsEntry(), settingsPanel_->offlineEntry(), shownTerminal_);
    if (!fields.file) {
        notifier_.showMessage(fields.refusal);
        return;
    }
    const FileChooser::SaveChoice choice = windows_.fileChooser.chooseSaveFile(
        QStringLiteral("Сохранить установки"), settingsFileFilter());
    if (choice.path.isEmpty()) {
        return;
    }
    const QString path = settingsFilePath(choice.path);
    const QString failure =
        kalvor::saveSettingsFile(*fields.file, QDateTime::currentDateTime(), path);
    if (!failure.isEmpty()) {
        notifier_.showMessage(
            QStringLiteral("Установки не сохранены в файл %1: %2").arg(path, failure));
    }
}

void MainWindow::loadSettingsFile() {
    const QString path = windows_.fileChooser.chooseFile(QStringLiteral("Загрузить установки"),
                                                         settingsFileFilter(), QString());
    if (path.isEmpty()) {
        return;
    }
    const SettingsFileRead read = kalvor::loadSettingsFile(path);
    if (!read.file) {
        notifier_.showMessage(
            QStringLiteral("Установки не загружены из файла %1: %2").arg(path, read.problem));
        return;
    }
    settingsPanel_->applySettingsFile(*read.file);
    shownTerminal_.reset();
}

void MainWindow::readOfflineSettings() {
    runOperation([this] { operations_.settings.readOfflineSettings(viewFromWorker_); });
}

void MainWindow::writeOfflineSettings() {
    runOperation([this, entry = settingsPanel_->offlineEntry()] {
        operations_.settings.writeOfflineSettings(entry, viewFromWorker_);
    });
}

void MainWindow::setIndex() {
    runOperation([this] { operations_.service.setIndex(viewFromWorker_); });
}

void MainWindow::cancelIndex() {
    runOperation([this] { operations_.service.cancelIndex(viewFromWorker_); });
}

void MainWindow::resetToFactory() {
    runOperation([this] { operations_.service.resetToFactory(viewFromWorker_); });
}

void MainWindow::initMasterCard() {
    runOperation([this] { operations_.service.initMasterCard(viewFromWorker_); });
}

void MainWindow::runMemoryTest() {
    runOperation([this, smallMemory = ui_->RadioButton1->isChecked()] {
        operations_.service.runMemoryTest(smallMemory, viewFromWorker_);
    });
}

void MainWindow::runTransferTest() {
    if (operations_.worker.operationActive() || checkedIndex() == 0) {
        return;
    }
    windows_.progressDialog.openForTransferTest();
}

void MainWindow::startTransferTest() {
    ProgressDialog& progress = windows_.progressDialog;
    progress.setTransferTestRunning(true);
    const bool started = runOperation(
        [this, index = std::uint8_t(lastIndex())] {
            operations_.service.runTransferTest(index, transferTestFromWorker_);
        },
        [&progress] { progress.setTransferTestRunning(false); });
    if (!started) {
        progress.setTransferTestRunning(false);
    }
}

void MainWindow::showLineScan() {
    LineScanDialog& dialog = windows_.lineScanDialog;
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void MainWindow::runLineScan(const LineScanRequest& request) {
    // The outcome goes from the worker to the window with the operation's end, which comes
    // whatever becomes of the job.
    auto outcome = std::make_shared<LineScanOutcome>(LineScanOutcome::Stopped);
    runOperation([this, request,
                  outcome] { *outcome = operations_.lineScan.run(request, lineScanFromWorker_); },
                 [this, outcome] { windows_.lineScanDialog.scanEnded(*outcome); });
}

void MainWindow::commissionTickedTerminals() {
    LineScanDialog& dialog = windows_.lineScanDialog;
    if (operations_.worker.operationActive()) {
        return;
    }
    // The fields are the same for every terminal: refused once, before anything is sent.
    const CheckedSettings checked = checkSettingsEntry(settingsPanel_->settingsEntry());
    if (!checked.settings) {
        const QString refusal = invalidParameterMessage(checked.refused->caption);
        dialog.commissioningRefused(refusal);
        notifier_.showMessage(refusal);
        return;
    }
    dialog.commissioningStarts();
    auto completed = std::make_shared<bool>(false);
    runOperation(
        [this, settings = *checked.settings, typeCode = settingsPanel_->shownTypeCode(),
         terminals = dialog.tickedTerminals(), completed] {
            *completed = operations_.settings.writeSettingsToEach(settings, typeCode, terminals,
                                                                  commissioningFromWorker_);
        },
        [this, completed] { windows_.lineScanDialog.commissioningEnded(*completed); });
}

void MainWindow::saveScanReport() {
    const FileChooser::SaveChoice choice =
        windows_.fileChooser.chooseSaveFile(QStringLiteral("Сохранить отчёт"), scanReportFilter());
    if (choice.path.isEmpty()) {
        return;
    }
    const QString path = scanReportPath(choice.path);
    const QString failure = kalvor::saveScanReport(windows_.lineScanDialog.reportRows(), path);
    if (!failure.isEmpty()) {
        notifier_.showMessage(QStringLiteral("Отчёт не сохранён в файл %1: %2").arg(path, failure));
    }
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
    shownTerminal_.reset();
    settingsPanel_->clearSettings();
}

void MainWindow::showSettings(const ControllerSettings& settings) {
    // Shown right after the read, so the last selection check took the terminal read.
    shownTerminal_ = TerminalRecord{std::uint8_t(lastIndex()), settings.typeCode};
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
    windows_.memoryTestDialog.accept();
}

}  // namespace kalvor
