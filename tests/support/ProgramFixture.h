#pragma once

#include "RecordingNotifier.h"
#include "ScriptedFileChooser.h"
#include "VirtualLine.h"
#include "app/Program.h"
#include "serial/PortStore.h"
#include "ui/MainWindow.h"

#include <QList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// The whole program as main() assembles it, but on the simulated line and clock, with a
// recording message box and a settings store of its own.
class ProgramFixture {
public:
    // `storedPort` is what the store names before start-up; empty for a first run.
    // `beforeStart` may set up the line (terminals, missing ports) before the program starts.
    // `runDevice` is a device given for this run alone, as kalvor --port gives one.
    // `lineWork`: the line work runs at once on the test's thread, or, as in the program, on a
    // thread of its own.
    explicit ProgramFixture(
        const QString& storedPort = QStringLiteral("COM1"),
        const std::function<void(sim::VirtualLine&)>& beforeStart = {},
        std::optional<kalvor::PortStore::RunDevice> runDevice = {},
        kalvor::LineWorker::Mode lineWork = kalvor::LineWorker::Mode::CallerThread);
    ~ProgramFixture();

    kalvor::MainWindow& window() { return program->mainWindow(); }

    template <class Control>
    Control* find(const char* name) const {
        return program->mainWindow().findChild<Control*>(QLatin1String(name));
    }

    // The texts of the named edits, and the names of the boxes among `boxes` that are ticked.
    QStringList texts(const QStringList& edits) const;
    QStringList ticked(const QStringList& boxes) const;

    // The bytes of every write, in order.
    QList<QByteArray> frames() const;
    // Forgets what was written and said so far.
    void clearRecords();
    // Lets the journals being saved be written, and what became of them be told.
    void finishSavingLogs();
    // A stored value of the settings store, e.g. "ComSettings/Port".
    QVariant storedValue(const QString& key) const;

    QTemporaryDir settingsDir;
    sim::VirtualLine line;
    RecordingNotifier notifier;
    ScriptedFileChooser fileChooser;
    std::unique_ptr<kalvor::Program> program;
};
