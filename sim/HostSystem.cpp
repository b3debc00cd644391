/*
 * Wraps the POSIX calls the simulator needs. HostPort either opens a new pseudo-terminal pair,
 * keeping the device side open itself, or takes a serial device exclusively; in both cases it sets
 * raw 9600 8N1 and then reads and writes without blocking. DeviceLink keeps a symbolic link in
 * place for its lifetime. StopSignals installs handlers that write the signal number into a pipe,
 * and the event loop watches the pipe's reading end. The open functions throw std::runtime_error
 * with the strerror text, after closing any descriptor already opened. The handler writes to
 * whichever pipe the latest StopSignals made, through the file-wide signalWriteFd.
 */
#include "HostSystem.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

// Reads errno when it is called, so callers build the error before ::close, which could change
// errno.
std::runtime_error systemError(const QString& what) {
    return std::runtime_error(QStringLiteral("%1: %2")
                                  .arg(what, QString::fromLocal8Bit(std::strerror(errno)))
                                  .toStdString());
}

// Raw bytes at 9600 8N1: no echo, no line editing, no translation, no flow control.
void makeRaw(int fd) {
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    // Besides what cfmakeraw sets, this clears two stop bits and hardware flow control; CLOCAL
    // ignores the modem lines and CREAD enables the receiver.
    settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    // A blocking read would return as soon as one byte is there; the descriptors here are
    // nonblocking anyway.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    tcsetattr(fd, TCSANOW, &settings);
}

// -1 until a StopSignals is constructed, and again after it is destroyed.
int signalWriteFd = -1;

// Uses only write, which is async-signal-safe. errno is restored because the interrupted code may
// be about to read it. The pipe is nonblocking, so when it is full the signal byte is dropped
// instead of stalling the handler.
extern "C" void passSignalOn(int signalNumber) {
    const int saved = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteFd, &byte, 1);
    errno = saved;
}

}  // namespace

HostPort::HostPort(int fd, int heldDeviceFd, QString devicePath)
    : fd_(fd), heldDeviceFd_(heldDeviceFd), devicePath_(std::move(devicePath)) {}

HostPort::~HostPort() {
    // Only the pseudo-terminal case holds a device descriptor; a serial device passes -1.
    if (heldDeviceFd_ >= 0) {
        ::close(heldDeviceFd_);
    }
    ::close(fd_);
}

std::unique_ptr<HostPort> HostPort::openPseudoTerminal() {
    // O_NOCTTY keeps the pair from becoming the simulator's controlling terminal.
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        throw systemError(QStringLiteral("cannot open a pseudo-terminal"));
    }
    // The device side can only be opened after both grantpt and unlockpt succeed.
    if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
        const auto error = systemError(QStringLiteral("cannot unlock the pseudo-terminal"));
        ::close(fd);
        throw error;
    }
    const QString path = QString::fromLocal8Bit(ptsname(fd));
    const int deviceFd = ::open(ptsname(fd), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (deviceFd < 0) {
        const auto error = systemError(QStringLiteral("cannot open %1").arg(path));
        ::close(fd);
        throw error;
    }
    // The settings are made on the device side, so the program that later opens the path gets raw
    // bytes.
    makeRaw(deviceFd);
    // Close-on-exec, so child processes do not inherit the controlling side.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return std::unique_ptr<HostPort>(new HostPort(fd, deviceFd, path));
}

std::unique_ptr<HostPort> HostPort::openSerialDevice(const QString& path) {
    const int fd =
        ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw systemError(QStringLiteral("cannot open %1").arg(path));
    }
    // TIOCEXCL makes later opens of the device fail, except for privileged processes, so another
    // program cannot share the line.
    if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0) {
        const auto error = systemError(QStringLiteral("%1 is not a serial device").arg(path));
        ::close(fd);
        throw error;
    }
    makeRaw(fd);
    // Discards whatever was queued in either direction before the simulator took the device.
    tcflush(fd, TCIOFLUSH);
    return std::unique_ptr<HostPort>(new HostPort(fd, -1, path));
}

// Reads until the descriptor would block. A read that returns 0 or fails with anything other than
// EINTR or EAGAIN is taken as the device gone.
QByteArray HostPort::readAvailable() {
    QByteArray bytes;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return bytes;
        }
        throw systemError(QStringLiteral("lost %1").arg(devicePath_));
    }
}

void HostPort::write(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::write(fd_, bytes.constData() + sent, std::size_t(bytes.size() - sent));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A full buffer (EAGAIN) or any other failure ends the call and loses the rest of the
        // bytes.
        if (written <= 0) {
            return;
        }
        sent += written;
    }
}

DeviceLink::DeviceLink(QString path, QString target)
    : path_(std::move(path)), target_(std::move(target)) {
    const QByteArray linkPath = path_.toLocal8Bit();
    struct stat existing {};
    // lstat, not stat, so that a link whose target is missing is still recognised as a link.
    if (lstat(linkPath.constData(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            throw std::runtime_error(
                QStringLiteral("%1 exists and is not a symbolic link").arg(path_).toStdString());
        }
        if (unlink(linkPath.constData()) != 0) {
            throw systemError(QStringLiteral("cannot replace %1").arg(path_));
        }
    }
    if (symlink(target_.toLocal8Bit().constData(), linkPath.constData()) != 0) {
        throw systemError(QStringLiteral("cannot make the link %1").arg(path_));
    }
}

DeviceLink::~DeviceLink() {
    const QByteArray linkPath = path_.toLocal8Bit();
    // readlink does not terminate the buffer, so only `length` bytes are compared.
    char pointsTo[4096];
    const ssize_t length = readlink(linkPath.constData(), pointsTo, sizeof pointsTo);
    // Another simulator may have taken the path over since.
    if (length >= 0 && QByteArray(pointsTo, length) == target_.toLocal8Bit()) {
        unlink(linkPath.constData());
    }
}

StopSignals::StopSignals() {
    int fds[2];
    // The reading end is nonblocking too, so take returns an empty name instead of waiting.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw systemError(QStringLiteral("cannot make a pipe"));
    }
    readFd_ = fds[0];
    signalWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = passSignalOn;
    sigemptyset(&action.sa_mask);
    // System calls that the handler interrupts are restarted where the system allows it, rather
    // than failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // A reader of the log that goes away must not kill the simulator before it cleans up.
    signal(SIGPIPE, SIG_IGN);
}

StopSignals::~StopSignals() {
    // The handlers are removed before the pipe closes, so a late signal takes its default action
    // instead of writing to a closed descriptor.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    ::close(signalWriteFd);
    signalWriteFd = -1;
    ::close(readFd_);
}

// Reads one signal per call. Only three signals are installed, so any byte other than SIGINT or
// SIGHUP is named SIGTERM. Returns an empty string when nothing is waiting.
QString StopSignals::take() {
    char byte = 0;
    if (::read(readFd_, &byte, 1) != 1) {
        return {};
    }
    switch (byte) {
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        default:
            return QStringLiteral("SIGTERM");
    }
}

}  // namespace sim
