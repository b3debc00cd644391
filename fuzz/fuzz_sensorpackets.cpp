// The sensor-packet recogniser over any received bytes, reset at every pause on the line, and
// then the two packet forms after a reset.
//
// Input: the bytes between two pauses (1..256), the index and seven data bytes of the packets
// fed at the end, then the received bytes.
#include "FuzzSupport.h"
#include "monitor/SensorPacketRecogniser.h"

#include <optional>

using kalvor::SensorPacketRecogniser;

namespace {

constexpr std::uint8_t FirstIndex = 0x41;
constexpr std::uint8_t LastIndex = 0x7F;

// Feeds the bytes; the index acknowledged at the last byte, and none before it.
std::optional<std::uint8_t> feedPacket(SensorPacketRecogniser& recogniser,
                                       const QByteArray& packet) {
    std::optional<std::uint8_t> acknowledged;
    for (qsizetype k = 0; k < packet.size(); ++k) {
        acknowledged = recogniser.feed(std::uint8_t(packet[k]));
        FUZZ_CHECK(!acknowledged || k == packet.size() - 1);
    }
    return acknowledged;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputBytes input(data, size);
    const int burstLength = 1 + input.byte();
    const auto index = std::uint8_t(FirstIndex + input.byte() % (LastIndex - FirstIndex + 1));
    QByteArray packetData = input.bytes(7).leftJustified(7, '1');
    packetData.replace('?', '0');
    const QByteArray received = input.rest();

    SensorPacketRecogniser recogniser;
    QByteArray burst;  // what came since the last pause
    for (qsizetype k = 0; k < received.size(); ++k) {
        if (k % burstLength == 0) {
            recogniser.reset();
            burst.clear();
        }
        const auto byte = std::uint8_t(received[k]);
        burst.append(char(byte));
        if (const auto acknowledged = recogniser.feed(byte)) {
            FUZZ_CHECK(byte == '?');
            FUZZ_CHECK(*acknowledged >= FirstIndex && *acknowledged <= LastIndex);
            // Only an index seen since the pause or the last packet, before this '?'.
            FUZZ_CHECK(burst.chopped(1).contains(char(*acknowledged)));
            burst.clear();
        }
    }

    const QByteArray preamble(4, '\xFF');
    const QByteArray pair(2, char(index));
    recogniser.reset();
    FUZZ_CHECK(feedPacket(recogniser, preamble + pair + packetData.left(1) + '?') == index);
    recogniser.reset();
    FUZZ_CHECK(feedPacket(recogniser, preamble + pair + packetData + '?') == index);
    // One packet after another without a reset between them.
    FUZZ_CHECK(feedPacket(recogniser, preamble + pair + packetData.left(1) + '?') == index);
    return 0;
}
