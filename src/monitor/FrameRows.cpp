/*
 * Turns the traffic log into one row per frame or stretch of noise, naming each command and reply
 * and checking its check byte. Cutter walks the log run by run and can cut a frame from any
 * offset. follow() carries the last complete command forward so a later reply can be named as its
 * answer. FrameRows keeps a tag per row, a checkpoint every CheckpointInterval rows and a cursor
 * after the last row described. describe() therefore re-cuts only from the nearest of these, and
 * update() re-cuts from the last row that did not look past the log's end.
 */
#include "monitor/FrameRows.h"

#include "monitor/TrafficCharacters.h"
#include "protocol/HexText.h"
#include "protocol/TerminalIndex.h"
#include "protocol/WireBytes.h"

#include <algorithm>
#include <optional>

namespace kalvor {

namespace {

using Direction = TrafficLog::Direction;
using Origin = TrafficLog::Origin;
using Request = FrameRows::Request;

// How a frame was cut; this decides both its tag and its row text.
enum class Cut : std::uint8_t {
    Noise,
    Command,
    CommandWithoutEnd,  // no '?' before the direction changed, a preamble or the length limit
    SensorPacket,
    Reply,
    ReplyWithoutEnd,
    Answer,  // '$' '?': the terminal took a frame
    Rejection,
};

enum class Check : std::uint8_t { Missing, Good, Bad };

// Offsets are positions in the log; end is one past the frame's last byte, where the next row
// starts.
struct Frame {
    qint64 run = 0;  // the run of its first byte
    qint64 start = 0;
    qint64 end = 0;
    Cut cut = Cut::Noise;
    // Left at zero for noise, answers and rejections, which carry no index.
    std::uint8_t index = 0;
    qint64 text = 0;  // the command text or the reply data, without the '?'
    qint64 length = 0;
    bool probe = false;  // "02" after the '?'
    Check check = Check::Missing;
    // The byte found in the check position, set for Good and Bad only; expected is the XOR sum the
    // frame's own bytes give.
    std::uint8_t checkByte = 0;
    std::uint8_t expected = 0;
};

// Whether the frame's text begins with `text`, or is `text`.
bool beginsWith(const TrafficLog& log, const Frame& frame, const char* text) {
    // Compares against the log byte by byte from frame.text; a frame shorter than the text never
    // matches.
    const qint64 length = qint64(qstrlen(text));
    if (frame.length < length) {
        return false;
    }
    for (qint64 i = 0; i < length; ++i) {
        if (log.byteAt(frame.text + i) != std::uint8_t(text[i])) {
            return false;
        }
    }
    return true;
}

bool isText(const TrafficLog& log, const Frame& frame, const char* text) {
    return frame.length == qint64(qstrlen(text)) && beginsWith(log, frame, text);
}

// Cuts the log into frames from any place where a frame starts. Which frame starts at an offset
// depends on the bytes from there on alone, never on what was cut before: that lets rows be cut
// again from a checkpoint and come out the same.
class Cutter {
public:
    // Cuts the first `size` bytes; `run`, where an earlier cut ended, spares a search.
    Cutter(const TrafficLog& log, qint64 size, qint64 run = -1) : log_(log), size_(size) {
        // A hint outside the log's runs is ignored, and the first seek() searches instead.
        if (run >= 0 && run < log.runCount()) {
            place(run);
        }
    }

    // The frame, or the stretch of noise, that starts at `at` (before the size).
    Frame next(qint64 at);
    // Whether a cut since forgetEnd() looked for bytes past the size: more bytes may change it.
    bool sawEnd() const { return sawEnd_; }
    void forgetEnd() { sawEnd_ = false; }
    qint64 run() const { return run_; }

private:
    // The byte at `offset` if it went the same way as the frame's first byte, else -1.
    int byteAt(qint64 offset);
    void seek(qint64 offset);
    void place(qint64 run);
    bool startsRun(qint64 offset) {
        seek(offset);
        return offset == runStart_;
    }

