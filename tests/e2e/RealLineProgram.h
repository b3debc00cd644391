#pragma once

#include "Program.h"
#include "QSerialLineDevice.h"
#include "QtClock.h"
#include "RecordingNotifier.h"
#include "ScriptedFileChooser.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

// The whole program as main() assembles it, with the real serial device and the wall clock, but
// a recording message box and a settings store of its own in which COM1 is `device`.
class RealLineProgram {
public:
    explicit RealLineProgram(const QString& device);
    ~RealLineProgram();

    TForm1& window() { return program->mainWindow(); }

    template <class Control>
    Control* find(const char* name) const {
        return program->mainWindow().findChild<Control*>(QLatin1String(name));
    }
    void click(const char* button) { find<QPushButton>(button)->click(); }

    QTemporaryDir settingsDir;
    QtClock clock;
    QSerialLineDevice line;
    RecordingNotifier notifier;
    ScriptedFileChooser fileChooser;
    std::unique_ptr<Program> program;
};
