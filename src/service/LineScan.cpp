#include "service/LineScan.h"

#include "protocol/CheckByte.h"
#include "protocol/FrameExchange.h"
#include "protocol/TerminalIndex.h"
#include "protocol/WireBytes.h"
#include "serial/Clock.h"
#include "serial/SerialPort.h"
#include "service/LineScanView.h"
#include "settings/SettingsCodec.h"

#include <algorithm>

namespace kalvor {

namespace {
const QByteArray Answer = QByteArray(1, char(AnswerStart)) + char(FrameEnd);
// One byte time at 9600 baud, and some slack.
constexpr std::int64_t SecondByteWaitUs = 5'000;
}  // namespace

LineScan::LineScan(FrameExchange& exchange) : exchange_(exchange) {}

int LineScan::indexCount(bool allIndices) {
    return (allIndices ? HighestIndex : HighestListedIndex) - LowestIndex + 1;
}

LineScanOutcome LineScan::run(const LineScanRequest& request, LineScanView& view) {
    const int count = indexCount(request.allIndices);
    view.scanStarts(count);
    int probed = 0;
    for (int index = LowestIndex; index < LowestIndex + count; ++index) {
        if (exchange_.port().stopFlag().requested()) {
            return LineScanOutcome::Stopped;
        }
        const auto answer = probe(std::uint8_t(index), request.answerWaitMs);
        if (!answer) {
            return LineScanOutcome::PortClosed;
        }
        if (*answer == ProbeAnswer::Answered) {
            view.found(readTypeCode(std::uint8_t(index)));
        } else if (*answer == ProbeAnswer::Garbled) {
            view.found({std::uint8_t(index), ScanFinding::Answer::Conflict, std::nullopt});
        }
        view.indexesProbed(++probed);
    }
    return LineScanOutcome::Completed;
}

std::optional<LineScan::ProbeAnswer> LineScan::probe(std::uint8_t index, int answerWaitMs) {
    SerialPort& port = exchange_.port();
    const QByteArray frame = buildFrame(exchange_.templates().probe, index);
    const std::int64_t sentUs = exchange_.clock().nowUs();
    if (!port.purgeInput()) {
        return std::nullopt;
    }
    // Written once: the acknowledged write's five attempts would make every empty index cost
    // two and a half seconds.
    port.write(frame);
    // What came while the probe went out cannot answer it: a slow terminal's late answer to
    // the index before, which must not make a terminal appear here.
    port.purgeInput();
    // The answer wait counts from when the probe has left. The port waits in whole
    // milliseconds, rounded up, so the wait is cut to whole milliseconds from now; otherwise
    // every silent index would cost up to a millisecond more.
    const std::int64_t nowUs = exchange_.clock().nowUs();
    const std::int64_t waitUs =
        sentUs + port.wireTimeUs(frame.size()) + std::int64_t(answerWaitMs) * 1000 - nowUs;
    std::int64_t deadlineUs = nowUs + waitUs / 1000 * 1000;
    // Anything but a lone answer is read to the end of the wait, so that none of it spills
    // into the next index's.
    QByteArray received;
    while (const auto byte = port.receiveByte(deadlineUs)) {
        received.append(char(*byte));
        if (received == Answer) {
            return ProbeAnswer::Answered;
        }
        if (received == Answer.left(1)) {
            // The wait is for the answer to begin: one that has is given its second byte.
            deadlineUs = std::max(deadlineUs, exchange_.clock().nowUs() + SecondByteWaitUs);
        }
    }
    return received.isEmpty() ? ProbeAnswer::Silence : ProbeAnswer::Garbled;
}

ScanFinding LineScan::readTypeCode(std::uint8_t index) {
    ScanFinding finding{index, ScanFinding::Answer::Terminal, std::nullopt};
    const QByteArray command = withParameters(exchange_.templates().read, typeCodeReadParameters());
    if (!exchange_.sendFrame(command, index)) {
        return finding;
    }
    // The index in flight is read to its end, even when the user asks to stop.
    if (!exchange_.readReply(index, TypeReplyCycles, false)) {
        // A reply began but never made one.
        if (exchange_.replyBuffer().front() != 0) {
            finding.answer = ScanFinding::Answer::Conflict;
        }
        return finding;
    }
    // Terminals that share an index answer a probe alike, but their type replies overlap
    // on the line and mix into one that may still look well formed: its check byte tells.
    const QByteArray digits = exchange_.payloadData();
    const auto values = parsePayloadValues(digits, 1);
    const auto check = exchange_.replyCheckByte();
    const QByteArray reply =
        QByteArray(1, char(index)) + char(ReplySeparator) + digits + char(FrameEnd);
    if (digits.size() != 2 || !values || (check && *check != checkByte(reply))) {
        finding.answer = ScanFinding::Answer::Conflict;
        return finding;
    }
    finding.typeCode = values->front();
    return finding;
}

}  // namespace kalvor
