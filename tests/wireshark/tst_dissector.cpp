// Kalvor's Wireshark dissector over a fixed journal, decoded by tshark. The journal holds a shift
// in small, one packet per run: every kind of frame, noise, sensor packets, replies paired with
// their reads, frames cut by the other direction, good, spoiled and missing check bytes, a reply
// split over two packets (5 and 6) and a check byte in a packet of its own (19).
#include "DissectedJournal.h"

#include <QtTest>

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

}  // namespace

class DissectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void framesOfAJournal_data();
    void framesOfAJournal();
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
        // The fields a display filter takes say what the row says.
        QCOMPARE(frame.kind, rowKind(frame.row));
        QCOMPARE(frame.check, rowCheckVerdict(frame.row));
    }
    QCOMPARE(shownFrames, frames);
    QCOMPARE(journal.continuations, continuations);
}

QTEST_GUILESS_MAIN(DissectorTest)
#include "tst_dissector.moc"
