#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace sim {

// One command frame as a terminal heard it.
struct HeardFrame {
    std::uint8_t index = 0;                 // the byte of the index pair
    QByteArray command;                     // between the index pair and '?'
    QByteArray trailer;                     // between '?' and the check byte: the probe's "02"
    std::optional<std::uint8_t> checkByte;  // what came where the check byte belongs, if anything
    bool checkOk = false;
    std::int64_t endUs = 0;  // when the frame ended: its last byte, or the pause that ended it
    // Counted, not kept: a line stuck at 0xFF sends them without end.
    std::int64_t preambleLength = 0;
    QByteArray raw;  // the frame's bytes as heard after the preamble, for the log
};

// Cuts the byte stream a terminal hears into command frames: FF FF FF FF, the index twice,
// the command up to '?', then the check byte. A byte after the '?' that equals the running XOR
// of everything after the index pair closes the frame; up to two bytes that don't are taken as
// the trailer. A third one, a 0xFF (the next preamble), or a pause closes it as spoiled.
class FrameReader {
public:
    explicit FrameReader(std::int64_t checkPauseUs) : checkPauseUs_(checkPauseUs) {}

    // Takes one byte heard at `atUs`; the frame it completes, if any.
    std::optional<HeardFrame> take(std::uint8_t byte, std::int64_t atUs);
    // A frame that waited past the pause for its check byte, if any; call at the deadline.
    std::optional<HeardFrame> expire(std::int64_t nowUs);
    // When a frame waiting for its check byte gives up.
    std::optional<std::int64_t> deadlineUs() const;
    // Forgets any partial frame (after a restart).
    void reset();

    static constexpr int PreambleLength = 4;
    static constexpr int MaxCommandLength = 128;
    static constexpr int MaxTrailerLength = 2;

private:
    enum class State { Preamble, FirstIndex, SecondIndex, Command, Trailer };

    HeardFrame finish(bool checkOk, std::int64_t atUs);
    HeardFrame finishUnchecked(std::int64_t atUs);
    void restartHunt(std::uint8_t byte);

    std::int64_t checkPauseUs_;
    State state_ = State::Preamble;
    int preambleRun_ = 0;
    std::uint8_t runningXor_ = 0;
    std::int64_t lastByteUs_ = 0;
    HeardFrame frame_;
};

}  // namespace sim
