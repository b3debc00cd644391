// The journal in pcapng: the blocks written, and what is read back from them and from files
// other tools may have written or damaged.
#include "TrafficLogRuns.h"
#include "monitor/PcapngJournal.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

using namespace kalvor;

namespace {

using Direction = TrafficLog::Direction;

// Checks the pcapng journal from both sides: writePcapng is compared byte for byte against
// hand-built blocks, and readPcapng is fed round trips, files laid out as other tools may write
// them, and broken or foreign files. The anonymous-namespace helpers build blocks by hand,
// little-endian, with every block and option padded to 32-bit words. Each data-driven slot reads
// the rows of its _data partner. Read results are compared as the strings trafficLogRuns returns,
// and a refusal as the exact message readPcapng returns.
constexpr qint64 Time = 1765620000123;  // 0x19B'1727257B ms

QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// Fixes the byte order to little-endian whatever the host's order, as every block built here uses
// the 4D3C2B1A magic.
QByteArray le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Blocks as another tool may write them.
QByteArray option(quint16 code, const QByteArray& value) {
    // Pads to the next 32-bit word. For a 1-byte value, 4 + 1 = 5 bytes take (4 - 1) % 4 = 3 zero
    // bytes, giving 8; a value already on a word boundary takes (4 - 0) % 4 = 0.
    QByteArray bytes = le16(code) + le16(quint16(value.size())) + value;
    return bytes + QByteArray((4 - bytes.size() % 4) % 4, '\0');
}

QByteArray block(quint32 type, const QByteArray& body) {
    // Twelve bytes cover the type, the leading length and the trailing length, which must match
    // for the reader to accept the block.
    const auto length = quint32(body.size() + 12);
    return le32(type) + le32(length) + body + le32(length);
}

QByteArray sectionHeader() {
    // Byte-order magic, version 1.0 and a section length of all ones.
    return block(0x0A0D0D0A, hex("4D3C2B1A 0100 0000 FFFFFFFF FFFFFFFF"));
}

QByteArray interfaceDescription(quint16 linkType, const QByteArray& options = {}) {
    // Link type, two reserved zero bytes and a zero snap length, then any options.
    return block(1, le16(linkType) + le16(0) + le32(0) + options);
}

QByteArray packet(quint32 interfaceId, quint64 stamp, const QByteArray& data,
                  const QByteArray& options = {}) {
    // The 64-bit stamp goes out high word first; captured and original lengths are both the data
    // size.
    QByteArray body = le32(interfaceId) + le32(quint32(stamp >> 32)) + le32(quint32(stamp)) +
                      le32(quint32(data.size())) + le32(quint32(data.size())) + data;
    body += QByteArray((4 - body.size() % 4) % 4, '\0');
    return block(6, body + options);
}

QByteArray flags(quint32 value) {
    return option(2, le32(value));
}

// A journal as the program writes it: one interface in milliseconds, a packet each way.
QByteArray ourJournal() {
    // Option 9 with value 3 selects milliseconds, so Time needs no scaling; flags 1 and 2 mark the
    // received and the sent packet.
    return sectionHeader() + interfaceDescription(147, option(9, hex("03"))) +
           packet(0, Time, "ab", flags(1)) + packet(0, Time + 5, "+?", flags(2));
}

}  // namespace

class PcapngJournalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheJournalsBlocks_data();
    void writesTheJournalsBlocks();
    void readsBackWhatWasWritten();
    void programsExchangesHaveAnInterfaceOfTheirOwn();
    void readsWhatOtherToolsWrite_data();
    void readsWhatOtherToolsWrite();
    void refusesDamagedAndForeignFiles_data();
    void refusesDamagedAndForeignFiles();
};

void PcapngJournalTest::writesTheJournalsBlocks_data() {
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QByteArray>("interfaceBlock");
    // Body length 28 + 12 = 40 (0x28): 8 fixed bytes, the name option (8), the resolution option
    // (8) and the end-of-options word (4).
    QTest::newRow("a port") << "COM1"
                            << hex("01000000 28000000"
                                   "9300 0000 00000000"
                                   "0200 0400 434F4D31"  // if_name "COM1"
                                   "0900 0100 03000000"  // if_tsresol: ms
                                   "0000 0000"
                                   "28000000");
    // An empty port name leaves out the name option, so the block drops 8 bytes to 0x20.
    QTest::newRow("no port: no name") << ""
                                      << hex("01000000 20000000"
                                             "9300 0000 00000000"
                                             "0900 0100 03000000"
                                             "0000 0000"
                                             "20000000");
}