    std::optional<Frame> frameAt(qint64 at);
    std::optional<Frame> commandAt(qint64 at);
    Frame replyAt(qint64 at, std::uint8_t index);
    // Reads up to the '?' from frame.text; false when the text ended without one.
    bool takeText(Frame& frame, qint64 limit, std::uint8_t& sum);
    void takeCheck(Frame& frame, qint64 at, std::uint8_t expected);

    const TrafficLog& log_;
    const qint64 size_;
    qint64 run_ = 0;
    qint64 runStart_ = 0;
    qint64 runEnd_ = 0;
    Direction runDirection_ = Direction::Received;
    Origin runOrigin_ = Origin::Monitor;
    // The frame's: a frame ends where its bytes went the other way or were someone else's.
    Direction direction_ = Direction::Received;
    Origin origin_ = Origin::Monitor;
    bool sawEnd_ = false;
};

// Keeps the run that holds offset current. Example: cutting past the end of run 4 into run 5 just
// steps to run 5, while a jump back to an earlier offset goes through runAt().
void Cutter::seek(qint64 offset) {
    if (offset >= runStart_ && offset < runEnd_) {
        return;
    }
    // Cutting walks forward run by run; only a new start needs a search.
    if (runEnd_ > runStart_ && offset >= runEnd_ && run_ + 1 < log_.runCount() &&
        offset < log_.runEnd(run_ + 1)) {
        ++run_;
    } else {
        run_ = log_.runAt(offset);
    }
    place(run_);
}

void Cutter::place(qint64 run) {
    run_ = run;
    const TrafficLog::Run& held = log_.run(run);
    runStart_ = held.start;
    // Capped at size_, so a run that is still growing is seen only up to the bytes this cut
    // counts.
    runEnd_ = std::min(log_.runEnd(run), size_);
    runDirection_ = held.direction;
    runOrigin_ = held.origin;
}

int Cutter::byteAt(qint64 offset) {
    if (offset >= size_) {
        // Reading at or past size_ records that the cut depended on bytes not yet counted; count()
        // then stops treating rows as settled.
        sawEnd_ = true;
        return -1;
    }
    seek(offset);
    // Returning -1 at a change of direction or origin ends the frame there; consecutive runs of
    // the same direction and origin read on as one stream.
    return runDirection_ == direction_ && runOrigin_ == origin_ ? log_.byteAt(offset) : -1;
}

Frame Cutter::next(qint64 at) {
    seek(at);
    // A frame takes the direction and origin of the run it starts in, and byteAt() holds every
    // later byte to them.
    direction_ = runDirection_;
    origin_ = runOrigin_;
    const qint64 run = run_;
    if (std::optional<Frame> frame = frameAt(at)) {
        frame->run = run;
        return *frame;
    }
    Frame noise;
    noise.run = run;
    noise.start = at;
    noise.end = at + 1;
    // Noise grows one byte at a time until one of four stops: the row limit, a byte from the other
    // side, the end of the counted bytes, or an offset where a frame would start. Example: three
    // stray received bytes followed by a reply make one noise row of three bytes.
    while (noise.end - at < FrameRows::NoiseBytesPerRow && byteAt(noise.end) >= 0 &&
           !frameAt(noise.end)) {
        ++noise.end;
    }
    return noise;
}

std::optional<Frame> Cutter::frameAt(qint64 at) {
    const int byte = byteAt(at);
    // Commands are recognised on both sides; sent traffic has nothing else, so any other sent byte
    // is noise.
    if (byte == Preamble) {
        return commandAt(at);
    }
    if (direction_ == Direction::Sent) {
        return std::nullopt;
    }
    Frame frame;
    frame.start = at;
    if (byte == Rejection) {
        frame.cut = Cut::Rejection;
        frame.end = at + 1;
        return frame;
    }
    if (byte == AnswerStart && byteAt(at + 1) == FrameEnd) {
        frame.cut = Cut::Answer;
        frame.end = at + 2;
        return frame;
    }
    // An index byte of at least LowestIndex followed by the separator starts a reply; -1 from
    // byteAt() never qualifies.
    if (byte >= LowestIndex && byteAt(at + 1) == ReplySeparator) {
        return replyAt(at, std::uint8_t(byte));
    }
    return std::nullopt;
}

std::optional<Frame> Cutter::commandAt(qint64 at) {
    // The byte at `at` was already found to be a preamble byte; the rest of the PreambleLength
    // bytes must be preamble bytes too.
    for (qint64 offset = at + 1; offset < at + PreambleLength; ++offset) {
        if (byteAt(offset) != Preamble) {
            return std::nullopt;
        }
    }
    // After a longer preamble the frame starts at its last four bytes; the ones before are noise.
    const int index = byteAt(at + PreambleLength);
    // The index must come twice in a row and must not be a preamble byte. A -1 here, from the
    // other side or the end, rejects the frame.
    if (index < 0 || index == Preamble || byteAt(at + PreambleLength + 1) != index) {
        return std::nullopt;
    }
    Frame frame;
    frame.start = at;
    frame.index = std::uint8_t(index);
    frame.text = at + PreambleLength + 2;
    // A command's sum covers only its text and end byte, not the preamble or the index; a reply's
    // sum starts from its index and separator.
    std::uint8_t sum = 0;
    if (!takeText(frame, FrameRows::MaxCommandLength, sum)) {
        frame.cut = Cut::CommandWithoutEnd;
        return frame;
    }
    frame.cut = Cut::Command;
    const qint64 afterEnd = frame.end;
    qint64 checkAt = afterEnd;
    // The acknowledge text followed by the probe suffix is a probe. The suffix joins the sum, and
    // the check byte is looked for after it.
    if (isText(log_, frame, AcknowledgeCommand) && byteAt(checkAt) == ProbeSuffix[0] &&
        byteAt(checkAt + 1) == ProbeSuffix[1]) {
        frame.probe = true;
        sum ^= ProbeSuffix[0] ^ ProbeSuffix[1];
        checkAt += 2;
    }
    takeCheck(frame, checkAt, sum);
    // What terminals send on their own carries one or seven bytes and no check byte; the same
    // shape with its check byte is a command heard on the line.
    if (direction_ == Direction::Received && (frame.length == 1 || frame.length == 7) &&
        frame.check != Check::Good) {
        frame.cut = Cut::SensorPacket;
        frame.probe = false;
        frame.check = Check::Missing;
        // The end goes back to just after the end byte, so a byte taken as a wrong check byte
        // starts the next row instead.
        frame.end = afterEnd;
    }
    return frame;
}

Frame Cutter::replyAt(qint64 at, std::uint8_t index) {
    Frame frame;
    frame.start = at;
    frame.index = index;
    frame.text = at + 2;
    std::uint8_t sum = index ^ ReplySeparator;
    if (!takeText(frame, FrameRows::MaxReplyLength, sum)) {
        frame.cut = Cut::ReplyWithoutEnd;
        return frame;
    }
    frame.cut = Cut::Reply;
    takeCheck(frame, frame.end, sum);
    return frame;
}

bool Cutter::takeText(Frame& frame, qint64 limit, std::uint8_t& sum) {
    // Example with a limit of 3: text a b c followed by FrameEnd ends the frame with length 3,
    // because FrameEnd is tested before the limit. Text a b c d stops at d with length 3 and no
    // end.
    for (qint64 offset = frame.text;; ++offset) {
        const int byte = byteAt(offset);
        if (byte == FrameEnd) {
            sum ^= FrameEnd;
            frame.length = offset - frame.text;
            frame.end = offset + 1;
            return true;
        }
        // A preamble byte inside the text means a new command begins, so the text stops before it.
        if (byte < 0 || byte == Preamble || offset - frame.text == limit) {
            frame.length = offset - frame.text;
            frame.end = offset;
            return false;
        }
        sum ^= std::uint8_t(byte);
    }
}

void Cutter::takeCheck(Frame& frame, qint64 at, std::uint8_t expected) {
    frame.expected = expected;
    const int byte = byteAt(at);
    // The int is compared with the byte's value, so -1 never matches.
    if (byte == expected) {
        frame.check = Check::Good;
    } else if (byte < 0 || byte == Preamble || startsRun(at)) {
        // A spoiled check byte comes with its frame: a preamble or a later run is what follows.
        frame.check = Check::Missing;
        frame.end = at;
        return;
    } else {
        // Any other byte in the same run is taken as the check byte and marks the frame bad.
        frame.check = Check::Bad;
    }
    frame.checkByte = std::uint8_t(byte);
    frame.end = at + 1;
}

// What the frame leaves for the frames after it: the request a reply would answer.
void follow(const TrafficLog& log, const Frame& frame, Request& request) {
    // Only a complete command changes the request; replies, noise and incomplete frames leave it
    // for a later reply.
    if (frame.cut != Cut::Command) {
        return;
    }
    // Any other command clears the request, so a reply after that command is not named as an
    // answer.
    request = Request{};
    if (beginsWith(log, frame, ReadCommand)) {
        const auto commandLength = qint64(qstrlen(ReadCommand));
        request.kind = Request::Kind::Read;
        // Points at the addresses that follow the read word in the log; namedReply() reads them
        // from there later.
        request.text = frame.text + commandLength;
        request.length = std::uint8_t(frame.length - commandLength);
        request.index = frame.index;
    } else if (isText(log, frame, MemoryTestCommand)) {
        request.kind = Request::Kind::MemoryTest;
        request.index = frame.index;
    }
}

// Row text.

}  // namespace

QString frameIndexText(std::uint8_t byte) {
    // Control bytes have only the pane's stand-in glyphs: the hex says it better.
    const QChar character = trafficCharacter(byte);
    if (byte < 0x20 || byte == 0x7F || character == QChar(QChar::ReplacementCharacter)) {
        return hexPair(byte);
    }
    return hexPair(byte) + QStringLiteral(" '") + character + u'\'';
}

namespace {

QString quoted(QByteArrayView bytes) {
    return u'«' + trafficText(bytes) + u'»';
}

// Pairs of hex digits as the values they write, or nothing when they are not.
std::optional<QByteArray> hexValues(const QByteArray& digits) {
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    if (digits.size() % 2 != 0 || !std::all_of(digits.begin(), digits.end(), isHex)) {
        return std::nullopt;
    }
    return QByteArray::fromHex(digits);
}

// True only when every address is in the fixed set tested below; an empty list gives false.
bool offlineAddresses(QByteArrayView addresses) {
    const auto offline = [](char address) {
        const auto value = std::uint8_t(address);
        return value == 0x14 || value == 0x15 || (value >= 0x20 && value <= 0x24);
    };
    return !addresses.isEmpty() && std::all_of(addresses.begin(), addresses.end(), offline);
}

// Each value is written as address=value while addresses last and bare after that; addresses
// beyond the values are dropped. Six characters are reserved per value, for the pair, the '=' and
// a space.
QString paired(QByteArrayView addresses, QByteArrayView values) {
    QString text;
    text.reserve(values.size() * 6);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += u' ';
        }
        if (i < addresses.size()) {
            appendHexPair(text, std::uint8_t(addresses[i]));
            text += u'=';
        }
        appendHexPair(text, std::uint8_t(values[i]));
    }
    return text;
}

