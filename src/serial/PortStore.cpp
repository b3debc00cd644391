#include "serial/PortStore.h"

#include "serial/NetworkAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <mutex>

namespace kalvor {

std::unique_ptr<QSettings> openSettingsStore(const QString& storeKey) {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + storeKey,
                                       QSettings::NativeFormat);
#else
    const QString name = storeKey.section(QLatin1Char('\\'), -1);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
#endif
}

namespace {
bool readableAsText(const QByteArray& content) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(content);
    if (utf8.hasError()) {
        return false;
    }
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
               c != QLatin1Char('\n');
    });
}
}  // namespace

std::optional<std::pair<QString, QString>> PortStore::setAsideUnreadable() const {
    QString path;
    {
        auto store = openSettingsStore(storeKey_);
        path = store->fileName();
        // No file yet, or the registry, which has no file to read.
        if (!QFileInfo(path).isFile()) {
            return std::nullopt;
        }
        QFile file(path);
        if (store->status() == QSettings::NoError && file.open(QIODevice::ReadOnly) &&
            readableAsText(file.readAll())) {
            return std::nullopt;
        }
    }
    const QString keptAs = path + QStringLiteral(".unreadable");
    QFile::remove(keptAs);
    if (!QFile::rename(path, keptAs)) {
        return std::nullopt;
    }
    return std::make_pair(path, keptAs);
}

void PortStore::savePortName(const QString& portName) const {
    auto store = openSettingsStore(storeKey_);
    store->setValue(QStringLiteral("ComSettings/Port"), portName);
}

struct PortStore::SharedRunDevice {
    std::mutex mutex;
    std::optional<RunDevice> runDevice;
};

PortStore::PortStore(QString storeKey, std::optional<RunDevice> runDevice)
    : storeKey_(std::move(storeKey)), runDevice_(std::make_shared<SharedRunDevice>()) {
    runDevice_->runDevice = std::move(runDevice);
}

std::optional<PortStore::RunDevice> PortStore::runDevice() const {
    std::lock_guard lock(runDevice_->mutex);
    return runDevice_->runDevice;
}

QString PortStore::startupPortName() const {
    const auto run = runDevice();
    return run ? run->portName : loadPortName();
}

void PortStore::endRunDevice() const {
    std::lock_guard lock(runDevice_->mutex);
    runDevice_->runDevice.reset();
}

QString PortStore::loadPortName() const {
    auto store = openSettingsStore(storeKey_);
    return store->value(QStringLiteral("ComSettings/Port"), NoPort).toString();
}

void PortStore::saveLineSettings(const LineSettings& s) const {
    auto store = openSettingsStore(storeKey_);
    store->beginGroup(QStringLiteral("DCB"));
    const auto saveDouble = [&store](const char* name, std::uint32_t value) {
        QByteArray raw(sizeof(double), '\0');
        qToLittleEndian(double(value), raw.data());
        store->setValue(QLatin1String(name), raw);
    };
    const auto saveInt = [&store](const char* name, std::int32_t value) {
        store->setValue(QLatin1String(name), value);
    };
    saveDouble("DCBlength", s.DCBlength);
    saveDouble("BaudRate", s.BaudRate);
    saveDouble("fBinary", s.fBinary);
    saveDouble("fParity", s.fParity);
    saveDouble("fOutxCtsFlow", s.fOutxCtsFlow);
    saveDouble("fOutxDsrFlow", s.fOutxDsrFlow);
    saveDouble("fDtrControl", s.fDtrControl);
    saveDouble("fDsrSensitivity", s.fDsrSensitivity);
    saveDouble("fTXContinueOnXoff", s.fTXContinueOnXoff);
    saveDouble("fOutX", s.fOutX);
    saveDouble("fInX", s.fInX);
    saveDouble("fErrorChar", s.fErrorChar);
    saveDouble("fNull", s.fNull);
    saveDouble("fRtsControl", s.fRtsControl);
    saveDouble("fAbortOnError", s.fAbortOnError);
    saveDouble("fDummy2", s.fDummy2);
    saveInt("XonLim", s.XonLim);
    saveInt("XoffLim", s.XoffLim);
    saveInt("ByteSize", s.ByteSize);
    saveInt("Parity", s.Parity);
    saveInt("StopBits", s.StopBits);
    // The character fields are signed, as the driver declares them.
    saveInt("XonChar", static_cast<signed char>(s.XonChar));
    saveInt("XoffChar", static_cast<signed char>(s.XoffChar));
    saveInt("ErrorChar", static_cast<signed char>(s.ErrorChar));
    saveInt("EofChar", static_cast<signed char>(s.EofChar));
    saveInt("EvtChar", static_cast<signed char>(s.EvtChar));
    saveInt("wReserved1", s.wReserved1);
    store->endGroup();
}

bool PortStore::mapsNames() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

QString PortStore::conventionalDevice(const QString& portName) {
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = comName.match(portName);
    if (!match.hasMatch()) {
        return portName;
    }
    return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
}

QString PortStore::storedDevice(const QString& portName) const {
    auto store = openSettingsStore(storeKey_);
    return store->value(QStringLiteral("Ports/") + portName).toString();
}

void PortStore::storeDevice(const QString& portName, const QString& device) const {
    auto store = openSettingsStore(storeKey_);
    const QString key = QStringLiteral("Ports/") + portName;
    if (device.isEmpty()) {
        store->remove(key);
    } else {
        store->setValue(key, device);
    }
}

QString PortStore::deviceFor(const QString& portName) const {
    if (const auto run = runDevice();
        run && portName.compare(run->portName, Qt::CaseInsensitive) == 0) {
        return run->device;
    }
    if (!mapsNames() || QDir::isAbsolutePath(portName) || NetworkAddress::isNetworkForm(portName)) {
        return portName;
    }
    const QString stored = storedDevice(portName);
    return stored.isEmpty() ? conventionalDevice(portName) : stored;
}

}  // namespace kalvor