void PcapngJournalTest::writesTheJournalsBlocks() {
    QFETCH(QString, portName);
    QFETCH(QByteArray, interfaceBlock);
    TrafficLog log;
    // The trailing zero byte is passed through the explicit length, so it counts in the 3 bytes
    // written.
    log.append(QByteArray("\x01\x02\x00", 3), Direction::Received, Time);
    log.append(QByteArray("+?\xFF\x00G", 5), Direction::Sent, Time + 250);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // The second field is the port name that becomes the interface's name option.
    QVERIFY(writePcapng(log, {QStringLiteral("Kalvor 3.23"), portName}, out));

    // The 11-byte application name takes one pad byte: 16 + 4 + 12 + 4 = 36, plus 12 gives 0x30.
    const QByteArray section =
        hex("0A0D0D0A 30000000"
            "4D3C2B1A 0100 0000 FFFFFFFF FFFFFFFF"
            "0400 0B00 4B616C766F7220332E3233 00"  // shb_userappl "Kalvor 3.23"
            "0000 0000"
            "30000000");
    // Time splits into high word 0x19B and low word 0x1727257B, written little-endian; the 3 data
    // bytes take one pad byte.
    const QByteArray received =
        hex("06000000 30000000"
            "00000000 9B010000 7B252717 03000000 03000000"
            "010200 00"
            "0200 0400 01000000"  // epb_flags: inbound
            "0000 0000"
            "30000000");
    // Time + 250 raises the low word from 0x1727257B to 0x17272675; the 5 data bytes take 3 pad
    // bytes, so the block is 4 bytes longer (0x34).
    const QByteArray sent =
        hex("06000000 34000000"
            "00000000 9B010000 75262717 05000000 05000000"
            "2B3FFF0047 000000"
            "0200 0400 02000000"  // epb_flags: outbound
            "0000 0000"
            "34000000");
    // Comparing spaced hex strings keeps a failure's diff readable.
    QCOMPARE(out.data().toHex(' '), (section + interfaceBlock + received + sent).toHex(' '));
}

