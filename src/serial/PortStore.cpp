/*
 * Reads and writes the port's settings in a per-user QSettings store, opening a fresh store object
 * for each call. The port name sits under ComSettings/Port, the line settings under DCB as the
 * serial driver's fields, and per-name devices under Ports. deviceFor turns a COM name into a
 * device, with a run-only device, shared among copies, ahead of the store.
 */
#include "serial/PortStore.h"

#include "serial/NetworkAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <mutex>

namespace kalvor {

std::unique_ptr<QSettings> openSettingsStore(const QString& storeKey) {
#ifdef Q_OS_WIN
    // On Windows the key becomes a registry path under HKEY_CURRENT_USER.
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + storeKey,
                                       QSettings::NativeFormat);
#else
    // Elsewhere only the part after the last backslash is kept and used as both organization and
    // application, e.g. Software\Kalvor gives Kalvor.
    const QString name = storeKey.section(QLatin1Char('\\'), -1);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
#endif
}

namespace {
// Text is readable when it decodes as UTF-8 and has no control character below 0x20 other than
// tab, CR and LF; a NUL byte, for one, fails it.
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
        // The store and the file live in this block so both are closed before the rename below.
        auto store = openSettingsStore(storeKey_);
        path = store->fileName();
        // No file yet, or the registry, which has no file to read.
        if (!QFileInfo(path).isFile()) {
            return std::nullopt;
        }
        QFile file(path);
        // A file that reads as text but that QSettings reports an error for, such as a format
        // error, is set aside as well.
        if (store->status() == QSettings::NoError && file.open(QIODevice::ReadOnly) &&
            readableAsText(file.readAll())) {
            return std::nullopt;
        }
    }
    const QString keptAs = path + QStringLiteral(".unreadable");
    // QFile::rename does not replace an existing file, so an earlier copy is removed first; if the
    // rename still fails, nothing is reported.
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

// Held through a shared_ptr so every copy of the store sees one run device; the mutex guards it
// across threads.
struct PortStore::SharedRunDevice {
    std::mutex mutex;
    std::optional<RunDevice> runDevice;
};

PortStore::PortStore(QString storeKey, std::optional<RunDevice> runDevice)
    : storeKey_(std::move(storeKey)), runDevice_(std::make_shared<SharedRunDevice>()) {
    runDevice_->runDevice = std::move(runDevice);
}

std::optional<PortStore::RunDevice> PortStore::runDevice() const {
    // Returns a copy taken under the lock, so the caller reads it without holding the mutex.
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
    // NoPort when the key was never written.
    return store->value(QStringLiteral("ComSettings/Port"), NoPort).toString();
}

namespace {
// The line settings as the Windows serial driver's record (DCB) has them, which is what the
// store keeps: its length, the flag word's fields from bit 0 up, then the numbers and
// characters.
constexpr std::uint32_t RecordLength = 28;

struct FlagField {
    const char* name;
    int width;
    std::uint32_t value;
};

// The numbers the driver record uses for each choice; a value outside the enumerators yields 0.
std::uint32_t recordValue(LineSettings::DtrControl dtr) {
    switch (dtr) {
        case LineSettings::DtrControl::Disable:
            return 0;
        case LineSettings::DtrControl::Enable:
            return 1;
        case LineSettings::DtrControl::Handshake:
            return 2;
    }
    return 0;
}

std::uint32_t recordValue(LineSettings::RtsControl rts) {
    switch (rts) {
        case LineSettings::RtsControl::Disable:
            return 0;
        case LineSettings::RtsControl::Enable:
            return 1;
        case LineSettings::RtsControl::Handshake:
            return 2;
        case LineSettings::RtsControl::Toggle:
            return 3;
    }
    return 0;
}

std::int32_t recordValue(LineSettings::Parity parity) {
    switch (parity) {
        case LineSettings::Parity::None:
            return 0;
        case LineSettings::Parity::Odd:
            return 1;
        case LineSettings::Parity::Even:
            return 2;
        case LineSettings::Parity::Mark:
            return 3;
        case LineSettings::Parity::Space:
            return 4;
    }
    return 0;
}

std::int32_t recordValue(LineSettings::StopBits stopBits) {
    switch (stopBits) {
        case LineSettings::StopBits::One:
            return 0;
        case LineSettings::StopBits::OneAndHalf:
            return 1;
        case LineSettings::StopBits::Two:
            return 2;
    }
    return 0;
}

// Fields in bit order from bit 0; the widths add up to 32, with fDummy2 filling bits 15 to 31.
std::array<FlagField, 14> flagFields(const LineSettings& s) {
    return {{
        {"fBinary", 1, s.binary},
        {"fParity", 1, s.parityCheck},
        {"fOutxCtsFlow", 1, s.ctsFlow},
        {"fOutxDsrFlow", 1, s.dsrFlow},
        {"fDtrControl", 2, recordValue(s.dtrControl)},
        {"fDsrSensitivity", 1, s.dsrSensitivity},
        {"fTXContinueOnXoff", 1, s.txContinueOnXoff},
        {"fOutX", 1, s.xonXoffOut},
        {"fInX", 1, s.xonXoffIn},
        {"fErrorChar", 1, s.replaceErrors},
        {"fNull", 1, s.discardNulls},
        {"fRtsControl", 2, recordValue(s.rtsControl)},
        {"fAbortOnError", 1, s.abortOnError},
        {"fDummy2", 17, 0},
    }};
}
}  // namespace

