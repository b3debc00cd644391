// The line through a device server on the network, against servers in this process on the
// loopback interface: why a connection fails, that the bytes pass exactly, and what an RFC 2217
// server is told. Kalvor against a real server (ser2net) is in tests/e2e.
#include "serial/NetworkLineDevice.h"
#include "serial/PortLineDevice.h"
#include "serial/PortStore.h"
#include "serial/QtClock.h"
#include "serial/SerialPort.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>

#include <gensio/gensio_err.h>

using namespace kalvor;

namespace {

// Long enough for the loopback interface, short enough for a test that waits it out.
constexpr std::chrono::milliseconds ShortOpenTimeout{300};

// A device server in this process. The operating system takes a connection at once; the test
// accepts it when it wants to look at the other end.
class LoopbackServer {
public:
    explicit LoopbackServer(const QHostAddress& host = QHostAddress::LocalHost) {
        server_.listen(host);
    }

    bool listening() const { return server_.isListening(); }
    QString address(const QString& scheme = QStringLiteral("tcp")) const {
        const QString host = server_.serverAddress().toString();
        return QStringLiteral("%1://%2:%3")
            .arg(scheme, host.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + host + QLatin1Char(']')
                             : host)
            .arg(server_.serverPort());
    }
    quint16 port() const { return server_.serverPort(); }