void PcapngJournalTest::readsBackWhatWasWritten() {
    // Runs across the log's 64 KiB pieces and the writer's batches, every byte value, both
    // directions, times past 32 bits.
    TrafficLog written;
    // Run lengths are 1 + (i * 7919) % 3001, from 1 to 3001 bytes; for i = 1 that is 1 + 1917 =
    // 1918. Sent falls on every third run (i % 3 == 0) and Origin::Program on every fifth (i % 5
    // == 4). Time already exceeds 32 bits, so the high stamp word is exercised throughout.
    for (int i = 0; written.size() < 300'000; ++i) {
        QByteArray run;
        for (int j = 0; j < 1 + (i * 7919) % 3001; ++j) {
            run += char((i * 31 + j) & 0xFF);
        }
        written.append(run, i % 3 ? Direction::Received : Direction::Sent, Time + i * 1000,
                       i % 5 == 4 ? TrafficLog::Origin::Program : TrafficLog::Origin::Monitor);
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QVERIFY(writePcapng(written, {QStringLiteral("Kalvor"), QStringLiteral("COM2")}, out));
    TrafficLog read;
    QCOMPARE(readPcapng(out.data(), read), QString());
    QCOMPARE(read.size(), written.size());
    // Byte equality alone would pass even if runs were merged or split; the runs comparison also
    // checks direction, time and origin.
    QCOMPARE(read.bytes(0, read.size()), written.bytes(0, written.size()));
    QCOMPARE(trafficLogRuns(read), trafficLogRuns(written));
}

void PcapngJournalTest::programsExchangesHaveAnInterfaceOfTheirOwn() {
    TrafficLog log;
    log.append("a", Direction::Received, Time);
    log.append("b", Direction::Sent, Time, TrafficLog::Origin::Program);
    log.append("c", Direction::Received, Time, TrafficLog::Origin::Program);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QVERIFY(writePcapng(log, {QStringLiteral("Kalvor"), QStringLiteral("COM1")}, out));

    const QByteArray data = out.data();
    // The second interface comes right before the first packet that needs it.
    const QByteArray programInterface = hex("01000000 4C000000"
                                            "9400 0000 00000000"
                                            "0200 0400 434F4D31"  // if_name "COM1"
                                            "0300 1F00") +
                                        QStringLiteral("обмены программы").toUtf8() +
                                        hex("00"
                                            "0900 0100 03000000"
                                            "0000 0000"
                                            "4C000000");
    // These searches rely on the packet-type word not turning up earlier in the written bytes.
    const qsizetype firstPacket = data.indexOf(hex("06000000"));
    const qsizetype secondPacket = data.indexOf(hex("06000000"), firstPacket + 1);
    QCOMPARE(data.indexOf(programInterface), secondPacket - programInterface.size());
    // Eight bytes past the block start is the interface id, which must point at the second
    // interface.
    QCOMPARE(data.mid(secondPacket + 8, 4), hex("01000000"));  // on interface 1
    // The program interface is written once, not again before each program packet.
    QCOMPARE(data.count(hex("01000000 4C000000")), 1);

    TrafficLog read;
    QCOMPARE(readPcapng(data, read), QString());
    QCOMPARE(trafficLogRuns(read), trafficLogRuns(log));
}

void PcapngJournalTest::readsWhatOtherToolsWrite_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    // The two packets are separate runs because their directions differ.
    QTest::newRow("as the program writes")
        << ourJournal()
        << QStringList{QStringLiteral("R 6162 @%1").arg(Time),
                       QStringLiteral("S 2b3f @%1").arg(Time + 5)};
    // With no resolution option the stamp is in microseconds; the 999 extra is truncated, not
    // rounded, so the result is still Time.
    QTest::newRow("no resolution: microseconds")
        << sectionHeader() + interfaceDescription(147) + packet(0, Time * 1000 + 999, "a")
        << QStringList{QStringLiteral("R 61 @%1").arg(Time)};
    QTest::newRow("nanoseconds") << sectionHeader() +
                                        interfaceDescription(147, option(9, hex("09"))) +
                                        packet(0, Time * 1000000 + 999999, "a")
                                 << QStringList{QStringLiteral("R 61 @%1").arg(Time)};
    // Resolution 0 means whole seconds: a stamp of 17 becomes 17000 ms.
    QTest::newRow("seconds") << sectionHeader() + interfaceDescription(147, option(9, hex("00"))) +
                                    packet(0, 17, "a")
                             << QStringList{QStringLiteral("R 61 @17000")};
    // A high bit in the resolution makes the rest a power of two: 0x8A gives 2^-10 s, so 3 * 1024
    // + 512 units are 3.5 s, or 3500 ms.
    QTest::newRow("binary fractions: 2^-10 s")
        << sectionHeader() + interfaceDescription(147, option(9, hex("8A"))) +
               packet(0, 3 * 1024 + 512, "a")
        << QStringList{QStringLiteral("R 61 @3500")};
    // Only the two low bits decide: 0x12 has low bits 2, so sent; flags 0 and no flags option both
    // read as received.
    QTest::newRow("the direction in the flags' low bits, none given: received")
        << sectionHeader() + interfaceDescription(147, option(9, hex("03"))) + packet(0, 1, "a") +
               packet(0, 2, "b", flags(0)) + packet(0, 3, "c", flags(0x12))
        << QStringList{QStringLiteral("R 61 @1"), QStringLiteral("R 62 @2"),
                       QStringLiteral("S 63 @3")};
    // Name resolution (4), statistics (5) and an unknown type are skipped whole by their lengths.
    QTest::newRow("blocks of other kinds are passed over")
        << sectionHeader() + block(4, hex("0000 0000")) +  // name resolution
               interfaceDescription(147, option(9, hex("03"))) +
               block(0x00000BAD, hex("78797A00")) + packet(0, 1, "a") +
               block(5, le32(0) + le32(0) + le32(0))  // statistics
        << QStringList{QStringLiteral("R 61 @1")};
    // Interface 0 is link type 1, so its packet is dropped while the packet on interface 1 is
    // read. Compare the refusal row below, where link type 1 is the only interface.
    QTest::newRow("packets of other link types are passed over")
        << sectionHeader() + interfaceDescription(1) +
               interfaceDescription(147, option(9, hex("03"))) + packet(0, 1, "ether") +
               packet(1, 2, "a")
        << QStringList{QStringLiteral("R 61 @2")};
    // After the second section header, interface 0 means the new section's interface, not the
    // first one.
    QTest::newRow("a second section numbers its interfaces afresh")
        << ourJournal() + sectionHeader() + interfaceDescription(147, option(9, hex("03"))) +
               packet(0, 9, "z")
        << QStringList{QStringLiteral("R 6162 @%1").arg(Time),
                       QStringLiteral("S 2b3f @%1").arg(Time + 5), QStringLiteral("R 7a @9")};
    // A valid file with no packets reads without error and yields no runs.
    QTest::newRow("no packets") << sectionHeader() + interfaceDescription(147) << QStringList{};
}

