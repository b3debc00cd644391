/*
 * Maps a controller's one-byte type code to a TerminalType through a fixed table of inclusive code
 * ranges. Rows are searched in order, so single-code rows for known versions win over the wide
 * fallback ranges listed after them. Between them, the ranges cover all 256 codes.
 */
#include "settings/TypeTable.h"

#include <algorithm>
#include <vector>

namespace kalvor {

namespace {

// An inclusive range of type codes, firstCode to lastCode, and what any code in it means.
struct TypeRow {
    std::uint8_t firstCode;
    std::uint8_t lastCode;
    TerminalType type;
};

// The first row whose range holds the code applies.
const std::vector<TypeRow> TypeRows = [] {
    const QString lirs2_3 = QStringLiteral("ЛИРС2-3К");
    const QString lirs2_12 = QStringLiteral("ЛИРС2-12К");
    const QString lirs3_3 =
        QStringLiteral("ЛИРС3-3K");  // ends in a Latin K, as the device names it
    const QString unknown = QStringLiteral("-----");
    return std::vector<TypeRow>{
        {0x10, 0x10, {lirs2_3, "b3.4-b3.6", false, false, false}},
        {0x11, 0x11, {lirs2_3, "b3.7", true, false, false}},
        {0x12, 0x12, {lirs2_3, "b3.8", true, false, false}},
        {0x13, 0x13, {lirs2_3, "b4.0", true, false, false}},
        {0x14, 0x14, {lirs2_3, "b4.1", true, false, false}},
        {0x15, 0x15, {lirs2_3, "b4.2", true, true, false}},
        {0x20, 0x20, {lirs2_12, "V1.11", false, false, true}},
        {0x21, 0x21, {lirs2_12, "V1.2", true, false, true}},
        {0x22, 0x22, {lirs2_12, "V1.3", true, false, true}},
        {0x23, 0x23, {lirs2_12, "V1.4", true, false, true}},
        {0x24, 0x24, {lirs2_12, "V1.5", true, false, true}},
        {0x25, 0x25, {lirs2_12, "V1.6", true, false, true}},
        {0x30, 0x30, {lirs2_12, "1-V1.1", false, false, true}},
        {0x50, 0x50, {lirs3_3, "V1.0", true, true, false}},
        {0x51, 0x5F, {lirs3_3, QString(), true, true, false}},
        {0x00, 0x4F, {unknown, unknown, false, false, false}},
        {0x60, 0xFF, {QString(), QString(), false, false, false}},
    };
}();

}  // namespace

// Returns the first row whose range holds the code. Every code finds one, because 0x00–0x4F, 0x50,
// 0x51–0x5F and 0x60–0xFF together cover every byte. For example, 0x13 meets its own row before
// 0x00–0x4F and gives version b4.0, 0x16 falls to the "-----" row, and 0x60 gets empty texts.
TerminalType terminalType(std::uint8_t typeCode) {
    const auto row = std::find_if(TypeRows.begin(), TypeRows.end(), [typeCode](const TypeRow& r) {
        return typeCode >= r.firstCode && typeCode <= r.lastCode;
    });
    return row->type;
}

}  // namespace kalvor
