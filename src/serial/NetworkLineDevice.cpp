#include "serial/NetworkLineDevice.h"

#include "serial/NetworkAddress.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>

#include <gensio/gensio.h>
#include <gensio/sergensio.h>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace kalvor {

namespace {

constexpr int ReadChunk = 1024;
// A close waits this long for gensio to let the connection go.
constexpr int CloseWaitMs = 1000;
// How often a background try looks whether it is still wanted.
constexpr int StopCheckMs = 100;
// Longer than the lost port's watch waits between two questions.
constexpr int AcceptedForMs = 2000;
// A server that does not confirm a purge of its output costs a stop no more than this.
constexpr int PurgeAnswerWaitMs = 250;

gensio_time gensioTime(qint64 ms) {
    ms = std::max<qint64>(0, ms);
    return gensio_time{ms / 1000, std::int32_t(ms % 1000 * 1'000'000)};
}

void logGensio(gensio_os_funcs*, gensio_log_levels level, const char* text, va_list args) {
    if (level == GENSIO_LOG_FATAL || level == GENSIO_LOG_ERR) {
        qWarning("gensio: %s", qPrintable(QString::vasprintf(text, args)));
    }
}

// gensio keeps the first os handler it is given for state of its own, so the program has one for
// its whole run. No wake signal: one thread at a time uses gensio (the line worker).
gensio_os_funcs* gensioOs() {
    static gensio_os_funcs* const os = [] {
        gensio_os_funcs* handler = nullptr;
        if (gensio_default_os_hnd(0, &handler) != 0) {
            return static_cast<gensio_os_funcs*>(nullptr);
        }
        gensio_os_funcs_set_vlog(handler, logGensio);
        return handler;
    }();
    return os;
}

// The gensio description of a TCP connection to the address; Nagle's delay would hold back the
// next frame until the last one is acknowledged.
QByteArray tcpDescription(const NetworkAddress& address) {
    return QStringLiteral("tcp(nodelay),%1,%2").arg(address.host).arg(address.port).toUtf8();
}

// The port of a gensio's end of its connection (GENSIO_CONTROL_LADDR or _RADDR), or -1.
int portOf(gensio* tcp, unsigned control) {
    char address[128] = "0";
    gensiods size = sizeof address - 1;
    if (gensio_control(tcp, 0, GENSIO_CONTROL_GET, control, address, &size) != 0) {
        return -1;
    }
    // "ipv4,127.0.0.1,4001"
    bool ok = false;
    const int port = QByteArray(address).split(',').last().toInt(&ok);
    return ok ? port : -1;
}

#ifdef Q_OS_LINUX
// The port of a socket's own end, or of its peer's.
int portOf(int socket, int (*name)(int, sockaddr*, socklen_t*)) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (name(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return -1;
    }
    switch (address.ss_family) {
        case AF_INET:
            return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
        case AF_INET6:
            return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
        default:
            return -1;
    }
}
#endif

// The socket under a TCP gensio, or -1. gensio does not hand it out, so it is the socket of
// this process with the connection's two ports.
int socketOf(gensio* tcp) {
#ifdef Q_OS_LINUX
    const int localPort = portOf(tcp, GENSIO_CONTROL_LADDR);
    const int remotePort = portOf(tcp, GENSIO_CONTROL_RADDR);
    if (localPort < 0 || remotePort < 0) {
        return -1;
    }
    const QStringList descriptors =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& descriptor : descriptors) {
        const int socket = descriptor.toInt();
        if (portOf(socket, ::getsockname) == localPort &&
            portOf(socket, ::getpeername) == remotePort) {
            return socket;
        }
    }
#else
    Q_UNUSED(tcp)
#endif
    return -1;
}

// Bytes sent on the socket that its peer has not acknowledged yet; 0 where that cannot be known.
int unacknowledgedOn(int socket) {
#ifdef Q_OS_LINUX
    int queued = 0;
    if (socket >= 0 && ioctl(socket, SIOCOUTQ, &queued) == 0) {
        return queued;
    }
#else
    Q_UNUSED(socket)
#endif
    return 0;
}

}  // namespace

// One connection through gensio: opened against a deadline in gensio's callbacks, then read and
// written with gensio's waiting calls.
class GensioLink {
public:
    GensioLink() : os_(gensioOs()) {
        if (os_ != nullptr) {
            waiter_ = gensio_os_funcs_alloc_waiter(os_);
        }
    }

