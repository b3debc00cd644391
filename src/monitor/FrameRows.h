#pragma once

#include "monitor/SpillableBlocks.h"
#include "monitor/TrafficRows.h"

#include <bitset>
#include <cstdint>
#include <vector>

namespace kalvor {

// The traffic cut into frames, one row each, named and with what they carry decoded:
// "10:00:00.100  →  48 'H'  тест памяти  КС 28 верна". Bytes that make no frame are noise rows.
//
// A frame's cut depends only on where it starts and on the bytes, so rows are made again when
// asked for: a place every CheckpointInterval rows and a two-byte tag a row, to choose rows by,
// are all that is kept. The one thing a row takes from earlier traffic, the read command a reply
// answers, travels with those places.
class FrameRows : public TrafficRows {
public:
    static constexpr qint64 CheckpointInterval = 64;
    // A longer stretch of noise goes on in the next row.
    static constexpr qint64 NoiseBytesPerRow = 16;
    // The longest command text and reply data taken for one frame: the program's own are far
    // shorter, and a '?' that never comes must not make a row without end.
    static constexpr qint64 MaxCommandLength = 128;
    static constexpr qint64 MaxReplyLength = 497;

    // What a row holds, to choose rows by: the kind of frame, its terminal, whether it went wrong.
    enum class Kind : std::uint8_t {
        Settings,
        Service,
        Test,
        Probe,
        Answer,  // whatever terminals say back
        SensorPacket,
        Noise,
        Other,  // unknown commands and commands cut short
    };
    static constexpr int KindCount = 8;
    struct Tag {
        std::uint8_t index = 0;
        Kind kind : 4 = Kind::Noise;
        bool hasIndex : 1 = false;
        // A spoiled check byte, a rejection, a frame cut short, noise.
        bool error : 1 = false;
        bool program : 1 = false;  // one of the program's own exchanges
    };

    explicit FrameRows(const TrafficLog& log);

    qint64 rowCount() const override { return rowCount_; }
    Row row(qint64 index) const override;
    qint64 update() override;
    void rebuild() override;
    // Time, direction, the terminal's index, what the frame is, what it carries, its check byte.
    std::vector<Column> columns() const override;
    std::vector<Cell> cells(qint64 index) const override;

    const Tag& tag(qint64 index) const { return tags_[index]; }
    // The indices frames have carried since the last rebuild.
    const std::bitset<256>& indicesSeen() const { return indicesSeen_; }

    // What a reply answers: the last command that asks for data, by the place of its text.
    struct Request {
        enum class Kind : std::uint8_t { None, Read, MemoryTest };
        qint64 text = 0;  // offset of the read's addresses
        std::uint8_t length = 0;
        std::uint8_t index = 0;
        Kind kind = Kind::None;
    };
    // Where a row starts, and what it needs from before.
    struct Place {
        qint64 offset = 0;
        Request request;
    };

private:
    struct Described;
    Described describe(qint64 index) const;
    void count(Place place, qint64 row);
    QString timeText(qint64 timeMs) const;

    // Of rows 0, CheckpointInterval, 2 * CheckpointInterval...
    SpillableBlocks<Place, 12> checkpoints_;
    SpillableBlocks<Tag, 15> tags_;  // one for each row
    std::bitset<256> indicesSeen_;
    qint64 rowCount_ = 0;
    qint64 seenSize_ = 0;  // the log's size at the last update
    // The rows from here on were cut looking at the end of the log: more bytes may change them.
    qint64 settledRows_ = 0;
    Place settledEnd_;
    // Rows asked for one after another go on from the last one.
    mutable qint64 cursorRow_ = -1;
    mutable Place cursor_;
    mutable qint64 cursorRun_ = -1;
    // The last time shown, and the second it fell in.
    mutable qint64 timeTextSecond_ = 0;
    mutable QString timeText_;
};

// A terminal's index as rows show it: "48 'H'", or the hex alone where the character says nothing.
QString frameIndexText(std::uint8_t index);

static_assert(sizeof(FrameRows::Tag) == 2, "a tag for every row: it must stay small");

// Which frames rows show: all of them unless told otherwise.
struct FrameFilter {
    static constexpr std::uint32_t AllKinds = (1u << FrameRows::KindCount) - 1;

    std::uint32_t kinds = AllKinds;  // a bit for each kind shown
    int index = -1;                  // only frames to or from this terminal, unless -1
    bool errorsOnly = false;
    bool hidesProgram = false;  // the program's own exchanges left out

    bool showsKind(FrameRows::Kind kind) const { return kinds & (1u << int(kind)); }
    void setShowsKind(FrameRows::Kind kind, bool shown) {
        kinds = shown ? kinds | (1u << int(kind)) : kinds & ~(1u << int(kind));
    }
    bool showsAll() const { return kinds == AllKinds && index < 0 && !errorsOnly && !hidesProgram; }
    bool matches(FrameRows::Tag tag) const {
        return showsKind(tag.kind) && (!errorsOnly || tag.error) &&
               (index < 0 || (tag.hasIndex && tag.index == index)) &&
               !(hidesProgram && tag.program);
    }
    bool operator==(const FrameFilter&) const = default;
};

}  // namespace kalvor
