/*
 * Builds the standard templates once and turns templates into frames: parameters go in front of
 * the last FrameEnd, and the index pair goes in at a 1-based position, followed by the XOR check
 * byte.
 */
#include "protocol/CommandTemplates.h"

#include "protocol/CheckByte.h"
#include "protocol/TerminalIndex.h"
#include "protocol/WireBytes.h"

#include <algorithm>

namespace kalvor {

namespace {

// The preamble, then `text` and the end of the command.
QByteArray templateOf(const QByteArray& text) {
    return QByteArray(PreambleLength, char(Preamble)) + text + char(FrameEnd);
}

}  // namespace

const CommandTemplates& CommandTemplates::standard() {
    // A function-local static: built on the first call, once even across threads, then the same
    // object for each caller.
    static const CommandTemplates templates{
        templateOf(QByteArray(2, char(DefaultIndex)) + SetIndexCommand),
        templateOf(CancelIndexCommand),
        templateOf(ReadCommand),
        templateOf(WriteCommand),
        templateOf(MasterCardCommand),
        templateOf(CancelIndexCommand),
        templateOf(MemoryTestCommand),
        templateOf(AcknowledgeCommand),
        templateOf(AcknowledgeCommand) + ProbeSuffix,
    };
    return templates;
}

QByteArray withParameters(const QByteArray& commandTemplate, const QByteArray& parameters) {
    QByteArray command = commandTemplate;
    const qsizetype end = command.lastIndexOf(char(FrameEnd));
    // A template with no FrameEnd gets its parameters appended at the end.
    command.insert(end < 0 ? command.size() : end, parameters);
    return command;
}

QByteArray buildFrame(const QByteArray& commandTemplate, std::uint8_t index, int position) {
    QByteArray frame = commandTemplate;
    // Example: AfterPreamble 5 gives at = 4, so both index bytes follow the first four bytes.
    // Positions of 1 or less put them first, and those past the end append them. The check byte
    // covers every byte, the index included.
    const qsizetype at = std::clamp<qsizetype>(position - 1, 0, frame.size());
    frame.insert(at, 2, char(index));
    frame.append(char(checkByte(frame)));
    return frame;
}

}  // namespace kalvor
