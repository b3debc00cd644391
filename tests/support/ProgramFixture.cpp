#include "ProgramFixture.h"

#include "SettingsStore.h"

namespace {
const QString StoreKey = QStringLiteral("Software\\Kalvor");
}

ProgramFixture::ProgramFixture(const QString& storedPort,
                               const std::function<void(sim::VirtualLine&)>& beforeStart) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    if (!storedPort.isEmpty()) {
        openSettingsStore(StoreKey)->setValue(QStringLiteral("ComSettings/Port"), storedPort);
    }
    if (beforeStart) {
        beforeStart(line);
    }
    program = std::make_unique<Program>(Seams{line, line, notifier, fileChooser});
}

ProgramFixture::~ProgramFixture() = default;

QList<QByteArray> ProgramFixture::frames() const {
    QList<QByteArray> written;
    for (const auto& write : line.writes()) {
        written.append(write.bytes);
    }
    return written;
}

void ProgramFixture::clearRecords() {
    line.clearLog();
    notifier.messages.clear();
}

QVariant ProgramFixture::storedValue(const QString& key) const {
    return openSettingsStore(StoreKey)->value(key);
}
