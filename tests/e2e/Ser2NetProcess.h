#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

// ser2net, the serial device server of Debian, serving one serial device on 127.0.0.1 twice: as
// raw bytes over TCP and as Telnet with RFC 2217, each on a free port, from a configuration of
// its own. Its serial side opens with `serialSettings` in ser2net's notation ("19200n81"), as an
// installer might have left the server; without RFC 2217 nobody changes them. Always killed in the
// end; when the test failed the end of its log is printed.
class Ser2NetProcess {
public:
    Ser2NetProcess(const QString& device, const QString& serialSettings);
    ~Ser2NetProcess();
    Ser2NetProcess(const Ser2NetProcess&) = delete;
    Ser2NetProcess& operator=(const Ser2NetProcess&) = delete;

    // Empty when ser2net is not installed.
    static QString program();

    // Starts it, again on the same ports after a stop; true once both ports take connections.
    bool start();
    // SIGKILL, as a server switched off would end: its connections go with it.
    void kill();

    QString rawAddress() const;
    QString rfc2217Address() const;
    QString log() const;

private:
    QTemporaryDir dir_;
    QString configPath_;
    QString logPath_;
    std::uint16_t rawPort_ = 0;
    std::uint16_t rfc2217Port_ = 0;
    QProcess process_;
};
