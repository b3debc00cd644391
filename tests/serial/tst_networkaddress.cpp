// How a device server's address is written where a COM name's device goes.
#include "serial/NetworkAddress.h"

#include <QtTest>

using namespace kalvor;

// Each row of addressForms_data gives a device string and what the code should make of it.
// addressForms checks isNetworkForm and parse separately, because a string can be in network form
// and still fail to parse.
class NetworkAddressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressForms_data();
    void addressForms();
};

// networkForm says whether the string is taken for a network address at all, and wellWritten says
// whether parse returns a value. protocol, host and port are compared only when parse succeeds, so
// failing rows put 0 and an empty host there, and those are never read.
void NetworkAddressTest::addressForms_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("networkForm");
    QTest::addColumn<bool>("wellWritten");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // The protocol travels as an int so the column type stays plain; addressForms casts the parsed
    // protocol the same way before comparing.
    const int raw = int(NetworkAddress::Protocol::RawTcp);
    const int telnet = int(NetworkAddress::Protocol::Rfc2217);
    QTest::newRow("raw TCP") << "tcp://10.0.0.7:4001" << true << true << raw << "10.0.0.7" << 4001;
    QTest::newRow("RFC 2217 by name")
        << "rfc2217://cabinet-3.site:4001" << true << true << telnet << "cabinet-3.site" << 4001;
    // The scheme matches in any case and the host comes back lowercased, so "Cabinet" is expected
    // as "cabinet".
    QTest::newRow("capitals") << "RFC2217://Cabinet:23" << true << true << telnet << "cabinet"
                              << 23;
    // The brackets are stripped from an IPv6 host. Without them, as in the "IPv6 without brackets"
    // row, the host's colons cannot be told from the port's, and parse rejects it.
    QTest::newRow("IPv6 in brackets")
        << "tcp://[fd00::7]:4001" << true << true << raw << "fd00::7" << 4001;
    QTest::newRow("a slash after the port")
        << "tcp://10.0.0.7:4001/" << true << true << raw << "10.0.0.7" << 4001;
    // From here on the scheme is recognized but parse refuses the rest: the port must be 1 to
    // 65535, the host non-empty, and a path or user is refused.
    QTest::newRow("no port") << "tcp://10.0.0.7" << true << false << 0 << "" << 0;
    QTest::newRow("port 0") << "tcp://10.0.0.7:0" << true << false << 0 << "" << 0;
    QTest::newRow("port too big") << "rfc2217://10.0.0.7:65536" << true << false << 0 << "" << 0;
    QTest::newRow("port not a number") << "tcp://10.0.0.7:40x1" << true << false << 0 << "" << 0;
    QTest::newRow("no host") << "rfc2217://:4001" << true << false << 0 << "" << 0;
    QTest::newRow("IPv6 without brackets") << "tcp://fd00::7:4001" << true << false << 0 << "" << 0;
    QTest::newRow("a path") << "tcp://10.0.0.7:4001/COM1" << true << false << 0 << "" << 0;
    QTest::newRow("a user") << "tcp://admin@10.0.0.7:4001" << true << false << 0 << "" << 0;
    // Only "tcp" or "rfc2217" followed by "//" counts as network form. Device paths, COM names,
    // other schemes and the one-slash or no-slash forms are false on both checks.
    QTest::newRow("a serial device") << "/dev/ttyUSB0" << false << false << 0 << "" << 0;
    QTest::newRow("a COM name") << "COM2" << false << false << 0 << "" << 0;
    QTest::newRow("another scheme") << "udp://10.0.0.7:4001" << false << false << 0 << "" << 0;
    QTest::newRow("raw TCP in capitals")
        << "TCP://10.0.0.7:4001" << true << true << raw << "10.0.0.7" << 4001;
    QTest::newRow("IPv6 in brackets over RFC 2217")
        << "rfc2217://[fd00::7]:4001" << true << true << telnet << "fd00::7" << 4001;
    QTest::newRow("IPv6 loopback") << "tcp://[::1]:4001" << true << true << raw << "::1" << 4001;
    // What the name server is asked.
    QTest::newRow("a host name in Cyrillic")
        << QStringLiteral("tcp://шкаф-3:4001") << true << true << raw << "xn---3-6kc3bzcva" << 4001;
    // 65535 is accepted, while 65536 in the "port too big" row is not.
    QTest::newRow("the highest port")
        << "tcp://10.0.0.7:65535" << true << true << raw << "10.0.0.7" << 65535;
    QTest::newRow("IPv6 bracket not closed")
        << "tcp://[fd00::7:4001" << true << false << 0 << "" << 0;
    QTest::newRow("empty brackets") << "tcp://[]:4001" << true << false << 0 << "" << 0;
    QTest::newRow("nothing after the scheme") << "rfc2217://" << true << false << 0 << "" << 0;
    QTest::newRow("a negative port") << "tcp://10.0.0.7:-1" << true << false << 0 << "" << 0;
    QTest::newRow("two ports") << "tcp://10.0.0.7:4001:4002" << true << false << 0 << "" << 0;
    QTest::newRow("a space in the host") << "tcp://cabinet 3:4001" << true << false << 0 << "" << 0;
    QTest::newRow("a query") << "tcp://10.0.0.7:4001?baud=9600" << true << false << 0 << "" << 0;
    QTest::newRow("a fragment") << "tcp://10.0.0.7:4001#line" << true << false << 0 << "" << 0;
    QTest::newRow("a single slash") << "tcp:/10.0.0.7:4001" << false << false << 0 << "" << 0;
    QTest::newRow("no slashes") << "tcp:10.0.0.7:4001" << false << false << 0 << "" << 0;
}

void NetworkAddressTest::addressForms() {
    QFETCH(QString, device);
    QFETCH(bool, networkForm);
    QFETCH(bool, wellWritten);
    QFETCH(int, protocol);
    QFETCH(QString, host);
    QFETCH(int, port);
    QCOMPARE(NetworkAddress::isNetworkForm(device), networkForm);
    const auto address = NetworkAddress::parse(device);
    QCOMPARE(address.has_value(), wellWritten);
    // The fields are read only when parse returned an address.
    if (address) {
        QCOMPARE(int(address->protocol), protocol);
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
    }
}

// QTEST_GUILESS_MAIN runs the tests with a core application, no GUI.
QTEST_GUILESS_MAIN(NetworkAddressTest)
#include "tst_networkaddress.moc"
