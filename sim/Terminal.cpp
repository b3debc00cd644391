/*
 * Models one terminal on the serial line. The caller feeds it each byte heard with its time
 * through hear(), drains its outgoing bytes with takeTransmissions() and its log lines with
 * takeEvents(). A FrameReader assembles frames. Frames for this terminal's index are checked, run
 * against a memory image and answered with '#' or "$?", plus a data reply for reads. Time advances
 * only through hear() or advanceTo(), which fire due timers (restart end, memory test end, sensor
 * packets, reader deadline) in time order; the caller should call advanceTo() at nextWakeUs() even
 * when no byte arrives. Every outgoing transmission is queued no earlier than transmitterFreeUs_,
 * so transmissions never overlap.
 */
#include "Terminal.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

// Preamble filler byte; also the exclusive upper bound for a new index in setNewIndex.
constexpr std::uint8_t PreambleByte = 0xFF;
constexpr char Rejection = '#';
const QByteArray Acknowledgement = QByteArrayLiteral("$?");
// The reader's end-of-frame pause is the transmission time of this many bytes at the terminal's
// baud rate; see the constructor.
constexpr int PausedBytesEndingAFrame = 3;
// A longer preamble is logged by its length alone.
constexpr std::int64_t LongestPreambleShown = FrameReader::PreambleLength + 64;

// The sample card a person holds to the reader when "$4" asks for one.
constexpr CardNumber SampleCard = {0x01, 0x23, 0x45, 0x67, 0x89};

// Accepts only uppercase hex in whole pairs: "1A2B" gives {0x1A, 0x2B}. An empty text, an odd
// length or "1a" gives nullopt.
std::optional<std::vector<std::uint8_t>> upperHexBytes(const QByteArray& text) {
    if (text.isEmpty() || text.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::vector<std::uint8_t> values;
    for (int i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        values.push_back(std::uint8_t(high * 16 + low));
    }
    return values;
}

// Always two uppercase digits: 10 gives "0A".
QByteArray upperHex(std::uint8_t value) {
    return QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
}

// One decimal place: 20'000'000 µs gives "20.0 s".
QString seconds(std::int64_t us) {
    return QString::number(double(us) / 1e6, 'f', 1) + QStringLiteral(" s");
}

// XOR of every byte; an empty array gives 0.
std::uint8_t xorOf(const QByteArray& bytes) {
    std::uint8_t x = 0;
    for (char c : bytes) {
        x ^= std::uint8_t(c);
    }
    return x;
}

// Preambles up to LongestPreambleShown bytes are spelled out; longer ones show only the count. The
// bytes after the preamble are described with the check byte in hex only when the frame has one.
QString describeHeard(const HeardFrame& frame) {
    const QString preamble = frame.preambleLength <= LongestPreambleShown
                                 ? QStringLiteral("<FF>").repeated(qsizetype(frame.preambleLength))
                                 : QStringLiteral("<FF>×%1").arg(frame.preambleLength);
    return preamble +
           (frame.checkByte ? describeCheckedBytes(frame.raw) : describeBytes(frame.raw));
}

}  // namespace

// Printable ASCII (0x20 to 0x7E) is kept as is and every other byte becomes <XX> in uppercase, so
// "\x01A" gives "<01>A".
QString describeBytes(const QByteArray& bytes) {
    QString text;
    for (char c : bytes) {
        const auto byte = std::uint8_t(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += QChar(byte);
        } else {
            text += QStringLiteral("<%1>").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return text;
}

// The last byte is always shown in hex, even when printable, so a check byte never reads as text.
QString describeCheckedBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return {};
    }
    return describeBytes(bytes.chopped(1)) +
           QStringLiteral("<%1>")
               .arg(std::uint8_t(bytes.back()), 2, 16, QLatin1Char('0'))
               .toUpper();
}

// The reader's end-of-frame pause is the time three bytes take at this baud rate, measured from 0.
Terminal::Terminal(std::uint8_t index, std::uint8_t typeCode, std::uint32_t baud)
    : index_(index),
      baud_(baud),
      memory_(factoryMemory(typeCode)),
      presentedCard_(SampleCard),
      reader_(transmissionEndUs(0, PausedBytesEndingAFrame, baud)) {}

