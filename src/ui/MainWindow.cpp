/*
 * Wires the main window's widgets to work on the serial line. The constructor builds three helpers
 * over the generated layout: an index selector, a settings panel and monitor controls. It
 * registers every control that starts line work, or whose value an operation reads, in
 * lineControls_, so they are locked together while the worker runs a job. Each button handler
 * checks its input on the window side, then hands a job to the LineWorker through runOperation.
 * Results come back through the worker-side views or through reportToWindow lambdas. A one-second
 * timer retries a lost port, and the message about the loss waits until any running operation has
 * ended.
 */
#include "ui/MainWindow.h"

#include "monitor/FileChooser.h"
#include "protocol/Notifier.h"
#include "protocol/TerminalIndex.h"
#include "serial/LineWorker.h"
#include "serial/PortConnection.h"
#include "service/LineScan.h"
#include "service/LineScanStore.h"
#include "service/ScanReport.h"
#include "service/ServiceOperations.h"
#include "settings/OperationMessages.h"
#include "settings/SettingsOperations.h"
#include "ui/AboutDialog.h"
#include "ui/ConfiguratorDialog.h"
#include "ui/FrameFilterMenu.h"
#include "ui/IndexSelector.h"
#include "ui/LineScanDialog.h"
#include "ui/MemoryTestDialog.h"
#include "ui/MonitorControls.h"
#include "ui/PortDialog.h"
#include "ui/RestartWaitAndTransferTestDialog.h"
#include "ui/SettingsPanel.h"
#include "ui/TrafficRowsView.h"
#include "ui/WindowStore.h"
#include "ui_MainWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <algorithm>
#include <array>
#include <limits>

