#pragma once

#include "serial/LineDevice.h"

#include <QByteArray>
#include <chrono>
#include <memory>

namespace kalvor {

class GensioLink;
class ServerProbe;

// The line through a serial device server on the network, opened by the server's address
// (tcp://HOST:PORT or rfc2217://HOST:PORT, see NetworkAddress) over gensio. Over RFC 2217 the
// open sets the server's port to the line settings, discarding the input also purges the server's
// receive buffer, and discarding the output its transmit buffer. A connection the server drops is
// lost, as a pulled adapter is; the server is present while it takes connections. Everything but
// present() runs on one thread.
class NetworkLineDevice : public LineDevice {
public:
    static constexpr std::chrono::milliseconds DefaultOpenTimeout{3000};

    // `openTimeout` bounds an open from the name lookup to the port's last setting.
    explicit NetworkLineDevice(std::chrono::milliseconds openTimeout = DefaultOpenTimeout);
    ~NetworkLineDevice() override;

    bool open(const QString& address, const LineSettings& settings) override;
    bool close() override;
    bool isOpen() const override { return link_ != nullptr; }
    bool discardInput() override;
    std::optional<std::uint8_t> takeByte() override;
    bool waitForByte(int ms) override;
    // A write the server does not take in whole within the time loses the connection.
    void write(const QByteArray& bytes, int timeoutMs) override;
    bool drain(int ms) override;
    bool discardOutput() override;
    // A device server reports no line events to wait for.
    std::optional<std::uint32_t> waitForLineEvent(int) override { return std::nullopt; }
    OpenFailure openFailure() const override { return openFailure_; }
    bool lost() const override { return lost_; }
    // Never waits, so that the window thread may ask: a connection is tried in the background,
    // and the answer is what the last finished try found; false until one has.
    bool present(const QString& address) const override;

private:
    using SteadyClock = std::chrono::steady_clock;

    // Takes in what has arrived, waiting up to `ms` for it; a connection gone is closed and lost.
    void receive(int ms);
    void connectionLost();

    std::chrono::milliseconds openTimeout_;
    std::unique_ptr<GensioLink> link_;
    QByteArray received_;
    qsizetype taken_ = 0;
    LineSettings settings_;
    // When what was written can have left the server's port at the earliest.
    SteadyClock::time_point outputOutAt_;
    OpenFailure openFailure_ = OpenFailure::None;
    bool lost_ = false;
    const std::unique_ptr<ServerProbe> probe_;
};

// Why a connection did not open, from gensio's error code (GE_...).
OpenFailure openFailureOfNetworkError(int gensioError);

}  // namespace kalvor
