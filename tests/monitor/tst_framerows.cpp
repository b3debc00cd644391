// The monitor's frames view: the traffic cut into frames, each named in a row of its own.
#include "monitor/FrameRows.h"

#include "Frames.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>

using namespace kalvor;

namespace {

using Direction = TrafficLog::Direction;

// Marks a run as sent with a leading '>'; append() strips the marker with mid(1) and reads the
// direction from it.
QByteArray sent(const QByteArray& bytes) {
    return '>' + bytes;
}
// Marks a run as received with '<'; append() treats any first byte other than '>' as received.
QByteArray received(const QByteArray& bytes) {
    return '<' + bytes;
}

// Run k comes at 10:00:00 plus k tenths of a second, local time, like monitor ticks.
qint64 runTime(int run) {
    // The date is fixed and only the time of day reaches the rows; for example, run 3 falls at
    // 10:00:00.300, which the expected rows print as "10:00:00.300".
    return QDateTime(QDate(2026, 12, 13), QTime(10, 0)).addMSecs(100 * run).toMSecsSinceEpoch();
}

// Runs marked '>' for sent and '<' for received, as in sent() and received().
void append(TrafficLog& log, const QByteArrayList& runs) {
    // The run's time comes from the log's run count, not from its place in this list, so a second
    // call carries on 100 ms after the last run already in the log.
    for (const QByteArray& run : runs) {
        log.append(run.mid(1), run.startsWith('>') ? Direction::Sent : Direction::Received,
                   runTime(int(log.runCount())));
    }
}

// Each row's whole text, time included, in row order from 0 to rowCount() - 1, so the tests
// compare rows as plain strings.
QStringList texts(const TrafficRows& rows) {
    QStringList result;
    for (qint64 index = 0; index < rows.rowCount(); ++index) {
        result << rows.row(index).text;
    }
    return result;
}

// Overwrites the final byte, usually to spoil a check byte; the array must not be empty.
QByteArray withLastByte(QByteArray bytes, char last) {
    bytes.back() = last;
    return bytes;
}

// A shift in small: every kind of frame, noise, replies paired with their reads, frames split
// across ticks and cut by the other direction.
QByteArrayList shift() {
    // Covers a reply split at byte 9 over two runs, an acknowledgement without its check byte,
    // "#$?" as a rejection and an answer in one run, a 40-byte preamble and a reply cut off at the
    // end, so rebuilding and updating meet every case.
    return {sent(frames::probe('H')),
            received("$?"),
            sent(frames::settingsRead('H')),
            received("$?"),
            received(frames::dataReply('H', "14141414144400100011").left(9)),
            received(frames::dataReply('H', "14141414144400100011").mid(9)),
            received(QByteArray::fromHex("FFFFFFFF4747313F0102")),
            sent(frames::acknowledgement('G').chopped(1)),
            sent(frames::command('H', "!1014111412141344191018001A0016141714?")),
            received("#$?"),
            sent(frames::memoryTest('H') + QByteArray(4, '\xFF') + "HH$$10"),
            received(frames::dataReply('H', "21")),
            received(QByteArray(40, '\xFF') + frames::restart('H').mid(4)),
            sent(frames::setIndex('J')),
            received("H:0A1")};
}

}  // namespace

// Each test builds a TrafficLog from marked runs, cuts it with FrameRows, and compares row texts
// or spans with the rows expected.
class FrameRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framesTheProgramSends_data();
    void framesTheProgramSends();
    void whatTerminalsSend_data();
    void whatTerminalsSend();
    void trafficIsCutIntoFrames_data();
    void trafficIsCutIntoFrames();
    void aRowHasTheTimeOfItsFirstByte();
    void inksFollowTheDirection();
    void updateAfterAppendingEqualsARebuild_data();
    void updateAfterAppendingEqualsARebuild();
    void rowsInAnyOrderEqualRowsInSequence();
    void endlessInputMakesBoundedRows_data();
    void endlessInputMakesBoundedRows();
};