namespace kalvor {

namespace {
// Caption shown whenever showPortState is told the port is not open.
const QString NoPortCaption = QStringLiteral("Kalvor: Выберите порт!");
// Period of lostPortWatch_; each tick calls reopenLostPort, so a device that returns is retried at
// most one second later.
constexpr int LostPortWatchMs = 1000;
}  // namespace

// The dialogs get this window as their Qt parent, which deletes them with it. The four worker-side
// views are bound to the window or dialog that shows their results.
MainWindow::MainWindow(const Operations& operations, const PortStore& store,
                       FileChooser& fileChooser, Notifier& notifier)
    : ui_(std::make_unique<Ui::MainWindow>()),
      operations_(operations),
      fileChooser_(fileChooser),
      notifier_(notifier),
      portDialog_(new PortDialog(store, notifier, this)),
      aboutDialog_(new AboutDialog(this)),
      restartWaitAndTransferTestDialog_(new RestartWaitAndTransferTestDialog(this)),
      memoryTestDialog_(new MemoryTestDialog(this)),
      configuratorDialog_(new ConfiguratorDialog(this)),
      lineScanDialog_(new LineScanDialog(this)),
      viewFromWorker_(*this, operations.worker),
      transferTestFromWorker_(*restartWaitAndTransferTestDialog_, operations.worker),
      lineScanFromWorker_(*lineScanDialog_, operations.worker),
      commissioningFromWorker_(*lineScanDialog_, operations.worker) {
    // Every ui_ widget used below exists only after setupUi.
    ui_->setupUi(this);
    // The layout's fonts are given in pixels; a .ui file can only say points.
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    // The pane gets 12 px; the rows view below copies this font and only adds the fixed-pitch
    // hint.
    QFont paneFont = ui_->trafficPane->font();
    paneFont.setPixelSize(12);
    ui_->trafficPane->setFont(paneFont);
    // The other views take the pane's place, in a font whose characters line up in columns.
    auto* rowsPane = new TrafficRowsView(ui_->trafficPane->parentWidget());
    rowsPane->setObjectName(QStringLiteral("trafficRows"));
    // Same geometry and accessible name as the text pane, so the two views occupy one place;
    // growTrafficPane later resizes both to the same rectangle.
    rowsPane->setGeometry(ui_->trafficPane->geometry());
    rowsPane->setAccessibleName(ui_->trafficPane->accessibleName());
    paneFont.setStyleHint(QFont::TypeWriter);
    paneFont.setFixedPitch(true);
    rowsPane->setFont(paneFont);
    move(17, 3);
    // Both are taken from the layout before any stored size is applied; growTrafficPane adds the
    // window's growth over defaultSize_ to defaultPaneGeometry_.
    defaultSize_ = size();
    defaultPaneGeometry_ = ui_->trafficPane->geometry();
    setMinimumSize(defaultSize_);
    // A stored size is never smaller than the layout in either direction. For example, a stored
    // 1000x400 with a default of 800x500 becomes 1000x500.
    if (const auto stored = operations.windowStore.loadSize()) {
        resize(stored->expandedTo(defaultSize_));
    }
    // Text for the line has no length limit of its own: a pasted file must not be cut short.
    ui_->textToSendEdit->setMaxLength(std::numeric_limits<int>::max());

    // lineControls_ is filled before the three helpers below receive it by reference.
    addLineControls();
    // checkedIndex, lastIndex and the other index methods at the end of this file forward to this
    // selector.
    indexSelector_ = std::make_unique<IndexSelector>(
        IndexSelector::Controls{ui_->hexList, ui_->charList, ui_->defaultIndexBox,
                                ui_->setIndexButton, ui_->cancelIndexButton},
        lineControls_, notifier_);
    // Each timed field is paired with its label. The last group holds the master-card and offline
    // read/write buttons.
    settingsPanel_ = std::make_unique<SettingsPanel>(
        SettingsPanel::Controls{
            ui_->modelEdit,
            ui_->versionEdit,
            {ui_->relay1TimeEdit, ui_->relay1TimeLabel},
            {ui_->relay2TimeEdit, ui_->relay2TimeLabel},
            {ui_->prohibitionEdit, ui_->prohibitionLabel},
            {ui_->relay3TimeEdit, ui_->relay3TimeLabel},
            {ui_->relay4TimeEdit, ui_->relay4TimeLabel},
            ui_->readerBlockingBox,
            ui_->offlineModeBox,
            ui_->autonomousModeBox,
            ui_->autoOfflineChangeBox,
            ui_->relay1OffBySensorBox,
            ui_->relay2OffBySensorBox,
            ui_->siren1Box,
            ui_->siren2Box,
            ui_->door1Box,
            ui_->door2Box,
            {ui_->inputControl1Box, ui_->inputControl2Box, ui_->inputControl3Box,
             ui_->inputControl4Box, ui_->inputControl5Box, ui_->inputControl6Box,
             ui_->inputControl7Box, ui_->inputControl8Box},
            {ui_->inputPoll1Box, ui_->inputPoll2Box, ui_->inputPoll3Box, ui_->inputPoll4Box,
             ui_->inputPoll5Box, ui_->inputPoll6Box, ui_->inputPoll7Box, ui_->inputPoll8Box},
            ui_->masterCardEdit,
            {ui_->cardWaitTimeEdit, ui_->cardWaitTimeLabel},
            {ui_->memoryEraseTimeEdit, ui_->memoryEraseTimeLabel},
            {ui_->initMasterCardButton, ui_->readOfflineButton, ui_->writeOfflineButton},
        },
        lineControls_);
    // Both traffic panes go in, together with the line objects it needs to start and stop the
    // monitor, send text or files, and save or open logs.
    monitorControls_ = std::make_unique<MonitorControls>(
        MonitorControls::Controls{this, ui_->trafficPane, rowsPane, ui_->startMonitorButton,
                                  ui_->stopMonitorButton, ui_->answerSensorsBox,
                                  ui_->textToSendEdit, ui_->actionAddCheckByte},
        MonitorControls::Line{operations_.worker, operations_.monitor, operations_.traffic,
                              operations_.rawSender, notifier_, fileChooser_},
        lineControls_);

    // connectControls needs all three helpers. prepareAtStartup runs after it, so the toggled
    // connections already exist when it sets the starting ticks.
    connectControls();
    prepareAtStartup();
    // The timer is only configured here; portLost starts it and a successful reopen or a new port
    // choice stops it.
    lostPortWatch_.setInterval(LostPortWatchMs);
    connect(&lostPortWatch_, &QTimer::timeout, this, &MainWindow::reopenLostPort);
    // Last step: the open runs on the worker and reports to widgets that must already be wired.
    openStoredPort();
}

// Reached with an operation still active, the window removes the busy cursor it set in
// operationActiveChanged.
MainWindow::~MainWindow() {
    // An operation still running ends with the program, never with the window's cursor.
    if (operations_.worker.operationActive()) {
        // Qt keeps override cursors on a stack, so this single restore pairs with the one set when
        // the operation began.
        QApplication::restoreOverrideCursor();
    }
}

// Every control registered here is enabled or disabled as a group by
// lineControls_.setOperationActive while a worker operation runs.
void MainWindow::addLineControls() {
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui_->portButton, ui_->setIndexButton, ui_->cancelIndexButton, ui_->readSettingsButton,
             ui_->writeSettingsButton, ui_->initMasterCardButton, ui_->readOfflineButton,
             ui_->writeOfflineButton, ui_->startMonitorButton, ui_->sendTextButton,
             ui_->sendFileButton, ui_->memoryTestButton, ui_->resetToFactoryButton,
             ui_->transferTestButton}) {
        lineControls_.add(control);
    }
    lineControls_.add(ui_->actionConnectToPort);
    // The port action and the port dialog's OK button are included, so the port cannot be changed
    // during an operation.
    lineControls_.add(portDialog_->okButton());
    // The selection is the operation's input, taken at its click: nothing retargets it.
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui_->hexList, ui_->charList, ui_->defaultIndexBox}) {
        lineControls_.add(control);
    }
    // The fields belong to the operation while it runs: it reads and fills them.
    lineControls_.add(ui_->actionSaveSettings);
    lineControls_.add(ui_->actionLoadSettings);
    // The scan dialog's two line buttons follow the same lock, so a scan or commissioning cannot
    // start beside another operation.
    lineControls_.add(lineScanDialog_->startButton());
    lineControls_.add(lineScanDialog_->commissionButton());
    connect(&operations_.worker, &LineWorker::operationActiveChanged, this,
            &MainWindow::operationActiveChanged);
}