enum class CommandKind : std::uint8_t {
    Probe,
    Acknowledge,
    CancelIndex,
    MasterCard,
    MemoryTest,
    SetIndex,
    Read,
    Write,
    Unknown,
};

// Order matters: a probe carries the acknowledge text too, so it is tested first, and the exact
// texts come before the read and write prefixes.
CommandKind commandKind(const TrafficLog& log, const Frame& frame) {
    if (frame.probe) {
        return CommandKind::Probe;
    }
    if (isText(log, frame, AcknowledgeCommand)) {
        return CommandKind::Acknowledge;
    }
    if (isText(log, frame, CancelIndexCommand)) {
        return CommandKind::CancelIndex;
    }
    if (isText(log, frame, MasterCardCommand)) {
        return CommandKind::MasterCard;
    }
    if (isText(log, frame, MemoryTestCommand)) {
        return CommandKind::MemoryTest;
    }
    const auto newIndexAt = qint64(qstrlen(SetIndexCommand));
    // Set-index is the command word followed by exactly two equal bytes, the new index written
    // twice.
    if (frame.length == newIndexAt + 2 && beginsWith(log, frame, SetIndexCommand) &&
        log.byteAt(frame.text + newIndexAt) == log.byteAt(frame.text + newIndexAt + 1)) {
        return CommandKind::SetIndex;
    }
    if (beginsWith(log, frame, ReadCommand)) {
        return CommandKind::Read;
    }
    if (beginsWith(log, frame, WriteCommand)) {
        return CommandKind::Write;
    }
    return CommandKind::Unknown;
}

