#pragma once

#include "BenchSetUp.h"
#include "ScriptedFileChooser.h"
#include "VirtualLine.h"
#include "app/Program.h"
#include "ui/MainWindow.h"

#include <QApplication>

// The whole program on a simulated line, its line work run at once on the bench's thread, with
// the main window shown.
struct SimulatedLineProgram {
    SimulatedLineProgram() {
        window.show();
        QApplication::processEvents();
    }

    sim::VirtualLine line;
    MessagesToStandardError notifier;
    ScriptedFileChooser fileChooser;
    kalvor::Program program{
        kalvor::Seams{line, line, notifier, fileChooser, kalvor::LineWorker::Mode::CallerThread}};
    kalvor::MainWindow& window = program.mainWindow();
};