    ~GensioLink() {
        if (io_ != nullptr) {
            // The whole stack, or the connection alone under a Telnet that never opened.
            gensio* const closing = opening_ || telnetOpen_ ? io_ : tcpOpen_ ? tcp_ : nullptr;
            if (closing != nullptr) {
                closed_ = gensio_close(closing, onClosed, this) != 0;
                waitUntil([this] { return closed_; }, QDeadlineTimer(CloseWaitMs));
            }
            gensio_free(io_);
        }
        if (waiter_ != nullptr) {
            gensio_os_funcs_free_waiter(os_, waiter_);
        }
    }

    GensioLink(const GensioLink&) = delete;
    GensioLink& operator=(const GensioLink&) = delete;

    // Connects over TCP: 0 once connected, or gensio's error.
    int connect(const NetworkAddress& address, const QDeadlineTimer& deadline) {
        if (waiter_ == nullptr) {
            return GE_NOMEM;
        }
        gensio* tcp = nullptr;
        const int error =
            str_to_gensio(tcpDescription(address).constData(), os_, onEvent, this, &tcp);
        if (error != 0) {
            return error;
        }
        tcp_ = io_ = tcp;
        const int opening = opened(gensio_open(io_, onOpened, this), deadline);
        tcpOpen_ = opening == 0;
        if (tcpOpen_) {
            socket_ = socketOf(tcp_);
        }
        return opening;
    }

    // Telnet with the COM port option over the connection, and the server's port set to the
    // line settings; true when the server took them. The line's bytes that come meanwhile are
    // kept (takeEarly).
    bool controlServerPort(const LineSettings& settings, const QDeadlineTimer& deadline) {
        gensio* telnet = nullptr;
        if (str_to_gensio_child(tcp_, "telnet(rfc2217)", os_, onEvent, this, &telnet) != 0) {
            return false;
        }
        io_ = telnet;
        telnetOpen_ = opened(gensio_open_nochild(io_, onOpened, this), deadline) == 0;
        if (!telnetOpen_) {
            return false;
        }
        gensio_set_read_callback_enable(io_, true);
        serial_ = gensio_to_sergensio(io_);
        if (serial_ == nullptr) {
            return false;
        }
        using Set = int (*)(sergensio*, unsigned int, sergensio_done, void*);
        const std::array<std::pair<Set, unsigned>, Settings> requests{{
            {sergensio_baud, settings.baudRate},
            {sergensio_datasize, settings.dataBits != 0 ? settings.dataBits : 8u},
            {sergensio_parity, parityOf(settings.parity)},
            {sergensio_stopbits, stopSizeOf(settings.stopBits)},
            {sergensio_flowcontrol, flowControlOf(settings)},
        }};
        for (std::size_t i = 0; i < Settings; ++i) {
            replies_[i] = SettingReply{this, requests[i].second};
            if (requests[i].first(serial_, requests[i].second, onSettingDone, &replies_[i]) != 0) {
                return false;
            }
        }
        const auto allDone = [this] {
            return std::all_of(replies_.begin(), replies_.end(),
                               [](const SettingReply& reply) { return reply.done; });
        };
        if (!waitUntil(allDone, deadline)) {
            return false;
        }
        // The line is wrong at any other speed or framing; a server without the modem lines
        // (RS-485) may answer another flow control, and the bytes still come through right.
        return std::all_of(replies_.begin(), replies_.end(), [this](const SettingReply& reply) {
            return reply.error == 0 &&
                   (reply.value == reply.requested || &reply == &replies_[FlowControlSetting]);
        });
    }

    // From now on reads and writes wait in gensio.
    void startWaitingCalls() { gensio_set_sync(io_); }

    // What the line sent while the port was being set up.
    QByteArray takeEarly() { return std::exchange(early_, {}); }

    // Appends what has arrived, waiting up to `ms` for it; 0, or gensio's error once the
    // connection is gone.
    int read(QByteArray& into, int ms) {
        char chunk[ReadChunk];
        gensiods count = 0;
        gensio_time timeout = gensioTime(ms);
        const int error = gensio_read_s(io_, &count, chunk, sizeof chunk, &timeout);
        into.append(chunk, qsizetype(count));
        if (count > 0) {
            acknowledgeAtOnce();
        }
        return error == GE_TIMEDOUT ? 0 : error;
    }

    // 0 once all of it is written, otherwise gensio's error: GE_TIMEDOUT when the server took
    // only part of it in the time (which gensio itself reports as success).
    int write(const QByteArray& bytes, int ms) {
        gensiods count = 0;
        gensio_time timeout = gensioTime(ms);
        const int error =
            gensio_write_s(io_, &count, bytes.constData(), gensiods(bytes.size()), &timeout);
        acknowledgeAtOnce();
        if (error == 0 && count < gensiods(bytes.size())) {
            return GE_TIMEDOUT;
        }
        return error;
    }

