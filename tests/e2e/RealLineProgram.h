#pragma once

#include "RecordingNotifier.h"
#include "ScriptedFileChooser.h"
#include "app/Program.h"
#include "serial/PortLineDevice.h"
#include "serial/QtClock.h"
#include "ui/MainWindow.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

// The whole program as main() assembles it, with the real serial device and the wall clock, but
// a recording message box and a settings store of its own in which COM1 is `device`.
class RealLineProgram {
public:
    enum class Port {
        Stored,      // the store names COM1 and its device
        ForThisRun,  // an empty store, and the device given as kalvor --port gives it
    };

    explicit RealLineProgram(const QString& device, Port port = Port::Stored);
    ~RealLineProgram();

    kalvor::MainWindow& window() { return program->mainWindow(); }

    template <class Control>
    Control* find(const char* name) const {
        return program->mainWindow().findChild<Control*>(QLatin1String(name));
    }
    // Clicks, and lets the window thread work until the line work it started has ended.
    void click(const char* button);
    void waitForLineWork();

    QTemporaryDir settingsDir;
    kalvor::PortStore store;
    kalvor::QtClock clock;
    kalvor::PortLineDevice line;
    RecordingNotifier notifier;
    ScriptedFileChooser fileChooser;
    std::unique_ptr<kalvor::Program> program;
};