// Every frame except noise, answers and rejections carries an index; program marks rows from the
// program's own runs.
FrameRows::Tag tagOf(const TrafficLog& log, const Frame& frame) {
    using Kind = FrameRows::Kind;
    FrameRows::Tag tag;
    tag.index = frame.index;
    tag.hasIndex = true;
    tag.error = frame.check == Check::Bad;
    tag.program = log.run(frame.run).origin == TrafficLog::Origin::Program;
    switch (frame.cut) {
        case Cut::Noise:
            tag.kind = Kind::Noise;
            tag.hasIndex = false;
            tag.error = true;
            break;
        case Cut::Answer:
        case Cut::Rejection:
            tag.kind = Kind::Answer;
            tag.hasIndex = false;
            tag.error = frame.cut == Cut::Rejection;
            break;
        case Cut::Reply:
            tag.kind = Kind::Answer;
            // Terminals always send a check byte: a reply without one was cut short.
            tag.error = frame.check != Check::Good;
            break;
        case Cut::ReplyWithoutEnd:
            tag.kind = Kind::Answer;
            tag.error = true;
            break;
        case Cut::SensorPacket:
            tag.kind = Kind::SensorPacket;
            break;
        case Cut::CommandWithoutEnd:
            tag.kind = Kind::Other;
            tag.error = true;
            break;
        case Cut::Command:
            switch (commandKind(log, frame)) {
                case CommandKind::Probe:
                    tag.kind = Kind::Probe;
                    break;
                case CommandKind::Acknowledge:
                case CommandKind::MemoryTest:
                    tag.kind = Kind::Test;
                    break;
                case CommandKind::CancelIndex:
                case CommandKind::MasterCard:
                case CommandKind::SetIndex:
                    tag.kind = Kind::Service;
                    break;
                case CommandKind::Read:
                case CommandKind::Write:
                    tag.kind = Kind::Settings;
                    break;
                case CommandKind::Unknown:
                    tag.kind = Kind::Other;
                    break;
            }
            break;
    }
    return tag;
}

