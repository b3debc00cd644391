#pragma once

#include "monitor/TrafficLog.h"

#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace kalvor {

// The journal as Wireshark and tshark read it: little-endian pcapng, an interface on the user
// link type 147 with millisecond time stamps for the monitor's bytes and, when there are any, a
// second one on link type 148 for the program's own exchanges, and one Enhanced Packet Block per
// run of the log, its direction in the block's flags.
inline constexpr quint16 PcapngLinkType = 147;
inline constexpr quint16 PcapngProgramLinkType = 148;
// How the program's interface describes itself to a person.
inline const QString PcapngProgramInterface = QStringLiteral("обмены программы");

// What the journal's header names: the program that wrote it and the port it was recorded on
// (none: left out).
struct PcapngOrigin {
    QString application;
    QString portName;
};

// Writes `log` to `out` as pcapng. False once the device refuses a write.
bool writePcapng(const TrafficLog& log, const PcapngOrigin& origin, QIODevice& out);

// Adds the runs of the pcapng journal `bytes` to `log`: the packets of the interfaces on link
// types 147 and 148, in the order they come. The reason the file is refused, or an empty string; a
// refused file may have left some runs in `log`.
QString readPcapng(QByteArrayView bytes, TrafficLog& log);

}  // namespace kalvor