// Each case is one sent frame and the row text after the "time  →  " prefix, which
// framesTheProgramSends adds; a check-byte case names the byte read and, when it is wrong, the one
// expected.
void FrameRowsTest::framesTheProgramSends_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("row");

    QTest::newRow("settings read")
        << frames::settingsRead('H')
        << "48 'H'  чтение установок  10 11 12 16 17 13 18 19 1A 01  КС 4E верна";
    QTest::newRow("off-line read") << frames::command('H', "$$20212223241514?")
                                   << "48 'H'  чтение Off-line установок  20 21 22 23 24 15 14  "
                                      "КС 38 верна";
    QTest::newRow("settings write")
        << frames::command('H', "!1014111412141344191018001A0016141714?")
        << "48 'H'  запись установок  10=14 11=14 12=14 13=44 19=10 18=00 1A=00 16=14 17=14  "
           "КС 6A верна";
    QTest::newRow("off-line write")
        << frames::command('H', "!15C8140A?")
        << "48 'H'  запись Off-line установок  15=C8 14=0A  КС 15 верна";
    // The expected row names 'G' as the frame's index and 'H' as the new index that setIndex('H')
    // assigns.
    QTest::newRow("set index") << frames::setIndex('H')
                               << "47 'G'  установка индекса  новый 48 'H'  КС 2B верна";
    QTest::newRow("cancel index, factory settings")
        << frames::restart('H') << "48 'H'  отмена индекса / заводские установки  КС 2A верна";
    QTest::newRow("master card") << frames::masterCard('J')
                                 << "4A 'J'  инициализация мастер-карты  КС 2F верна";
    QTest::newRow("memory test") << frames::memoryTest('H') << "48 'H'  тест памяти  КС 28 верна";
    QTest::newRow("acknowledgement, transfer test")
        << frames::acknowledgement('H') << "48 'H'  подтверждение / тест передачи  КС 14 верна";
    QTest::newRow("probe") << frames::probe('z') << "7A 'z'  проверка связи  КС 16 верна";
    QTest::newRow("acknowledgement echo, no check byte")
        << frames::acknowledgement('G').chopped(1)
        << "47 'G'  подтверждение / тест передачи  без КС";
    // Replacing the right check byte 2A with 2B must produce "неверна, ожидалась 2A" and still
    // name the command.
    QTest::newRow("spoiled check byte")
        << withLastByte(frames::restart('H'), '\x2B')
        << "48 'H'  отмена индекса / заводские установки  КС 2B неверна, ожидалась 2A";
    QTest::newRow("spoiled probe check byte")
        << withLastByte(frames::probe('H'), '\x14')
        << "48 'H'  проверка связи  КС 14 неверна, ожидалась 16";
    QTest::newRow("Cyrillic index")
        << frames::masterCard('\xC7') << "C7 'З'  инициализация мастер-карты  КС 2F верна";
    // An index byte with no printable character is shown in hex alone, without a quoted character.
    QTest::newRow("index without a character")
        << frames::restart('\x05') << "05  отмена индекса / заводские установки  КС 2A верна";
    // A read whose addresses are not hex digits is shown as its raw text in «» instead of a list
    // of addresses.
    QTest::newRow("read addresses not hex")
        << frames::command('H', "$$1G?") << "48 'H'  чтение установок  «1G»  КС 49 верна";
    QTest::newRow("unknown command")
        << frames::command('H', "Z9?") << "48 'H'  неизвестная команда  «Z9»  КС 5C верна";
}

// One sent run is run 0, so the one expected row carries the time 10:00:00.000 and the sent arrow.
void FrameRowsTest::framesTheProgramSends() {
    QFETCH(QByteArray, frame);
    QFETCH(QString, row);
    TrafficLog log;
    append(log, {sent(frame)});
    const FrameRows rows(log);
    QCOMPARE(texts(rows), QStringList{"10:00:00.000  →  " + row});
}