struct Named {
    QString kind;
    QString payload;
};

// Returns the kind label and a payload: hex when the parameters are valid hex digit pairs,
// otherwise the raw text in guillemets.
Named namedCommand(CommandKind kind, const QByteArray& text) {
    switch (kind) {
        case CommandKind::Probe:
            return {QStringLiteral("проверка связи"), {}};
        case CommandKind::Acknowledge:
            return {QStringLiteral("подтверждение / тест передачи"), {}};
        case CommandKind::CancelIndex:
            return {QStringLiteral("отмена индекса / заводские установки"), {}};
        case CommandKind::MasterCard:
            return {QStringLiteral("инициализация мастер-карты"), {}};
        case CommandKind::MemoryTest:
            return {QStringLiteral("тест памяти"), {}};
        case CommandKind::SetIndex:
            return {QStringLiteral("установка индекса"),
                    QStringLiteral("новый ") + frameIndexText(std::uint8_t(text.back()))};
        case CommandKind::Read: {
            const QByteArray parameters = text.mid(qsizetype(qstrlen(ReadCommand)));
            const std::optional<QByteArray> addresses = hexValues(parameters);
            if (!addresses) {
                return {QStringLiteral("чтение установок"), quoted(parameters)};
            }
            return {offlineAddresses(*addresses) ? QStringLiteral("чтение Off-line установок")
                                                 : QStringLiteral("чтение установок"),
                    spacedHexPairs(*addresses)};
        }
        case CommandKind::Write: {
            const QByteArray parameters = text.mid(qsizetype(qstrlen(WriteCommand)));
            const std::optional<QByteArray> bytes = hexValues(parameters);
            // A write needs whole address-value pairs. Example: "0102A0B0" gives address 01 with
            // value 02 and address A0 with value B0; an odd number of bytes falls back to the raw
            // text.
            if (!bytes || bytes->size() % 2 != 0) {
                return {QStringLiteral("запись установок"), quoted(parameters)};
            }
            QByteArray addresses;
            QByteArray values;
            for (qsizetype i = 0; i < bytes->size(); i += 2) {
                addresses += bytes->at(i);
                values += bytes->at(i + 1);
            }
            return {offlineAddresses(addresses) ? QStringLiteral("запись Off-line установок")
                                                : QStringLiteral("запись установок"),
                    paired(addresses, values)};
        }
        case CommandKind::Unknown:
            break;
    }
    return {QStringLiteral("неизвестная команда"), quoted(text)};
}