    // Bytes written that the server has not acknowledged yet; 0 where that cannot be known.
    int unacknowledged() const { return unacknowledgedOn(socket_); }

    bool controlsServerPort() const { return serial_ != nullptr; }
    // Goes out ahead of the next frame.
    void purgeServerInput() {
        sergensio_flush(serial_, SERGENSIO_FLUSH_RCV_BUFFER);
        acknowledgeAtOnce();
    }
    // Nothing may follow for a while to take this purge along, so it is sent now, and the
    // server's word that it is done is awaited until the deadline.
    void purgeServerOutput(const QDeadlineTimer& deadline) {
        purged_ = 0;
        sergensio_flush(serial_, SERGENSIO_FLUSH_XMIT_BUFFER);
        waitUntil([this] { return purged_ == SERGENSIO_FLUSH_XMIT_BUFFER; }, deadline);
        acknowledgeAtOnce();
    }

private:
    static constexpr std::size_t Settings = 5;
    static constexpr std::size_t FlowControlSetting = 4;

    struct SettingReply {
        GensioLink* link = nullptr;
        unsigned requested = 0;
        bool done = false;
        int error = 0;
        unsigned value = 0;
    };

    static unsigned parityOf(LineSettings::Parity parity) {
        switch (parity) {
            case LineSettings::Parity::None:
                break;
            case LineSettings::Parity::Odd:
                return SERGENSIO_PARITY_ODD;
            case LineSettings::Parity::Even:
                return SERGENSIO_PARITY_EVEN;
            case LineSettings::Parity::Mark:
                return SERGENSIO_PARITY_MARK;
            case LineSettings::Parity::Space:
                return SERGENSIO_PARITY_SPACE;
        }
        return SERGENSIO_PARITY_NONE;
    }

    // SET-STOPSIZE counts 1 one, 2 two, 3 one and a half.
    static unsigned stopSizeOf(LineSettings::StopBits stopBits) {
        switch (stopBits) {
            case LineSettings::StopBits::One:
                break;
            case LineSettings::StopBits::OneAndHalf:
                return 3;
            case LineSettings::StopBits::Two:
                return 2;
        }
        return 1;
    }

    static unsigned flowControlOf(const LineSettings& settings) {
        switch (settings.flowControl()) {
            case LineSettings::FlowControl::Hardware:
                return SERGENSIO_FLOWCONTROL_RTS_CTS;
            case LineSettings::FlowControl::Software:
                return SERGENSIO_FLOWCONTROL_XON_XOFF;
            case LineSettings::FlowControl::None:
                break;
        }
        return SERGENSIO_FLOWCONTROL_NONE;
    }

    int opened(int started, const QDeadlineTimer& deadline) {
        if (started != 0) {
            return started;
        }
        opening_ = true;
        openResult_.reset();
        if (!waitUntil([this] { return openResult_.has_value(); }, deadline)) {
            return GE_TIMEDOUT;
        }
        opening_ = false;
        return *openResult_;
    }

    // Runs gensio's events until `done` holds; false when the deadline came first.
    bool waitUntil(const std::function<bool()>& done, const QDeadlineTimer& deadline) {
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            gensio_time timeout = gensioTime(deadline.remainingTime());
            gensio_os_funcs_wait(os_, waiter_, 1, &timeout);
        }
        return true;
    }

    void wake() { gensio_os_funcs_wake(os_, waiter_); }

    // A server that keeps Nagle's algorithm holds back the answer to a frame until its last
    // segment (over RFC 2217: the purge's reply) is acknowledged, and a delayed acknowledgement
    // makes that up to 40 ms a frame. Linux leaves the quick mode whenever we send soon after
    // receiving, so it is asked for again after every read and write.
    void acknowledgeAtOnce() const {
#ifdef Q_OS_LINUX
        if (socket_ >= 0) {
            const int on = 1;
            setsockopt(socket_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        }
#endif
    }

    static int onEvent(gensio*, void* data, int event, int error, unsigned char* buffer,
                       gensiods* size, const char* const*) {
        auto* link = static_cast<GensioLink*>(data);
        switch (event) {
            case GENSIO_EVENT_READ:
                if (error == 0) {
                    link->early_.append(reinterpret_cast<const char*>(buffer), qsizetype(*size));
                }
                return 0;
            case GENSIO_EVENT_SER_FLUSH:
                link->purged_ = unsigned(*reinterpret_cast<const int*>(buffer));
                link->wake();
                return 0;
            default:
                return GE_NOTSUP;
        }
    }

    static void onOpened(gensio*, int error, void* data) {
        auto* link = static_cast<GensioLink*>(data);
        link->openResult_ = error;
        link->wake();
    }

    static void onClosed(gensio*, void* data) {
        auto* link = static_cast<GensioLink*>(data);
        link->closed_ = true;
        link->wake();
    }

    static void onSettingDone(sergensio*, int error, unsigned value, void* data) {
        auto* reply = static_cast<SettingReply*>(data);
        reply->done = true;
        reply->error = error;
        reply->value = value;
        reply->link->wake();
    }

    gensio_os_funcs* const os_;
    gensio_waiter* waiter_ = nullptr;
    gensio* tcp_ = nullptr;
    gensio* io_ = nullptr;  // the top of the stack: the connection, or Telnet on it
    int socket_ = -1;
    sergensio* serial_ = nullptr;
    bool opening_ = false;  // the top's open is under way
    bool tcpOpen_ = false;
    bool telnetOpen_ = false;
    bool closed_ = false;
    std::optional<int> openResult_;
    unsigned purged_ = 0;  // the buffers the server said it purged last
    QByteArray early_;
    std::array<SettingReply, Settings> replies_{};
};

