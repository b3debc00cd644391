/*
 * Maps each of the 256 byte values to one pane character through a table built on first use. Whole
 * byte ranges are then turned into text at one character per byte.
 */
#include "monitor/TrafficCharacters.h"

#include "protocol/Cp1251.h"

#include <array>

namespace kalvor {

namespace {

constexpr char16_t InvisibleCharacter = 0x200B;  // zero width space
constexpr char16_t ControlGlyphs[] = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x25E6, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x25AA, 0x25AB, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};  // 0x01 to 0x1F
constexpr char16_t DeleteGlyph = 0x2302;
constexpr std::uint8_t Delete = 0x7F;

std::array<QChar, 256> buildPaneCharacters() {
    std::array<QChar, 256> characters;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == 0) {
            characters[byte] = QChar(InvisibleCharacter);
        } else if (byte < 0x20) {
            characters[byte] = QChar(ControlGlyphs[byte - 1]);
        } else if (byte == Delete) {
            characters[byte] = QChar(DeleteGlyph);
        } else {
            // Other bytes are decoded through the wire encoding. A result that is not exactly one
            // printable character falls back to the replacement character.
            const QString text = fromWire(QByteArray(1, char(byte)));
            const bool visible = text.size() == 1 && text[0].isPrint();
            characters[byte] = visible ? text[0] : QChar(QChar::ReplacementCharacter);
        }
    }
    return characters;
}

}  // namespace

QChar trafficCharacter(std::uint8_t byte) {
    // As a function-local static, the table is built on the first call and reused after that.
    static const std::array<QChar, 256> characters = buildPaneCharacters();
    return characters[byte];
}

QString trafficText(QByteArrayView bytes) {
    // The string is sized up front because every byte yields exactly one character.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char byte : bytes) {
        *out++ = trafficCharacter(std::uint8_t(byte));
    }
    return text;
}

}  // namespace kalvor
