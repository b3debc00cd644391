/*
 * Cuts a terminal's byte stream into frames with a five-state machine: hunting for the preamble,
 * the first index byte, the matching second index byte, the command up to '?', then the trailer
 * and check byte. The frame is built in frame_ and handed out when a byte matches the running XOR,
 * when a third trailer byte or a 0xFF arrives, or when expire is called at or after the pause.
 * finish moves the frame out and resets, so the reader is hunting again after each frame it
 * returns. The pause is measured from the last byte take saw, so the caller must call expire once
 * deadlineUs has passed.
 */
#include "FrameReader.h"

namespace sim {

namespace {
constexpr std::uint8_t PreambleByte = 0xFF;
constexpr std::uint8_t EndOfCommand = '?';
}  // namespace

void FrameReader::reset() {
    state_ = State::Preamble;
    preambleRun_ = 0;
    frame_ = HeardFrame{};
}

// The last trailer byte becomes the check byte. With trailer "AB", the result has trailer "A" and
// check byte 'B'; with an empty trailer the check byte stays unset.
HeardFrame FrameReader::finishUnchecked(std::int64_t atUs) {
    // The last byte taken as trailer was most likely the check byte that did not match.
    if (!frame_.trailer.isEmpty()) {
        frame_.checkByte = std::uint8_t(frame_.trailer.back());
        frame_.trailer.chop(1);
    }
    return finish(false, atUs);
}

// A 0xFF that breaks a partial frame counts as the first byte of the next preamble, so FF FF FF FF
// arriving mid-command is still heard as a full preamble.
void FrameReader::restartHunt(std::uint8_t byte) {
    reset();
    if (byte == PreambleByte) {
        preambleRun_ = 1;
    }
}

// The move leaves frame_ in an unspecified state; reset reassigns it, so it must follow the move.
HeardFrame FrameReader::finish(bool checkOk, std::int64_t atUs) {
    HeardFrame done = std::move(frame_);
    done.checkOk = checkOk;
    done.endUs = atUs;
    reset();
    return done;
}

std::optional<HeardFrame> FrameReader::take(std::uint8_t byte, std::int64_t atUs) {
    lastByteUs_ = atUs;
    switch (state_) {
        case State::Preamble:
            // Any other byte restarts the count; a fifth 0xFF is counted in FirstIndex as a longer
            // preamble.
            preambleRun_ = byte == PreambleByte ? preambleRun_ + 1 : 0;
            if (preambleRun_ == PreambleLength) {
                state_ = State::FirstIndex;
                frame_.preambleLength = PreambleLength;
            }
            return std::nullopt;
        case State::FirstIndex:
            if (byte == PreambleByte) {
                ++frame_.preambleLength;  // a longer preamble is still a preamble
            } else {
                frame_.index = byte;
                frame_.raw.append(char(byte));
                state_ = State::SecondIndex;
            }
            return std::nullopt;
        case State::SecondIndex:
            // A mismatched second index abandons the frame; if that byte is 0xFF it starts a new
            // preamble run.
            if (byte != frame_.index) {
                restartHunt(byte);
                return std::nullopt;
            }
            frame_.raw.append(char(byte));
            // The XOR covers only bytes after the index pair, including the '?', which is folded
            // in before the state changes.
            runningXor_ = 0;
            state_ = State::Command;
            return std::nullopt;
        case State::Command:
            // A command holds at most 128 bytes; the next byte, even a '?', abandons the frame.
            if (byte == PreambleByte || frame_.command.size() >= MaxCommandLength) {
                restartHunt(byte);
                return std::nullopt;
            }
            frame_.raw.append(char(byte));
            runningXor_ ^= byte;
            if (byte == EndOfCommand) {
                state_ = State::Trailer;
            } else {
                frame_.command.append(char(byte));
            }
            return std::nullopt;
        case State::Trailer:
            // The running XOR is compared before the byte is folded in. Each trailer byte is
            // folded in, so if the XOR is x after '?' and trailer byte t does not match, the next
            // byte must equal x^t.
            if (byte == runningXor_) {
                frame_.raw.append(char(byte));
                frame_.checkByte = byte;
                return finish(true, atUs);
            }
            // Checked after the XOR match, so a 0xFF that equals the running XOR is taken as the
            // check byte, not as a new preamble.
            if (byte == PreambleByte) {
                // The next frame begins: this one never got its check byte.
                HeardFrame spoiled = finishUnchecked(atUs);
                // Set after finishUnchecked, whose reset would otherwise clear it.
                preambleRun_ = 1;
                return spoiled;
            }
            frame_.raw.append(char(byte));
            if (frame_.trailer.size() < MaxTrailerLength) {
                runningXor_ ^= byte;
                frame_.trailer.append(char(byte));
                return std::nullopt;
            }
            // The third non-matching byte is kept in raw and as the check byte, but not in the
            // trailer or the XOR.
            frame_.checkByte = byte;
            return finish(false, atUs);
    }
    return std::nullopt;
}

// Exists only while waiting in Trailer; each trailer byte moves it later because lastByteUs_ is
// updated on every take.
std::optional<std::int64_t> FrameReader::deadlineUs() const {
    if (state_ != State::Trailer) {
        return std::nullopt;
    }
    return lastByteUs_ + checkPauseUs_;
}

std::optional<HeardFrame> FrameReader::expire(std::int64_t nowUs) {
    const auto deadline = deadlineUs();
    if (!deadline || nowUs < *deadline) {
        return std::nullopt;
    }
    // The frame is stamped with the deadline, not nowUs, so a late call still records when the
    // pause ran out.
    return finishUnchecked(*deadline);
}

}  // namespace sim
