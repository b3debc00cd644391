#pragma once

#include <QString>
#include <cstdint>

namespace kalvor {

// What the type code at address 0x01 tells about the controller. Before a row is applied, the
// auto off-line change box and the siren and door boxes are disabled.
struct TerminalType {
    QString model;                            // for the model field; empty where it stays empty
    QString version;                          // for the version field; likewise
    bool enablesAutoOfflineChange = false;    // the auto off-line change box
    bool enablesSirenAndDoorOptions = false;  // the siren 1, siren 2, door 1 and door 2 boxes
    bool disablesAutonomousMode = false;      // the autonomous mode box

    bool operator==(const TerminalType&) const = default;
};

TerminalType terminalType(std::uint8_t typeCode);

}  // namespace kalvor
