// The line through a device server on the network, against servers in this process on the
// loopback interface: how its address is written, why a connection fails, and that the bytes
// pass exactly. Telnet and RFC 2217 are tried against a real server in tests/e2e.
#include "serial/NetworkAddress.h"
#include "serial/NetworkLineDevice.h"
#include "serial/PortLineDevice.h"
#include "serial/PortStore.h"
#include "serial/QtClock.h"
#include "serial/SerialPort.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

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
    void addressForms_data();
    void addressForms();
    void aConnectionThatCannotBeMadeSaysWhy_data();
    void aConnectionThatCannotBeMadeSaysWhy();
    void whyFromGensio_data();
    void whyFromGensio();
    void bytesPassExactlyBothWays_data();
    void bytesPassExactlyBothWays();
    void discardingDropsWhatHasArrived();
    void aComNameStandsForADeviceServer();
    void presenceIsAskedInTheBackground();

private:
    QTemporaryDir settingsDir_;
};

void NetworkLineTest::initTestCase() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
}

void NetworkLineTest::addressForms_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("networkForm");
    QTest::addColumn<bool>("wellWritten");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    const int raw = int(NetworkAddress::Protocol::RawTcp);
    const int telnet = int(NetworkAddress::Protocol::Rfc2217);
    QTest::newRow("raw TCP") << "tcp://10.0.0.7:4001" << true << true << raw << "10.0.0.7" << 4001;
    QTest::newRow("RFC 2217 by name")
        << "rfc2217://cabinet-3.site:4001" << true << true << telnet << "cabinet-3.site" << 4001;
    QTest::newRow("capitals") << "RFC2217://Cabinet:23" << true << true << telnet << "cabinet"
                              << 23;
    QTest::newRow("IPv6 in brackets")
        << "tcp://[fd00::7]:4001" << true << true << raw << "fd00::7" << 4001;
    QTest::newRow("a slash after the port")
        << "tcp://10.0.0.7:4001/" << true << true << raw << "10.0.0.7" << 4001;
    QTest::newRow("no port") << "tcp://10.0.0.7" << true << false << 0 << "" << 0;
    QTest::newRow("port 0") << "tcp://10.0.0.7:0" << true << false << 0 << "" << 0;
    QTest::newRow("port too big") << "rfc2217://10.0.0.7:65536" << true << false << 0 << "" << 0;
    QTest::newRow("port not a number") << "tcp://10.0.0.7:40x1" << true << false << 0 << "" << 0;
    QTest::newRow("no host") << "rfc2217://:4001" << true << false << 0 << "" << 0;
    QTest::newRow("IPv6 without brackets") << "tcp://fd00::7:4001" << true << false << 0 << "" << 0;
    QTest::newRow("a path") << "tcp://10.0.0.7:4001/COM1" << true << false << 0 << "" << 0;
    QTest::newRow("a user") << "tcp://admin@10.0.0.7:4001" << true << false << 0 << "" << 0;
    QTest::newRow("a serial device") << "/dev/ttyUSB0" << false << false << 0 << "" << 0;
    QTest::newRow("a COM name") << "COM2" << false << false << 0 << "" << 0;
    QTest::newRow("another scheme") << "udp://10.0.0.7:4001" << false << false << 0 << "" << 0;
}

void NetworkLineTest::addressForms() {
    QFETCH(QString, device);
    QFETCH(bool, networkForm);
    QFETCH(bool, wellWritten);
    QFETCH(int, protocol);
    QFETCH(QString, host);
    QFETCH(int, port);
    QCOMPARE(NetworkAddress::isNetworkForm(device), networkForm);
    const auto address = NetworkAddress::parse(device);
    QCOMPARE(address.has_value(), wellWritten);
    if (address) {
        QCOMPARE(int(address->protocol), protocol);
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
    }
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
    QVERIFY(port.write(QByteArray::fromHex("ffffffff47472b3f14"), true));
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

QTEST_GUILESS_MAIN(NetworkLineTest)
#include "tst_networkline.moc"
