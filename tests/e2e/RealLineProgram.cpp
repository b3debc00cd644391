#include "RealLineProgram.h"

#include "serial/PortStore.h"

#include <QtTest>

using namespace kalvor;

namespace {
const QString StoreKey = QStringLiteral("Software\\Kalvor");
}

RealLineProgram::RealLineProgram(const QString& device) : line(PortStore(StoreKey)) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    {
        auto store = openSettingsStore(StoreKey);
        store->setValue(QStringLiteral("ComSettings/Port"), QStringLiteral("COM1"));
        store->setValue(QStringLiteral("Ports/COM1"), device);
    }
    program = std::make_unique<Program>(Seams{line, clock, notifier, fileChooser});
    waitForLineWork();
}

void RealLineProgram::click(const char* button) {
    find<QPushButton>(button)->click();
    waitForLineWork();
}

void RealLineProgram::waitForLineWork() {
    QTRY_VERIFY_WITH_TIMEOUT(!program->lineWorker().operationActive(), 120'000);
}

RealLineProgram::~RealLineProgram() = default;
