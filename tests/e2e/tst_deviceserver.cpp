// Kalvor through a serial device server, in real time: what only the network brings. The
// server's port set over RFC 2217, the 0xFF bytes that Telnet escapes, and a server that goes
// away and comes back. The settings and the transfer test over the same paths are in
// tst_endtoend.
#include "RealLineProgram.h"
#include "Ser2NetProcess.h"
#include "SimulatedLine.h"
#include "SimulatorProcess.h"
#include "ui/RestartWaitAndTransferTestDialog.h"
#include "ui/TrafficTextWidget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace kalvor;

namespace {

const QString NoPortCaption = QStringLiteral("Kalvor: Выберите порт!");
const QString PortCaption = QStringLiteral("Kalvor: COM1, 9600");

// The speed of the simulator's pseudo-terminal as it stands: the settings belong to the device,
// so any descriptor of it tells them.
speed_t speedOf(const QString& device) {
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return B0;
    }
    termios settings{};
    tcgetattr(fd, &settings);
    ::close(fd);
    return cfgetospeed(&settings);
}

QString modelShown(RealLineProgram& program) {
    return program.find<QLineEdit>("modelEdit")->text() + QLatin1Char(' ') +
           program.find<QLineEdit>("versionEdit")->text();
}

qsizetype linesContaining(const QString& log, const QString& text) {
    return log.split(QLatin1Char('\n')).filter(text).size();
}

}  // namespace

class DeviceServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theServersPortIsSetOnlyOverRfc2217_data();
    void theServersPortIsSetOnlyOverRfc2217();
    void aSensorPacketFullOfIacCrossesTelnetExactly();
    void aStoppedServerIsToldAndReconnectsByItself_data();
    void aStoppedServerIsToldAndReconnectsByItself();
};

void DeviceServerTest::theServersPortIsSetOnlyOverRfc2217_data() {
    QTest::addColumn<bool>("rfc2217");
    QTest::addColumn<speed_t>("speed");
    QTest::newRow("RFC 2217: Kalvor sets 9600") << true << speed_t(B9600);
    // Raw bytes cannot set anything: the server's own setting stands.
    QTest::newRow("raw TCP: as the server has it") << false << speed_t(B19200);
}

void DeviceServerTest::theServersPortIsSetOnlyOverRfc2217() {
    QFETCH(bool, rfc2217);
    QFETCH(speed_t, speed);
    SimulatorProcess simulator({"--terminal", "G:15"});
    QVERIFY(!simulator.devicePath().isEmpty());
    Ser2NetProcess server(simulator.devicePath(), SimulatedLine::ServerSerialSettings);
    QVERIFY(server.start());

    RealLineProgram program(rfc2217 ? server.rfc2217Address() : server.rawAddress());
    QCOMPARE(program.window().windowTitle(), PortCaption);
    // ser2net opens the device when the connection comes and restores it when it goes, so the
    // speed is looked at while Kalvor is connected.
    QCOMPARE(speedOf(simulator.devicePath()), speed);
    program.click("readSettingsButton");
    QCOMPARE(program.notifier.messages, QStringList{});
    QCOMPARE(modelShown(program), QStringLiteral("ЛИРС2-3К b4.2"));
}

void DeviceServerTest::aSensorPacketFullOfIacCrossesTelnetExactly() {
    // FF FF FF FF G G FF '?': five bytes that Telnet doubles on the wire and must undouble.
    SimulatedLine line(LinePath::Rfc2217,
                       {"--terminal", "G:15", "--sensor-packets", "0.3", "--sensor-data", "FF"});
    QVERIFY(!line.device().isEmpty());
    RealLineProgram program(line.device());
    program.find<QCheckBox>("answerSensorsBox")->setChecked(true);
    program.click("startMonitorButton");

    // The packet is recognised only with exactly one data byte, and the acknowledgement's
    // preamble is heard only if it came through undoubled.
    const QString acknowledged =
        QStringLiteral("G heard <FF><FF><FF><FF>GG+?<14>: acknowledge, answered \"$?\"");
    QTRY_VERIFY_WITH_TIMEOUT(linesContaining(line.simulator().log(), acknowledged) >= 2, 5'000);
    program.click("stopMonitorButton");
    auto* pane = program.find<TrafficTextWidget>("trafficPane");
    QVERIFY(pane->text(0, pane->characterCount()).contains(QStringLiteral("яяяяGGя?")));
}

void DeviceServerTest::aStoppedServerIsToldAndReconnectsByItself_data() {
    addLinePaths({LinePath::RawTcp, LinePath::Rfc2217});
}

void DeviceServerTest::aStoppedServerIsToldAndReconnectsByItself() {
    QFETCH(LinePath, path);
    const QStringList terminal{"--terminal", "G:15"};
    // Raw TCP: kalvor-sim serves the line itself, and a new one comes up on the same port.
    // RFC 2217: ser2net goes and comes back in front of the same simulator.
    std::unique_ptr<SimulatorProcess> simulator;
    std::unique_ptr<Ser2NetProcess> ser2net;
    QString address;
    std::function<void()> stopServer;
    std::function<bool()> startServer;
    if (path == LinePath::RawTcp) {
        simulator = std::make_unique<SimulatorProcess>(terminal + QStringList{"--listen", "0"});
        address = simulator->devicePath();
        stopServer = [&simulator] { simulator->kill(); };
        startServer = [&simulator, &terminal, &address] {
            simulator = std::make_unique<SimulatorProcess>(
                terminal + QStringList{"--listen", address.section(QLatin1Char(':'), -1)});
            return simulator->devicePath() == address;
        };
    } else {
        simulator = std::make_unique<SimulatorProcess>(terminal);
        ser2net = std::make_unique<Ser2NetProcess>(simulator->devicePath(),
                                                   SimulatedLine::ServerSerialSettings);
        QVERIFY(ser2net->start());
        address = ser2net->rfc2217Address();
        stopServer = [&ser2net] { ser2net->kill(); };
        startServer = [&ser2net] { return ser2net->start(); };
    }
    QVERIFY(!address.isEmpty());
    RealLineProgram program(address);
    QCOMPARE(program.window().windowTitle(), PortCaption);

    // The server goes in the middle of a transfer test: told as an unplugged adapter is.
    program.find<QPushButton>("transferTestButton")->click();
    QTest::qWait(1'000);
    stopServer();
    QTRY_COMPARE_WITH_TIMEOUT(program.window().windowTitle(), NoPortCaption, 1'000);
    program.waitForLineWork();
    QCOMPARE(program.notifier.messages,
             (QStringList{"Нет ответа от терминала!",
                          QStringLiteral("Связь с портом COM1 (%1) потеряна! Порт откроется сам, "
                                         "когда устройство вернётся.")
                              .arg(address)}));
    program.program->restartWaitAndTransferTestDialog().close();

    // Back again: the port opens by itself, and a read works.
    QVERIFY(startServer());
    QTRY_COMPARE_WITH_TIMEOUT(program.window().windowTitle(), PortCaption, 10'000);
    program.waitForLineWork();
    program.notifier.messages.clear();
    program.click("readSettingsButton");
    QCOMPARE(program.notifier.messages, QStringList{});
    QCOMPARE(modelShown(program), QStringLiteral("ЛИРС2-3К b4.2"));
}

QTEST_MAIN(DeviceServerTest)
#include "tst_deviceserver.moc"
