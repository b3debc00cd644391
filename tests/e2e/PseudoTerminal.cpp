/*
 * Opens the controlling side of a pseudo-terminal in raw, non-blocking mode, and keeps the device
 * path the program opens as its port. If setup fails, the descriptor stays negative and isOpen
 * reports false. readAvailable drains whatever is pending, and write loops until every byte is
 * sent or a write fails.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal() {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
        return;
    }
    devicePath_ = QString::fromLocal8Bit(ptsname(fd_));
    termios raw{};
    tcgetattr(fd_, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd_, TCSANOW, &raw);
}

PseudoTerminal::~PseudoTerminal() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QByteArray PseudoTerminal::readAvailable() {
    QByteArray bytes;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

void PseudoTerminal::write(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::write(fd_, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (written <= 0) {
            return;
        }
        sent += written;
    }
}