// Type codes 0x20 through 0x30 inclusive have the large memory.
bool Terminal::hasLargeMemory(std::uint8_t typeCode) {
    return typeCode >= 0x20 && typeCode <= 0x30;
}

std::int64_t Terminal::defaultMemoryTestUs(std::uint8_t typeCode) {
    return hasLargeMemory(typeCode) ? 20'000'000 : 5'000'000;
}

// The image starts all zero, and only the addresses set below are non-zero.
Terminal::Memory Terminal::factoryMemory(std::uint8_t typeCode) {
    Memory memory{};
    memory[TypeCodeAddress] = typeCode;
    if (hasLargeMemory(typeCode)) {
        // Set up for a turnstile: short relay pulses, relays off by their sensors,
        // inputs 1-4 and 6 for control.
        memory[0x10] = memory[0x11] = memory[0x16] = memory[0x17] = 5;
        memory[0x13] = 0x47;
        memory[0x18] = 0x2F;
    } else {
        // Set up for a door with two readers.
        memory[0x10] = memory[0x11] = memory[0x16] = memory[0x17] = 20;
        memory[0x13] = 0x44;
        memory[0x18] = 0x00;
    }
    memory[0x12] = 20;    // "Запрет"
    memory[0x14] = 10;    // card wait
    memory[0x15] = 30;    // memory erase
    memory[0x19] = 0x10;  // input 5 polled
    memory[0x1A] = 0x00;
    return memory;
}

CardNumber Terminal::masterCard() const {
    CardNumber card;
    // The master card is stored in the memory image starting at MasterCardAddress, so a write to
    // those addresses changes it.
    std::copy_n(memory_.begin() + MasterCardAddress, card.size(), card.begin());
    return card;
}

void Terminal::setMasterCard(const CardNumber& card) {
    std::copy(card.begin(), card.end(), memory_.begin() + MasterCardAddress);
}

// Reseeding makes the fault draws repeat for the same seed. The first packet is due one interval
// after the current time, and an interval of 0 stops packets.
void Terminal::setFaults(const TerminalFaults& faults) {
    faults_ = faults;
    random_ = Random(faults.seed);
    if (faults.sensorPackets.intervalUs > 0) {
        nextPacketUs_ = nowUs_ + faults.sensorPackets.intervalUs;
    } else {
        nextPacketUs_.reset();
    }
}

void Terminal::hear(std::uint8_t byte, std::int64_t atUs) {
    // Timers due before this byte fire first, so a frame already ended by silence is handled
    // before this byte can start another.
    advanceTo(atUs);
    if (deaf()) {
        return;
    }
    if (auto frame = reader_.take(byte, atUs)) {
        handleFrame(*frame);
    }
}

std::optional<std::int64_t> Terminal::nextWakeUs() const {
    std::optional<std::int64_t> wake;
    const auto consider = [&wake](std::optional<std::int64_t> at) {
        if (at && (!wake || *at < *wake)) {
            wake = at;
        }
    };
    // While deaf, the reader's deadline is ignored; the other timers still count.
    if (!deaf()) {
        consider(reader_.deadlineUs());
    }
    consider(restartEndsUs_);
    consider(memoryTestEndsUs_);
    consider(nextPacketUs_);
    return wake;
}

void Terminal::advanceTo(std::int64_t nowUs) {
    // Each pass handles the earliest due event and recomputes. Every handler clears or moves its
    // own time, so the loop ends. Events due at the same instant fire in the order restart, memory
    // test, packet, then reader.
    while (auto wake = nextWakeUs()) {
        const std::int64_t at = *wake;
        if (at > nowUs) {
            break;
        }
        // nowUs_ never moves backwards.
        nowUs_ = std::max(nowUs_, at);
        if (restartEndsUs_ == at) {
            finishRestart(at);
        } else if (memoryTestEndsUs_ == at) {
            finishMemoryTest(at);
        } else if (nextPacketUs_ == at) {
            sendSensorPacket(at);
        } else if (auto frame = reader_.expire(at)) {
            handleFrame(*frame);
        }
    }
    nowUs_ = std::max(nowUs_, nowUs);
}