// On start it locks the controls and shows a busy cursor. On end it unlocks them, restores the
// cursor and shows a lost-port message that was held back.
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

// Records the lost port, shows the closed caption and starts the reopen watch.
void MainWindow::portLost(const QString& portName) {
    lostPort_ = portName;
    showPortState(portName, false);
    lostPortWatch_.start();
    // After the operation's own outcome, not in the middle of it.
    lostPortMessageDue_ = true;
    // With no operation running, the message goes out at once; otherwise
    // operationActiveChanged(false) shows it.
    if (!operations_.worker.operationActive()) {
        showLostPortMessage();
    }
}

// The due flag is cleared first, so a later end of an operation does not repeat the message. The
// port's device name is shown beside it.
void MainWindow::showLostPortMessage() {
    lostPortMessageDue_ = false;
    notifier_.showMessage(QStringLiteral("Связь с портом %1 (%2) потеряна! Порт откроется сам, "
                                         "когда устройство вернётся.")
                              .arg(lostPort_, operations_.portConnection.deviceFor(lostPort_)));
}

// Timer slot that tries to reopen the lost port.
void MainWindow::reopenLostPort() {
    // Skipped when no port is lost, while any operation runs (the reopen is itself an operation),
    // or while the port is absent; the next tick tries again.
    if (lostPort_.isEmpty() || operations_.worker.operationActive() ||
        !operations_.portConnection.present(lostPort_)) {
        return;
    }
    // portName is copied at the tick, so the report below can tell whether lostPort_ still names
    // the same port.
    runOperation([this, portName = lostPort_] {
        if (operations_.portConnection.reopen(portName)) {
            operations_.worker.reportToWindow([this, portName] {
                // Only the watch for this same port is ended. If connectPort cleared lostPort_
                // meanwhile, or another port was lost since, that state is left alone.
                if (lostPort_ == portName) {
                    lostPort_.clear();
                    lostPortWatch_.stop();
                }
                showPortState(portName, true);
            });
        }
    });
}

// Every job is wrapped with reportingFailures, so its failures reach notifier_. done and id pass
// straight through; id receives the job id that requestStop uses.
void MainWindow::runOperation(std::function<void()> job, std::function<void()> done,
                              LineWorker::JobId* id) {
    operations_.worker.startOperation(reportingFailures(notifier_, std::move(job)), std::move(done),
                                      id);
}

