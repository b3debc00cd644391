// Line-mode definitions ("baud=9600 parity=N data=8 stop=1") of any text, as UTF-8.
#include "FuzzSupport.h"
#include "serial/LineSettings.h"

using kalvor::LineSettings;

namespace {

// Valid line settings, with odd values in the fields no definition names, so that a stray write
// shows.
LineSettings startingSettings() {
    // Every field below differs from what a successful definition forces: flow control and
    // XON/XOFF are on here, and Mark parity with parityCheck set already satisfies the rule that
    // parityCheck follows parity.
    LineSettings settings;
    settings.baudRate = 4800;
    settings.dataBits = 7;
    settings.parity = LineSettings::Parity::Mark;
    settings.parityCheck = true;
    settings.stopBits = LineSettings::StopBits::OneAndHalf;
    settings.ctsFlow = true;
    settings.dsrFlow = true;
    settings.dtrControl = LineSettings::DtrControl::Handshake;
    settings.dsrSensitivity = true;
    settings.txContinueOnXoff = true;
    settings.xonXoffOut = true;
    settings.xonXoffIn = true;
    settings.replaceErrors = true;
    settings.discardNulls = true;
    settings.rtsControl = LineSettings::RtsControl::Toggle;
    settings.abortOnError = true;
    // The same byte in every limit and character field, so a definition that changes any one of
    // them makes keptTheRest fail.
    settings.xonLimit = 0x5A;
    settings.xoffLimit = 0x5A;
    settings.xonChar = 0x5A;
    settings.xoffChar = 0x5A;
    settings.errorChar = 0x5A;
    settings.eofChar = 0x5A;
    settings.eventChar = 0x5A;
    return settings;
}

// None breaks out of the switch to the final 'N', as does any value outside the enumerators, so
// each of the five parities maps to its own letter.
char parityLetter(LineSettings::Parity parity) {
    switch (parity) {
        case LineSettings::Parity::None:
            break;
        case LineSettings::Parity::Odd:
            return 'O';
        case LineSettings::Parity::Even:
            return 'E';
        case LineSettings::Parity::Mark:
            return 'M';
        case LineSettings::Parity::Space:
            return 'S';
    }
    return 'N';
}

// One, and any value outside the enumerators, fall through to "1"; OneAndHalf gives "1.5" and Two
// gives "2".
const char* stopBitsText(LineSettings::StopBits stopBits) {
    switch (stopBits) {
        case LineSettings::StopBits::One:
            break;
        case LineSettings::StopBits::OneAndHalf:
            return "1.5";
        case LineSettings::StopBits::Two:
            return "2";
    }
    return "1";
}

// The definition that says what the settings hold.
QString definitionOf(const LineSettings& settings) {
    // Each arg fills the lowest remaining placeholder in turn; baud 9600, no parity, 8 data bits
    // and one stop bit give "baud=9600 parity=N data=8 stop=1".
    return QStringLiteral("baud=%1 parity=%2 data=%3 stop=%4")
        .arg(settings.baudRate)
        .arg(QLatin1Char(parityLetter(settings.parity)))
        .arg(settings.dataBits)
        .arg(QLatin1String(stopBitsText(settings.stopBits)));
}

// Nothing changed but what a definition names and the flow control and modem lines it resets.
bool keptTheRest(const LineSettings& settings, const LineSettings& before) {
    // Starts from the old settings and copies over only the fields a definition may change, so the
    // full comparison fails exactly when some other field, such as xonChar, was written.
    LineSettings named = before;
    named.baudRate = settings.baudRate;
    named.dataBits = settings.dataBits;
    named.parity = settings.parity;
    named.parityCheck = settings.parityCheck;
    named.stopBits = settings.stopBits;
    named.binary = settings.binary;
    named.ctsFlow = settings.ctsFlow;
    named.dsrFlow = settings.dsrFlow;
    named.xonXoffOut = settings.xonXoffOut;
    named.xonXoffIn = settings.xonXoffIn;
    named.dtrControl = settings.dtrControl;
    named.rtsControl = settings.rtsControl;
    return settings == named;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString definition =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const LineSettings before = startingSettings();
    LineSettings settings = before;
    // A rejected definition must leave every field as it was, with no partial write.
    if (!settings.applyModeDefinition(definition)) {
        FUZZ_CHECK(settings == before);
        return 0;
    }
    FUZZ_CHECK(settings.baudRate != 0);
    FUZZ_CHECK(settings.dataBits >= 5 && settings.dataBits <= 8);
    FUZZ_CHECK(settings.parity >= LineSettings::Parity::None &&
               settings.parity <= LineSettings::Parity::Space);
    // Parity checking is on exactly when a parity other than None was chosen.
    FUZZ_CHECK(settings.parityCheck == (settings.parity != LineSettings::Parity::None));
    FUZZ_CHECK(settings.stopBits >= LineSettings::StopBits::One &&
               settings.stopBits <= LineSettings::StopBits::Two);
    // A successful definition always turns binary on and all four flow-control flags off, whatever
    // startingSettings held.
    FUZZ_CHECK(settings.binary && !settings.ctsFlow && !settings.dsrFlow && !settings.xonXoffOut &&
               !settings.xonXoffIn);
    FUZZ_CHECK(keptTheRest(settings, before));

    // The same definition again changes nothing more, and so does one that states the result.
    LineSettings again = settings;
    FUZZ_CHECK(again.applyModeDefinition(definition) && again == settings);
    // The text built from the result must parse back to the same settings, so definitionOf and the
    // parser agree on every letter and stop-bit form.
    FUZZ_CHECK(again.applyModeDefinition(definitionOf(settings)) && again == settings);
    return 0;
}