void PcapngJournalTest::readsWhatOtherToolsWrite() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    TrafficLog log;
    QCOMPARE(readPcapng(file, log), QString());
    QCOMPARE(trafficLogRuns(log), expected);
}

void PcapngJournalTest::refusesDamagedAndForeignFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    const QString foreign = QStringLiteral("это не журнал Kalvor");
    const QString damaged = QStringLiteral("файл обрезан или повреждён (смещение %1)");
    // Damage is reported at the offset of the offending block, so here the first block after these
    // two.
    const QByteArray header = sectionHeader() + interfaceDescription(147);
    const int packetAt = int(header.size());
    // The same blocks written big-endian are treated as foreign, not as damaged.
    QTest::newRow("big-endian") << hex("0A0D0D0A 0000001C 1A2B3C4D 0001 0000"
                                       "FFFFFFFF FFFFFFFF 0000001C")
                                << foreign;
    QTest::newRow("a pcap file") << hex("D4C3B2A1 0200 0400 00000000 00000000 FFFF0000 93000000")
                                 << foreign;
    QTest::newRow("no interface") << sectionHeader() << foreign;
    QTest::newRow("another link type")
        << sectionHeader() + interfaceDescription(1) + packet(0, 1, "a")
        << foreign + QStringLiteral(": тип канала 1, а не 147");
    QTest::newRow("another version")
        << block(0x0A0D0D0A, hex("4D3C2B1A 0200 0000 FFFFFFFF FFFFFFFF")) << foreign;
    // The packet's true length is 36, but its trailing length is replaced by 40.
    QTest::newRow("lengths that disagree")
        << header + packet(0, 1, "abcd").chopped(4) + le32(40) << damaged.arg(packetAt);
    // Declared length 13 is not a multiple of 4.
    QTest::newRow("a length not in 32-bit words")
        << header + le32(6) + le32(13) + QByteArray(5, '\0') << damaged.arg(packetAt);
    // A declared length of 0x04000010 bytes must be refused at the packet's offset.
    QTest::newRow("a block larger than any packet")
        << header + le32(6) + le32(0x04000010) + QByteArray(0x04000008, '\0') + le32(0x04000010)
        << damaged.arg(packetAt);
    QTest::newRow("a packet on an interface never described")
        << header + packet(1, 1, "a") << damaged.arg(packetAt);
    // Offsets count from the file start, so the error points just past the section header.
    QTest::newRow("a packet before its interface")
        << sectionHeader() + packet(0, 1, "a") + interfaceDescription(147)
        << damaged.arg(sectionHeader().size());
    QByteArray overlong = packet(0, 1, "abcd");
    // Offset 20 is the captured-length field, after the 8-byte block header, the 4-byte interface
    // id and the 8-byte stamp. A captured length of 9 exceeds the 8 bytes the block holds for
    // data.
    qToLittleEndian<quint32>(9, overlong.data() + 20);  // captured length
    QTest::newRow("a packet longer than its block") << header + overlong << damaged.arg(packetAt);
    // The option claims 8 value bytes, but only 4 remain before the block's trailing length.
    QTest::newRow("an option running out of its block")
        << header + packet(0, 1, "abcd", le16(2) + le16(8) + le32(1)) << damaged.arg(packetAt);
}

void PcapngJournalTest::refusesDamagedAndForeignFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    TrafficLog log;
    QCOMPARE(readPcapng(file, log), reason);
}

// Runs the slots without a GUI application object, as none of them needs one.
QTEST_GUILESS_MAIN(PcapngJournalTest)
#include "tst_pcapngjournal.moc"
