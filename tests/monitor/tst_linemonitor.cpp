// The monitor's ticks on the simulated line, without the window: what each tick takes and
// which sensor packets it answers.
#include "Frames.h"
#include "LineFixture.h"
#include "monitor/LineMonitor.h"

#include <QtTest>

using namespace kalvor;

namespace {

// What the ticks showed and echoed, in order.
class RecordingView : public MonitorView {
public:
    void showReceived(const QByteArray& bytes) override { received += bytes; }
    void echoAcknowledgement(const QByteArray& bytes) override { echoes.append(bytes); }

    QByteArray received;
    QList<QByteArray> echoes;
};

struct Monitor : LineFixture {
    LineMonitor monitor{exchange};
    RecordingView view;

    Monitor() {
        // A terminal at G to answer the acknowledgements.
        line.addTerminal('G', 0x15);
        monitor.start();
    }
    // Bytes arriving one byte time apart from now on, as continuous traffic does.
    void streamFromNow(const QByteArray& bytes) { line.injectBytesAfter(bytes, 1'000); }
    qsizetype tick() {
        const qsizetype before = view.received.size();
        monitor.tick(true, view);
        return view.received.size() - before;
    }
    qsizetype acknowledgements() const {
        qsizetype sent = 0;
        for (const auto& write : line.writes()) {
            sent += write.bytes == frames::acknowledgement('G') ? 1 : 0;
        }
        return sent;
    }
};

// Bytes that never start a packet's capture.
QByteArray filler(qsizetype size) {
    return QByteArray(size, '0');
}

const QByteArray SensorPacket = QByteArray::fromHex("FFFFFFFF4747313F");

}  // namespace

class LineMonitorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPacketCutByTheTickBoundIsAnsweredOnce();
    void aPacketCutByAPauseStaysUnanswered();
};

void LineMonitorTest::aPacketCutByTheTickBoundIsAnsweredOnce() {
    // How much of a continuous stream the first tick takes before its bound stops it.
    qsizetype firstTick = 0;
    {
        Monitor dry;
        dry.streamFromNow(filler(2'000));
        firstTick = dry.tick();
        QVERIFY(firstTick > 0 && firstTick < 2'000);
    }

    // The same stream with a sensor packet across that bound.
    Monitor monitor;
    // The tick takes the preamble and the first of the two index bytes.
    monitor.streamFromNow(filler(firstTick - 5) + SensorPacket + filler(1'000));
    QCOMPARE(monitor.tick(), firstTick);
    QCOMPARE(monitor.acknowledgements(), 0);
    monitor.tick();
    QCOMPARE(monitor.acknowledgements(), 1);
    QCOMPARE(monitor.view.echoes, QList<QByteArray>{frames::acknowledgement('G').chopped(1)});
    QVERIFY(monitor.view.received.startsWith(filler(firstTick - 5) + SensorPacket));

    // Nothing more to answer in what follows.
    while (monitor.tick() > 0) {
    }
    QCOMPARE(monitor.acknowledgements(), 1);
}

void LineMonitorTest::aPacketCutByAPauseStaysUnanswered() {
    Monitor monitor;
    monitor.streamFromNow(SensorPacket.first(5));
    QCOMPARE(monitor.tick(), 5);
    // The rest comes after the line was quiet for a whole read wait.
    monitor.line.sleep(LineMonitor::ReadWaitMs);
    monitor.streamFromNow(SensorPacket.sliced(5));
    QCOMPARE(monitor.tick(), 3);
    QCOMPARE(monitor.acknowledgements(), 0);
    QCOMPARE(monitor.view.received, SensorPacket);
}

QTEST_GUILESS_MAIN(LineMonitorTest)
#include "tst_linemonitor.moc"
