#include "RawSend.h"
#include "SensorPacketRecogniser.h"

#include <QStringEncoder>
#include <QtTest>

namespace {

QByteArray windows1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);
    Q_ASSERT(!encoder.hasError());
    return bytes;
}

}  // namespace

class TestMonitorLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sensorPackets_data();
    void sensorPackets();

    void stringSend_data();
    void stringSend();
    void fileSend_data();
    void fileSend();
};

void TestMonitorLogic::sensorPackets_data() {
    // Each tick's received bytes in hex; the answers as "offset:index" over all ticks' bytes.
    QTest::addColumn<QStringList>("ticks");
    QTest::addColumn<QStringList>("answers");

    QTest::newRow("packet with one data byte")
        << QStringList{"FFFFFFFF4747313F"} << QStringList{"7:47"};
    QTest::newRow("packet with six data bytes")
        << QStringList{"FFFFFFFF48483132333435363F"} << QStringList{};
    QTest::newRow("packet with seven data bytes")
        << QStringList{"FFFFFFFF4848313233343536373F"} << QStringList{"13:48"};
    QTest::newRow("count 3, then five more bytes and '?'")
        << QStringList{"FFFFFFFF474731323F33343536373F"} << QStringList{"14:47"};
    QTest::newRow("count 3, then four more bytes and '?'")
        << QStringList{"FFFFFFFF474731323F333435363F"} << QStringList{};
    QTest::newRow("count 3, then six more bytes and '?'")
        << QStringList{"FFFFFFFF474731323F3334353637383F"} << QStringList{};
    QTest::newRow("'?' in the next tick") << QStringList{"FFFFFFFF474731", "3F"} << QStringList{};
    QTest::newRow("a whole packet after a broken one")
        << QStringList{"FFFFFFFF4747", "FFFFFFFF4848313F"} << QStringList{"13:48"};
    QTest::newRow("two packets in one tick")
        << QStringList{"FFFFFFFF4747313FFFFFFFFF4848323F"} << QStringList{"7:47", "15:48"};
    QTest::newRow("index byte 0x80 and above never captured")
        << QStringList{"FFFFFFFFC7C7313F80FE313F"} << QStringList{};
    QTest::newRow("0x40 not captured") << QStringList{"4040313F"} << QStringList{};
    QTest::newRow("0x41 captured though no valid index")
        << QStringList{"4141313F"} << QStringList{"3:41"};
    QTest::newRow("0x7F captured") << QStringList{"7F7F313F"} << QStringList{"3:7F"};
    QTest::newRow("bytes 0x80 and above counted once captured")
        << QStringList{"4747FF3F"} << QStringList{"3:47"};
    QTest::newRow("'?' right after the index") << QStringList{"FFFFFFFF473F"} << QStringList{};
}

void TestMonitorLogic::sensorPackets() {
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, answers);

    SensorPacketRecogniser recogniser;
    QStringList seen;
    int offset = 0;
    for (const QString& tick : ticks) {
        recogniser.reset();
        for (char byte : QByteArray::fromHex(tick.toLatin1())) {
            if (const auto index = recogniser.feed(std::uint8_t(byte))) {
                seen.append(QStringLiteral("%1:%2")
                                .arg(offset)
                                .arg(int(*index), 2, 16, QChar(u'0'))
                                .toUpper());
            }
            ++offset;
        }
    }
    QCOMPARE(seen, answers);
}

void TestMonitorLogic::stringSend_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("addCheckByte");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("preamble") << QStringLiteral("яяяя") << false << QByteArray::fromHex("FFFFFFFF");
    QTest::newRow("preamble, check byte")
        << QStringLiteral("яяяя") << true << QByteArray::fromHex("FFFFFFFF00");
    QTest::newRow("abc, check byte") << "abc" << true << QByteArray::fromHex("61626360");
    QTest::newRow("frame, check byte")
        << QStringLiteral("яяяя$4?") << true << QByteArray::fromHex("FFFFFFFF24343F2F");
    QTest::newRow("frame") << QStringLiteral("яяяя$4?") << false
                           << QByteArray::fromHex("FFFFFFFF24343F");
    QTest::newRow("two frames typed: one check byte at the end")
        << QStringLiteral("яяяя$4?яяяя$4?") << true
        << QByteArray::fromHex("FFFFFFFF24343FFFFFFFFF24343F00");
    QTest::newRow("empty") << "" << false << QByteArray();
    QTest::newRow("empty, check byte") << "" << true << QByteArray(1, '\0');
}

void TestMonitorLogic::stringSend() {
    QFETCH(QString, text);
    QFETCH(bool, addCheckByte);
    QFETCH(QByteArray, expected);
    QCOMPARE(stringSendData(windows1251(text), addCheckByte), expected);
}

void TestMonitorLogic::fileSend_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("addCheckBytes");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray twoFrames = QByteArray::fromHex("FFFFFFFF24343F0D0AFFFFFFFF24343F");
    QTest::newRow("two frames, line break counted in the second")
        << twoFrames << true << QByteArray::fromHex("FFFFFFFF24343F2F0D0AFFFFFFFF24343F28");
    QTest::newRow("two frames, option off") << twoFrames << false << twoFrames;
    QTest::newRow("bytes after the last '?' get none")
        << QByteArray::fromHex("FFFFFFFF24343F78797A") << true
        << QByteArray::fromHex("FFFFFFFF24343F2F78797A");
    QTest::newRow("no '?'") << QByteArray("abc\r\n") << true << QByteArray("abc\r\n");
    QTest::newRow("consecutive '?'") << QByteArray("??") << true << QByteArray::fromHex("3F3F3F3F");
    QTest::newRow("empty") << QByteArray() << true << QByteArray();
}

void TestMonitorLogic::fileSend() {
    QFETCH(QByteArray, content);
    QFETCH(bool, addCheckBytes);
    QFETCH(QByteArray, expected);
    QCOMPARE(fileSendData(content, addCheckBytes), expected);
}

QTEST_GUILESS_MAIN(TestMonitorLogic)
#include "tst_monitorlogic.moc"
