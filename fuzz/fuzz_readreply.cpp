// Reply collection on the simulated line: any bytes, in chunks with pauses between them, over
// one or more readReply calls on the same exchange.
//
// Input: the expected index, the number of read cycles (1 + byte % 40), then chunks of
// [pause in 25 ms steps][length][bytes]; a chunk of length 0 ends the call and starts the next.
#include "FuzzSupport.h"
#include "Timing.h"
#include "VirtualLine.h"
#include "protocol/FrameExchange.h"
#include "serial/SerialPort.h"

#include <algorithm>
#include <vector>

using kalvor::FrameExchange;

namespace {

constexpr std::int64_t PauseStepUs = 25'000;
constexpr std::int64_t CycleUs = 150'000;
// The check byte after the '?' is waited for a little past the deadline.
constexpr std::int64_t CheckByteSlackUs = 10'000;

struct Round {
    QByteArray stream;                 // every byte of the call, in the order it arrives
    std::vector<std::int64_t> arrive;  // and when
};

Round injectRound(fuzz::InputBytes& input, sim::VirtualLine& line) {
    Round round;
    const double byteUs = sim::byteTimeUs(line.bus().baud());
    std::int64_t at = line.nowUs();
    while (!input.atEnd()) {
        const std::int64_t pauseUs = input.byte() * PauseStepUs;
        const int length = input.byte();
        if (length == 0) {
            break;
        }
        const QByteArray chunk = input.bytes(std::size_t(length));
        at += pauseUs;
        line.injectBytes(chunk, at);
        for (int i = 0; i < chunk.size(); ++i) {
            round.arrive.push_back(sim::wholeUsAtOrAfter(double(at) + i * byteUs));
        }
        round.stream.append(chunk);
        at = sim::transmissionEndUs(at, int(chunk.size()), line.bus().baud());
    }
    return round;
}

QByteArray bytesOf(const std::array<std::uint8_t, FrameExchange::ReplySize>& buffer, int from,
                   int to) {
    return QByteArray(reinterpret_cast<const char*>(buffer.data()) + from, to - from);
}

void checkRound(const FrameExchange& exchange, bool accepted, std::uint8_t index,
                std::int64_t deadlineUs, const Round& round,
                const std::array<std::uint8_t, FrameExchange::ReplySize>& payloadBefore) {
    const auto& buffer = exchange.replyBuffer();
    const auto& payload = exchange.replyPayload();
    if (!accepted) {
        FUZZ_CHECK(payload == payloadBefore);
    } else {
        FUZZ_CHECK(buffer[0] == index);
        FUZZ_CHECK(buffer[1] == ':');
        const auto end = std::find(buffer.begin() + 2, buffer.end(), std::uint8_t('?'));
        FUZZ_CHECK(end != buffer.end());
        const int replyEnd = int(end - buffer.begin());  // the '?'
        const QByteArray data = exchange.payloadData();
        FUZZ_CHECK(!data.contains('?'));
        FUZZ_CHECK(data == bytesOf(buffer, 2, replyEnd));
        // The new data and its '?' at the front, the older replies' tail behind it.
        FUZZ_CHECK(bytesOf(payload, 0, replyEnd - 1) == bytesOf(buffer, 2, replyEnd + 1));
        FUZZ_CHECK(bytesOf(payload, replyEnd - 1, FrameExchange::ReplySize) ==
                   bytesOf(payloadBefore, replyEnd - 1, FrameExchange::ReplySize));
        // Nothing made up: the reply came off the line as one run.
        FUZZ_CHECK(round.stream.contains(bytesOf(buffer, 0, replyEnd + 1)));
    }

    // Nothing missed: the first index in the stream, followed by ':' and a '?' that fits the
    // buffer and comes in before the deadline, is a reply that must be taken.
    if (index == '?') {
        return;
    }
    const qsizetype start = round.stream.indexOf(char(index));
    if (start < 0 || start + 1 >= round.stream.size() || round.stream[start + 1] != ':') {
        return;
    }
    const qsizetype end = round.stream.indexOf('?', start + 2);
    if (end < 0 || end - start + 1 > FrameExchange::ReplySize ||
        round.arrive[std::size_t(end)] >= deadlineUs) {
        return;
    }
    FUZZ_CHECK(accepted);
    FUZZ_CHECK(exchange.payloadData() == round.stream.mid(start + 2, end - start - 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputBytes input(data, size);
    const std::uint8_t index = input.byte();
    const int cycles = 1 + input.byte() % FrameExchange::ReplyCycles;

    sim::VirtualLine line;
    kalvor::SerialPort port(line, line);
    FrameExchange exchange(port, line);
    port.setDefaults();
    FUZZ_CHECK(port.open(QStringLiteral("COM1")));

    do {
        const Round round = injectRound(input, line);
        const auto payloadBefore = exchange.replyPayload();
        const std::int64_t deadlineUs = line.nowUs() + cycles * CycleUs;
        const bool accepted = exchange.readReply(index, cycles);
        // Continuous traffic must not stretch the wait.
        FUZZ_CHECK(line.nowUs() <= deadlineUs + CheckByteSlackUs);
        checkRound(exchange, accepted, index, deadlineUs, round, payloadBefore);

        // The next call starts on a quiet line.
        if (!round.arrive.empty()) {
            line.advanceTo(round.arrive.back());
        }
        FUZZ_CHECK(port.purgeInput());
    } while (!input.atEnd());
    return 0;
}
