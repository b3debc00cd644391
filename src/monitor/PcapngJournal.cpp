#include "monitor/PcapngJournal.h"

#include <QIODevice>
#include <QtEndian>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

// Written by hand: Debian's libpcap writes only the older pcap format, which has no direction
// per packet, and libwiretap, which writes pcapng, brings Wireshark's GLib-based library with it
// onto every platform the program runs on. The few blocks of the journal are simple to write.

namespace kalvor {

namespace {

constexpr quint32 SectionHeaderType = 0x0A0D0D0A;
constexpr quint32 InterfaceDescriptionType = 1;
constexpr quint32 EnhancedPacketType = 6;
constexpr quint32 ByteOrderMagic = 0x1A2B3C4D;
constexpr quint16 EndOfOptions = 0;
constexpr quint16 ApplicationOption = 4;
constexpr quint16 InterfaceNameOption = 2;
constexpr quint16 InterfaceDescriptionOption = 3;
constexpr quint16 TimeResolutionOption = 9;
constexpr quint16 PacketFlagsOption = 2;
constexpr int Milliseconds = 3;          // 10^-3 s
constexpr quint8 DefaultResolution = 6;  // what a file that names none has: 10^-6 s
constexpr quint32 Inbound = 0b01;
constexpr quint32 Outbound = 0b10;
constexpr quint32 DirectionBits = 0b11;
// Type and length ahead of a block's body, the length again after it.
constexpr qsizetype BlockFraming = 12;
// Larger than anything the program writes: a length beyond it is damage, not a packet.
constexpr qsizetype LargestBlock = qsizetype(64) << 20;
constexpr qsizetype WriteAhead = qsizetype(1) << 16;

constexpr qsizetype padded(qsizetype length) {
    return (length + 3) & ~qsizetype(3);
}

void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putPadding(QByteArray& out) {
    out.append(padded(out.size()) - out.size(), '\0');
}

void putOption(QByteArray& out, quint16 code, QByteArrayView value) {
    put16(out, code);
    put16(out, quint16(value.size()));
    out.append(value);
    putPadding(out);
}

void putEndOfOptions(QByteArray& out) {
    put16(out, EndOfOptions);
    put16(out, 0);
}

// `body` is already padded to 32 bits.
void putBlock(QByteArray& out, quint32 type, const QByteArray& body) {
    const auto length = quint32(body.size() + BlockFraming);
    put32(out, type);
    put32(out, length);
    out.append(body);
    put32(out, length);
}

QByteArray sectionHeader(const QString& application) {
    QByteArray body;
    put32(body, ByteOrderMagic);
    put16(body, 1);  // version 1.0
    put16(body, 0);
    put32(body, 0xFFFFFFFF);  // section length: not given
    put32(body, 0xFFFFFFFF);
    putOption(body, ApplicationOption, application.toUtf8());
    putEndOfOptions(body);
    return body;
}

QByteArray interfaceDescription(const QString& portName, TrafficLog::Origin origin) {
    QByteArray body;
    // Its own link type tells the program's interface apart where nothing else can: a
    // dissector's first pass over a file sees the packet's link type but not its interface.
    put16(body, origin == TrafficLog::Origin::Program ? PcapngProgramLinkType : PcapngLinkType);
    put16(body, 0);
    put32(body, 0);  // no snapshot length: every byte is in the packet
    if (!portName.isEmpty()) {
        putOption(body, InterfaceNameOption, portName.toUtf8());
    }
    if (origin == TrafficLog::Origin::Program) {
        putOption(body, InterfaceDescriptionOption, PcapngProgramInterface.toUtf8());
    }
    const char resolution = Milliseconds;
    putOption(body, TimeResolutionOption, QByteArrayView(&resolution, 1));
    putEndOfOptions(body);
    return body;
}

void putPacket(QByteArray& out, const TrafficLog& log, qint64 run) {
    const TrafficLog::Run& at = log.run(run);
    const qint64 end = log.runEnd(run);
    const auto length = quint32(end - at.start);
    // The fixed fields, the data, the flags option and the end of options.
    const auto blockLength = quint32(BlockFraming + 20 + padded(length) + 8 + 4);
    put32(out, EnhancedPacketType);
    put32(out, blockLength);
    put32(out, quint32(at.origin));  // the interfaces are written in the order of the origins
    put32(out, quint32(quint64(at.timeMs) >> 32));
    put32(out, quint32(quint64(at.timeMs)));
    put32(out, length);
    put32(out, length);
    for (qint64 from = at.start; from < end;) {
        const QByteArrayView piece = log.piece(from, end);
        out.append(piece);
        from += piece.size();
    }
    putPadding(out);
    put16(out, PacketFlagsOption);
    put16(out, 4);
    put32(out, at.direction == TrafficLog::Direction::Sent ? Outbound : Inbound);
    putEndOfOptions(out);
    put32(out, blockLength);
}

quint16 get16(QByteArrayView bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

quint32 get32(QByteArrayView bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

// Hands each option of `options` to `take` up to the end of options; false when one runs past
// the block.
template <class Take>
bool forEachOption(QByteArrayView options, Take take) {
    qsizetype at = 0;
    while (options.size() - at >= 4) {
        const quint16 code = get16(options, at);
        const quint16 length = get16(options, at + 2);
        if (code == EndOfOptions) {
            return true;
        }
        if (padded(length) > options.size() - at - 4) {
            return false;
        }
        take(code, options.sliced(at + 4, length));
        at += 4 + padded(length);
    }
    return at == options.size();
}

// A time stamp in the interface's units (10^-n s, or 2^-n s with the top bit set) as ms.
qint64 toMs(quint64 stamp, quint8 resolution) {
    const int exponent = resolution & 0x7F;
    if ((resolution & 0x80) != 0) {
        const double ms = std::floor(std::ldexp(double(stamp), -exponent) * 1000);
        return ms < 0x1p63 ? qint64(ms) : std::numeric_limits<qint64>::max();
    }
    for (int i = Milliseconds; i < exponent; ++i) {
        stamp /= 10;
    }
    for (int i = exponent; i < Milliseconds; ++i) {
        stamp *= 10;
    }
    return qint64(stamp);
}

struct Interface {
    quint16 linkType;
    quint8 resolution;
    bool ours() const { return linkType == PcapngLinkType || linkType == PcapngProgramLinkType; }
    TrafficLog::Origin origin() const {
        return linkType == PcapngProgramLinkType ? TrafficLog::Origin::Program
                                                 : TrafficLog::Origin::Monitor;
    }
};

QString foreignFile() {
    return QStringLiteral("это не журнал Kalvor");
}

QString damagedAt(qsizetype offset) {
    return QStringLiteral("файл обрезан или повреждён (смещение %1)").arg(offset);
}

}  // namespace

bool writePcapng(const TrafficLog& log, const PcapngOrigin& origin, QIODevice& out) {
    QByteArray pending;
    putBlock(pending, SectionHeaderType, sectionHeader(origin.application));
    putBlock(pending, InterfaceDescriptionType,
             interfaceDescription(origin.portName, TrafficLog::Origin::Monitor));
    // Only a journal that holds the program's exchanges has their interface.
    bool programInterface = false;
    for (qint64 run = 0; run < log.runCount(); ++run) {
        if (log.run(run).origin == TrafficLog::Origin::Program && !programInterface) {
            putBlock(pending, InterfaceDescriptionType,
                     interfaceDescription(origin.portName, TrafficLog::Origin::Program));
            programInterface = true;
        }
        putPacket(pending, log, run);
        if (pending.size() >= WriteAhead || run + 1 == log.runCount()) {
            if (out.write(pending) != pending.size()) {
                return false;
            }
            pending.clear();
        }
    }
    return pending.isEmpty() || out.write(pending) == pending.size();
}

QString readPcapng(QByteArrayView bytes, TrafficLog& log) {
    if (bytes.size() < 4 || get32(bytes, 0) != SectionHeaderType) {
        return foreignFile();
    }
    std::vector<Interface> interfaces;  // of the present section
    std::optional<quint16> firstLinkType;
    bool anyOfOurs = false;
    for (qsizetype at = 0; at < bytes.size();) {
        if (bytes.size() - at < 8) {
            return damagedAt(at);
        }
        const quint32 type = get32(bytes, at);
        const quint32 length = get32(bytes, at + 4);
        // A section header in another byte order has its length swapped too: its magic tells.
        if (type == SectionHeaderType && bytes.size() - at >= 12 &&
            get32(bytes, at + 8) != ByteOrderMagic) {
            return foreignFile();
        }
        if (length < BlockFraming || length % 4 != 0 || length > LargestBlock) {
            return damagedAt(at);
        }
        if (length > bytes.size() - at) {
            return damagedAt(at);
        }
        if (get32(bytes, at + length - 4) != length) {
            return damagedAt(at);
        }
        const QByteArrayView body = bytes.sliced(at + 8, length - BlockFraming);
        if (type == SectionHeaderType) {
            if (body.size() < 16 || get16(body, 4) != 1) {
                return foreignFile();
            }
            interfaces.clear();
        } else if (type == InterfaceDescriptionType) {
            if (body.size() < 8) {
                return damagedAt(at);
            }
            Interface added{get16(body, 0), DefaultResolution};
            const bool optionsWhole =
                forEachOption(body.sliced(8), [&](quint16 code, QByteArrayView value) {
                    if (code == TimeResolutionOption && value.size() == 1) {
                        added.resolution = quint8(value[0]);
                    }
                });
            if (!optionsWhole) {
                return damagedAt(at);
            }
            interfaces.push_back(added);
            firstLinkType = firstLinkType.value_or(added.linkType);
            anyOfOurs = anyOfOurs || added.ours();
        } else if (type == EnhancedPacketType) {
            if (body.size() < 20 || get32(body, 0) >= interfaces.size()) {
                return damagedAt(at);
            }
            const Interface& source = interfaces[get32(body, 0)];
            const quint32 captured = get32(body, 12);
            if (qsizetype(padded(captured)) > body.size() - 20) {
                return damagedAt(at);
            }
            quint32 flags = 0;
            const bool optionsWhole = forEachOption(
                body.sliced(20 + padded(captured)), [&](quint16 code, QByteArrayView value) {
                    if (code == PacketFlagsOption && value.size() == 4) {
                        flags = get32(value, 0);
                    }
                });
            if (!optionsWhole) {
                return damagedAt(at);
            }
            if (source.ours()) {
                const quint64 stamp = (quint64(get32(body, 4)) << 32) | get32(body, 8);
                // Neither direction given: the line's own bytes, as received.
                const auto direction = (flags & DirectionBits) == Outbound
                                           ? TrafficLog::Direction::Sent
                                           : TrafficLog::Direction::Received;
                log.append(body.sliced(20, captured), direction, toMs(stamp, source.resolution),
                           source.origin());
            }
        }
        at += length;
    }
    if (!anyOfOurs) {
        return firstLinkType ? foreignFile() + QStringLiteral(": тип канала %1, а не %2")
                                                   .arg(*firstLinkType)
                                                   .arg(PcapngLinkType)
                             : foreignFile();
    }
    return {};
}

}  // namespace kalvor
