#pragma once

#include <cstdint>

namespace kalvor {

// The line-settings record of a serial port, field for field as the settings store keeps it.
struct LineSettings {
    std::uint32_t DCBlength = 28;
    std::uint32_t BaudRate = 0;  // 0: never set
    std::uint32_t fBinary = 0;
    std::uint32_t fParity = 0;
    std::uint32_t fOutxCtsFlow = 0;
    std::uint32_t fOutxDsrFlow = 0;
    std::uint32_t fDtrControl = 0;
    std::uint32_t fDsrSensitivity = 0;
    std::uint32_t fTXContinueOnXoff = 0;
    std::uint32_t fOutX = 0;
    std::uint32_t fInX = 0;
    std::uint32_t fErrorChar = 0;
    std::uint32_t fNull = 0;
    std::uint32_t fRtsControl = 0;
    std::uint32_t fAbortOnError = 0;
    std::uint32_t fDummy2 = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 0;
    std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    std::uint16_t wReserved1 = 0;

    static constexpr std::uint32_t RtsHandshake = 2;

    enum class FlowControl { None, Hardware, Software };

    // The packed flag word, bit for bit as the serial driver lays it out.
    std::uint32_t flagWord() const;
    // What the flags come to for a port that knows only the three kinds: CTS or the RTS
    // handshake make it hardware, XON/XOFF either way software.
    FlowControl flowControl() const;
    // How long `size` bytes take on the line at this baud rate, ten bits each, rounded up; 0
    // while the baud rate is not set.
    std::int64_t wireTimeUs(std::int64_t size) const;
};

}  // namespace kalvor