// Whether a server takes connections, asked without waiting: a question that finds no try under
// way and no recent answer starts a try on a thread of its own. A server that took a connection
// counts as there for a while without another try: whoever asked is connecting meanwhile, and a
// try of ours must not take the server's one connection from it. The try is a plain TCP
// connection, let go at once, whatever the server speaks.
class ServerProbe {
public:
    explicit ServerProbe(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    ~ServerProbe() {
        stop_ = true;
        if (thread_) {
            thread_->wait();
        }
        // The try's last step was to let go of the lock; taking it once more orders that before
        // the lock goes away (a thread's end, seen through wait(), is invisible to
        // ThreadSanitizer).
        std::lock_guard lock(mutex_);
    }

    bool takesConnections(const NetworkAddress& address) {
        std::lock_guard lock(mutex_);
        if (running_) {
            return false;
        }
        if (probed_ == address && !acceptedRecently_.hasExpired()) {
            return true;
        }
        if (thread_) {
            thread_->wait();
        }
        probed_ = address;
        running_ = true;
        // The address goes over under the lock, and the try's copy ends under it: the copies
        // share their text, and the last one to go frees it.
        thread_.reset(QThread::create([this] {
            std::unique_lock lock(mutex_);
            const NetworkAddress address = probed_;
            lock.unlock();
            const bool connected = tryConnecting(address);
            lock.lock();
            acceptedRecently_ = connected ? QDeadlineTimer(AcceptedForMs) : QDeadlineTimer();
            running_ = false;
        }));
        thread_->start();
        return false;
    }

private:
    bool tryConnecting(const NetworkAddress& address) const {
        QTcpSocket socket;
        QEventLoop loop;
        QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        // Looked at now and then, so that a program that ends need not wait out the try.
        const QDeadlineTimer deadline(timeout_);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [this, &deadline, &loop] {
            if (stop_ || deadline.hasExpired()) {
                loop.quit();
            }
        });
        check.start(StopCheckMs);
        socket.connectToHost(address.host, address.port);
        if (socket.state() != QAbstractSocket::UnconnectedState &&
            socket.state() != QAbstractSocket::ConnectedState) {
            loop.exec();
        }
        const bool connected = socket.state() == QAbstractSocket::ConnectedState;
        socket.abort();
        return connected;
    }

    const std::chrono::milliseconds timeout_;
    std::mutex mutex_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    NetworkAddress probed_;
    QDeadlineTimer acceptedRecently_;
};

OpenFailure openFailureOfNetworkError(int gensioError) {
    switch (gensioError) {
        case GE_NOERR:
            return OpenFailure::None;
        case GE_NAME_ERROR:
        case GE_UNKNOWN_NAME_ERROR:
        case GE_NAME_INVALID:
        case GE_NAME_SERVER_FAILURE:
            return OpenFailure::HostNotFound;
        case GE_CONNREFUSE:
            return OpenFailure::Refused;
        case GE_HOSTDOWN:
        case GE_NAME_NET_NOT_UP:
            return OpenFailure::NoRoute;
        case GE_TIMEDOUT:
            return OpenFailure::TimedOut;
        default:
            return OpenFailure::Other;
    }
}

