// kalvor-sim's command line: the input as UTF-8, one argument per line.
#include "FuzzSupport.h"
#include "SimulatorOptions.h"

#include <QStringList>

using sim::SimulatorCommandLine;

namespace {

// One hour in microseconds, the upper bound on every time a run may carry.
constexpr std::int64_t LongestUs = 3600LL * 1'000'000;

bool isTime(std::int64_t us) {
    return us >= 0 && us <= LongestUs;
}

// Everything parse() decided, to compare two parses of the same command line.
QString describe(SimulatorCommandLine::Outcome outcome, const SimulatorCommandLine& commandLine) {
    const sim::SimulatorOptions& options = commandLine.options();
    QStringList parts{QString::number(int(outcome)), commandLine.error(), options.device,
                      options.link, QString::number(options.paced)};
    if (options.noise) {
        parts << QString::number(options.noise->meanGapUs) << QString::number(options.noise->seed);
    }
    for (const sim::TerminalSetup& setup : options.terminals) {
        const sim::TerminalFaults& faults = setup.faults;
        parts << QString::number(setup.index) << QString::number(setup.typeCode)
              << QString::number(setup.timings.restartUs)
              << QString::number(setup.timings.memoryTestUs.value_or(-1))
              << QString::number(faults.silent) << QString::number(faults.ackDropRate)
              << QString::number(faults.rejectRate) << QString::number(faults.seed)
              << QString::number(int(faults.replyFault))
              << QString::number(faults.answerLimit.value_or(-1))
              << QString::number(faults.memoryFault)
              << QString::number(faults.sensorPackets.intervalUs)
              << QString::fromLatin1(faults.sensorPackets.data.toHex())
              << QString::fromLatin1(
                     setup.presentedCard
                         ? QByteArray(reinterpret_cast<const char*>(setup.presentedCard->data()),
                                      qsizetype(setup.presentedCard->size()))
                               .toHex()
                         : QByteArray("-"));
    }
    return parts.join(QLatin1Char('|'));
}

void checkRun(const sim::SimulatorOptions& options) {
    // A run always has a terminal, and a device is named only when pacing is on.
    FUZZ_CHECK(!options.terminals.empty());
    FUZZ_CHECK(options.paced || options.device.isEmpty());
    if (options.noise) {
        FUZZ_CHECK(options.noise->meanGapUs > 0 && isTime(options.noise->meanGapUs));
    }
    const std::uint64_t firstSeed = options.terminals.front().faults.seed;
    for (std::size_t i = 0; i < options.terminals.size(); ++i) {
        const sim::TerminalSetup& setup = options.terminals[i];
        const sim::TerminalFaults& faults = setup.faults;
        FUZZ_CHECK(setup.index >= 'G' && setup.index <= '~');
        // Fault seeds count up from the first terminal's: a first seed of 7 gives 7, 8, 9 for
        // three terminals.
        FUZZ_CHECK(faults.seed == firstSeed + i);
        FUZZ_CHECK(faults.ackDropRate >= 0.0 && faults.ackDropRate <= 1.0);
        FUZZ_CHECK(faults.rejectRate >= 0.0 && faults.rejectRate <= 1.0);
        FUZZ_CHECK(!faults.answerLimit || *faults.answerLimit >= 0);
        FUZZ_CHECK(isTime(faults.sensorPackets.intervalUs));
        // Sensor packet data is either one byte or seven.
        FUZZ_CHECK(faults.sensorPackets.data.size() == 1 || faults.sensorPackets.data.size() == 7);
        FUZZ_CHECK(isTime(setup.timings.restartUs));
        FUZZ_CHECK(!setup.timings.memoryTestUs || isTime(*setup.timings.memoryTestUs));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each line becomes one argument, so empty input still gives one empty argument and a '\r'
    // stays inside its argument.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList arguments =
        QStringList{QStringLiteral("kalvor-sim")} + text.split(QLatin1Char('\n'));

    SimulatorCommandLine commandLine;
    const auto outcome = commandLine.parse(arguments);
    switch (outcome) {
        case SimulatorCommandLine::Outcome::Run:
            FUZZ_CHECK(commandLine.error().isEmpty());
            checkRun(commandLine.options());
            break;
        // A refusal always carries an error and leaves no terminals.
        case SimulatorCommandLine::Outcome::Refuse:
            FUZZ_CHECK(!commandLine.error().isEmpty());
            FUZZ_CHECK(commandLine.options().terminals.empty());
            break;
        case SimulatorCommandLine::Outcome::ShowHelp:
        case SimulatorCommandLine::Outcome::ShowVersion:
            break;
    }

    // A second parse on the same object keeps nothing of the first.
    const QString first = describe(outcome, commandLine);
    // A successful parse with a terminal in between fills the options, so a repeat of the first
    // parse shows any state left over from it, for help and version outcomes too.
    FUZZ_CHECK(commandLine.parse({QStringLiteral("kalvor-sim"), QStringLiteral("--no-pace"),
                                  QStringLiteral("--terminal"), QStringLiteral("H:50")}) ==
               SimulatorCommandLine::Outcome::Run);
    FUZZ_CHECK(describe(commandLine.parse(arguments), commandLine) == first);
    return 0;
}