std::vector<Transmission> Terminal::takeTransmissions() {
    // Hands over the queue and leaves it empty; the same holds for takeEvents().
    return std::exchange(transmissions_, {});
}

std::vector<TerminalEvent> Terminal::takeEvents() {
    return std::exchange(events_, {});
}

void Terminal::send(std::int64_t atUs, const QByteArray& bytes) {
    // A send requested while an earlier one is still going out starts when that one ends.
    const std::int64_t start = std::max(atUs, transmitterFreeUs_);
    transmitterFreeUs_ = transmissionEndUs(start, int(bytes.size()), baud_);
    transmissions_.push_back({start, bytes});
}

QString Terminal::label() const {
    return describeBytes(QByteArray(1, char(index_))) + QLatin1Char(' ');
}

void Terminal::log(std::int64_t atUs, const QString& text) {
    events_.push_back({atUs, text});
}

void Terminal::handleFrame(const HeardFrame& frame) {
    if (frame.index != index_) {
        return;
    }
    // Counted before the silent and limit checks, so unanswered frames count as well. With a limit
    // of N, frame N+1 and later get no answer.
    ++framesAddressed_;
    // Labelled with the index the frame was addressed to, before a new one is set.
    const QString heard = label() + QStringLiteral("heard %1: ").arg(describeHeard(frame));
    if (faults_.silent) {
        log(frame.endUs, heard + QStringLiteral("silent, no answer"));
        return;
    }
    if (faults_.answerLimit && framesAddressed_ > *faults_.answerLimit) {
        log(frame.endUs, heard + QStringLiteral("past its answer limit, no answer"));
        return;
    }
    const std::int64_t answerUs = frame.endUs + timings_.turnaroundUs;
    const QByteArray rejection(1, Rejection);
    // A bad check byte is answered with '#' before any fault draw, and its command is never
    // carried out.
    if (!frame.checkOk) {
        send(answerUs, rejection);
        log(frame.endUs, heard + QStringLiteral("bad check byte, answered \"#\""));
        return;
    }
    // The reject draw is made before the drop draw, and only for frames with a good check byte.
    // Changing this order changes which frames a given seed affects.
    if (random_.chance(faults_.rejectRate)) {
        send(answerUs, rejection);
        log(frame.endUs, heard + QStringLiteral("rejected by fault, answered \"#\""));
        return;
    }
    const bool ackLost = random_.chance(faults_.ackDropRate);
    // The acknowledgement's end is computed before the command runs, even if the acknowledgement
    // is then lost. That way restart and memory-test timers start where the "$?" would have
    // finished.
    const std::int64_t ackStart = std::max(answerUs, transmitterFreeUs_);
    const std::int64_t ackEnd = transmissionEndUs(ackStart, int(Acknowledgement.size()), baud_);

    const Answer answer = carryOut(frame.command, frame.trailer, ackEnd);
    QString text = heard + answer.meaning;
    // A refused command is answered with '#'.
    if (!answer.accepted) {
        send(answerUs, rejection);
        log(frame.endUs, text + QStringLiteral(", answered \"#\""));
        return;
    }
    if (ackLost) {
        text += QStringLiteral(", acknowledgement lost");
    } else {
        send(ackStart, Acknowledgement);
        text += QStringLiteral(", answered \"$?\"");
    }
    if (answer.replyData) {
        const QByteArray bytes = reply(*answer.replyData);
        // The reply is timed from the acknowledgement's end plus turnaround, whether or not the
        // acknowledgement was actually sent.
        send(ackEnd + timings_.turnaroundUs, bytes);
        text += QStringLiteral(" then ") + describeReply(bytes);
    }
    log(frame.endUs, text);
}

