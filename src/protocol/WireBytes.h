#pragma once

#include <cstdint>

namespace kalvor {

// The bytes that mean something on the line, whichever way they go.

// Four of them open every command frame: "яяяя" in Windows-1251.
inline constexpr std::uint8_t Preamble = 0xFF;
inline constexpr int PreambleLength = 4;
// Ends a command's text and a reply's data.
inline constexpr std::uint8_t FrameEnd = '?';
// Stands between a reply's index and its data.
inline constexpr std::uint8_t ReplySeparator = ':';
// A terminal took a frame when it sends this and, later, FrameEnd.
inline constexpr std::uint8_t AnswerStart = '$';
// A terminal refused a frame.
inline constexpr std::uint8_t Rejection = '#';

// Command texts: what goes between the index pair and the FrameEnd.
inline constexpr char ReadCommand[] = "$$";
inline constexpr char WriteCommand[] = "!";
// Sent to the default index, whose pair the template holds; the new index goes twice after it.
inline constexpr char SetIndexCommand[] = "$0";
// Also what loads the factory settings.
inline constexpr char CancelIndexCommand[] = "$1";
inline constexpr char MasterCardCommand[] = "$4";
inline constexpr char MemoryTestCommand[] = "/8";
inline constexpr char AcknowledgeCommand[] = "+";
// After the acknowledge command's FrameEnd it makes the probe: is a terminal there at all.
inline constexpr char ProbeSuffix[] = "02";

// The value that the memory test's reply carries.
inline constexpr std::uint8_t MemoryTestPassed = 0x21;
inline constexpr std::uint8_t MemoryTestFault = 0x45;

}  // namespace kalvor