// Received bytes can yield several rows, so the expected value is a list; whatTerminalsSend adds
// the time and arrow to each.
void FrameRowsTest::whatTerminalsSend_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("answer") << QByteArray("$?") << QStringList{"принято  $?"};
    QTest::newRow("rejection") << QByteArray("#") << QStringList{"отказ  #"};
    QTest::newRow("sensor packet")
        << QByteArray::fromHex("FFFFFFFF4747313F") << QStringList{"47 'G'  пакет датчика  31"};
    // A sensor packet is FF FF FF FF, the index twice, data bytes and '?'; here there are seven
    // data bytes, all listed.
    QTest::newRow("sensor packet, seven bytes")
        << QByteArray::fromHex(
               "FFFFFFFF484831323334353637"
               "3F")
        << QStringList{"48 'H'  пакет датчика  31 32 33 34 35 36 37"};
    QTest::newRow("data reply") << frames::dataReply('H', "0A1B")
                                << QStringList{"48 'H'  ответ с данными  0A 1B  КС 4F верна"};
    QTest::newRow("reply without check byte")
        << frames::dataReply('H', "0A1B").chopped(1)
        << QStringList{"48 'H'  ответ с данными  0A 1B  без КС"};
    QTest::newRow("reply with a spoiled check byte")
        << withLastByte(frames::dataReply('H', "0A1B"), '\x4E')
        << QStringList{"48 'H'  ответ с данными  0A 1B  КС 4E неверна, ожидалась 4F"};
    QTest::newRow("reply not hex") << frames::dataReply('H', "0*")
                                   << QStringList{"48 'H'  ответ с данными  «0*»  КС 57 верна"};
    // The preamble that follows ends the reply, so the reply is shown without a check byte and the
    // packet gets a row of its own.
    QTest::newRow("reply without check byte, then a sensor packet")
        << frames::dataReply('H', "21").chopped(1) + QByteArray::fromHex("FFFFFFFF4747313F")
        << QStringList{"48 'H'  ответ с данными  21  без КС", "47 'G'  пакет датчика  31"};
    // A preamble inside unfinished reply data cuts the reply short as "неполный ответ"; the
    // acknowledgement after it is decoded in full.
    QTest::newRow("reply cut by a preamble")
        << "H:0A" + frames::acknowledgement('G')
        << QStringList{"48 'H'  неполный ответ  «0A»",
                       "47 'G'  подтверждение / тест передачи  КС 14 верна"};
    // With ';' in place of ':' nothing matches a reply, so every byte is listed as noise in hex.
    QTest::newRow("wrong separator is noise")
        << QByteArray("H;12?") << QStringList{"помехи  48 3B 31 32 3F"};
}

// All bytes come from one received run at run 0, so every expected row takes the same prefix.
void FrameRowsTest::whatTerminalsSend() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    TrafficLog log;
    append(log, {received(bytes)});
    const FrameRows frameRows(log);
    for (QString& row : rows) {
        row.prepend("10:00:00.000  ←  ");
    }
    QCOMPARE(texts(frameRows), rows);
}