Terminal::Answer Terminal::carryOut(const QByteArray& command, const QByteArray& trailer,
                                    std::int64_t ackEndUs) {
    // "$$" is tested before the other "$" commands. The remaining commands must match in full, and
    // anything else is refused.
    if (command.startsWith("$$")) {
        return read(command.mid(2));
    }
    if (command.startsWith('!')) {
        return write(command.mid(1));
    }
    if (command.startsWith("$0")) {
        return setNewIndex(command.mid(2));
    }
    if (command == "$1") {
        // The reset drops any half-read frame.
        restartEndsUs_ = ackEndUs + timings_.restartUs;
        reader_.reset();
        return Answer::accept(QStringLiteral("restart with factory settings"));
    }
    if (command == "$4") {
        return initialiseMasterCard();
    }
    if (command == "/8") {
        // A duration set on the command line wins over the default for the memory size.
        const std::int64_t duration =
            timings_.memoryTestUs.value_or(defaultMemoryTestUs(typeCode()));
        memoryTestEndsUs_ = ackEndUs + duration;
        reader_.reset();
        return Answer::accept(
            QStringLiteral("memory test of %1 memory for %2")
                .arg(hasLargeMemory(typeCode()) ? QStringLiteral("12k") : QStringLiteral("3k"),
                     seconds(duration)));
    }
    if (command == "+") {
        // "+" is always accepted; the trailer "02" only changes how it is logged.
        return Answer::accept(trailer == "02" ? QStringLiteral("probe")
                                              : QStringLiteral("acknowledge"));
    }
    return Answer::refuse(QStringLiteral("unknown command"));
}

// The reply data holds two hex digits per address, in the order asked. On a small-memory terminal,
// "$$1013" answers "1444" (memory[0x10] is 20, memory[0x13] is 0x44).
Terminal::Answer Terminal::read(const QByteArray& addresses) {
    const auto parsed = upperHexBytes(addresses);
    if (!parsed) {
        return Answer::refuse(QStringLiteral("read with malformed addresses"));
    }
    Answer answer = Answer::accept(QStringLiteral("read"));
    answer.replyData.emplace();
    for (std::uint8_t address : *parsed) {
        answer.meaning += QLatin1Char(' ') + QString::fromLatin1(upperHex(address));
        *answer.replyData += upperHex(memory_[address]);
    }
    return answer;
}

Terminal::Answer Terminal::write(const QByteArray& pairs) {
    const auto parsed = upperHexBytes(pairs);
    // Addresses and values come in pairs, so the hex text must be a multiple of four digits long.
    if (!parsed || parsed->size() % 2 != 0) {
        return Answer::refuse(QStringLiteral("write with malformed pairs"));
    }
    Answer answer = Answer::accept(QStringLiteral("write"));
    for (std::size_t i = 0; i < parsed->size(); i += 2) {
        const std::uint8_t address = (*parsed)[i];
        const std::uint8_t value = (*parsed)[i + 1];
        answer.meaning += QStringLiteral(" %1=%2").arg(QString::fromLatin1(upperHex(address)),
                                                       QString::fromLatin1(upperHex(value)));
        // The type code address is never written, but the pair is still accepted. Writes apply in
        // order, so a repeated address keeps its last value.
        if (address == TypeCodeAddress) {
            answer.meaning += QStringLiteral(" (read-only, kept)");
        } else {
            memory_[address] = value;
        }
    }
    return answer;
}

Terminal::Answer Terminal::setNewIndex(const QByteArray& newIndex) {
    // Only a terminal still at the default index may take a new one.
    if (index_ != DefaultIndex) {
        return Answer::refuse(
            QStringLiteral("set index, refused: the index is not the default 'G'"));
    }
    // The new index is sent as the same byte twice and must lie from DefaultIndex up to, but not
    // including, PreambleByte: "$0HH" sets 'H'.
    const bool valid = newIndex.size() == 2 && newIndex[0] == newIndex[1] &&
                       std::uint8_t(newIndex[0]) >= DefaultIndex &&
                       std::uint8_t(newIndex[0]) < PreambleByte;
    if (!valid) {
        return Answer::refuse(
            QStringLiteral("set index with a malformed index %1").arg(describeBytes(newIndex)));
    }
    index_ = std::uint8_t(newIndex[0]);
    return Answer::accept(QStringLiteral("set index to %1").arg(describeBytes(newIndex.left(1))));
}

