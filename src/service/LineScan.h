#pragma once

#include <cstdint>
#include <optional>

namespace kalvor {

class FrameExchange;
class LineScanView;

// What the user set for a scan.
struct LineScanRequest {
    bool allIndices = false;  // every valid index, not only the lists' 'G'..'z'
    int answerWaitMs = 0;     // after a probe has left, how long a silent index is given
};

// An index at which the line did not stay silent.
struct ScanFinding {
    enum class Answer {
        Terminal,  // one clean answer, whatever came of its type read
        Conflict,  // terminals answering over each other, or noise
    };

    std::uint8_t index = 0;
    Answer answer = Answer::Terminal;
    std::optional<std::uint8_t> typeCode;  // nothing when no type reply came

    bool operator==(const ScanFinding&) const = default;
};

enum class LineScanOutcome {
    Completed,
    Stopped,     // by the user, after the index in flight
    PortClosed,  // never open, or its device went away
};

// Finds the terminals on the line: one probe to each index with a short answer wait, and the
// type code of every index that answers. It only asks; nothing on a terminal changes.
class LineScan {
public:
    static constexpr int DefaultAnswerWaitMs = 25;
    static constexpr int ShortestAnswerWaitMs = 5;
    static constexpr int LongestAnswerWaitMs = 500;
    // A terminal's type reply follows its answer at once; one that has not come within two
    // read cycles is not worth the ordinary wait of forty.
    static constexpr int TypeReplyCycles = 2;

    explicit LineScan(FrameExchange& exchange);

    // From 'G' on: to 'z', or with `allIndices` to the highest valid index.
    static int indexCount(bool allIndices);

    LineScanOutcome run(const LineScanRequest& request, LineScanView& view);

private:
    enum class ProbeAnswer { Silence, Answered, Garbled };

    // Nothing when the port is not open.
    std::optional<ProbeAnswer> probe(std::uint8_t index, int answerWaitMs);
    ScanFinding readTypeCode(std::uint8_t index);

    FrameExchange& exchange_;
};

}  // namespace kalvor
