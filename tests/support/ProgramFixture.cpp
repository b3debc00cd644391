/*
 * Builds the whole program on the simulated line with a settings store of its own, and reads back
 * what it wrote, said and shows. The order of steps in the constructor matters: settings path,
 * stored port, line setup, and only then the Program, which sees all three at start-up.
 */
#include "ProgramFixture.h"

#include "serial/PortStore.h"
#include "ui/MonitorControls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

using namespace kalvor;

namespace {
const QString StoreKey = QStringLiteral("Software\\Kalvor");
}

ProgramFixture::ProgramFixture(const QString& storedPort,
                               const std::function<void(sim::VirtualLine&)>& beforeStart,
                               std::optional<PortStore::RunDevice> runDevice,
                               LineWorker::Mode lineWork) {
    // Points native user-scope settings into the temporary directory before any store is opened.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    if (!storedPort.isEmpty()) {
        // An empty port writes nothing, leaving the store as it is on a first run.
        openSettingsStore(StoreKey)->setValue(QStringLiteral("ComSettings/Port"), storedPort);
    }
    if (beforeStart) {
        beforeStart(line);
    }
    program = std::make_unique<Program>(Seams{line, line, notifier, fileChooser, lineWork,
                                              PortStore(StoreKey, std::move(runDevice))});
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

void ProgramFixture::finishSavingLogs() {
    // Waits for the journal writer to go idle, then delivers posted events so that what became of
    // the saved journals reaches the notifier.
    window().monitorControls().journalWriter().waitUntilIdle();
    QCoreApplication::sendPostedEvents();
}

QVariant ProgramFixture::storedValue(const QString& key) const {
    return openSettingsStore(StoreKey)->value(key);
}

QStringList ProgramFixture::texts(const QStringList& edits) const {
    QStringList shown;
    for (const QString& name : edits) {
        shown.append(find<QLineEdit>(name.toLatin1().constData())->text());
    }
    return shown;
}

QStringList ProgramFixture::ticked(const QStringList& boxes) const {
    QStringList names;
    for (const QString& name : boxes) {
        if (find<QCheckBox>(name.toLatin1().constData())->isChecked()) {
            names.append(name);
        }
    }
    return names;
}