Terminal::Answer Terminal::initialiseMasterCard() {
    // With no presented card the command is still accepted and the master card stays unchanged.
    if (!presentedCard_) {
        return Answer::accept(QStringLiteral("master card initialisation, no card presented"));
    }
    setMasterCard(*presentedCard_);
    QByteArray digits;
    for (std::uint8_t byte : *presentedCard_) {
        digits += upperHex(byte);
    }
    return Answer::accept(QStringLiteral("master card initialisation, card %1 stored")
                              .arg(QString::fromLatin1(digits)));
}

QString Terminal::describeReply(const QByteArray& bytes) const {
    // Only a reply with its '?' carries a check byte.
    return faults_.replyFault == ReplyFault::NoEnd ? describeBytes(bytes)
                                                   : describeCheckedBytes(bytes);
}

// Faults are applied to the data first: Short drops the last digit, and NotHex replaces the second
// digit when there are at least two. The frame is index, separator, data, then '?' and the XOR of
// every byte before it including the '?'. NoEnd leaves off those last two bytes.
QByteArray Terminal::reply(const QByteArray& hexData) const {
    QByteArray data = hexData;
    if (faults_.replyFault == ReplyFault::Short) {
        data.chop(1);
    } else if (faults_.replyFault == ReplyFault::NotHex && data.size() >= 2) {
        data[1] = '*';
    }
    const char separator = faults_.replyFault == ReplyFault::WrongSecondByte ? ';' : ':';
    QByteArray bytes = QByteArray(1, char(index_)) + separator + data;
    if (faults_.replyFault == ReplyFault::NoEnd) {
        return bytes;
    }
    bytes += '?';
    bytes += char(xorOf(bytes));
    return bytes;
}

void Terminal::finishRestart(std::int64_t atUs) {
    restartEndsUs_.reset();
    index_ = DefaultIndex;
    // factoryMemory is called before memory_ is replaced, so the current type code carries over.
    memory_ = factoryMemory(typeCode());
    reader_.reset();
    log(atUs, label() + QStringLiteral("restarted with the factory settings"));
}

// The result is sent unprompted at the time the test ends. It is not subject to the answer limit,
// but is suppressed when silent.
void Terminal::finishMemoryTest(std::int64_t atUs) {
    memoryTestEndsUs_.reset();
    reader_.reset();
    const std::uint8_t result = faults_.memoryFault ? MemoryTestFailed : MemoryTestPassed;
    if (faults_.silent) {
        log(atUs, label() + QStringLiteral("memory test finished, silent"));
        return;
    }
    const QByteArray bytes = reply(upperHex(result));
    send(atUs, bytes);
    log(atUs, label() + QStringLiteral("memory test finished, sent %1").arg(describeReply(bytes)));
}

void Terminal::sendSensorPacket(std::int64_t atUs) {
    const std::int64_t intervalUs = faults_.sensorPackets.intervalUs;
    if (faults_.silent) {
        // Stopping here, rather than rescheduling, avoids waking every interval for nothing.
        nextPacketUs_.reset();  // until setFaults() starts them again
        return;
    }
    if (deaf()) {
        // The packets due until it is back are lost. Skipped in one step: one wake for each
        // would cost a wake per microsecond at the shortest interval.
        const std::int64_t backUs =
            std::max(restartEndsUs_.value_or(atUs), memoryTestEndsUs_.value_or(atUs));
        // Rounded up to whole intervals, at least one. With a 2 s interval, a call at 10 s and a
        // return at 15 s give 3 intervals, so the next packet is due at 16 s.
        const std::int64_t intervals =
            std::max<std::int64_t>(1, (backUs - atUs + intervalUs - 1) / intervalUs);
        nextPacketUs_ = atUs + intervals * intervalUs;
        return;
    }
    // Four preamble bytes, the index twice, the data and a '?', with no check byte.
    const QByteArray packet = QByteArray(4, char(PreambleByte)) + QByteArray(2, char(index_)) +
                              faults_.sensorPackets.data + '?';
    send(atUs, packet);
    // Packets due faster than they go out follow each other back to back instead of piling up.
    nextPacketUs_ = std::max(atUs + intervalUs, transmitterFreeUs_);
    log(atUs, label() + QStringLiteral("sent its packet %1").arg(describeBytes(packet)));
}

}  // namespace sim
