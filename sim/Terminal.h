#pragma once

#include "FrameReader.h"
#include "Random.h"
#include "Timing.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// Bytes a terminal sends back to back, starting at `startUs`.
struct Transmission {
    std::int64_t startUs = 0;
    QByteArray bytes;
};

// One line of what a terminal did: a frame heard with its meaning and the answer given, a
// restart finished, a delayed reply or a packet of its own sent.
struct TerminalEvent {
    std::int64_t timeUs = 0;
    QString text;
};

enum class ReplyFault {
    None,
    WrongSecondByte,  // ';' where the ':' belongs
    NoEnd,            // neither the closing '?' nor a check byte
    Short,            // the last hex digit missing
    NotHex,           // '*' in place of the second digit
};

struct TerminalTimings {
    // From the end of a heard frame to the answer, and from the answer to the data reply.
    std::int64_t turnaroundUs = 3'000;
    // Deaf and silent this long after acknowledging "$1"; the program waits 8 s.
    std::int64_t restartUs = 6'000'000;
    // The memory test's duration; without a value it follows the memory size.
    std::optional<std::int64_t> memoryTestUs;
};

// Packets a terminal sends on its own: FF FF FF FF i i, the data, '?'.
struct SensorPackets {
    std::int64_t intervalUs = 0;               // 0: none
    QByteArray data = QByteArrayLiteral("1");  // one byte, or seven for the long form
};

struct TerminalFaults {
    bool silent = false;       // answers nothing, sends nothing of its own
    double ackDropRate = 0.0;  // accepted frames whose "$?" is lost; the command still runs
    double rejectRate = 0.0;   // good frames answered '#' and not carried out
    std::uint64_t seed = 1;    // for the two rates
    ReplyFault replyFault = ReplyFault::None;  // spoils every data reply
    std::optional<int> answerLimit;  // frames addressed to it that it answers, then quiet for good
    bool memoryFault = false;        // the memory test reports "45"
    SensorPackets sensorPackets;
};

using CardNumber = std::array<std::uint8_t, 5>;

// One controller on the line. It takes the bytes it hears with their arrival times and gives
// back what it transmits with the times to send it; moving the bytes is the driver's job, in
// virtual time (Bus) or in real time.
class Terminal {
public:
    using Memory = std::array<std::uint8_t, 256>;

    static constexpr std::uint8_t DefaultIndex = 'G';
    static constexpr std::uint8_t TypeCodeAddress = 0x01;
    static constexpr std::uint8_t MasterCardAddress = 0x20;
    static constexpr std::uint8_t MemoryTestPassed = 0x21;
    static constexpr std::uint8_t MemoryTestFailed = 0x45;

    Terminal(std::uint8_t index, std::uint8_t typeCode, std::uint32_t baud = DefaultBaud);

    // The settings a controller of this type leaves the factory with.
    static Memory factoryMemory(std::uint8_t typeCode);
    // ЛИРС2-12К controllers carry the 12k memory; the others 3k.
    static bool hasLargeMemory(std::uint8_t typeCode);
    static std::int64_t defaultMemoryTestUs(std::uint8_t typeCode);

    std::uint8_t index() const { return index_; }
    void setIndex(std::uint8_t index) { index_ = index; }
    std::uint8_t typeCode() const { return memory_[TypeCodeAddress]; }
    std::uint32_t baud() const { return baud_; }

    const Memory& memory() const { return memory_; }
    void setMemory(std::uint8_t address, std::uint8_t value) { memory_[address] = value; }
    CardNumber masterCard() const;
    void setMasterCard(const CardNumber& card);
    // The card "$4" reads and stores; without one nobody presents a card.
    void setPresentedCard(std::optional<CardNumber> card) { presentedCard_ = card; }

    const TerminalTimings& timings() const { return timings_; }
    void setTimings(const TerminalTimings& timings) { timings_ = timings; }
    const TerminalFaults& faults() const { return faults_; }
    // Restarts the fault sequence from the seed and the packet interval from now.
    void setFaults(const TerminalFaults& faults);

    bool restarting() const { return restartEndsUs_.has_value(); }
    bool testingMemory() const { return memoryTestEndsUs_.has_value(); }

    // One byte heard, complete at `atUs`. Times never go back.
    void hear(std::uint8_t byte, std::int64_t atUs);
    // Lets time pass: ends the restart and the memory test, sends packets, gives up on frames.
    void advanceTo(std::int64_t nowUs);
    // The next moment advanceTo() has something to do.
    std::optional<std::int64_t> nextWakeUs() const;

    std::vector<Transmission> takeTransmissions();
    std::vector<TerminalEvent> takeEvents();

private:
    struct Answer {
        bool accepted = false;
        QString meaning;
        std::optional<QByteArray> replyData;  // hex digits sent after the acknowledgement

        static Answer accept(QString meaning) { return {true, std::move(meaning), std::nullopt}; }
        static Answer refuse(QString meaning) { return {false, std::move(meaning), std::nullopt}; }
    };

    void handleFrame(const HeardFrame& frame);
    Answer carryOut(const QByteArray& command, const QByteArray& trailer, std::int64_t ackEndUs);
    Answer read(const QByteArray& addresses);
    Answer write(const QByteArray& pairs);
    Answer setNewIndex(const QByteArray& newIndex);
    Answer initialiseMasterCard();
    QByteArray reply(const QByteArray& hexData) const;
    QString describeReply(const QByteArray& bytes) const;
    void send(std::int64_t atUs, const QByteArray& bytes);
    void finishRestart(std::int64_t atUs);
    void finishMemoryTest(std::int64_t atUs);
    void sendSensorPacket(std::int64_t atUs);
    QString label() const;
    void log(std::int64_t atUs, const QString& text);
    bool deaf() const { return restarting() || testingMemory(); }

    std::uint8_t index_;
    std::uint32_t baud_;
    Memory memory_;
    std::optional<CardNumber> presentedCard_;
    TerminalTimings timings_;
    TerminalFaults faults_;
    Random random_;
    FrameReader reader_;

    std::int64_t nowUs_ = 0;
    std::int64_t transmitterFreeUs_ = 0;
    int framesAddressed_ = 0;
    std::optional<std::int64_t> restartEndsUs_;
    std::optional<std::int64_t> memoryTestEndsUs_;
    std::optional<std::int64_t> nextPacketUs_;

    std::vector<Transmission> transmissions_;
    std::vector<TerminalEvent> events_;
};

// Printable ASCII as it is, every other byte as <XX>, for one-line logs.
QString describeBytes(const QByteArray& bytes);
// The same, with the last byte, a check byte, always as <XX>.
QString describeCheckedBytes(const QByteArray& bytes);

}  // namespace sim
