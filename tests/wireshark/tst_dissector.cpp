// Kalvor's Wireshark dissector, run by tshark: over a fixed journal, and over journals written
// from traffic whose frames view rows it must give.
#include "DissectedJournal.h"
#include "Frames.h"
#include "monitor/FrameRows.h"
#include "monitor/PcapngJournal.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace kalvor;

namespace {

using Passes = DissectedJournal::Passes;
// A packet that begins with the end of a frame, and the packet of the frame's first byte.
using Continuations = QMap<qint64, qint64>;

// The packet it is shown in, the packet of its first byte when that is another, the arrow, the row.
QString shown(const DissectedFrame& frame) {
    QString text = QString::number(frame.packet);
    if (frame.firstPacket != frame.packet) {
        text += QStringLiteral(" (%1)").arg(frame.firstPacket);
    }
    return text + (frame.direction == QLatin1String("sent") ? "  →  " : "  ←  ") + frame.row;
}

// The fixed journal holds a shift in small, one packet per run: every kind of frame, noise, sensor
// packets, replies paired with their reads, frames cut by the other direction, good, spoiled and
// missing check bytes, a reply split over two packets (5 and 6) and a check byte in a packet of
// its own (19).
const QStringList TwoPasses = {
    "1  →  48 'H'  проверка связи  КС 16 верна",
    "2  ←  принято  $?",
    "3  →  48 'H'  чтение установок  10 11 12 16 17 13 18 19 1A 01  КС 4E верна",
    "4  ←  принято  $?",
    "5  ←  48 'H'  ответ на чтение установок  10=14 11=14 12=14 16=14 17=14 13=44 18=00 19=10 "
    "1A=00 01=11  КС 49 верна",
    "7  ←  47 'G'  пакет датчика  31",
    "7  ←  помехи  01 02",
    "8  →  47 'G'  подтверждение / тест передачи  без КС",
    "9  →  48 'H'  запись установок  10=14 11=14 12=14 13=44 19=10 18=00 1A=00 16=14 17=14  КС 6A "
    "верна",
    "10  ←  отказ  #",
    "10  ←  принято  $?",
    "11  →  48 'H'  тест памяти  КС 28 верна",
    "11  →  48 'H'  неполный кадр  «$$10»",
    "12  ←  48 'H'  ответ на тест памяти  21 успешно  КС 4E верна",
    "13  ←  помехи  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
    "13  ←  помехи  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
    "13  ←  помехи  FF FF FF FF",
    "13  ←  48 'H'  отмена индекса / заводские установки  КС 2A верна",
    "14  →  47 'G'  установка индекса  новый 4A 'J'  КС 2B верна",
    "15  ←  48 'H'  неполный ответ  «0A1»",
    "16  →  48 'H'  отмена индекса / заводские установки  КС 2B неверна, ожидалась 2A",
    "17  ←  48 'H'  ответ с данными  0A 1B  КС 4E неверна, ожидалась 4F",
    "18  ←  48 'H'  ответ с данными  21  КС 4E верна",
};

// On one pass a frame is shown as far as its packet goes, and again, whole, where it ends.
QStringList onePass() {
    QStringList frames = TwoPasses;
    frames.insert(5, QString(TwoPasses[4]).replace(0, 1, QStringLiteral("6 (5)")));
    frames[4] = "5  ←  48 'H'  неполный ответ  «1414141»";
    frames.append(QString(frames.last()).replace(0, 2, QStringLiteral("19 (18)")));
    frames[frames.size() - 2] = "18  ←  48 'H'  ответ с данными  21  без КС";
    return frames;
}

// The fields a display filter takes say what the rows say: the kind, the check byte's verdict,
// and the index, taken from the frame's bytes.
bool fieldsSayWhatRowsSay(const DissectedJournal& journal) {
    QList<int> indices;
    for (const DissectedFrame& frame : journal.frames) {
        [&frame] {
            QCOMPARE(frame.kind, rowKind(frame.row));
            QCOMPARE(frame.check, rowCheckVerdict(frame.row));
        }();
        if (QTest::currentTestFailed()) {
            return false;
        }
        if (rowIndex(frame.row) >= 0) {
            indices << rowIndex(frame.row);
        }
    }
    [&] { QCOMPARE(journal.indices, indices); }();
    return !QTest::currentTestFailed();
}

// Runs marked '>' for sent and '<' for received, after a 'p' for the program's own exchanges, a
// tenth of a second apart from 10:00 local time.
void append(TrafficLog& log, const QByteArrayList& runs) {
    const qint64 start = QDateTime(QDate(2026, 12, 13), QTime(10, 0)).toMSecsSinceEpoch();
    for (QByteArray run : runs) {
        const bool program = run.startsWith('p');
        if (program) {
            run.remove(0, 1);
        }
        log.append(
            run.mid(1),
            run.startsWith('>') ? TrafficLog::Direction::Sent : TrafficLog::Direction::Received,
            start + 100 * log.runCount(),
            program ? TrafficLog::Origin::Program : TrafficLog::Origin::Monitor);
    }
}

QByteArray sent(const QByteArray& bytes) {
    return '>' + bytes;
}
QByteArray received(const QByteArray& bytes) {
    return '<' + bytes;
}

// Every byte of `runs` in a run of its own.
QByteArrayList bytewise(const QByteArrayList& runs) {
    QByteArrayList bytes;
    for (const QByteArray& run : runs) {
        for (qsizetype i = 1; i < run.size(); ++i) {
            bytes << run.left(1) + run.mid(i, 1);
        }
    }
    return bytes;
}

QByteArrayList shift() {
    const QByteArray settingsReply = frames::dataReply('H', "14141414144400100011");
    return {sent(frames::settingsRead('H')),
            received("$?" + settingsReply.left(7)),
            received(settingsReply.mid(7)),
            sent(frames::command('H', "$$20212223241514?")),
            received(frames::dataReply('H', "0123456789050A")),
            received(QByteArray::fromHex("FFFFFFFF48483132333435363701")),
            sent(frames::memoryTest('H')),
            received(frames::dataReply('H', "45").chopped(1)),
            received(frames::dataReply('H', "45").right(1) + "#"),
            sent(frames::probe('z') + frames::setIndex('\xC7') + frames::restart('\x05')),
            sent(frames::command('H', "!15C8140A?") + frames::command('H', "!1G?")),
            received(frames::dataReply('H', "0*") + frames::command('H', "Z9?"))};
}

// Frames and noise in runs of random length and direction, from a fixed seed.
QByteArrayList randomTraffic() {
    const QByteArrayList pieces = {frames::probe('H'),
                                   "$?",
                                   frames::settingsRead('H'),
                                   frames::dataReply('H', "1415"),
                                   frames::memoryTest('G'),
                                   frames::dataReply('G', "21"),
                                   QByteArray(7, '\xFF'),
                                   "H:",
                                   "#",
                                   QByteArray::fromHex("FFFFFFFF4747313F")};
    QRandomGenerator random(23);
    QByteArray traffic;
    while (traffic.size() < 3000) {
        if (random.bounded(4) == 0) {
            for (int i = random.bounded(1, 6); i > 0; --i) {
                traffic += char(random.bounded(256));
            }
        } else {
            traffic += pieces[random.bounded(int(pieces.size()))];
        }
    }
    QByteArrayList runs;
    for (qsizetype at = 0; at < traffic.size();) {
        const qsizetype length = random.bounded(1, 40);
        runs << (random.bounded(2) == 0 ? '>' : '<') + traffic.mid(at, length);
        at += length;
    }
    return runs;
}

// Every byte value but '?' in command texts, and every index a terminal may have in replies.
QByteArrayList everyCharacter() {
    QByteArray text;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '?' && byte != 0xFF) {
            text += char(byte);
        }
    }
    QByteArrayList runs = {sent(frames::command('H', text.left(120) + '?')),
                           sent(frames::command('H', text.mid(120) + '?'))};
    for (int index = 0x47; index < 0xFF; ++index) {
        runs << received(frames::dataReply(char(index), "00"));
    }
    return runs;
}

}  // namespace

class DissectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void framesOfAJournal_data();
    void framesOfAJournal();
    void framesAsTheFramesViewShowsThem_data();
    void framesAsTheFramesViewShowsThem();
};

void DissectorTest::initTestCase() {
    if (DissectedJournal::tshark().isEmpty()) {
        QSKIP("tshark is not installed (scripts/deps installs it)");
    }
}

void DissectorTest::framesOfAJournal_data() {
    QTest::addColumn<Passes>("passes");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<Continuations>("continuations");

    QTest::newRow("two passes") << Passes::Two << TwoPasses << Continuations{{6, 5}, {19, 18}};
    // Continuations need the packets after.
    QTest::newRow("one pass") << Passes::One << onePass() << Continuations{};
}

void DissectorTest::framesOfAJournal() {
    QFETCH(Passes, passes);
    QFETCH(QStringList, frames);
    QFETCH(Continuations, continuations);

    DissectedJournal journal;
    const QString error = journal.dissect(QStringLiteral(KALVOR_TEST_JOURNAL), passes);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList shownFrames;
    for (const DissectedFrame& frame : journal.frames) {
        shownFrames << shown(frame);
    }
    QCOMPARE(shownFrames, frames);
    QVERIFY(fieldsSayWhatRowsSay(journal));
    QCOMPARE(journal.continuations, continuations);
}

