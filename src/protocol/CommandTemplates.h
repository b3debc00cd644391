#pragma once

#include <QByteArray>
#include <cstdint>

namespace kalvor {

// Command templates: preamble, command text, '?'. A frame is a template with the terminal's
// index inserted twice and a check byte appended.
struct CommandTemplates {
    QByteArray setIndex;
    QByteArray cancelIndex;
    QByteArray read;
    QByteArray write;
    QByteArray masterCard;
    QByteArray factorySettings;
    QByteArray memoryTest;
    QByteArray acknowledge;
    // "+?" with the two digits "02" after its '?': asks whether a terminal is there at all.
    QByteArray probe;

    static const CommandTemplates& standard();
};

// Where most frames take the index: right after the four preamble bytes (1-based).
inline constexpr int AfterPreamble = 5;

// The template with `parameters` inserted in front of its closing '?'.
QByteArray withParameters(const QByteArray& commandTemplate, const QByteArray& parameters);

// The frame: the template with the index inserted twice before its 1-based `position`,
// followed by the check byte of all its bytes.
QByteArray buildFrame(const QByteArray& commandTemplate, std::uint8_t index,
                      int position = AfterPreamble);

}  // namespace kalvor