std::uint32_t PortStore::flagWord(const LineSettings& settings) {
    std::uint32_t word = 0;
    int shift = 0;
    for (const FlagField& field : flagFields(settings)) {
        // Each value is shifted past the widths before it and is not masked, so it must fit its
        // width; e.g. ctsFlow alone with RTS handshake gives 1<<2 | 2<<12 = 0x2004.
        word |= field.value << shift;
        shift += field.width;
    }
    return word;
}

void PortStore::saveLineSettings(const LineSettings& s) const {
    auto store = openSettingsStore(storeKey_);
    store->beginGroup(QStringLiteral("DCB"));
    // A count or flag is stored as the 8 little-endian bytes of a double, e.g. a baud rate of 9600
    // as the bytes of 9600.0.
    const auto saveDouble = [&store](const char* name, std::uint32_t value) {
        QByteArray raw(sizeof(double), '\0');
        qToLittleEndian(double(value), raw.data());
        store->setValue(QLatin1String(name), raw);
    };
    const auto saveInt = [&store](const char* name, std::int32_t value) {
        store->setValue(QLatin1String(name), value);
    };
    saveDouble("DCBlength", RecordLength);
    saveDouble("BaudRate", s.baudRate);
    // Each flag goes in as its own entry, not as the packed word.
    for (const FlagField& field : flagFields(s)) {
        saveDouble(field.name, field.value);
    }
    saveInt("XonLim", s.xonLimit);
    saveInt("XoffLim", s.xoffLimit);
    saveInt("ByteSize", s.dataBits);
    saveInt("Parity", recordValue(s.parity));
    saveInt("StopBits", recordValue(s.stopBits));
    // The character fields are signed, as the driver declares them.
    saveInt("XonChar", static_cast<signed char>(s.xonChar));
    saveInt("XoffChar", static_cast<signed char>(s.xoffChar));
    saveInt("ErrorChar", static_cast<signed char>(s.errorChar));
    saveInt("EofChar", static_cast<signed char>(s.eofChar));
    saveInt("EvtChar", static_cast<signed char>(s.eventChar));
    saveInt("wReserved1", 0);
    store->endGroup();
}

// Only outside Windows are COM names mapped to devices.
bool PortStore::mapsNames() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

QString PortStore::conventionalDevice(const QString& portName) {
    // Matches COM followed by a number without a leading zero, in any case.
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = comName.match(portName);
    if (!match.hasMatch()) {
        // Any other name, such as COM0 or /dev/ttyUSB0, is taken as the device itself.
        return portName;
    }
    // COM numbers count from 1 and ttyS from 0, so COM3 gives /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
}

QString PortStore::storedDevice(const QString& portName) const {
    auto store = openSettingsStore(storeKey_);
    // An empty string when the name has no entry.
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
    // A run device comes first, matched regardless of case, so com1 finds one given for COM1.
    if (const auto run = runDevice();
        run && portName.compare(run->portName, Qt::CaseInsensitive) == 0) {
        return run->device;
    }
    // On Windows, and for a path or a network address, the name is already the device.
    if (!mapsNames() || QDir::isAbsolutePath(portName) || NetworkAddress::isNetworkForm(portName)) {
        return portName;
    }
    const QString stored = storedDevice(portName);
    // A stored entry wins over the conventional device.
    return stored.isEmpty() ? conventionalDevice(portName) : stored;
}

}  // namespace kalvor
