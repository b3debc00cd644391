/*
 * Turns the simulator's command line into a SimulatorOptions value, or into a refusal with a
 * message. The constructor declares every option and build() registers them with the Qt parser.
 * parse() then reads the values in a fixed order: the terminal list first, then the line settings
 * and the seed, then the per-terminal options. Each later step depends on the earlier ones. The
 * value readers report a bad value by throwing a Refusal, which parse() catches, stores in error_
 * and returns as Outcome::Refuse.
 */
#include "SimulatorOptions.h"

#include <QRegularExpression>
#include <cmath>

namespace sim {

namespace {

// Thrown by the value readers; parse() turns it into the refusal.
struct Refusal {
    // The whole message, already prefixed with the option's name.
    QString text;
};

// Uses the option's first name, so a bad --reject value gives "--reject: ...". It always throws,
// which lets callers use it as the last statement of a function that returns a value.
[[noreturn]] void refuse(const QCommandLineOption& option, const QString& text) {
    throw Refusal{QStringLiteral("--%1: %2").arg(option.names().constFirst(), text)};
}

// Inclusive range of the characters accepted as a terminal index.
constexpr char16_t FirstIndex = u'G';
constexpr char16_t LastIndex = u'~';
// One hour is far beyond any wait of the program; longer is a typing error.
constexpr double LongestSeconds = 3600.0;

// Accepts exactly one character inside FirstIndex..LastIndex and returns its code. An empty
// string, "GH" or "A" is refused.
std::uint8_t readIndex(const QCommandLineOption& option, const QString& text) {
    if (text.size() != 1 || text[0].unicode() < FirstIndex || text[0].unicode() > LastIndex) {
        refuse(
            option,
            QStringLiteral("\"%1\" is not a terminal index (one character from G to ~)").arg(text));
    }
    return std::uint8_t(text[0].unicode());
}

// "I:value" or "value".
std::pair<std::optional<std::uint8_t>, QString> splitIndex(const QCommandLineOption& option,
                                                           const QString& text) {
    // A ':' in the second place marks an index prefix, so "H:0.5" gives ('H', "0.5") and "0.5"
    // gives (none, "0.5"). The prefix character goes through readIndex, so "0:5" is refused rather
    // than read as the value "0:5".
    if (text.size() >= 2 && text[1] == QLatin1Char(':')) {
        return {readIndex(option, text.left(1)), text.mid(2)};
    }
    return {std::nullopt, text};
}

double readRate(const QCommandLineOption& option, const QString& text) {
    bool ok = false;
    const double rate = text.toDouble(&ok);
    // The negated range test also refuses NaN, because every comparison with NaN is false.
    if (!ok || !(rate >= 0.0 && rate <= 1.0)) {
        refuse(option, QStringLiteral("\"%1\" is not a rate from 0 to 1").arg(text));
    }
    return rate;
}

std::int64_t readMicroseconds(const QCommandLineOption& option, const QString& text,
                              bool zeroAllowed) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The same NaN-proof range test as readRate. Zero is refused here only when zeroAllowed is
    // false.
    if (!ok || !(seconds >= 0.0 && seconds <= LongestSeconds) || (!zeroAllowed && seconds == 0)) {
        refuse(option, QStringLiteral("\"%1\" is not a time in seconds %2")
                           .arg(text, zeroAllowed ? QStringLiteral("from 0 to 3600")
                                                  : QStringLiteral("above 0 and up to 3600")));
    }
    // The model keeps whole microseconds, so the rounded time is the one to judge.
    const std::int64_t us = std::llround(seconds * 1e6);
    // A positive time can still round to zero: 0.0000004 s gives 0 µs and is refused, while
    // 0.0000006 s gives 1 µs and is accepted.
    if (!zeroAllowed && us == 0) {
        refuse(
            option,
            QStringLiteral("\"%1\" rounds to 0 microseconds; the shortest is 0.000001").arg(text));
    }
    return us;
}

QByteArray readHexBytes(const QCommandLineOption& option, const QString& text,
                        const QList<int>& allowedCounts) {
    // QByteArray::fromHex skips characters it cannot read, so the regular expression enforces
    // whole, non-empty pairs of hex digits. The byte count is then checked against allowedCounts.
    static const QRegularExpression hexPairs(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // The message lists digit counts, not byte counts: allowedCounts {1, 7} produces "2 or 14 hex
    // digits".
    if (!hexPairs.match(text).hasMatch() || !allowedCounts.contains(int(bytes.size()))) {
        QStringList digits;
        for (int count : allowedCounts) {
            digits.append(QString::number(2 * count));
        }
        refuse(option, QStringLiteral("\"%1\" is not %2 hex digits")
                           .arg(text, digits.join(QStringLiteral(" or "))));
    }
    return bytes;
}

// Maps the four spellings accepted on the command line to ReplyFault values; "wrong-separator"
// becomes WrongSecondByte. Any other text refuses.
ReplyFault readReplyFault(const QCommandLineOption& option, const QString& text) {
    if (text == QLatin1String("wrong-separator")) {
        return ReplyFault::WrongSecondByte;
    }
    if (text == QLatin1String("no-end")) {
        return ReplyFault::NoEnd;
    }
    if (text == QLatin1String("short")) {
        return ReplyFault::Short;
    }
    if (text == QLatin1String("not-hex")) {
        return ReplyFault::NotHex;
    }
    refuse(
        option,
        QStringLiteral("\"%1\" is not one of wrong-separator, no-end, short, not-hex").arg(text));
}

// The index is required here, unlike with the [I:] options. One or two hex digits keep the type
// code within a byte: "H:50" gives index 'H' and type 0x50, and "H:5" gives type 0x05.
TerminalSetup readTerminal(const QCommandLineOption& option, const QString& text) {
    static const QRegularExpression typeCode(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    const auto [index, type] = splitIndex(option, text);
    if (!index || !typeCode.match(type).hasMatch()) {
        refuse(option,
               QStringLiteral("\"%1\" is not I:TT (an index from G to ~, a type code in hex)")
                   .arg(text));
    }
    TerminalSetup setup;
    setup.index = *index;
    setup.typeCode = std::uint8_t(type.toUInt(nullptr, 16));
    return setup;
}

}  // namespace

// Each option gets its name, its help text and, when it takes a value, the value's placeholder
// shown in the help.
SimulatorCommandLine::SimulatorCommandLine()
    : terminal_(QStringLiteral("terminal"),
                QStringLiteral("A terminal on the line: its index character I and its type "
                               "code TT in hex, e.g. H:50. Repeat for more terminals; two with "
                               "the same index collide. Default: one terminal G:15."),
                QStringLiteral("I:TT")),
      device_(QStringLiteral("device"),
              QStringLiteral("Sit on this serial device (9600 8N1) instead of a new "
                             "pseudo-terminal, for a bench with two adapters."),
              QStringLiteral("PATH")),
      link_(QStringLiteral("link"),
            QStringLiteral("Make a symbolic link to the device at PATH (replacing an old link) "
                           "and remove it on exit."),
            QStringLiteral("PATH")),
      listen_(QStringLiteral("listen"),
              QStringLiteral("Serve the line over TCP on 127.0.0.1:PORT (0: any free port) as a "
                             "device server in raw mode does, and print tcp://127.0.0.1:PORT "
                             "for Kalvor's port. One client at a time; a new one takes the line "
                             "over. Not with --device."),
              QStringLiteral("PORT")),
      noPace_(QStringLiteral("no-pace"),
              QStringLiteral("Move bytes as fast as possible instead of at 9600 baud; the "
                             "terminals still keep their turnaround. Not with --device.")),
      silent_(QStringLiteral("silent"),
              QStringLiteral("Terminal I hears but answers nothing and sends nothing."),
              QStringLiteral("I")),
      dropAcks_(QStringLiteral("drop-acks"),
                QStringLiteral("Lose this share of the acknowledgements \"$?\"; the command "
                               "still runs."),
                QStringLiteral("[I:]RATE")),
      reject_(QStringLiteral("reject"),
              QStringLiteral("Answer this share of good frames with '#' and ignore them."),
              QStringLiteral("[I:]RATE")),
      badReply_(QStringLiteral("bad-reply"),
                QStringLiteral("Spoil every data reply: wrong-separator (';' for ':'), no-end "
                               "(no '?' and no check byte), short (last digit missing), not-hex "
                               "('*' for a digit)."),
                QStringLiteral("[I:]KIND")),
      answerLimit_(QStringLiteral("answer-limit"),
                   QStringLiteral("Answer this many frames, then fall silent for good."),
                   QStringLiteral("[I:]N")),
      sensorPackets_(QStringLiteral("sensor-packets"),
                     QStringLiteral("Send a packet of the terminal's own this often."),
                     QStringLiteral("[I:]SECONDS")),
      sensorData_(QStringLiteral("sensor-data"),
                  QStringLiteral("The data of those packets: one byte or seven, in hex "
                                 "(default 31)."),
                  QStringLiteral("[I:]HEX")),
      restartTime_(QStringLiteral("restart-time"),
                   QStringLiteral("How long the terminal stays silent after \"$1\" before it "
                                  "comes back as G with factory settings (default 6; the "
                                  "program waits 8)."),
                   QStringLiteral("[I:]SECONDS")),
      memoryTestTime_(QStringLiteral("memory-test-time"),
                      QStringLiteral("How long the memory test \"/8\" takes (default 5 for a "
                                     "3k model, 20 for a 12k one)."),
                      QStringLiteral("[I:]SECONDS")),
      memoryFault_(QStringLiteral("memory-fault"),
                   QStringLiteral("Terminal I's memory test reports the fault 45 instead of "
                                  "21."),
                   QStringLiteral("I")),
      masterCard_(QStringLiteral("master-card"),
                  QStringLiteral("The card number (10 hex digits) a person presents when "
                                 "\"$4\" initialises the master card (default 0123456789)."),
                  QStringLiteral("[I:]HEX")),
      noise_(QStringLiteral("noise"),
             QStringLiteral("Put random bytes on the line, on average this far apart."),
             QStringLiteral("SECONDS")),
      seed_(QStringLiteral("seed"),
            QStringLiteral("Seed of the random faults and noise, for a repeatable run "
                           "(default 1)."),
            QStringLiteral("N")) {
    // Registration needs the option members above to be fully constructed first.
    build();
}

void SimulatorCommandLine::build() {
    parser_.setApplicationDescription(QStringLiteral(
        "Simulates the access-control terminals on Kalvor's serial line, in real time.\n"
        "Opens a new pseudo-terminal (or sits on --device, or serves the line over TCP with "
        "--listen), prints the device or the address for Kalvor's port on the first line, then "
        "one line per frame heard and per answer given: the time in seconds, the direction and "
        "the bytes in hex, and what they mean.\n"
        "Options marked [I:] apply to terminal I, or to every terminal without it.\n"
        "Runs until interrupted (SIGINT or SIGTERM)."));
    // parse() looks these two up by the names "help" and "version".
    parser_.addHelpOption();
    parser_.addVersionOption();
    parser_.addOptions({terminal_, device_, link_, listen_, noPace_, silent_, dropAcks_, reject_,
                        badReply_, answerLimit_, sensorPackets_, sensorData_, restartTime_,
                        memoryTestTime_, memoryFault_, masterCard_, noise_, seed_});
}

QString SimulatorCommandLine::helpText() const {
    return parser_.helpText();
}

// With no index, every terminal is chosen. With an index, every terminal carrying it is chosen,
// which can be more than one when --terminal repeated an index. An empty result refuses. parse()
// always has at least one terminal by the time this is called, so only a named index can come up
// empty.
std::vector<TerminalSetup*> SimulatorCommandLine::terminalsFor(
    const QCommandLineOption& option, const std::optional<std::uint8_t>& index) {
    std::vector<TerminalSetup*> chosen;
    for (TerminalSetup& setup : options_.terminals) {
        if (!index || setup.index == *index) {
            chosen.push_back(&setup);
        }
    }
    if (chosen.empty()) {
        refuse(option,
               QStringLiteral("no terminal %1 on the line").arg(QChar(char16_t(index.value()))));
    }
    return chosen;
}

// `apply(setup, value)` for every "[I:]value" of the option, in the order given.
void SimulatorCommandLine::applyPerTerminal(const QCommandLineOption& option, const auto& apply) {
    // Values are applied in command-line order, so a later value overrides an earlier one:
    // "--reject 0.5 --reject H:0.1" leaves H at 0.1 and every other terminal at 0.5.
    for (const QString& text : parser_.values(option)) {
        const auto [index, value] = splitIndex(option, text);
        for (TerminalSetup* setup : terminalsFor(option, index)) {
            apply(*setup, value);
        }
    }
}

// `apply(setup)` for the terminals named by the option's values, each a bare index.
void SimulatorCommandLine::applyToNamedTerminals(const QCommandLineOption& option,
                                                 const auto& apply) {
    // Each value must be a bare index; "H:1" is refused by readIndex.
    for (const QString& text : parser_.values(option)) {
        for (TerminalSetup* setup : terminalsFor(option, readIndex(option, text))) {
            apply(*setup);
        }
    }
}

SimulatorCommandLine::Outcome SimulatorCommandLine::parse(const QStringList& arguments) {
    // Cleared first so that a second call never keeps the results of the first.
    options_ = {};
    error_.clear();
    // The Qt parser's own failures, such as an unknown option or a missing value, end here before
    // any value is read.
    if (!parser_.parse(arguments)) {
        error_ = parser_.errorText();
        return Outcome::Refuse;
    }
    // Help and version win over any bad option value, because no value has been checked yet.
    if (parser_.isSet(QStringLiteral("help"))) {
        return Outcome::ShowHelp;
    }
    if (parser_.isSet(QStringLiteral("version"))) {
        return Outcome::ShowVersion;
    }
    try {
        if (!parser_.positionalArguments().isEmpty()) {
            throw Refusal{QStringLiteral("unexpected argument \"%1\"")
                              .arg(parser_.positionalArguments().constFirst())};
        }
        // The terminal list is built before anything that selects terminals by index or seeds
        // them.
        for (const QString& text : parser_.values(terminal_)) {
            options_.terminals.push_back(readTerminal(terminal_, text));
        }
        if (options_.terminals.empty()) {
            // A default TerminalSetup: index Terminal::DefaultIndex and type code 0x15.
            options_.terminals.push_back(TerminalSetup{});
        }
        options_.device = parser_.value(device_);
        options_.link = parser_.value(link_);
        // --no-pace is refused together with --device. It is accepted together with --listen.
        options_.paced = !parser_.isSet(noPace_);
        if (!options_.paced && !options_.device.isEmpty()) {
            refuse(noPace_, QStringLiteral("a serial device keeps its own pace"));
        }
        if (parser_.isSet(listen_)) {
            bool ok = false;
            const uint port = parser_.value(listen_).toUInt(&ok);
            // toUInt fails on a negative or non-numeric text, and the bound leaves 0 through 65535
            // (0 for any free port).
            if (!ok || port > 65535) {
                refuse(listen_, QStringLiteral("\"%1\" is not a port from 0 to 65535")
                                    .arg(parser_.value(listen_)));
            }
            if (!options_.device.isEmpty()) {
                refuse(listen_, QStringLiteral("the line is on a serial device already"));
            }
            options_.listenPort = std::uint16_t(port);
        }

        // Used when --seed is absent, so runs without it are also repeatable.
        std::uint64_t seed = 1;
        if (parser_.isSet(seed_)) {
            bool ok = false;
            seed = parser_.value(seed_).toULongLong(&ok);
            if (!ok) {
                refuse(seed_,
                       QStringLiteral("\"%1\" is not a whole number").arg(parser_.value(seed_)));
            }
        }
        // Each terminal its own sequence, so that two of them don't fail in step.
        for (std::size_t i = 0; i < options_.terminals.size(); ++i) {
            // With seed 1 and three terminals the seeds are 1, 2 and 3. The noise below takes the
            // unshifted seed.
            options_.terminals[i].faults.seed = seed + i;
        }

        // --silent and --memory-fault take bare indexes and only switch a flag on.
        applyToNamedTerminals(silent_, [](TerminalSetup& setup) { setup.faults.silent = true; });
        applyToNamedTerminals(memoryFault_,
                              [](TerminalSetup& setup) { setup.faults.memoryFault = true; });
        // Drop and reject rates must lie within 0 to 1, and each applies to every terminal or to
        // one named terminal.
        applyPerTerminal(dropAcks_, [this](TerminalSetup& setup, const QString& value) {
            setup.faults.ackDropRate = readRate(dropAcks_, value);
        });
        applyPerTerminal(reject_, [this](TerminalSetup& setup, const QString& value) {
            setup.faults.rejectRate = readRate(reject_, value);
        });
        applyPerTerminal(badReply_, [this](TerminalSetup& setup, const QString& value) {
            setup.faults.replyFault = readReplyFault(badReply_, value);
        });
        // A limit of 0 is accepted. The terminal then answers no frame at all, because handleFrame
        // counts a frame before comparing the count with the limit.
        applyPerTerminal(answerLimit_, [this](TerminalSetup& setup, const QString& value) {
            bool ok = false;
            const int limit = value.toInt(&ok);
            if (!ok || limit < 0) {
                refuse(answerLimit_, QStringLiteral("\"%1\" is not a count").arg(value));
            }
            setup.faults.answerLimit = limit;
        });
        // The interval must be positive; a positive interval is what makes Terminal::setFaults
        // schedule packets.
        applyPerTerminal(sensorPackets_, [this](TerminalSetup& setup, const QString& value) {
            setup.faults.sensorPackets.intervalUs = readMicroseconds(sensorPackets_, value, false);
        });
        applyPerTerminal(sensorData_, [this](TerminalSetup& setup, const QString& value) {
            // The packet data must be exactly 1 or 7 bytes.
            setup.faults.sensorPackets.data = readHexBytes(sensorData_, value, {1, 7});
        });
        applyPerTerminal(restartTime_, [this](TerminalSetup& setup, const QString& value) {
            // Both durations may be 0.
            setup.timings.restartUs = readMicroseconds(restartTime_, value, true);
        });
        applyPerTerminal(memoryTestTime_, [this](TerminalSetup& setup, const QString& value) {
            setup.timings.memoryTestUs = readMicroseconds(memoryTestTime_, value, true);
        });
        applyPerTerminal(masterCard_, [this](TerminalSetup& setup, const QString& value) {
            // readHexBytes demands exactly CardNumber{}.size() bytes, so the copy below fills the
            // whole card.
            const QByteArray bytes = readHexBytes(masterCard_, value, {int(CardNumber{}.size())});
            CardNumber card;
            std::copy(bytes.begin(), bytes.end(), card.begin());
            setup.presentedCard = card;
        });
        if (parser_.isSet(noise_)) {
            // A zero spacing is refused for the noise, and it is seeded with the base seed.
            options_.noise =
                LineNoise{readMicroseconds(noise_, parser_.value(noise_), false), seed};
        }
    } catch (const Refusal& refusal) {
        error_ = refusal.text;
        // Cleared again so that options() never shows a half-filled result after a refusal.
        options_ = {};
        return Outcome::Refuse;
    }
    return Outcome::Run;
}

}  // namespace sim
