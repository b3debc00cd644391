#pragma once

#include <QString>
#include <cstdint>

namespace kalvor {

// How the serial line is set up: speed, framing, the modem lines, and flow control with the
// driver's XON/XOFF details.
struct LineSettings {
    enum class Parity { None, Odd, Even, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };
    enum class DtrControl { Disable, Enable, Handshake };
    enum class RtsControl { Disable, Enable, Handshake, Toggle };
    enum class FlowControl { None, Hardware, Software };

    std::uint32_t baudRate = 0;  // 0: never set
    std::uint8_t dataBits = 0;   // 0: never set; the devices take 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool binary = false;  // no end-of-file character ends the input
    bool parityCheck = false;
    bool ctsFlow = false;  // output waits for CTS
    bool dsrFlow = false;  // output waits for DSR
    DtrControl dtrControl = DtrControl::Disable;
    bool dsrSensitivity = false;    // input is dropped while DSR is off
    bool txContinueOnXoff = false;  // output goes on once XOFF was sent for a full input
    bool xonXoffOut = false;        // output stops at XOFF and goes on at XON
    bool xonXoffIn = false;         // XOFF and XON are sent as the input fills and empties
    bool replaceErrors = false;     // a byte with a parity error arrives as errorChar
    bool discardNulls = false;
    RtsControl rtsControl = RtsControl::Disable;
    bool abortOnError = false;
    std::uint16_t xonLimit = 0;   // input bytes left when XON is sent
    std::uint16_t xoffLimit = 0;  // free input room left when XOFF is sent
    char xonChar = 0;
    char xoffChar = 0;
    char errorChar = 0;
    char eofChar = 0;
    char eventChar = 0;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;

    // Sets what a mode definition such as "baud=9600 parity=N data=8 stop=1" says, as the
    // serial driver's own parser would; false, with nothing changed, when the text is not a
    // valid definition.
    bool applyModeDefinition(const QString& definition);
    // What the settings come to for a port that knows only the three kinds: CTS or the RTS
    // handshake make it hardware, XON/XOFF either way software.
    FlowControl flowControl() const;
    // How long `size` bytes take on the line at this baud rate, ten bits each, rounded up; 0
    // while the baud rate is not set.
    std::int64_t wireTimeUs(std::int64_t size) const;
};

}  // namespace kalvor
