// Reading a pcapng journal: any bytes, damaged, foreign or from another tool. What is read is
// a log that, written again and read back, stays the same.
//
// Input: the file.
#include "FuzzSupport.h"
#include "monitor/PcapngJournal.h"

#include <QBuffer>

using namespace kalvor;

namespace {

bool sameRuns(const TrafficLog& a, const TrafficLog& b) {
    if (a.runCount() != b.runCount() || a.bytes(0, a.size()) != b.bytes(0, b.size())) {
        return false;
    }
    for (qint64 run = 0; run < a.runCount(); ++run) {
        if (a.run(run).start != b.run(run).start || a.run(run).timeMs != b.run(run).timeMs ||
            a.run(run).direction != b.run(run).direction) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputBytes input(data, size);
    const QByteArray file = input.rest();
    TrafficLog read;
    if (!readPcapng(file, read).isEmpty()) {
        return 0;
    }
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    FUZZ_CHECK(writePcapng(read, {QStringLiteral("Kalvor"), QStringLiteral("COM1")}, written));
    TrafficLog again;
    FUZZ_CHECK(readPcapng(written.data(), again).isEmpty());
    FUZZ_CHECK(sameRuns(read, again));
    return 0;
}