Named namedReply(const TrafficLog& log, const Frame& frame, const QByteArray& data,
                 const Request& request) {
    const std::optional<QByteArray> values = hexValues(data);
    Named named{QStringLiteral("ответ с данными"), values ? spacedHexPairs(*values) : quoted(data)};
    // A reply is matched to the request only when the indices agree; otherwise it stays a plain
    // data reply.
    if (request.index != frame.index) {
        return named;
    }
    if (request.kind == Request::Kind::Read) {
        const std::optional<QByteArray> addresses =
            hexValues(log.bytes(request.text, request.text + request.length));
        named.kind = addresses && offlineAddresses(*addresses)
                         ? QStringLiteral("ответ на чтение Off-line установок")
                         : QStringLiteral("ответ на чтение установок");
        if (values && addresses) {
            named.payload = paired(*addresses, *values);
        }
    } else if (request.kind == Request::Kind::MemoryTest) {
        named.kind = QStringLiteral("ответ на тест памяти");
        // The decoded data is compared with a one-byte array; any other value keeps only the hex
        // payload, and the verdict is appended to it.
        if (values == QByteArray(1, char(MemoryTestPassed))) {
            named.payload += QStringLiteral(" успешно");
        } else if (values == QByteArray(1, char(MemoryTestFault))) {
            named.payload += QStringLiteral(" ошибка памяти");
        }
    }
    return named;
}

// Missing covers frames that ended before a check byte and frames with none.
QString checkText(const Frame& frame) {
    switch (frame.check) {
        case Check::Good:
            return QStringLiteral("КС ") + hexPair(frame.checkByte) + QStringLiteral(" верна");
        case Check::Bad:
            return QStringLiteral("КС ") + hexPair(frame.checkByte) +
                   QStringLiteral(" неверна, ожидалась ") + hexPair(frame.expected);
        case Check::Missing:
            break;
    }
    return QStringLiteral("без КС");
}

// What a row says after its time and direction; empty fields are left out of its line.
struct Fields {
    QString index;
    QString kind;
    QString payload;
    QString check;
};

Fields fieldsOf(const TrafficLog& log, const Frame& frame, const Request& request) {
    const QByteArray bytes = log.bytes(frame.text, frame.text + frame.length);
    // Incomplete frames with no text get no payload field rather than empty guillemets.
    const auto quotedUnlessEmpty = [&bytes] { return bytes.isEmpty() ? QString() : quoted(bytes); };
    switch (frame.cut) {
        case Cut::Noise:
            return {{},
                    QStringLiteral("помехи"),
                    spacedHexPairs(log.bytes(frame.start, frame.end)),
                    {}};
        case Cut::Answer:
            return {{},
                    QStringLiteral("принято"),
                    QString(QLatin1Char(char(AnswerStart))) + QLatin1Char(char(FrameEnd)),
                    {}};
        case Cut::Rejection:
            return {{}, QStringLiteral("отказ"), QString(QLatin1Char(char(Rejection))), {}};
        case Cut::SensorPacket:
            return {frameIndexText(frame.index),
                    QStringLiteral("пакет датчика"),
                    spacedHexPairs(bytes),
                    {}};
        case Cut::Command: {
            const Named named = namedCommand(commandKind(log, frame), bytes);
            return {frameIndexText(frame.index), named.kind, named.payload, checkText(frame)};
        }
        case Cut::CommandWithoutEnd:
            return {frameIndexText(frame.index),
                    QStringLiteral("неполный кадр"),
                    quotedUnlessEmpty(),
                    {}};
        case Cut::Reply: {
            const Named named = namedReply(log, frame, bytes, request);
            return {frameIndexText(frame.index), named.kind, named.payload, checkText(frame)};
        }
        case Cut::ReplyWithoutEnd:
            return {frameIndexText(frame.index),
                    QStringLiteral("неполный ответ"),
                    quotedUnlessEmpty(),
                    {}};
    }
    return {};
}

}  // namespace

