#pragma once

#include <QByteArray>
#include <QString>

// The controlling side of a pseudo-terminal pair; the program opens the device side as its port.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    QString devicePath() const { return devicePath_; }
    QByteArray readAvailable();
    void write(const QByteArray& bytes);

private:
    int fd_ = -1;
    QString devicePath_;
};
