// Raw sending: typed text and file contents of any bytes, with and without check bytes, a file
// also in pieces of any sizes, and the Windows-1251 conversion they go through.
//
// Input: four piece sizes (0..255, used in turn), then the content.
#include "FuzzSupport.h"
#include "monitor/RawSend.h"
#include "protocol/Cp1251.h"

#include <algorithm>
#include <array>

using namespace kalvor;

namespace {

constexpr std::size_t MaxPieces = 1000;

std::uint8_t xorOf(QByteArrayView bytes) {
    std::uint8_t check = 0;
    for (char byte : bytes) {
        check ^= std::uint8_t(byte);
    }
    return check;
}

// Each '?' followed by the XOR of the bytes since the previous check byte, that '?' included.
QByteArray withCheckBytes(const QByteArray& content) {
    QByteArray sent;
    std::uint8_t check = 0;
    for (char byte : content) {
        sent.append(byte);
        check ^= std::uint8_t(byte);
        if (byte == '?') {
            sent.append(char(check));
            check = 0;
        }
    }
    return sent;
}

// Every character that has a byte in Windows-1251, at the position of its byte.
const QString& windows1251Characters() {
    static const QString characters = [] {
        QByteArray all(256, '\0');
        for (int byte = 0; byte < 256; ++byte) {
            all[byte] = char(byte);
        }
        return fromWire(all);
    }();
    return characters;
}

void checkWire(const QByteArray& bytes) {
    // Every byte is one character and comes back as itself.
    const QString text = fromWire(bytes);
    FUZZ_CHECK(text.size() == bytes.size());
    FUZZ_CHECK(toWire(text) == bytes);

    // Typed text: one byte at most per character, and exactly its own where it has one.
    const QString typed = QString::fromUtf8(bytes);
    const QByteArray wire = toWire(typed);
    FUZZ_CHECK(wire.size() <= typed.size());
    bool allEncodable = true;
    for (QChar c : typed) {
        allEncodable = allEncodable && windows1251Characters().contains(c);
    }
    if (allEncodable) {
        FUZZ_CHECK(fromWire(wire) == typed);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputBytes input(data, size);
    std::array<int, 4> pieceSizes{};
    for (int& pieceSize : pieceSizes) {
        pieceSize = input.byte();
    }
    const QByteArray content = input.rest();

    FUZZ_CHECK(stringSendData(content, false) == content);
    FUZZ_CHECK(stringSendData(content, true) == content + char(xorOf(content)));
    FUZZ_CHECK(fileSendData(content, false) == content);
    const QByteArray sent = fileSendData(content, true);
    FUZZ_CHECK(sent == withCheckBytes(content));

    // The check byte's XOR carries across pieces, empty ones included.
    FileCheckBytes pieces;
    QByteArray sentInPieces;
    qsizetype at = 0;
    // Past a bound the rest goes in one piece, in case every size is 0.
    for (std::size_t k = 0; k < MaxPieces && at < content.size(); ++k) {
        const qsizetype length =
            std::min<qsizetype>(pieceSizes[k % pieceSizes.size()], content.size() - at);
        sentInPieces.append(pieces.add(QByteArrayView(content).sliced(at, length)));
        at += length;
    }
    sentInPieces.append(pieces.add(QByteArrayView(content).sliced(at)));
    FUZZ_CHECK(sentInPieces == sent);

    checkWire(content);
    return 0;
}
