/*
 * Sets up the main window: its designer layout, the serial port and frame exchange it owns, and
 * the operation objects that share them. It also wires buttons and menu actions to the secondary
 * dialogs. The operations are created in dependency order, each taking the window and the objects
 * made before it. FormCreate() then sets the starting state of the controls through them. The
 * secondary dialogs are attached after construction; until then the handlers that open them do
 * nothing.
 */
#include "TForm1.h"

#include "Controls.h"
#include "LineMonitor.h"
#include "RawSender.h"
#include "ServiceOperations.h"
#include "SettingsOperations.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm6.h"
#include "TerminalSelection.h"
#include "ui_TForm1.h"

TForm1::TForm1(const Seams& seams, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::TForm1>()),
      port_(seams.line, seams.clock),
      exchange_(port_, seams.clock) {
    ui_->setupUi(this);
    // The layout's fonts are given in pixels; a .ui file can only say points.
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QFont paneFont = ui_->RichEdit1->font();
    paneFont.setPixelSize(12);
    ui_->RichEdit1->setFont(paneFont);
    move(17, 3);
    selection_ = std::make_unique<TerminalSelection>(*this, seams.notifier);
    // Settings needs the selection and service needs settings. The monitor must exist before the
    // raw sender, which takes the monitor's pane. Reordering these lines would dereference empty
    // pointers.
    settings_ = std::make_unique<SettingsOperations>(*this, exchange_, *selection_, seams.notifier);
    service_ = std::make_unique<ServiceOperations>(*this, exchange_, *selection_, *settings_,
                                                   seams.notifier);
    monitor_ = std::make_unique<LineMonitor>(*this, exchange_, seams.notifier);
    rawSender_ = std::make_unique<RawSender>(*this, port_, monitor_->pane(), seams.fileChooser,
                                             seams.notifier);
    // The exchange asks at each use, so it follows the radio button's current state rather than
    // its state at start-up.
    exchange_.smallMemorySelected = [this] { return ui_->RadioButton1->isChecked(); };

    connect(ui_->Button7, &QPushButton::clicked, this, [this] { showPortDialog(); });
    connect(ui_->actionConnectToPort, &QAction::triggered, this, [this] { showPortDialog(); });
    connect(ui_->actionExit, &QAction::triggered, this, &QWidget::close);
    connect(ui_->actionAbout, &QAction::triggered, this, [this] { showAboutBox(); });
    connect(ui_->Button17, &QPushButton::clicked, this, [this] { Button17Click(); });
    connect(ui_->actionConfigurator, &QAction::triggered, this, [this] { N3Click(); });
    // Runs last because it calls into settings_ and monitor_, which exist only from here on.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    exchange_.Templates = CommandTemplates::standard();
    ui_->ComboBox1->setCurrentIndex(0);
    ui_->ComboBox2->setCurrentIndex(0);
    // The hex list turns typed letters into capitals from the selection's own set-up on.
    ui_->CheckBox5->setChecked(false);
    // setChecked() emits no clicked signal, so the click handler is called by hand to apply the
    // state just set.
    settings_->CheckBox5Click();
    ui_->CheckBox2->setChecked(false);
    settings_->CheckBox2Click();
    ui_->CheckBox3->setChecked(true);
    ui_->CheckBox21->setEnabled(false);
    ui_->RadioButton1->setChecked(true);
    monitor_->prepareAtStartup();
    exchange_.MemoryTestActive = false;
    service_->TransferTestActive = false;
}

void TForm1::showPortDialog() {
    if (portDialog_ != nullptr) {
        // Modal: returns only when the dialog closes.
        portDialog_->exec();
    }
}

void TForm1::showAboutBox() {
    if (aboutBox_ != nullptr) {
        aboutBox_->exec();
    }
}

void TForm1::Button17Click() {
    if (configurator_ == nullptr) {
        return;
    }
    // Kept above every other window, where it stays without being moved or resized.
    configurator_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    configurator_->show();
    configurator_->raise();
}

void TForm1::N3Click() {
    if (configurator_ != nullptr) {
        // Shows the same configurator without setting the stay-on-top flag; it keeps that flag if
        // Button17Click() set it earlier.
        configurator_->show();
    }
}
