/*
 * Builds the whole program over a real serial device with a temporary settings directory. COM1
 * either gets the device stored in the settings, or gets it for this run only. Construction and
 * each click wait until the line worker reports no active operation.
 */
#include "RealLineProgram.h"

#include "serial/PortStore.h"

#include <QtTest>

using namespace kalvor;

namespace {
const QString StoreKey = QStringLiteral("Software\\Kalvor");
}

RealLineProgram::RealLineProgram(const QString& device, Port port)
    : store(StoreKey, port == Port::ForThisRun
                          ? std::optional(PortStore::RunDevice{QStringLiteral("COM1"), device})
                          : std::nullopt),
      line(store) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    if (port == Port::Stored) {
        auto settings = openSettingsStore(StoreKey);
        settings->setValue(QStringLiteral("ComSettings/Port"), QStringLiteral("COM1"));
        settings->setValue(QStringLiteral("Ports/COM1"), device);
    }
    program = std::make_unique<Program>(
        Seams{line, clock, notifier, fileChooser, LineWorker::Mode::OwnThread, store});
    waitForLineWork();
}

void RealLineProgram::click(const char* button) {
    find<QPushButton>(button)->click();
    waitForLineWork();
}

void RealLineProgram::waitForLineWork() {
    // QTRY_VERIFY_WITH_TIMEOUT processes events while it polls, for up to 120 000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!program->lineWorker().operationActive(), 120'000);
}

RealLineProgram::~RealLineProgram() = default;
