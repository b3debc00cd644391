#pragma once

#include <QString>
#include <cstdint>

namespace kalvor {

// What the type code at address 0x01 tells about the controller. Before a row is applied,
// CheckBox21, CheckBox24, CheckBox25, CheckBox27 and CheckBox28 are disabled.
struct TerminalType {
    QString model;                            // for Edit1; empty where the field stays empty
    QString version;                          // for Edit2; likewise
    bool enablesAutoOfflineChange = false;    // CheckBox21
    bool enablesSirenAndDoorOptions = false;  // CheckBox24, CheckBox25, CheckBox27, CheckBox28
    bool disablesAutonomousMode = false;      // CheckBox5

    bool operator==(const TerminalType&) const = default;
};

TerminalType terminalType(std::uint8_t typeCode);

}  // namespace kalvor
