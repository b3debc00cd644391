#include "RealLineProgram.h"

#include "serial/PortStore.h"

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
}

RealLineProgram::~RealLineProgram() = default;