    QTcpSocket* accept() {
        if (!client_ && (server_.hasPendingConnections() || server_.waitForNewConnection(1'000))) {
            client_.reset(server_.nextPendingConnection());
        }
        return client_.get();
    }
    // Everything the client sent until `size` bytes are in.
    QByteArray receive(qsizetype size) {
        QByteArray bytes = accept()->readAll();
        while (bytes.size() < size && client_->waitForReadyRead(1'000)) {
            bytes += client_->readAll();
        }
        return bytes;
    }
    void send(const QByteArray& bytes) {
        accept()->write(bytes);
        client_->waitForBytesWritten(1'000);
    }
    void dropClient() {
        accept()->disconnectFromHost();
        client_.reset();
    }

private:
    QTcpServer server_;
    std::unique_ptr<QTcpSocket> client_;
};

// A device server that speaks Telnet with the COM port option, on a thread of its own (an open
// waits for its answers). It takes every setting and purge as asked and keeps, in order, the
// commands and the line's bytes between them.
class Rfc2217Server {
public:
    // One command of the COM port option with its value, or line bytes (command Data).
    struct Received {
        int command = Data;
        QByteArray value;
        friend bool operator==(const Received&, const Received&) = default;
    };
    static constexpr int Data = -1;
    static constexpr int SetBaudRate = 1;
    static constexpr int SetDataSize = 2;
    static constexpr int SetParity = 3;
    static constexpr int SetStopSize = 4;
    static constexpr int SetControl = 5;
    static constexpr int PurgeData = 12;

    Rfc2217Server() {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        thread_.reset(QThread::create([this, &listening] { serve(listening); }));
        thread_->start();
        port_ = port.get();
    }
    ~Rfc2217Server() {
        stop_ = true;
        thread_->wait();
    }

    QString address() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port_); }
    QList<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // What came after the port's settings.
    QList<Received> receivedAfterSettings() const {
        QList<Received> after = received();
        after.removeIf(
            [](const Received& r) { return r.command >= SetBaudRate && r.command <= SetControl; });
        return after;
    }

private:
    static constexpr std::uint8_t Iac = 0xFF;
    static constexpr std::uint8_t Sb = 0xFA;
    static constexpr std::uint8_t Se = 0xF0;
    static constexpr std::uint8_t Will = 0xFB;
    static constexpr std::uint8_t Wont = 0xFC;
    static constexpr std::uint8_t Do = 0xFD;
    static constexpr std::uint8_t Dont = 0xFE;
    static constexpr std::uint8_t Binary = 0;
    static constexpr std::uint8_t ComPortOption = 44;
    static constexpr int PollMs = 10;

    enum class State { Data, Iac, Option, Sub, SubIac };

    void serve(std::promise<quint16>& listening) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        listening.set_value(server.serverPort());
        std::unique_ptr<QTcpSocket> client;
        while (!stop_) {
            if (!client) {
                if (server.waitForNewConnection(PollMs)) {
                    client.reset(server.nextPendingConnection());
                }
                continue;
            }
            // The wait for an answer to be written may have read what came next already.
            if (client->bytesAvailable() == 0 && !client->waitForReadyRead(PollMs)) {
                continue;
            }
            const QByteArray answer = take(client->readAll());
            if (!answer.isEmpty()) {
                client->write(answer);
                client->waitForBytesWritten(PollMs);
            }
        }
    }

    static QByteArray bytes(std::initializer_list<std::uint8_t> values) {
        QByteArray all;
        for (const std::uint8_t value : values) {
            all += char(value);
        }
        return all;
    }

    // Takes the client's bytes; what the server answers.
    QByteArray take(const QByteArray& sent) {
        QByteArray answer;
        for (const char c : sent) {
            const auto byte = std::uint8_t(c);
            switch (state_) {
                case State::Data:
                    if (byte == Iac) {
                        state_ = State::Iac;
                    } else {
                        keep(Data, QByteArray(1, c));
                    }
                    break;
                case State::Iac:
                    state_ = State::Data;
                    if (byte == Iac) {
                        keep(Data, QByteArray(1, c));
                    } else if (byte >= Will && byte <= Dont) {
                        verb_ = byte;
                        state_ = State::Option;
                    } else if (byte == Sb) {
                        sub_.clear();
                        state_ = State::Sub;
                    }
                    break;
                case State::Option: {
                    state_ = State::Data;
                    const bool wanted = byte == Binary || byte == ComPortOption;
                    if (verb_ == Will) {
                        answer += bytes({Iac, wanted ? Do : Dont, byte});
                    } else if (verb_ == Do) {
                        answer += bytes({Iac, byte == Binary ? Will : Wont, byte});
                    }
                    break;
                }
                case State::Sub:
                    if (byte == Iac) {
                        state_ = State::SubIac;
                    } else {
                        sub_ += c;
                    }
                    break;
                case State::SubIac:
                    if (byte == Iac) {
                        sub_ += c;
                        state_ = State::Sub;
                    } else {
                        state_ = State::Data;
                        answer += command(sub_);
                    }
                    break;
            }
        }
        return answer;
    }

    void keep(int command, const QByteArray& value) {
        std::lock_guard lock(mutex_);
        if (command == Data && !received_.isEmpty() && received_.last().command == Data) {
            received_.last().value += value;
        } else {
            received_.append({command, value});
        }
    }

    // A command of the COM port option, answered with the value asked for.
    QByteArray command(const QByteArray& sub) {
        if (sub.size() < 2 || std::uint8_t(sub[0]) != ComPortOption) {
            return {};
        }
        const int asked = std::uint8_t(sub[1]);
        const QByteArray value = sub.mid(2);
        keep(asked, value);
        QByteArray escaped = value;
        escaped.replace(QByteArray(1, char(Iac)), QByteArray(2, char(Iac)));
        return bytes({Iac, Sb, ComPortOption, std::uint8_t(asked + 100)}) + escaped +
               bytes({Iac, Se});
    }

    std::unique_ptr<QThread> thread_;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QList<Received> received_;
    // Only the server's thread:
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    QByteArray sub_;
};

// A port on which nothing listens.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A server whose queue of connections to accept is full: the kernel drops further attempts
// unanswered, as a host that is down would.
class FullServer {
public:
    FullServer() {
        server_.setListenBacklogSize(0);
        server_.listen(QHostAddress::LocalHost);
        server_.pauseAccepting();
        filler_.connectToHost(QHostAddress::LocalHost, server_.serverPort());
        filler_.waitForConnected(1'000);
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
    QTcpSocket filler_;
};

QByteArray takeAll(LineDevice& device, qsizetype size) {
    QByteArray bytes;
    while (bytes.size() < size && device.waitForByte(1'000)) {
        while (auto byte = device.takeByte()) {
            bytes += char(*byte);
        }
    }
    return bytes;
}

}  // namespace

class NetworkLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aConnectionThatCannotBeMadeSaysWhy_data();
    void aConnectionThatCannotBeMadeSaysWhy();
    void whyFromGensio_data();
    void whyFromGensio();
    void bytesPassExactlyBothWays_data();
    void bytesPassExactlyBothWays();
    void discardingDropsWhatHasArrived();
    void aComNameStandsForADeviceServer();
    void presenceIsAskedInTheBackground();
    void theServersPortIsSetAsTheLineNeeds_data();
    void theServersPortIsSetAsTheLineNeeds();
    void theServerPurgesItsInputBeforeEachFrameAndItsOutputOnAStop();
    void aServerThatStopsReadingLosesTheLine();
    void drainWaitsForTheBytesTimeOnTheServersLine();

private:
    QTemporaryDir settingsDir_;
};

void NetworkLineTest::initTestCase() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
}

void NetworkLineTest::aConnectionThatCannotBeMadeSaysWhy_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("failure");
    // Only where the timeout is what the row is about is it short: a slow name server must not
    // turn "no such host" into "no answer".
    QTest::addColumn<std::chrono::milliseconds>("openTimeout");
    const auto usual = NetworkLineDevice::DefaultOpenTimeout;
    QTest::newRow("badly written") << "badly written" << int(OpenFailure::BadAddress) << usual;
    QTest::newRow("nothing listens") << "closed port" << int(OpenFailure::Refused) << usual;
    // The reserved top-level domain no name server knows.
    QTest::newRow("no such host") << "no such host" << int(OpenFailure::HostNotFound) << usual;
    QTest::newRow("no answer") << "full server" << int(OpenFailure::TimedOut) << ShortOpenTimeout;
    QTest::newRow("no RFC 2217 at the server")
        << "silent server" << int(OpenFailure::PortControlRefused) << ShortOpenTimeout;
}

void NetworkLineTest::aConnectionThatCannotBeMadeSaysWhy() {
    QFETCH(QString, server);
    QFETCH(int, failure);
    QFETCH(std::chrono::milliseconds, openTimeout);
    FullServer fullServer;
    LoopbackServer silentServer;
    const QMap<QString, QString> addresses{
        {"badly written", "tcp://127.0.0.1"},
        {"closed port", QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort())},
        {"no such host", "tcp://no-such-host.invalid:4001"},
        {"full server", QStringLiteral("tcp://127.0.0.1:%1").arg(fullServer.port())},
        {"silent server", silentServer.address(QStringLiteral("rfc2217"))},
    };

