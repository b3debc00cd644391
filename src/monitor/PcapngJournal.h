#pragma once

#include "monitor/TrafficLog.h"

#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace kalvor {

// The journal as Wireshark and tshark read it: little-endian pcapng, one interface on the user
// link type 147 with millisecond time stamps, and one Enhanced Packet Block per run of the log,
// its direction in the block's flags.
inline constexpr quint16 PcapngLinkType = 147;

// What the journal's header names: the program that wrote it and the port it was recorded on
// (none: left out).
struct PcapngOrigin {
    QString application;
    QString portName;
};

// Writes `log` to `out` as pcapng. False once the device refuses a write.
bool writePcapng(const TrafficLog& log, const PcapngOrigin& origin, QIODevice& out);

// Adds the runs of the pcapng journal `bytes` to `log`: the packets of the interfaces on link
// type 147, in the order they come. The reason the file is refused, or an empty string; a
// refused file may have left some runs in `log`.
QString readPcapng(QByteArrayView bytes, TrafficLog& log);

}  // namespace kalvor
