#pragma once

#include "Ser2NetProcess.h"
#include "SimulatorProcess.h"

#include <QMetaType>
#include <QStringList>
#include <initializer_list>
#include <memory>

// How Kalvor's port reaches kalvor-sim in an end-to-end test.
enum class LinePath {
    PseudoTerminal,  // the simulator's own device
    RawTcp,          // kalvor-sim --listen, raw bytes over TCP
    Rfc2217,         // ser2net's Telnet port with RFC 2217, its serial side left at 19200 baud
};
Q_DECLARE_METATYPE(LinePath)

// The column "path", with a row for each of the ways.
void addLinePaths(std::initializer_list<LinePath> paths = {LinePath::PseudoTerminal,
                                                           LinePath::RawTcp, LinePath::Rfc2217});

// kalvor-sim with the given arguments, reached the given way.
class SimulatedLine {
public:
    // The speed at which ser2net opens the simulator's device: not the line's, so that only
    // Kalvor's setting of the server's port makes it right.
    static inline const QString ServerSerialSettings = QStringLiteral("19200n81");

    SimulatedLine(LinePath path, const QStringList& arguments);

    // What COM1 stands for; empty if anything did not come up.
    QString device() const { return device_; }
    SimulatorProcess& simulator() { return *simulator_; }

private:
    std::unique_ptr<SimulatorProcess> simulator_;
    std::unique_ptr<Ser2NetProcess> ser2net_;
    QString device_;
};
