// The simulator's frame reader over any bytes with any pauses between them, expiring frames
// at their deadline as the simulator does, then one good frame after a reset.
//
// Input: the check pause in 10 us steps (two bytes, big-endian), then pairs of
// [pause before the byte in 100 us steps][byte].
#include "FrameReader.h"
#include "FuzzSupport.h"

#include <algorithm>

using sim::FrameReader;
using sim::HeardFrame;

namespace {

constexpr std::uint8_t PreambleByte = 0xFF;

std::uint8_t xorOf(const QByteArray& bytes) {
    std::uint8_t check = 0;
    for (char byte : bytes) {
        check ^= std::uint8_t(byte);
    }
    return check;
}

// `heard` holds the bytes taken so far; the frame must be their last run.
void checkFrame(const HeardFrame& frame, const QByteArray& heard) {
    FUZZ_CHECK(frame.preambleLength >= FrameReader::PreambleLength);
    FUZZ_CHECK(frame.preambleLength <= heard.size());
    FUZZ_CHECK(frame.index != PreambleByte);
    FUZZ_CHECK(frame.command.size() <= FrameReader::MaxCommandLength);
    FUZZ_CHECK(!frame.command.contains('?') && !frame.command.contains(char(PreambleByte)));
    FUZZ_CHECK(frame.trailer.size() <= FrameReader::MaxTrailerLength);

    const QByteArray covered = frame.command + '?' + frame.trailer;
    QByteArray expectedRaw = QByteArray(2, char(frame.index)) + covered;
    if (frame.checkByte) {
        expectedRaw.append(char(*frame.checkByte));
    }
    FUZZ_CHECK(frame.raw == expectedRaw);
    FUZZ_CHECK(frame.checkOk == (frame.checkByte && *frame.checkByte == xorOf(covered)));
    FUZZ_CHECK(heard.endsWith(QByteArray(frame.preambleLength, char(PreambleByte)) + frame.raw));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputBytes input(data, size);
    const int pauseHigh = input.byte();
    const std::int64_t checkPauseUs = 10 * (pauseHigh << 8 | input.byte());

    FrameReader reader(checkPauseUs);
    QByteArray heard;
    std::int64_t atUs = 0;
    while (!input.atEnd()) {
        atUs += 100 * std::int64_t(input.byte());
        const std::uint8_t byte = input.byte();

        const auto deadline = reader.deadlineUs();
        if (const auto expired = reader.expire(atUs)) {
            FUZZ_CHECK(deadline && *deadline <= atUs);
            FUZZ_CHECK(expired->endUs == *deadline);
            FUZZ_CHECK(!expired->checkOk);
            checkFrame(*expired, heard);
        } else {
            FUZZ_CHECK(!deadline || *deadline > atUs);
        }

        heard.append(char(byte));
        if (const auto frame = reader.take(byte, atUs)) {
            FUZZ_CHECK(frame->endUs == atUs);
            // A preamble byte that cuts a frame short belongs to the next one.
            checkFrame(*frame, byte == PreambleByte && !frame->raw.endsWith(char(byte))
                                   ? heard.chopped(1)
                                   : heard);
        }
    }

    // After a reset, a good frame is heard as it was sent. The reader gives up on a command
    // once it holds MaxCommandLength bytes.
    QByteArray command = heard;
    command.replace('?', "").replace(char(PreambleByte), "");
    command.truncate(FrameReader::MaxCommandLength - 1);
    const QByteArray body = command + '?';
    const QByteArray frameBytes = QByteArray(FrameReader::PreambleLength, char(PreambleByte)) +
                                  "HH" + body + char(xorOf(body));
    reader.reset();
    std::optional<HeardFrame> frame;
    for (qsizetype k = 0; k < frameBytes.size(); ++k) {
        FUZZ_CHECK(!frame);
        frame = reader.take(std::uint8_t(frameBytes[k]), atUs);
    }
    FUZZ_CHECK(frame && frame->checkOk);
    FUZZ_CHECK(frame->index == 'H' && frame->command == command && frame->trailer.isEmpty());
    FUZZ_CHECK(frame->preambleLength == FrameReader::PreambleLength);
    FUZZ_CHECK(frame->raw == frameBytes.mid(FrameReader::PreambleLength));
    return 0;
}
