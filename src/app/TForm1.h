#pragma once

#include "FrameExchange.h"
#include "SerialPort.h"

#include <QMainWindow>
#include <memory>

namespace Ui {
class TForm1;
}
class Clock;
class FileChooser;
class LineDevice;
class LineMonitor;
class Notifier;
class RawSender;
class ServiceOperations;
class SettingsOperations;
class TerminalSelection;
class TForm2;
class TForm3;
class TForm6;

// What the program touches of the outside world; main() gives the real ones, tests fakes.
struct Seams {
    LineDevice& line;
    Clock& clock;
    Notifier& notifier;
    FileChooser& fileChooser;
};

// The main window: owns the serial port, the shared state and the operations of every group.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const Seams& seams, QWidget* parent = nullptr);
    ~TForm1() override;

    // The secondary windows are created after this one; it reaches them from then on.
    void attachPortDialog(TForm2* portDialog) { portDialog_ = portDialog; }
    void attachAboutBox(TForm3* aboutBox) { aboutBox_ = aboutBox; }
    void attachConfigurator(TForm6* configurator) { configurator_ = configurator; }

    SerialPort& port() { return port_; }
    FrameExchange& exchange() { return exchange_; }
    TerminalSelection& selection() { return *selection_; }
    SettingsOperations& settings() { return *settings_; }
    ServiceOperations& service() { return *service_; }
    LineMonitor& monitor() { return *monitor_; }
    RawSender& rawSender() { return *rawSender_; }

private:
    void FormCreate();
    void showPortDialog();
    void showAboutBox();
    void Button17Click();
    void N3Click();

    std::unique_ptr<Ui::TForm1> ui_;
    SerialPort port_;
    FrameExchange exchange_;
    std::unique_ptr<TerminalSelection> selection_;
    std::unique_ptr<SettingsOperations> settings_;
    std::unique_ptr<ServiceOperations> service_;
    std::unique_ptr<LineMonitor> monitor_;
    std::unique_ptr<RawSender> rawSender_;
    TForm2* portDialog_ = nullptr;
    TForm3* aboutBox_ = nullptr;
    TForm6* configurator_ = nullptr;
};