FrameRows::FrameRows(const TrafficLog& log) : TrafficRows(log) {
    rebuild();
}

struct FrameRows::Described {
    TrafficLog::Run run;  // the one the frame starts in
    Fields fields;
};

// Cuts from the checkpoint at or before `index`, or from the cursor when it lies between that
// checkpoint and `index`, carrying the request along. Example with interval N: row 2N+2 starts at
// checkpoint 2 and cuts two frames first. Reading row 2N+3 next starts from the cursor and cuts
// none before it.
FrameRows::Described FrameRows::describe(qint64 index) const {
    const qint64 checkpoint = index / CheckpointInterval;
    qint64 at = checkpoint * CheckpointInterval;
    Place place = checkpoints_[checkpoint];
    qint64 run = -1;
    if (cursorRow_ >= at && cursorRow_ <= index) {
        at = cursorRow_;
        place = cursor_;
        run = cursorRun_;
    }
    // The cursor's run spares the cutter a search; without a cursor it gets -1 and searches.
    Cutter cutter(log(), seenSize_, run);
    for (; at < index; ++at) {
        const Frame frame = cutter.next(place.offset);
        follow(log(), frame, place.request);
        place.offset = frame.end;
    }
    const Frame frame = cutter.next(place.offset);
    Described described{log().run(frame.run), fieldsOf(log(), frame, place.request)};
    follow(log(), frame, place.request);
    place.offset = frame.end;
    // Moving the cursor past this row makes reading rows in order cost one cut each.
    cursorRow_ = index + 1;
    cursor_ = place;
    cursorRun_ = cutter.run();
    return described;
}

TrafficRows::Row FrameRows::row(qint64 index) const {
    // A row outside the counted rows comes back empty.
    if (index < 0 || index >= rowCount_) {
        return {};
    }
    const Described described = describe(index);
    Row row;
    row.text = timeText(described.run.timeMs) + QStringLiteral("  ");
    // Spans hold lengths: the first covers the time and two spaces in the note ink, the second
    // everything after it in the run's ink.
    row.spans.push_back({row.text.size(), Ink::Note});
    const qsizetype start = row.text.size();
    row.text += directionArrow(described.run.direction);
    const Fields& fields = described.fields;
    // Empty fields are skipped together with their separator, so a noise row reads time, arrow,
    // kind and payload.
    for (const QString* field : {&fields.index, &fields.kind, &fields.payload, &fields.check}) {
        if (!field->isEmpty()) {
            row.text += QLatin1String("  ");
            row.text += *field;
        }
    }
    row.spans.push_back({row.text.size() - start, inkOf(described.run)});
    return row;
}

// Six columns, in the order cells() fills them.
std::vector<TrafficRows::Column> FrameRows::columns() const {
    return {{QStringLiteral("Время"), 12},  {QStringLiteral("Напр."), 5},
            {QStringLiteral("Индекс"), 6},  {QStringLiteral("Кадр"), 34},
            {QStringLiteral("Данные"), 40}, {QStringLiteral("КС"), 27}};
}

