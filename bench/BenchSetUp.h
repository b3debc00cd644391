#pragma once

#include "protocol/Notifier.h"
#include "serial/PortStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdio>

// A bench runs with or without a display: offscreen when there is none. Call before the
// application is made.
inline void drawOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// A settings store of the bench's own, naming COM1 as the port: the user's stays untouched.
class BenchSettingsStore {
public:
    BenchSettingsStore() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        kalvor::openSettingsStore(kalvor::PortStore::DefaultKey)
            ->setValue(QStringLiteral("ComSettings/Port"), QStringLiteral("COM1"));
    }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// The program's messages, which nobody answers in a bench, on standard error.
class MessagesToStandardError : public kalvor::Notifier {
public:
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};
