#pragma once

#include <QByteArray>
#include <QList>

// Frames and replies as they must appear on the line, built here on their own (check byte
// included) so that a test never takes the program's word for what a frame is.
namespace frames {

inline QByteArray withCheckByte(QByteArray bytes) {
    char check = 0;
    for (char byte : bytes) {
        check ^= byte;
    }
    return bytes + check;
}

// Preamble, the index twice, the command text up to and including its '?', the check byte.
inline QByteArray command(char index, const QByteArray& text) {
    return withCheckByte(QByteArray(4, '\xFF') + QByteArray(2, index) + text);
}

inline QList<QByteArray> commands(char index, const QList<QByteArray>& texts) {
    QList<QByteArray> all;
    for (const QByteArray& text : texts) {
        all.append(command(index, text));
    }
    return all;
}

// A data reply as a terminal sends it: index, ':', hex digits, '?', check byte.
inline QByteArray dataReply(char index, const QByteArray& digits) {
    return withCheckByte(index + QByteArray(":") + digits + '?');
}

inline QByteArray probe(char index) {
    return command(index, "+?02");
}
inline QByteArray acknowledgement(char index) {
    return command(index, "+?");
}
inline QByteArray restart(char index) {
    return command(index, "$1?");
}
inline QByteArray masterCard(char index) {
    return command(index, "$4?");
}
inline QByteArray memoryTest(char index) {
    return command(index, "/8?");
}
inline QByteArray settingsRead(char index) {
    return command(index, "$$10111216171318191A01?");
}
inline QByteArray typeCodeRead(char index) {
    return command(index, "$$01?");
}
// Set index: addressed to 'G', the new index twice before the '?'.
inline QByteArray setIndex(char newIndex) {
    return command('G', QByteArray("$0") + newIndex + newIndex + '?');
}

inline QList<QByteArray> repeated(const QByteArray& frame, int times) {
    return QList<QByteArray>(times, frame);
}

}  // namespace frames