// Runs follow one another 100 ms apart; each row takes the time of the run holding its first byte,
// and a reply is named after the read only when it answers it.
void FrameRowsTest::trafficIsCutIntoFrames_data() {
    QTest::addColumn<QByteArrayList>("runs");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("settings reply paired with the read")
        << QByteArrayList{sent(frames::settingsRead('H')), received("$?"),
                          received(frames::dataReply('H', "14141414144400100011"))}
        << QStringList{
               "10:00:00.000  →  48 'H'  чтение установок  10 11 12 16 17 13 18 19 1A "
               "01  КС 4E верна",
               "10:00:00.100  ←  принято  $?",
               "10:00:00.200  ←  48 'H'  ответ на чтение установок  10=14 11=14 12=14 "
               "16=14 17=14 13=44 18=00 19=10 1A=00 01=11  КС 49 верна"};
    // The answer and the reply arrive in one run, so both rows share the time 10:00:00.100.
    QTest::newRow("off-line reply paired with the read")
        << QByteArrayList{sent(frames::command('H', "$$20212223241514?")),
                          received("$?" + frames::dataReply('H', "0123456789050A"))}
        << QStringList{
               "10:00:00.000  →  48 'H'  чтение Off-line установок  20 21 22 23 24 15 "
               "14  КС 38 верна",
               "10:00:00.100  ←  принято  $?",
               "10:00:00.100  ←  48 'H'  ответ на чтение Off-line установок  20=01 "
               "21=23 22=45 23=67 24=89 15=05 14=0A  КС 38 верна"};
    QTest::newRow("memory test passed")
        << QByteArrayList{sent(frames::memoryTest('H')), received("$?"),
                          received(frames::dataReply('H', "21"))}
        << QStringList{"10:00:00.000  →  48 'H'  тест памяти  КС 28 верна",
                       "10:00:00.100  ←  принято  $?",
                       "10:00:00.200  ←  48 'H'  ответ на тест памяти  21 успешно  КС 4E верна"};
    QTest::newRow("memory test failed")
        << QByteArrayList{sent(frames::memoryTest('H')), received(frames::dataReply('H', "45"))}
        << QStringList{
               "10:00:00.000  →  48 'H'  тест памяти  КС 28 верна",
               "10:00:00.100  ←  48 'H'  ответ на тест памяти  45 ошибка памяти  КС 4C верна"};
    // A reply from 'G' does not answer the read sent to 'H', so it stays a plain data reply.
    QTest::newRow("reply from another index than the read's")
        << QByteArrayList{sent(frames::memoryTest('H')), received(frames::dataReply('G', "21"))}
        << QStringList{"10:00:00.000  →  48 'H'  тест памяти  КС 28 верна",
                       "10:00:00.100  ←  47 'G'  ответ с данными  21  КС 41 верна"};
    // The probe sent after the read cancels the pairing, so the reply is not read as a settings
    // reply.
    QTest::newRow("a later command ends the pairing")
        << QByteArrayList{sent(frames::settingsRead('H') + frames::probe('H')),
                          received(frames::dataReply('H', "21"))}
        << QStringList{
               "10:00:00.000  →  48 'H'  чтение установок  10 11 12 16 17 13 18 19 1A "
               "01  КС 4E верна",
               "10:00:00.000  →  48 'H'  проверка связи  КС 16 верна",
               "10:00:00.100  ←  48 'H'  ответ с данными  21  КС 4E верна"};
    // The 33 trailing 'z' bytes make noise rows of 16, 16 and 1 bytes, since a noise row holds at
    // most sixteen bytes.
    QTest::newRow("noise between frames, a row at most sixteen bytes")
        << QByteArrayList{sent("\x01\x02" + frames::probe('H') + QByteArray(33, 'z'))}
        << QStringList{"10:00:00.000  →  помехи  01 02",
                       "10:00:00.000  →  48 'H'  проверка связи  КС 16 верна",
                       "10:00:00.000  →  помехи  " + QStringList(16, "7A").join(' '),
                       "10:00:00.000  →  помехи  " + QStringList(16, "7A").join(' '),
                       "10:00:00.000  →  помехи  7A"};
    // Of the 20 FF bytes, the first 16 form one noise row and the last 4 serve as the frame's
    // preamble.
    QTest::newRow("a long preamble: the frame starts at its last four bytes")
        << QByteArrayList{sent(QByteArray(20, '\xFF') + frames::restart('H').mid(4))}
        << QStringList{"10:00:00.000  →  помехи  " + QStringList(16, "FF").join(' '),
                       "10:00:00.000  →  48 'H'  отмена индекса / заводские установки  КС 2A "
                       "верна"};
    // The packet starts in run 0 and ends in run 1, and its row keeps run 0's time; the answer in
    // run 2 is at .200.
    QTest::newRow("a frame split across two ticks is one row, at the first tick's time")
        << QByteArrayList{received(QByteArray::fromHex("01FFFFFFFF4747")),
                          received(QByteArray::fromHex("313F")), received("$?")}
        << QStringList{"10:00:00.000  ←  помехи  01", "10:00:00.000  ←  47 'G'  пакет датчика  31",
                       "10:00:00.200  ←  принято  $?"};
    QTest::newRow("a check byte in the next tick")
        << QByteArrayList{received(frames::dataReply('H', "21").chopped(1)),
                          received(frames::dataReply('H', "21").right(1))}
        << QStringList{"10:00:00.000  ←  48 'H'  ответ с данными  21  КС 4E верна"};
    // A '#' in the next run is a rejection, not the missing check byte, so the reply stays without
    // one.
    QTest::newRow("a next tick is not a spoiled check byte")
        << QByteArrayList{received(frames::dataReply('H', "21").chopped(1)), received("#")}
        << QStringList{"10:00:00.000  ←  48 'H'  ответ с данными  21  без КС",
                       "10:00:00.100  ←  отказ  #"};
    // A change of direction ends a half-received frame, which is shown as incomplete or, if only
    // the preamble and index came, as noise.
    QTest::newRow("the direction changes mid-frame")
        << QByteArrayList{sent(QByteArray(4, '\xFF') + "HH$$10"), received("$?"),
                          sent(QByteArray(4, '\xFF') + "H"), received("H:0A1"),
                          sent(frames::restart('H').chopped(1))}
        << QStringList{"10:00:00.000  →  48 'H'  неполный кадр  «$$10»",
                       "10:00:00.100  ←  принято  $?", "10:00:00.200  →  помехи  FF FF FF FF 48",
                       "10:00:00.300  ←  48 'H'  неполный ответ  «0A1»",
                       "10:00:00.400  →  48 'H'  отмена индекса / заводские установки  без КС"};
    // A frame is decoded by its bytes whatever the direction, so a received acknowledgement reads
    // the same as a sent one.
    QTest::newRow("our own frame heard on the line")
        << QByteArrayList{received(frames::acknowledgement('G'))}
        << QStringList{"10:00:00.000  ←  47 'G'  подтверждение / тест передачи  КС 14 верна"};
}