void MainWindow::connectControls() {
    IndexSelector* selector = indexSelector_.get();
    // Only the user's typing and choosing run the list handlers; the program rewrites the
    // lists from within them.
    connect(ui_->hexList->lineEdit(), &QLineEdit::textEdited, selector,
            &IndexSelector::hexListChanged);
    // activated fires only on a pick made in the list, not on setCurrentIndex from code.
    connect(ui_->hexList, &QComboBox::activated, selector, &IndexSelector::hexListChanged);
    connect(ui_->charList->lineEdit(), &QLineEdit::textEdited, selector,
            &IndexSelector::charListChanged);
    connect(ui_->charList, &QComboBox::activated, selector, &IndexSelector::charListChanged);
    connect(ui_->defaultIndexBox, &QCheckBox::toggled, selector,
            &IndexSelector::defaultIndexClicked);

    // A mode box's rule runs on every real change of its tick, whoever makes it.
    SettingsPanel* settings = settingsPanel_.get();
    // toggled fires on every change of the tick, including setChecked from code.
    connect(ui_->offlineModeBox, &QCheckBox::toggled, settings, &SettingsPanel::offlineModeClicked);
    connect(ui_->autonomousModeBox, &QCheckBox::toggled, settings,
            &SettingsPanel::autonomousModeClicked);

    connect(ui_->readSettingsButton, &QPushButton::clicked, this, &MainWindow::readSettings);
    connect(ui_->writeSettingsButton, &QPushButton::clicked, this, &MainWindow::writeSettings);
    connect(ui_->clearSettingsButton, &QPushButton::clicked, this, &MainWindow::clearSettings);
    connect(ui_->actionSaveSettings, &QAction::triggered, this, &MainWindow::saveSettingsFile);
    connect(ui_->actionLoadSettings, &QAction::triggered, this, &MainWindow::loadSettingsFile);
    connect(ui_->readOfflineButton, &QPushButton::clicked, this, &MainWindow::readOfflineSettings);
    connect(ui_->writeOfflineButton, &QPushButton::clicked, this,
            &MainWindow::writeOfflineSettings);
    connect(ui_->setIndexButton, &QPushButton::clicked, this, &MainWindow::setIndex);
    connect(ui_->cancelIndexButton, &QPushButton::clicked, this, &MainWindow::cancelIndex);
    connect(ui_->initMasterCardButton, &QPushButton::clicked, this, &MainWindow::initMasterCard);
    connect(ui_->memoryTestButton, &QPushButton::clicked, this, &MainWindow::runMemoryTest);
    connect(ui_->resetToFactoryButton, &QPushButton::clicked, this, &MainWindow::resetToFactory);
    connect(ui_->transferTestButton, &QPushButton::clicked, this, &MainWindow::runTransferTest);
    // The dialog's request runs the test on the index stored by runTransferTest.
    connect(restartWaitAndTransferTestDialog_,
            &RestartWaitAndTransferTestDialog::transferTestRequested, this,
            &MainWindow::startTransferTest);
    // Each window stops its own job alone.
    connect(restartWaitAndTransferTestDialog_, &RestartWaitAndTransferTestDialog::stopRequested,
            this, [this] { operations_.worker.requestStop(transferTestJob_); });
    connect(memoryTestDialog_, &MemoryTestDialog::closedByUser, this,
            [this] { operations_.worker.requestStop(memoryTestJob_); });
    LineScanDialog& lineScan = *lineScanDialog_;
    connect(ui_->actionLineScan, &QAction::triggered, this, &MainWindow::showLineScan);
    connect(&lineScan, &LineScanDialog::scanRequested, this, &MainWindow::runLineScan);
    connect(&lineScan, &LineScanDialog::stopRequested, this,
            [this] { operations_.worker.requestStop(lineScanJob_); });
    // A double-clicked scan row selects that index here, except while an operation runs, since the
    // selection is that operation's input.
    connect(&lineScan, &LineScanDialog::terminalChosen, this, [this](std::uint8_t index) {
        if (!operations_.worker.operationActive()) {
            indexSelector_->selectIndex(index);
        }
    });
    connect(&lineScan, &LineScanDialog::tickedChanged, this, [this](bool anyTicked) {
        // Enabled through lineControls_, which also locks this button during operations, rather
        // than directly on the button.
        lineControls_.setEnabled(lineScanDialog_->commissionButton(), anyTicked);
    });
    connect(&lineScan, &LineScanDialog::commissionRequested, this,
            &MainWindow::commissionTickedTerminals);
    connect(&lineScan, &LineScanDialog::reportRequested, this, &MainWindow::saveScanReport);
    // Each change of the scan's wait is stored at once; prepareAtStartup loads it back.
    connect(&lineScan, &LineScanDialog::answerWaitChanged, this,
            [store = &operations_.lineScanStore](int ms) { store->saveAnswerWaitMs(ms); });

    connect(ui_->portButton, &QPushButton::clicked, this, &MainWindow::showPortDialog);
    connect(ui_->actionConnectToPort, &QAction::triggered, this, &MainWindow::showPortDialog);
    connect(portDialog_, &PortDialog::portChosen, this, &MainWindow::connectPort);
    // close() goes through closeEvent, which stores the window size.
    connect(ui_->actionExit, &QAction::triggered, this, &QWidget::close);
    connect(ui_->actionAbout, &QAction::triggered, this, &MainWindow::showAboutBox);
    connect(ui_->configuratorButton, &QPushButton::clicked, this,
            &MainWindow::showConfiguratorOnTop);
    connect(ui_->actionConfigurator, &QAction::triggered, this, &MainWindow::showConfigurator);
    // A preset chosen in the configurator fills the settings fields.
    connect(configuratorDialog_, &ConfiguratorDialog::presetChosen, settings,
            &SettingsPanel::applyPreset);

    MonitorControls* monitor = monitorControls_.get();
    // Builds a slot that calls one MonitorControls handler under reportingFailures, so monitor
    // failures are reported the same way as worker jobs.
    const auto handle = [this, monitor](void (MonitorControls::*handler)()) {
        return reportingFailures(notifier_, [monitor, handler] { (monitor->*handler)(); });
    };
    connect(&monitor->timer(), &QTimer::timeout, monitor, handle(&MonitorControls::monitorTick));
    connect(ui_->startMonitorButton, &QPushButton::clicked, monitor,
            handle(&MonitorControls::startMonitor));
    connect(ui_->stopMonitorButton, &QPushButton::clicked, monitor,
            handle(&MonitorControls::stopMonitor));
    connect(ui_->clearMonitorButton, &QPushButton::clicked, monitor,
            handle(&MonitorControls::clearMonitor));
    connect(ui_->sendTextButton, &QPushButton::clicked, monitor,
            handle(&MonitorControls::sendText));
    connect(ui_->textToSendEdit, &QLineEdit::returnPressed, monitor,
            handle(&MonitorControls::sendTextOnEnter));
    connect(ui_->sendFileButton, &QPushButton::clicked, monitor,
            handle(&MonitorControls::sendFile));
    connect(ui_->actionSaveLog, &QAction::triggered, monitor, handle(&MonitorControls::saveLog));
    connect(ui_->actionOpenLog, &QAction::triggered, monitor, handle(&MonitorControls::openLog));
    // Opening or saving a journal changes the caption's suffix.
    connect(monitor, &MonitorControls::shownJournalChanged, this, &MainWindow::showCaption);
    addTrafficViews();
}