    NetworkLineDevice device(openTimeout);
    QVERIFY(!device.open(addresses[server], SerialPort::defaultSettings()));
    QCOMPARE(int(device.openFailure()), failure);
    QVERIFY(!device.isOpen());
    QVERIFY(!device.lost());
    QVERIFY(!device.takeByte());
    QVERIFY(!device.discardInput());
}

void NetworkLineTest::whyFromGensio_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("failure");
    // Those the loopback interface cannot bring about.
    QTest::newRow("host unreachable") << GE_HOSTDOWN << int(OpenFailure::NoRoute);
    QTest::newRow("network down") << GE_NAME_NET_NOT_UP << int(OpenFailure::NoRoute);
    QTest::newRow("name server down") << GE_NAME_SERVER_FAILURE << int(OpenFailure::HostNotFound);
    QTest::newRow("anything else") << GE_OSERR << int(OpenFailure::Other);
}

void NetworkLineTest::whyFromGensio() {
    QFETCH(int, error);
    QFETCH(int, failure);
    QCOMPARE(int(openFailureOfNetworkError(error)), failure);
}

void NetworkLineTest::bytesPassExactlyBothWays_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("IPv4") << "127.0.0.1";
    QTest::newRow("IPv6") << "::1";
}

void NetworkLineTest::bytesPassExactlyBothWays() {
    QFETCH(QString, host);
    LoopbackServer server{QHostAddress(host)};
    if (!server.listening()) {
        QSKIP("no loopback interface for this protocol here");
    }
    NetworkLineDevice device;
    QVERIFY(device.open(server.address(), SerialPort::defaultSettings()));
    QVERIFY(device.isOpen());
    QCOMPARE(device.openFailure(), OpenFailure::None);

    // The preamble's 0xFF is Telnet's IAC: a raw connection passes it as it is, never doubled.
    const QByteArray frame = QByteArray::fromHex("ffffffff47472b3f14");
    device.write(frame, 1'000);
    QCOMPARE(server.receive(frame.size()), frame);

    // Nothing waiting: no byte, and a wait that ends empty.
    QVERIFY(!device.takeByte());
    QVERIFY(!device.waitForByte(10));
    const QByteArray sensorPacket = QByteArray::fromHex("ffffffff484831ff3f");
    server.send(sensorPacket);
    QCOMPARE(takeAll(device, sensorPacket.size()), sensorPacket);
    QVERIFY(!device.takeByte());

    QVERIFY(device.close());
    QVERIFY(!device.close());
    QVERIFY(!device.lost());
}

void NetworkLineTest::discardingDropsWhatHasArrived() {
    LoopbackServer server;
    NetworkLineDevice device;
    QVERIFY(device.open(server.address(), SerialPort::defaultSettings()));
    server.send("$?H:1415?C");
    QVERIFY(device.waitForByte(1'000));
    QCOMPARE(device.takeByte(), std::optional<std::uint8_t>('$'));
    QVERIFY(device.discardInput());
    QVERIFY(!device.takeByte());
    server.send("#");
    QCOMPARE(takeAll(device, 1), QByteArray("#"));
}

void NetworkLineTest::aComNameStandsForADeviceServer() {
    LoopbackServer server;
    const PortStore store;
    store.storeDevice(QStringLiteral("COM2"), server.address());
    PortLineDevice device(store);
    QtClock clock;
    SerialPort port(device, clock);
    QStringList lostPorts;
    port.setLostHandler([&lostPorts](const QString& portName) { lostPorts.append(portName); });
    port.setDefaults();
    QVERIFY(port.open(QStringLiteral("COM2")));
    port.write(QByteArray::fromHex("ffffffff47472b3f14"));
    QCOMPARE(server.receive(9), QByteArray::fromHex("ffffffff47472b3f14"));

    // The server drops the connection: the port is lost as a pulled adapter is, also when it is
    // the clearing of the input before a frame that finds it gone.
    server.dropClient();
    QTRY_VERIFY_WITH_TIMEOUT(!port.purgeInput(), 1'000);
    QCOMPARE(lostPorts, QStringList{"COM2"});
    QVERIFY(!device.isOpen());
    QVERIFY(device.lost());
    QVERIFY(!port.receiveByte(clock.nowUs() + 1'000));

    // It comes back as soon as the server takes connections again.
    QTRY_VERIFY_WITH_TIMEOUT(port.present(QStringLiteral("COM2")), 2'000);
    QVERIFY(port.open(QStringLiteral("COM2")));
    QVERIFY(!device.lost());
}

void NetworkLineTest::presenceIsAskedInTheBackground() {
    NetworkLineDevice device;
    LoopbackServer server;
    // The first question starts a try and cannot know yet.
    QVERIFY(!device.present(server.address()));
    QTRY_VERIFY_WITH_TIMEOUT(device.present(server.address()), 2'000);
    // The try connected and let go again, leaving the server free for the line.
    QTcpSocket* tried = server.accept();
    QVERIFY(tried != nullptr);
    QVERIFY(tried->state() == QAbstractSocket::UnconnectedState ||
            tried->waitForDisconnected(1'000));
    QVERIFY(!device.present(QStringLiteral("tcp://127.0.0.1")));

    const QString nobody = QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort());
    QElapsedTimer asking;
    asking.start();
    while (asking.elapsed() < 100) {
        QVERIFY(!device.present(nobody));
    }
}

void NetworkLineTest::theServersPortIsSetAsTheLineNeeds_data() {
    using Parity = LineSettings::Parity;
    using StopBits = LineSettings::StopBits;
    QTest::addColumn<Parity>("parity");
    QTest::addColumn<StopBits>("stopBits");
    // As RFC 2217 counts them.
    QTest::addColumn<int>("parityValue");
    QTest::addColumn<int>("stopSize");
    QTest::newRow("one stop bit") << Parity::None << StopBits::One << 1 << 1;
    QTest::newRow("one and a half stop bits") << Parity::None << StopBits::OneAndHalf << 1 << 3;
    QTest::newRow("two stop bits") << Parity::None << StopBits::Two << 1 << 2;
    QTest::newRow("odd parity") << Parity::Odd << StopBits::One << 2 << 1;
    QTest::newRow("even parity") << Parity::Even << StopBits::One << 3 << 1;
    QTest::newRow("mark parity") << Parity::Mark << StopBits::One << 4 << 1;
    QTest::newRow("space parity") << Parity::Space << StopBits::One << 5 << 1;
}

void NetworkLineTest::theServersPortIsSetAsTheLineNeeds() {
    QFETCH(LineSettings::Parity, parity);
    QFETCH(LineSettings::StopBits, stopBits);
    QFETCH(int, parityValue);
    QFETCH(int, stopSize);
    Rfc2217Server server;
    LineSettings settings = SerialPort::defaultSettings();
    settings.parity = parity;
    settings.stopBits = stopBits;
    NetworkLineDevice device;
    QVERIFY(device.open(server.address(), settings));

    using R = Rfc2217Server::Received;
    // 9600 baud, 8 data bits, the parity, the stop bits, hardware flow control.
    QCOMPARE(server.received(),
             (QList<R>{{R{Rfc2217Server::SetBaudRate, QByteArray::fromHex("00002580")},
                        R{Rfc2217Server::SetDataSize, "\x08"},
                        R{Rfc2217Server::SetParity, QByteArray(1, char(parityValue))},
                        R{Rfc2217Server::SetStopSize, QByteArray(1, char(stopSize))},
                        R{Rfc2217Server::SetControl, "\x03"}}}));
}

void NetworkLineTest::theServerPurgesItsInputBeforeEachFrameAndItsOutputOnAStop() {
    Rfc2217Server server;
    NetworkLineDevice device;
    QtClock clock;
    SerialPort port(device, clock);
    port.setDefaults();
    QVERIFY(port.open(server.address()));

    // Each frame is sent as an exchange sends it: the input cleared first.
    const QByteArray probe = QByteArray::fromHex("ffffffff47472b3f303216");
    const QByteArray read = QByteArray::fromHex("ffffffff4747242430313f3e");
    for (const QByteArray& frame : {probe, read}) {
        QVERIFY(port.purgeInput());
        port.write(frame);
    }
    // A stopped send throws away what the server still holds for its line.
    QVERIFY(port.discardOutput());

    using R = Rfc2217Server::Received;
    const R purgeInput{Rfc2217Server::PurgeData, "\x01"};
    const R purgeOutput{Rfc2217Server::PurgeData, "\x02"};
    const QList<R> expected{purgeInput, R{Rfc2217Server::Data, probe}, purgeInput,
                            R{Rfc2217Server::Data, read}, purgeOutput};
    QTRY_COMPARE_WITH_TIMEOUT(server.receivedAfterSettings(), expected, 1'000);
}

void NetworkLineTest::aServerThatStopsReadingLosesTheLine() {
    // The server takes the connection and never reads: its buffers and ours fill up.
    LoopbackServer server;
    NetworkLineDevice device;
    QVERIFY(device.open(server.address(), SerialPort::defaultSettings()));
    QVERIFY(!device.lost());

    device.write(QByteArray(16 << 20, 'x'), 300);
    QVERIFY(device.lost());
    QVERIFY(!device.isOpen());
    QVERIFY(!device.takeByte());
}

void NetworkLineTest::drainWaitsForTheBytesTimeOnTheServersLine() {
    LoopbackServer server;
    NetworkLineDevice device;
    QVERIFY(device.open(server.address(), SerialPort::defaultSettings()));

    // 96 bytes take 100 ms at 9600 baud.
    QElapsedTimer elapsed;
    elapsed.start();
    device.write(QByteArray(96, 'x'), 1'000);
    QVERIFY(!device.drain(0));
    QVERIFY(device.drain(1'000));
    QVERIFY2(elapsed.elapsed() >= 100, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(server.receive(96), QByteArray(96, 'x'));

    // Discarded, nothing is left to wait for.
    device.write(QByteArray(96, 'x'), 1'000);
    QVERIFY(device.discardOutput());
    QVERIFY(device.drain(0));
}

QTEST_GUILESS_MAIN(NetworkLineTest)
#include "tst_networkline.moc"