std::vector<TrafficRows::Cell> FrameRows::cells(qint64 index) const {
    if (index < 0 || index >= rowCount_) {
        return {};
    }
    Described described = describe(index);
    const Ink ink = inkOf(described.run);
    // Each cell is one span over its whole text; empty fields stay as empty cells, so the columns
    // keep their places.
    const auto cell = [](QString text, Ink ink) {
        const qsizetype length = text.size();
        return Cell{std::move(text), {{length, ink}}};
    };
    Fields& fields = described.fields;
    return {cell(timeText(described.run.timeMs), Ink::Note),
            cell(directionArrow(described.run.direction), ink),
            cell(std::move(fields.index), ink),
            cell(std::move(fields.kind), ink),
            cell(std::move(fields.payload), ink),
            cell(std::move(fields.check), ink)};
}

QString FrameRows::timeText(qint64 timeMs) const {
    // Local time moves against UTC by whole minutes: within a second only the milliseconds differ.
    const qint64 second = timeMs - timeMs % 1000;
    const qsizetype end = timeText_.size();
    // The text is rebuilt when there is no '.' four characters from the end, when the second
    // changed, or when the time is negative. A negative time gives a negative remainder from %.
    if (end < 4 || timeText_[end - 4] != u'.' || second != timeTextSecond_ || timeMs < 0) {
        timeText_ = timeOfDay(timeMs);
        timeTextSecond_ = second;
    } else {
        const auto milliseconds = int(timeMs - second);
        timeText_[end - 3] = QLatin1Char(char('0' + milliseconds / 100));
        timeText_[end - 2] = QLatin1Char(char('0' + milliseconds / 10 % 10));
        timeText_[end - 1] = QLatin1Char(char('0' + milliseconds % 10));
    }
    return timeText_;
}

qint64 FrameRows::update() {
    // A shrunk log cannot be continued from the old cuts, so every row is re-cut and row 0 is
    // reported as the first changed.
    if (log().size() < seenSize_) {
        rebuild();
        return 0;
    }
    if (log().size() == seenSize_) {
        // No new bytes: nothing changed, which is reported as the row count.
        return rowCount_;
    }
    seenSize_ = log().size();
    // Rows before settledRows_ were cut without looking past the old end, so new bytes cannot
    // change them.
    const qint64 firstChanged = settledRows_;
    // Keeps the checkpoints up to the one at or before the first changed row; count() adds a later
    // one only when its slot is next.
    checkpoints_.truncate(firstChanged / CheckpointInterval + 1);
    tags_.truncate(firstChanged);
    // A cursor at or before the first changed row lies on settled rows and stays.
    if (cursorRow_ > firstChanged) {
        cursorRow_ = -1;
    }
    count(settledEnd_, firstChanged);
    return firstChanged;
}

void FrameRows::rebuild() {
    checkpoints_.clear();
    tags_.clear();
    indicesSeen_.reset();
    cursorRow_ = -1;
    seenSize_ = log().size();
    count(Place{}, 0);
}

// Cuts from `place`, taken as row `row`, to the end of the counted bytes. It appends a tag per
// row, and a checkpoint at each multiple of CheckpointInterval that is not yet held.
void FrameRows::count(Place place, qint64 row) {
    Cutter cutter(log(), seenSize_);
    bool settled = true;
    settledRows_ = row;
    settledEnd_ = place;
    while (place.offset < seenSize_) {
        if (row % CheckpointInterval == 0 && row / CheckpointInterval == checkpoints_.size()) {
            checkpoints_.push_back(place);
        }
        // Whether a frame looked past the end is judged for each frame on its own.
        cutter.forgetEnd();
        const Frame frame = cutter.next(place.offset);
        const Tag tag = tagOf(log(), frame);
        tags_.push_back(tag);
        if (tag.hasIndex) {
            indicesSeen_.set(tag.index);
        }
        follow(log(), frame, place.request);
        place.offset = frame.end;
        ++row;
        // The first row cut looking past the end makes every row after it unsettled too.
        settled = settled && !cutter.sawEnd();
        if (settled) {
            settledRows_ = row;
            settledEnd_ = place;
        }
    }
    rowCount_ = row;
}

}  // namespace kalvor