// Pairs the four view actions with their views. addTrafficViews and showStoredView both walk this
// list, so an action and its view always match.
std::array<std::pair<QAction*, TrafficView>, 4> MainWindow::viewItems() const {
    return {{{ui_->actionViewText, TrafficView::Text},
             {ui_->actionViewHex, TrafficView::Hex},
             {ui_->actionViewTimeStamps, TrafficView::TimeStamps},
             {ui_->actionViewFrames, TrafficView::Frames}}};
}

void MainWindow::addTrafficViews() {
    // The frame filter menu works on the rows model; showView enables it only in the Frames view.
    frameFilterMenu_ = new FrameFilterMenu(*ui_->menuView, monitorControls_->display().rowsModel());
    // A QActionGroup is exclusive by default, so exactly one view action stays ticked.
    auto* views = new QActionGroup(this);
    for (const auto& [item, view] : viewItems()) {
        views->addAction(item);
        // Copied by name: clang 14 cannot capture a structured binding.
        connect(item, &QAction::triggered, this, [this, view = view] {
            // A view the user picks is shown and stored; showStoredView restores it at the next
            // start.
            showView(view);
            operations_.windowStore.saveView(view);
        });
    }
}

void MainWindow::showView(TrafficView view) {
    monitorControls_->display().setView(view);
    frameFilterMenu_->setEnabled(view == TrafficView::Frames);
}

// setChecked does not emit triggered, so restoring the view does not store it again.
void MainWindow::showStoredView() {
    const TrafficView stored = operations_.windowStore.loadView();
    for (const auto& [item, view] : viewItems()) {
        item->setChecked(view == stored);
    }
    showView(stored);
}