NetworkLineDevice::NetworkLineDevice(std::chrono::milliseconds openTimeout)
    : openTimeout_(openTimeout), probe_(std::make_unique<ServerProbe>(openTimeout)) {}

NetworkLineDevice::~NetworkLineDevice() = default;

bool NetworkLineDevice::open(const QString& address, const LineSettings& settings) {
    if (link_) {
        return false;
    }
    const auto server = NetworkAddress::parse(address);
    if (!server) {
        openFailure_ = OpenFailure::BadAddress;
        return false;
    }
    const QDeadlineTimer deadline(openTimeout_);
    auto link = std::make_unique<GensioLink>();
    if (const int error = link->connect(*server, deadline); error != 0) {
        openFailure_ = openFailureOfNetworkError(error);
        return false;
    }
    if (server->protocol == NetworkAddress::Protocol::Rfc2217 &&
        !link->controlServerPort(settings, deadline)) {
        openFailure_ = OpenFailure::PortControlRefused;
        return false;
    }
    link->startWaitingCalls();
    received_ = link->takeEarly();
    taken_ = 0;
    link_ = std::move(link);
    settings_ = settings;
    outputOutAt_ = SteadyClock::now();
    openFailure_ = OpenFailure::None;
    lost_ = false;
    return true;
}

bool NetworkLineDevice::close() {
    if (!link_) {
        return false;
    }
    link_.reset();
    received_.clear();
    taken_ = 0;
    return true;
}

void NetworkLineDevice::connectionLost() {
    lost_ = true;
    close();
}

void NetworkLineDevice::receive(int ms) {
    if (taken_ == received_.size()) {
        received_.clear();
        taken_ = 0;
    }
    if (link_->read(received_, ms) != 0) {
        connectionLost();
    }
}

bool NetworkLineDevice::discardInput() {
    if (!link_) {
        return false;
    }
    // What the connection holds already goes too, as a port's driver queue would.
    do {
        received_.clear();
        taken_ = 0;
        receive(0);
    } while (link_ && !received_.isEmpty());
    if (link_ && link_->controlsServerPort()) {
        link_->purgeServerInput();
    }
    // Gone either way; a connection lost meanwhile is told by lost(), as after any other call.
    return true;
}

std::optional<std::uint8_t> NetworkLineDevice::takeByte() {
    if (!link_) {
        return std::nullopt;
    }
    if (taken_ == received_.size()) {
        receive(0);
    }
    if (taken_ == received_.size()) {
        return std::nullopt;
    }
    return std::uint8_t(received_[taken_++]);
}

bool NetworkLineDevice::waitForByte(int ms) {
    const QDeadlineTimer deadline(ms);
    while (link_ && taken_ == received_.size()) {
        if (deadline.hasExpired()) {
            return false;
        }
        receive(int(deadline.remainingTime()));
    }
    return link_ != nullptr;
}

void NetworkLineDevice::write(const QByteArray& bytes, int timeoutMs) {
    if (!link_) {
        return;
    }
    // A frame cut short is no frame: a server that cannot take it all is as good as gone.
    if (link_->write(bytes, timeoutMs) != 0) {
        connectionLost();
        return;
    }
    outputOutAt_ = std::max(outputOutAt_, SteadyClock::now()) +
                   std::chrono::microseconds(settings_.wireTimeUs(bytes.size()));
}

bool NetworkLineDevice::drain(int ms) {
    // All that can be known from here: the server has acknowledged the bytes, and they have had
    // their time on its line.
    const QDeadlineTimer deadline(std::max(0, ms));
    while (link_) {
        const auto outIn =
            std::chrono::ceil<std::chrono::milliseconds>(outputOutAt_ - SteadyClock::now());
        const bool acknowledged = link_->unacknowledged() == 0;
        if (acknowledged && outIn.count() <= 0) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        // Meanwhile the line's bytes are taken in, and a connection gone is seen.
        const qint64 waitMs = acknowledged ? outIn.count() : 1;
        receive(int(std::min(waitMs, std::max<qint64>(1, deadline.remainingTime()))));
    }
    return false;
}

bool NetworkLineDevice::discardOutput() {
    if (!link_) {
        return false;
    }
    // What the connection carries already cannot be called back; the server's own buffer can.
    if (link_->controlsServerPort()) {
        link_->purgeServerOutput(QDeadlineTimer(PurgeAnswerWaitMs));
    }
    outputOutAt_ = SteadyClock::now();
    return true;
}

bool NetworkLineDevice::present(const QString& address) const {
    const auto server = NetworkAddress::parse(address);
    return server && probe_->takesConnections(*server);
}

}  // namespace kalvor