void DissectorTest::framesAsTheFramesViewShowsThem_data() {
    QTest::addColumn<QByteArrayList>("runs");

    QTest::newRow("a shift") << shift();
    QTest::newRow("a shift, every byte a packet of its own") << bytewise(shift());
    QTest::newRow("the direction changes mid-frame") << QByteArrayList{
        sent(QByteArray(4, '\xFF') + "HH$$10"), received("$?"), sent(QByteArray(4, '\xFF') + "H"),
        received("H:0A1"), sent(frames::restart('H').chopped(1))};
    QTest::newRow("the program's exchange amid the monitor's frame")
        << QByteArrayList{sent(QByteArray(4, '\xFF') + "HH$$10"),
                          'p' + sent(frames::command('G', "+")),
                          'p' + received("$?"),
                          sent("11?"),
                          received("H:0A1"),
                          'p' + received("?3")};
    QTest::newRow("a long preamble")
        << QByteArrayList{received(QByteArray(40, '\xFF')), received(frames::restart('H').mid(4))};
    QTest::newRow("a command whose '?' never comes")
        << QByteArrayList{sent(QByteArray(4, '\xFF') + "HH" + QByteArray(500, 'A'))};
    QTest::newRow("a reply whose '?' never comes")
        << bytewise({received("H:" + QByteArray(600, '0'))});
    QTest::newRow("every character") << everyCharacter();
    QTest::newRow("random traffic") << randomTraffic();
}

void DissectorTest::framesAsTheFramesViewShowsThem() {
    QFETCH(QByteArrayList, runs);
    TrafficLog log;
    append(log, runs);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.pcapng"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(writePcapng(log, {QStringLiteral("Kalvor"), QStringLiteral("COM1")}, file));
    file.close();

    DissectedJournal journal;
    const QString error = journal.dissect(path, Passes::Two);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList dissected;
    QList<bool> dissectedPrograms;
    for (const DissectedFrame& frame : journal.frames) {
        dissected << frame.viewRow();
        dissectedPrograms << frame.program;
    }
    QVERIFY(fieldsSayWhatRowsSay(journal));
    const FrameRows rows(log);
    QStringList shown;
    QList<bool> shownPrograms;
    for (qint64 row = 0; row < rows.rowCount(); ++row) {
        shown << rows.row(row).text;
        shownPrograms << rows.tag(row).program;
    }
    QCOMPARE(dissected, shown);
    QCOMPARE(dissectedPrograms, shownPrograms);
}

QTEST_GUILESS_MAIN(DissectorTest)
#include "tst_dissector.moc"