// Widens and heightens the pane by however much the window exceeds its default size, never less
// than the default. With a default 800x600 window and pane (10,20,500x300), a 900x650 window gives
// (10,20,600x350).
void MainWindow::growTrafficPane() {
    const QSize extra = size() - defaultSize_;
    const QRect pane = defaultPaneGeometry_.adjusted(0, 0, std::max(0, extra.width()),
                                                     std::max(0, extra.height()));
    ui_->trafficPane->setGeometry(pane);
    // The rows view is kept on the same rectangle so switching views does not move the pane.
    monitorControls_->display().rowsView().setGeometry(pane);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A resize that arrives before monitorControls_ exists skips the growth, because the rows view
    // is reached through it.
    if (monitorControls_) {
        growTrafficPane();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // When maximized or full screen, the normal size is stored instead, so the next start opens a
    // normal window.
    operations_.windowStore.saveSize(isMaximized() || isFullScreen() ? normalGeometry().size()
                                                                     : size());
    QMainWindow::closeEvent(event);
}

// Starting state of the fields, the monitor, the traffic view and the scan wait.
void MainWindow::prepareAtStartup() {
    ui_->hexList->setCurrentIndex(0);
    ui_->charList->setCurrentIndex(0);
    ui_->autonomousModeBox->setChecked(false);
    // setChecked(false) on a box that is already unticked emits no toggled, so each mode rule is
    // run explicitly.
    settingsPanel_->autonomousModeClicked();
    ui_->offlineModeBox->setChecked(false);
    settingsPanel_->offlineModeClicked();
    ui_->defaultIndexBox->setChecked(true);
    ui_->autoOfflineChangeBox->setEnabled(false);
    ui_->smallMemoryButton->setChecked(true);
    monitorControls_->prepareAtStartup();
    showStoredView();
    // Loads the stored scan wait into the dialog before it is first shown.
    lineScanDialog_->setAnswerWaitMs(operations_.lineScanStore.loadAnswerWaitMs());
}

// The window appears only after both this open has finished and showWhenStarted has been called;
// whichever comes second calls show().
void MainWindow::openStoredPort() {
    const auto started = [this] {
        portOpenedAtStartup_ = true;
        if (showWhenStarted_) {
            show();
        }
    };
    runOperation(
        [this] {
            // When set aside, the store's first and second names appear in the message below.
            const auto setAside = operations_.portConnection.setAsideUnreadableStore();
            bool opened = false;
            const QString portName = operations_.portConnection.openStoredPort(opened);
            operations_.worker.reportToWindow([this, setAside, portName, opened] {
                if (setAside) {
                    notifier_.showMessage(
                        QStringLiteral("Файл настроек %1 не читается. Он сохранён как %2, "
                                       "Kalvor начинает с настройками по умолчанию.")
                            .arg(setAside->first, setAside->second));
                }
                portDialog_->showStoredChoice(portName);
                // NoPort means no stored choice, so no failure is shown for it.
                if (portName != PortStore::NoPort && !opened) {
                    portDialog_->showOpenFailure(operations_.portConnection.openFailure());
                    notifier_.showMessage(portName + QStringLiteral(" UNABLE!"));
                }
                showPortState(portName, opened);
            });
        },
        started);
}

// Asks for the window to be shown; if the startup open has not finished yet, the started callback
// shows it later.
void MainWindow::showWhenStarted() {
    showWhenStarted_ = true;
    if (portOpenedAtStartup_) {
        show();
    }
}

// Open ports get a caption with the port name and its baud rate; the monitor learns the port name
// only then.
void MainWindow::showPortState(const QString& portName, bool open) {
    portCaption_ = open ? QStringLiteral("Kalvor: ") + portName + QStringLiteral(", ") +
                              QString::number(operations_.portConnection.baudRate())
                        : NoPortCaption;
    if (open) {
        monitorControls_->setPortName(portName);
    }
    showCaption();
}

void MainWindow::showCaption() {
    const QString& journal = monitorControls_->shownJournal();
    // A shown journal is appended to the port caption after a dash.
    setWindowTitle(journal.isEmpty() ? portCaption_
                                     : portCaption_ + QStringLiteral(" - ") + journal);
}

void MainWindow::showPortDialog() {
    // exec is modal: the main window is blocked until the port dialog closes.
    portDialog_->exec();
}

// On the worker, connects to the chosen port and reads its failure straight away; the window side
// then shows the result.
void MainWindow::connectPort(const PortChoice& choice) {
    runOperation([this, choice] {
        const bool opened = operations_.portConnection.connect(choice);
        const OpenFailure failure = operations_.portConnection.openFailure();
        operations_.worker.reportToWindow([this, choice, opened, failure] {
            // The user's choice ends any watch for a lost port.
            lostPort_.clear();
            lostPortWatch_.stop();
            portDialog_->showOpenFailure(opened ? OpenFailure::None : failure);
            if (!opened) {
                // On failure the dialog's port ticks are cleared and the caption switches to the
                // no-port text.
                portDialog_->untickPorts();
                notifier_.showMessage(choice.portName + QStringLiteral(" UNABLE!"));
            }
            showPortState(choice.portName, opened);
            portDialog_->showDevices();
        });
    });
}

void MainWindow::showAboutBox() {
    aboutDialog_->exec();
}

void MainWindow::showConfigurator() {
    configuratorDialog_->show();
}

void MainWindow::showConfiguratorOnTop() {
    ConfiguratorDialog& configurator = *configuratorDialog_;
    // Changing window flags hides a visible widget, so show() and raise() follow.
    configurator.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    configurator.show();
    configurator.raise();
}

// Empties the fields, then reads the selected terminal's settings into them through
// viewFromWorker_.
void MainWindow::readSettings() {
    // The fields are emptied before the selection is checked, whatever that check says.
    clearSettings();
    runOnSelectedTerminal(
        [this](std::uint8_t index) { operations_.settings.readSettings(index, viewFromWorker_); });
}

// Checks the fields on the window side before any job is queued.
void MainWindow::writeSettings() {
    // The first refused field ends the write before anything is sent.
    const CheckedSettings checked = checkSettingsEntry(settingsPanel_->settingsEntry());
    if (!checked.settings) {
        notifier_.showMessage(invalidParameterMessage(checked.refused->caption));
        return;
    }
    // The checked settings are copied into the job, so edits made while it runs do not change what
    // is written.
    runOnSelectedTerminal([this, settings = *checked.settings](std::uint8_t index) {
        operations_.settings.writeSettings(index, settings, viewFromWorker_);
    });
}

// The file also records shownTerminal_, the terminal whose settings were last read into the
// fields, if any.
void MainWindow::saveSettingsFile() {
    const FieldsForFile fields = settingsFileFromFields(
        settingsPanel_->settingsEntry(), settingsPanel_->offlineEntry(), shownTerminal_);
    if (!fields.file) {
        notifier_.showMessage(fields.refusal);
        return;
    }
    const FileChooser::SaveChoice choice =
        fileChooser_.chooseSaveFile(QStringLiteral("Сохранить установки"), settingsFileFilter());
    // An empty path means the user cancelled.
    if (choice.path.isEmpty()) {
        return;
    }
    // Both the save and any failure message use the adjusted path.
    const QString path = settingsFilePath(choice.path);
    const QString failure =
        kalvor::saveSettingsFile(*fields.file, QDateTime::currentDateTime(), path);
    if (!failure.isEmpty()) {
        notifier_.showMessage(
            QStringLiteral("Установки не сохранены в файл %1: %2").arg(path, failure));
    }
}

void MainWindow::loadSettingsFile() {
    const QString path = fileChooser_.chooseFile(QStringLiteral("Загрузить установки"),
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
    // The fields now come from a file rather than a terminal, so a later save records no terminal.
    shownTerminal_.reset();
}

void MainWindow::readOfflineSettings() {
    clearOfflineSettings();
    runOnSelectedTerminal([this](std::uint8_t index) {
        operations_.settings.readOfflineSettings(index, viewFromWorker_);
    });
}

void MainWindow::writeOfflineSettings() {
    // Empty means the entered times were refused, and nothing is written.
    const auto times = operations_.settings.checkedOfflineTimes(settingsPanel_->offlineEntry());
    if (!times) {
        return;
    }
    // This write addresses the index the last selection check took, without checking again;
    // an index that check refused must not be written to.
    const int index = lastIndex();
    if (!isTerminalIndex(index)) {
        notifier_.showMessage(QString::fromUtf8(messages::WrongTerminalName));
        return;
    }
    runOperation([this, index = std::uint8_t(index), times = *times] {
        operations_.settings.writeOfflineSettings(index, times, viewFromWorker_);
    });
}

// checkedIndex returns 0 when the selection is refused; nothing runs then. Otherwise the index is
// narrowed to a byte and passed to the job.
void MainWindow::runOnSelectedTerminal(const std::function<void(std::uint8_t index)>& operation,
                                       LineWorker::JobId* job) {
    const int index = checkedIndex();
    if (index == 0) {
        return;
    }
    runOperation([operation, index = std::uint8_t(index)] { operation(index); }, {}, job);
}

void MainWindow::setIndex() {
    runOnSelectedTerminal(
        [this](std::uint8_t index) { operations_.service.setIndex(index, viewFromWorker_); });
}

void MainWindow::cancelIndex() {
    runOnSelectedTerminal(
        [this](std::uint8_t index) { operations_.service.cancelIndex(index, viewFromWorker_); });
}

void MainWindow::resetToFactory() {
    runOnSelectedTerminal(
        [this](std::uint8_t index) { operations_.service.resetToFactory(index, viewFromWorker_); });
}

// This service call takes no view, so it reports nothing back through viewFromWorker_.
void MainWindow::initMasterCard() {
    runOnSelectedTerminal(
        [this](std::uint8_t index) { operations_.service.initMasterCard(index); });
}

void MainWindow::runMemoryTest() {
    runOnSelectedTerminal(
        [this, smallMemory = ui_->smallMemoryButton->isChecked()](std::uint8_t index) {
            operations_.service.runMemoryTest(index, smallMemory, viewFromWorker_);
        },
        &memoryTestJob_);
}

// Only opens the dialog. The checked index is kept in transferTestIndex_ until the dialog asks
// startTransferTest to run.
void MainWindow::runTransferTest() {
    if (operations_.worker.operationActive()) {
        return;
    }
    const int index = checkedIndex();
    if (index == 0) {
        return;
    }
    transferTestIndex_ = std::uint8_t(index);
    restartWaitAndTransferTestDialog_->openForTransferTest();
}

void MainWindow::startTransferTest() {
    RestartWaitAndTransferTestDialog& progress = *restartWaitAndTransferTestDialog_;
    // Marked running before the job is queued; the done callback clears the mark when the
    // operation ends.
    progress.setTransferTestRunning(true);
    runOperation(
        [this, index = transferTestIndex_] {
            operations_.service.runTransferTest(index, transferTestFromWorker_);
        },
        [&progress] { progress.setTransferTestRunning(false); }, &transferTestJob_);
    // A job id of 0 after the call is taken as no job started, so the dialog goes back to idle at
    // once.
    if (transferTestJob_ == 0) {
        progress.setTransferTestRunning(false);
    }
}

// The scan dialog is not modal; it is brought to the front and given focus.
void MainWindow::showLineScan() {
    LineScanDialog& dialog = *lineScanDialog_;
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
                 [this, outcome] { lineScanDialog_->scanEnded(*outcome); }, &lineScanJob_);
}

// Writes the main window's checked settings to each ticked scan terminal.
void MainWindow::commissionTickedTerminals() {
    LineScanDialog& dialog = *lineScanDialog_;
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
    // Shared by the job and done callbacks; stays false unless writeSettingsToEach returns true.
    auto completed = std::make_shared<bool>(false);
    runOperation(
        [this, settings = *checked.settings, typeCode = settingsPanel_->shownTypeCode(),
         terminals = dialog.tickedTerminals(), completed] {
            *completed = operations_.settings.writeSettingsToEach(settings, typeCode, terminals,
                                                                  commissioningFromWorker_);
        },
        [this, completed] { lineScanDialog_->commissioningEnded(*completed); }, &lineScanJob_);
}

void MainWindow::saveScanReport() {
    const FileChooser::SaveChoice choice =
        fileChooser_.chooseSaveFile(QStringLiteral("Сохранить отчёт"), scanReportFilter());
    if (choice.path.isEmpty()) {
        return;
    }
    // Both the save and any failure message use the adjusted path; the rows come from the scan
    // dialog as they are now.
    const QString path = scanReportPath(choice.path);
    const QString failure = kalvor::saveScanReport(lineScanDialog_->reportRows(), path);
    if (!failure.isEmpty()) {
        notifier_.showMessage(QStringLiteral("Отчёт не сохранён в файл %1: %2").arg(path, failure));
    }
}

// These index methods forward to indexSelector_ so that worker-side code reaches the selector
// through the window.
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

// Records which terminal and type code the fields now show, for saveSettingsFile.
void MainWindow::showSettings(std::uint8_t index, const ControllerSettings& settings) {
    shownTerminal_ = TerminalRecord{index, settings.typeCode};
    settingsPanel_->showSettings(settings);
}

void MainWindow::clearOfflineSettings() {
    settingsPanel_->clearOfflineSettings();
}

void MainWindow::showOfflineSettings(const OfflineSettings& settings) {
    settingsPanel_->showOfflineSettings(settings);
}

void MainWindow::showRestartWait(const QString& caption) {
    restartWaitAndTransferTestDialog_->showRestartWait(caption);
}

void MainWindow::hideRestartWait() {
    restartWaitAndTransferTestDialog_->hide();
}

void MainWindow::showMemoryTest() {
    memoryTestDialog_->show();
    // repaint paints at once rather than waiting for the event loop, so the dialog shows before
    // the test begins.
    memoryTestDialog_->repaint();
}

void MainWindow::closeMemoryTest() {
    // accept closes the memory test dialog.
    memoryTestDialog_->accept();
}

}  // namespace kalvor
