#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kalvor {

// A serial device server on the network that a COM name can stand for: "tcp://HOST:PORT"
// carries the line's bytes as they are, "rfc2217://HOST:PORT" speaks Telnet with the COM port
// option, through which the program sets the server's port. An IPv6 address goes in brackets.
struct NetworkAddress {
    enum class Protocol { RawTcp, Rfc2217 };

    Protocol protocol = Protocol::RawTcp;
    QString host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    std::uint16_t port = 0;

    // Whether the device is meant as a network address (it starts with tcp:// or rfc2217://),
    // well written or not.
    static bool isNetworkForm(const QString& device);
    // The address, or nothing when the device is not a well-written network address.
    static std::optional<NetworkAddress> parse(const QString& device);

    friend bool operator==(const NetworkAddress&, const NetworkAddress&) = default;
};

}  // namespace kalvor
