// Line-mode definitions ("baud=9600 parity=N data=8 stop=1") of any text, as UTF-8.
#include "FuzzSupport.h"
#include "serial/LineSettings.h"
#include "serial/SerialPort.h"

#include <tuple>

using kalvor::LineSettings;
using kalvor::parseModeDefinition;

namespace {

// Every field, for a comparison that padding cannot spoil.
template <typename Settings>
auto fields(Settings& s) {
    return std::tie(s.DCBlength, s.BaudRate, s.fBinary, s.fParity, s.fOutxCtsFlow, s.fOutxDsrFlow,
                    s.fDtrControl, s.fDsrSensitivity, s.fTXContinueOnXoff, s.fOutX, s.fInX,
                    s.fErrorChar, s.fNull, s.fRtsControl, s.fAbortOnError, s.fDummy2, s.XonLim,
                    s.XoffLim, s.ByteSize, s.Parity, s.StopBits, s.XonChar, s.XoffChar, s.ErrorChar,
                    s.EofChar, s.EvtChar, s.wReserved1);
}

bool same(const LineSettings& a, const LineSettings& b) {
    return fields(a) == fields(b);
}

// Valid line settings, with odd values in the fields no definition names, so that a stray write
// shows.
LineSettings startingSettings() {
    LineSettings settings;
    std::apply([](auto&... field) { ((field = 0x5A), ...); }, fields(settings));
    settings.BaudRate = 4800;
    settings.fParity = 1;
    settings.Parity = 3;
    settings.ByteSize = 7;
    settings.StopBits = 1;
    return settings;
}

// The definition that says what the settings hold.
QString definitionOf(const LineSettings& settings) {
    static const char* const stopBits[] = {"1", "1.5", "2"};
    return QStringLiteral("baud=%1 parity=%2 data=%3 stop=%4")
        .arg(settings.BaudRate)
        .arg(QChar(QLatin1Char("NOEMS"[settings.Parity])))
        .arg(settings.ByteSize)
        .arg(QLatin1String(stopBits[settings.StopBits]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString definition =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const LineSettings before = startingSettings();
    LineSettings settings = before;
    if (!parseModeDefinition(definition, settings)) {
        FUZZ_CHECK(same(settings, before));
        return 0;
    }
    FUZZ_CHECK(settings.BaudRate != 0);
    FUZZ_CHECK(settings.ByteSize >= 5 && settings.ByteSize <= 8);
    FUZZ_CHECK(settings.Parity <= 4);
    FUZZ_CHECK(settings.fParity == (settings.Parity != 0 ? 1u : 0u));
    FUZZ_CHECK(settings.StopBits <= 2);
    FUZZ_CHECK(settings.fBinary == 1 && settings.fOutxCtsFlow == 0 && settings.fOutxDsrFlow == 0 &&
               settings.fOutX == 0 && settings.fInX == 0);
    FUZZ_CHECK(settings.XonLim == before.XonLim && settings.XoffLim == before.XoffLim &&
               settings.EvtChar == before.EvtChar && settings.DCBlength == before.DCBlength);

    // The same definition again changes nothing more, and so does one that states the result.
    LineSettings again = settings;
    FUZZ_CHECK(parseModeDefinition(definition, again) && same(again, settings));
    FUZZ_CHECK(parseModeDefinition(definitionOf(settings), again) && same(again, settings));
    return 0;
}