void FrameRowsTest::trafficIsCutIntoFrames() {
    QFETCH(QByteArrayList, runs);
    QFETCH(QStringList, rows);
    TrafficLog log;
    append(log, runs);
    const FrameRows frameRows(log);
    QCOMPARE(texts(frameRows), rows);
}

// "$?" begins in the run at 10:00:00.950 and ends in the run at 10:00:01.020, so its row takes
// .950; the '#' after it in that second run takes .020.
void FrameRowsTest::aRowHasTheTimeOfItsFirstByte() {
    const auto at = [](int hour, int minute, int second, int ms) {
        return QDateTime(QDate(2026, 12, 13), QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
    };
    TrafficLog log;
    log.append("#$", Direction::Received, at(10, 0, 0, 950));
    log.append("?#", Direction::Received, at(10, 0, 1, 20));
    log.append("#", Direction::Received, at(10, 59, 59, 999));
    log.append(frames::probe('H'), Direction::Sent, at(11, 0, 0, 0));
    log.append(frames::probe('H'), Direction::Sent, at(11, 0, 0, 7));
    const FrameRows rows(log);
    QCOMPARE(texts(rows), (QStringList{"10:00:00.950  ←  отказ  #", "10:00:00.950  ←  принято  $?",
                                       "10:00:01.020  ←  отказ  #", "10:59:59.999  ←  отказ  #",
                                       "11:00:00.000  →  48 'H'  проверка связи  КС 16 верна",
                                       "11:00:00.007  →  48 'H'  проверка связи  КС 16 верна"}));
}

// Each row has two spans: the time in Note ink, then the rest of the text in the ink of its
// direction.
void FrameRowsTest::inksFollowTheDirection() {
    TrafficLog log;
    append(log, {sent(frames::restart('H')), received("$?")});
    const FrameRows rows(log);
    const auto inks = [&rows](qint64 index) {
        QList<QPair<qsizetype, TrafficRows::Ink>> result;
        for (const TrafficRows::Span& span : rows.row(index).spans) {
            result.append({span.length, span.ink});
        }
        return result;
    };
    using Ink = TrafficRows::Ink;
    // "10:00:00.000  " is 14 characters: the time and the two spaces after it.
    const qsizetype time = QStringLiteral("10:00:00.000  ").size();
    QCOMPARE(inks(0), (QList<QPair<qsizetype, Ink>>{{time, Ink::Note},
                                                    {rows.row(0).text.size() - time, Ink::Sent}}));
    QCOMPARE(inks(1), (QList<QPair<qsizetype, Ink>>{
                          {time, Ink::Note}, {rows.row(1).text.size() - time, Ink::Received}}));
}

// A piece size of 0 means each run is appended whole.
void FrameRowsTest::updateAfterAppendingEqualsARebuild_data() {
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("three bytes at a time") << 3;
    QTest::newRow("seventeen bytes at a time") << 17;
    QTest::newRow("whole runs") << 0;
}

// update() returns the first row that may have changed: rows before it must be unchanged, the
// result must equal a fresh build of the same log, and a second update with nothing new returns
// rowCount().
void FrameRowsTest::updateAfterAppendingEqualsARebuild() {
    QFETCH(int, pieceSize);
    TrafficLog log;
    FrameRows rows(log);
    QCOMPARE(rows.rowCount(), 0);
    for (const QByteArray& run : shift()) {
        // Index 0 of a run holds the direction marker, so the payload starts at 1; a whole run is
        // size() - 1 bytes.
        const qsizetype step = pieceSize > 0 ? pieceSize : run.size() - 1;
        for (qsizetype from = 1; from < run.size(); from += step) {
            const QStringList before = texts(rows);
            // Each piece keeps the marker and becomes a run of its own with its own time; the
            // fresh build compared below reads the same log, so the times agree.
            append(log, {run.left(1) + run.mid(from, step)});
            const qint64 first = rows.update();
            const QStringList after = texts(rows);
            QVERIFY(first <= before.size());
            QCOMPARE(after.mid(0, first), before.mid(0, first));
            QCOMPARE(after, texts(FrameRows(log)));
            QCOMPARE(rows.update(), rows.rowCount());
        }
    }
    // After the log is emptied, update() reports a change from row 0 and leaves no rows.
    log.clear();
    QCOMPARE(rows.update(), 0);
    QCOMPARE(rows.rowCount(), 0);
}

// Rows fetched last to first and then at random must equal those read in order, so row() must not
// depend on which row was read before it.
void FrameRowsTest::rowsInAnyOrderEqualRowsInSequence() {
    // Enough rows for many checkpoints, with reads and their replies on both sides of them.
    TrafficLog log;
    for (int i = 0; i < 40; ++i) {
        append(log, shift());
    }
    FrameRows rows(log);
    QVERIFY(rows.rowCount() > 10 * FrameRows::CheckpointInterval);
    const QStringList inSequence = texts(rows);
    // One settings read per shift, so all 40 of its replies must still be paired with their reads.
    QVERIFY(inSequence.filter("ответ на чтение установок  10=14").size() == 40);

    QList<qint64> order;
    for (qint64 index = rows.rowCount() - 1; index >= 0; --index) {
        order << index;
    }
    // A fixed seed makes the random order, and so any failure, repeatable.
    QRandomGenerator random(7);
    for (int i = 0; i < 500; ++i) {
        order << qint64(random.bounded(int(rows.rowCount())));
    }
    for (qint64 index : order) {
        QCOMPARE(rows.row(index).text, inSequence[index]);
    }
    // Indexes below 0 or at rowCount() give a row with empty text.
    QCOMPARE(rows.row(-1).text, QString());
    QCOMPARE(rows.row(rows.rowCount()).text, QString());
}

// A negative expected count means only the length bound is checked.
void FrameRowsTest::endlessInputMakesBoundedRows_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("rowCount");
    QTest::addColumn<QString>("firstRow");

    const QString sixteenFF = "помехи  " + QStringList(16, "FF").join(' ');
    // 100000 FF bytes make 100000 / 16 = 6250 noise rows of sixteen bytes each.
    QTest::newRow("the line stuck at FF")
        << QByteArray(100'000, '\xFF') << qint64(6250) << sixteenFF;
    // The incomplete command keeps 128 of the 1000 'A' bytes; the other 872 fill (872 + 15) / 16 =
    // 55 noise rows, 56 rows in all.
    QTest::newRow("a command whose '?' never comes")
        << QByteArray(4, '\xFF') + "HH" + QByteArray(1000, 'A')
        << qint64(1 + (1000 - 128 + 15) / 16)
        << "48 'H'  неполный кадр  «" + QString(128, 'A') + u'»';
    // The reply keeps 497 of the 600 zeros; the other 103 fill 7 noise rows, 8 rows in all.
    QTest::newRow("a reply whose '?' never comes")
        << "H:" + QByteArray(600, '0') << qint64(1 + (600 - 497 + 15) / 16)
        << "48 'H'  неполный ответ  «" + QString(497, '0') + u'»';
    // 200000 bytes from a fixed seed, so the same input is cut on every run.
    QByteArray random(200'000, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char& byte : random) {
        byte = char(generator.bounded(256));
    }
    QTest::newRow("random bytes") << random << qint64(-1) << QString();
}

void FrameRowsTest::endlessInputMakesBoundedRows() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, rowCount);
    QFETCH(QString, firstRow);
    TrafficLog log;
    append(log, {received(bytes)});
    const FrameRows rows(log);
    if (rowCount >= 0) {
        QCOMPARE(rows.rowCount(), rowCount);
        QCOMPARE(rows.row(0).text, "10:00:00.000  ←  " + firstRow);
    }
    // The longest row there can be: a reply with the longest data, listed as values.
    qsizetype longest = 0;
    for (qint64 index = 0; index < rows.rowCount(); ++index) {
        longest = std::max(longest, rows.row(index).text.size());
    }
    // On failure the message gives the longest length found.
    QVERIFY2(longest <= 900, qPrintable(QString::number(longest)));
}

// The tests need no windows, so the application is started without a GUI.
QTEST_GUILESS_MAIN(FrameRowsTest)
#include "tst_framerows.moc"
