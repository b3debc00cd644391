#pragma once

#include <QList>
#include <QMap>
#include <QString>

// A journal as Wireshark's tshark decodes it with Kalvor's dissector, frame by frame.
struct DissectedFrame {
    qint64 packet = 0;       // the packet it is shown in
    qint64 firstPacket = 0;  // the packet of its first byte
    qint64 timeMs = 0;       // the time of the packet it is shown in
    QString direction;       // "sent" or "received"
    QString kind;
    QString check;         // "good", "bad", "missing" or "none"
    QString row;           // as the frames view writes it after the direction
    bool program = false;  // one of the program's own exchanges

    // The frames view's row: the time, the direction's arrow, the rest.
    QString viewRow() const;
};

// What a frames view row names: its kind, its check byte's verdict as the dissector gives it, and
// the index it names (-1: none).
QString rowKind(const QString& row);
QString rowCheckVerdict(const QString& row);
int rowIndex(const QString& row);

struct DissectedJournal {
    enum class Passes {
        One,  // tshark's default: each packet decoded before the ones after it are read
        Two,  // tshark -2: every packet read first, as Wireshark has them once a file is loaded
    };

    // tshark's path, or empty when it is not installed.
    static QString tshark();

    // Runs tshark with the dissector over `journal`; empty, or the reason it failed.
    QString dissect(const QString& journal, Passes passes);

    QList<DissectedFrame> frames;
    // The index bytes of the frames that have one, in order.
    QList<int> indices;
    // The packets that begin with the end of a frame from an earlier packet, and that packet.
    QMap<qint64, qint64> continuations;
};
