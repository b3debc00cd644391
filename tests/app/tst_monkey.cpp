// A monkey on the whole program: a seeded run of random user actions on the simulated line, with
// noise, sensor packets and an adapter that comes and goes, and after every action the rules that
// hold whatever the user does. KALVOR_MONKEY_SEED and KALVOR_MONKEY_ACTIONS choose the run.
#include "Frames.h"
#include "ProgramFixture.h"
#include "monitor/LineMonitor.h"
#include "monitor/TrafficLog.h"
#include "protocol/AcknowledgedWrite.h"
#include "serial/PortStore.h"
#include "ui/AboutDialog.h"
#include "ui/ConfiguratorDialog.h"
#include "ui/IndexSelector.h"
#include "ui/LineScanDialog.h"
#include "ui/MemoryTestDialog.h"
#include "ui/MonitorControls.h"
#include "ui/PortDialog.h"
#include "ui/RestartWaitAndTransferTestDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <deque>
#include <random>

using namespace kalvor;

namespace {

// `ByteUs` is the time one byte holds the line at 9600 baud with ten bits per byte: 10 × 1,000,000
// / 9600 ≈ 1041.7 µs.
constexpr std::int64_t MsUs = 1000;
constexpr double ByteUs = 10.0 * 1'000'000 / 9600;
// A sensor packet waits at most for the timer's next tick and a tick cut short at its bound.
constexpr std::int64_t AcknowledgementBoundUs =
    std::int64_t(LineMonitor::TimerIntervalMs + LineMonitor::TickLimitMs) * MsUs;
// With the line quiet this long before a packet, the tick that reads it starts a fresh capture.
constexpr std::int64_t QuietBeforePacketUs = 300 * MsUs;
// An exchange whose frame no terminal answered may hold the line this long after the frame.
constexpr std::int64_t UnansweredExchangeUs = AcknowledgedWrite::AnswerWaitMs * MsUs;
// From a terminal's hearing a frame to the end of its "$?" and any data reply.
constexpr std::int64_t AnswerUs = 40 * MsUs;
// The monitor captures a packet by its index byte; other indices it never answers.
constexpr std::uint8_t LowestCapturedIndex = 0x41;
// Packets whose index lies outside 0x41 to 0x7F are skipped by `checkSensorPackets` rather than
// judged.
constexpr std::uint8_t HighestCapturedIndex = 0x7F;
// The four names the simulated line offers; `pullAdapter` withdraws the open one and
// `returnAdapter` restores all four.
const QStringList AllPorts = {QStringLiteral("COM1"), QStringLiteral("COM2"),
                              QStringLiteral("COM3"), QStringLiteral("COM4")};

// An unset variable or one that is not an unsigned number gives the fallback; for example, "abc"
// gives 1 for the seed.
std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
    bool ok = false;
    const std::uint64_t value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// The terminal a command frame goes to: the index pair after the preamble.
std::optional<std::uint8_t> addressee(const QByteArray& frame) {
    // Fewer than eight bytes, a preamble other than four 0xFF bytes, or two index bytes that
    // differ all give no addressee. For example, FF FF FF FF 47 47 … gives 0x47.
    if (frame.size() < 8 || !frame.startsWith(QByteArray(4, '\xFF')) || frame[4] != frame[5]) {
        return std::nullopt;
    }
    return std::uint8_t(frame[4]);
}

// A frame with no addressee compares as nullopt, so it is never addressed to any index.
bool addressedTo(const QByteArray& frame, std::uint8_t index) {
    return addressee(frame) == index;
}

// The bytes of the simulator's one-line rendering: <XX> for a byte, anything else as it is.
QByteArray describedBytes(const QString& text) {
    // For example, "<4A>x" gives the bytes 0x4A and 'x'. A '<' that has no '>' three characters
    // later is kept as itself.
    QByteArray bytes;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('<') && at + 3 < text.size() &&
            text[at + 3] == QLatin1Char('>')) {
            bytes.append(char(text.mid(at + 1, 2).toUInt(nullptr, 16)));
            at += 3;
        } else {
            bytes.append(char(text[at].toLatin1()));
        }
    }
    return bytes;
}

// Names for the failure messages only; a value not in the switch gives an empty name.
QString accessName(sim::VirtualLine::Access access) {
    using Access = sim::VirtualLine::Access;
    switch (access) {
        case Access::Open:
            return QStringLiteral("open");
        case Access::Close:
            return QStringLiteral("close");
        case Access::Discard:
            return QStringLiteral("discard");
        case Access::Take:
            return QStringLiteral("take a byte");
        case Access::Wait:
            return QStringLiteral("wait for a byte");
        case Access::Write:
            return QStringLiteral("write");
        case Access::WaitForLineEvent:
            return QStringLiteral("wait for a line event");
        case Access::Sleep:
            return QStringLiteral("sleep");
    }
    return QString();
}

// The offscreen platform's complaints about window placement say nothing about the program.
QtMessageHandler otherMessages = nullptr;
// Everything else goes to the handler that was installed before; `randomUserActions` stores that
// handler in `otherMessages` before installing this one.
void dropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.startsWith(QStringLiteral("This plugin does not support"))) {
        otherMessages(type, context, text);
    }
}

// An operation's name for the messages, with the index it took at its click.
QString onIndex(const char* operation, int index) {
    // For example, `onIndex("read", 0x47)` gives "read (index 47 at the click)", and index 0 shows
    // as "00".
    return QStringLiteral("%1 (index %2 at the click)")
        .arg(QLatin1String(operation))
        .arg(index, 2, 16, QLatin1Char('0'));
}

// The index the hex list names, as the selection check reads it; 0 for none.
int indexShown(const QString& hexText) {
    // Accepts 2 to 8 hexadecimal digits worth 0x47 to 0xFE. Among the texts `chooseIndex` types,
    // "4" is too short, "4G" does not parse, "FFFFFF80" parses but exceeds 0xFE, while "4a" gives
    // 0x4A and "80" gives 0x80.
    if (hexText.size() < 2 || hexText.size() > 8) {
        return 0;
    }
    bool ok = false;
    const uint value = hexText.toUInt(&ok, 16);
    const bool onlyDigits = std::all_of(hexText.begin(), hexText.end(),
                                        [](QChar c) { return std::isxdigit(c.toLatin1()) != 0; });
    return ok && onlyDigits && value >= 0x47 && value <= 0xFE ? int(value) : 0;
}

// Counters printed at the end of the run. `programStarts` begins at 1 for the program the fixture
// starts.
struct Figures {
    int actions = 0;
    int frames = 0;
    int adapterPulls = 0;
    int noiseBytes = 0;
    int sensorPackets = 0;
    // Only packets that pass every check in `checkSensorPackets` and are answered in time are
    // counted here.
    int packetsTimed = 0;  // packets whose acknowledgement was due and came in time
    int messages = 0;
    int programStarts = 1;
    std::int64_t virtualUs = 0;
};

struct TimeSpan {
    std::int64_t startUs = 0;
    std::int64_t endUs = 0;
};

struct SensorPacket {
    std::uint8_t index = 0;
    TimeSpan onLine;
};

// A frame of the program's and the time its exchange may hold the line.
struct Exchange {
    QString heardAs;  // as the terminals log it
    TimeSpan onLine;
    // A resent exchange is never shortened by an answer in `collectLineEvents`, because it is
    // unknown which attempt was answered.
    bool sentAgain = false;  // its answer was not taken, whether or not a terminal answered
};

// Drives the whole program with random actions and checks rules as it goes. `run` rolls a weighted
// action and performs it. Hooks on the virtual line then judge every access (`lineUsed`) and every
// frame (`frameWritten`) against the present operation's `belongs_`. Meanwhile `passTime` advances
// virtual time, firing the monitor's ticks, and `collectLineEvents` and `checkSensorPackets` later
// judge whether each sensor packet was acknowledged in time. The first broken rule is kept in
// `failure_` and ends the run.
class Monkey {
public:
    explicit Monkey(std::uint64_t seed);
    ~Monkey();

    // Runs the actions; the first broken rule, with the seed and the action, or nothing.
    std::optional<QString> run(int actions);
    const Figures& figures() const { return figures_; }

private:
    struct Action {
        const char* name;
        // An action's chance is its weight over the sum of all weights.
        int weight;
        std::function<void()> act;
    };
    // Done at one frame of the operation, as if the user or the line did it then.
    struct Intervention {
        // Counted from 1 among the frames that `belongs_` accepted for the present operation.
        int atFrame = 1;
        std::function<void()> act;
    };

    // --- the program's surroundings
    static void putTerminalsOnLine(sim::VirtualLine& line);
    void startProgram();
    // As the user's closing the main window ends the program.
    void closeProgram();
    MainWindow& window() { return fixture_.window(); }
    Program& program() { return *fixture_.program; }
    template <class Control>
    Control* find(const char* name) {
        return fixture_.find<Control>(name);
    }
    LineScanDialog& scanWindow() { return program().lineScanDialog(); }
    template <class Control>
    Control* inScanWindow(const char* name) {
        return scanWindow().findChild<Control*>(QLatin1String(name));
    }
    // The index the window shows for the next operation; 0 when it would refuse it.
    int indexSelected() { return indexShown(find<QComboBox>("hexList")->currentText()); }
    bool monitorRunning() { return window().monitorControls().timer().isActive(); }
    bool answeringSensors() { return find<QCheckBox>("answerSensorsBox")->isChecked(); }

    // --- the user's actions
    void addActions();
    // Clicks a control that starts line work, each of whose frames `belongs` must allow; may
    // plan an intervention at one of its frames.
    void clickLineControl(const QString& operation, QAbstractButton* control,
                          std::function<bool(const QByteArray&)> belongs,
                          std::function<void()> ownStop = {}, int lastFrame = 8);
    void clickOnSelected(const char* button, const char* operation);
    void planIntervention(int lastFrame, const std::function<void()>& ownStop);
    // `asTheUser`: only through lists the user can reach now.
    void chooseIndex(bool asTheUser);
    void transferTest();
    void memoryTest();
    void sendFile();
    void scan();
    void commission();
    void portDialog();
    void pullAdapter();
    void returnAdapter();
    void injectNoise(std::int64_t afterUs);
    void changeFaults();

    // --- time between actions and under message boxes
    void passTime(std::int64_t us);
    void tickUntil(std::int64_t untilUs);
    void messageShown();

    // --- the rules
    void lineUsed(sim::VirtualLine::Access access);
    void frameWritten(const QByteArray& bytes);
    void checkAcknowledgement(const QByteArray& bytes);
    void collectLineEvents();
    void checkSensorPackets(bool all);
    void checkStore();
    void fail(const QString& what);

    // With KALVOR_MONKEY_TRACE set: what happens, as it happens, to reduce a failure by.
    void trace(const QString& text) const;

    // Seeded once, so the same seed replays the same sequence of draws.
    std::mt19937_64 random_;
    std::uint64_t seed_;
    bool tracing_ = qEnvironmentVariableIsSet("KALVOR_MONKEY_TRACE");
    std::optional<QString> failure_;
    Figures figures_;
    QString actionName_;
    ProgramFixture fixture_;
    // This reference binds after `fixture_` is constructed, because `fixture_` is declared before
    // it.
    sim::VirtualLine& line_ = fixture_.line;
    QString storePath_;
    // Holds the file that `sendFile` writes for the program to send.
    QTemporaryDir files_;
    std::vector<Action> actions_;

    template <class T>
    T pick(const std::vector<T>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random_)];
    }
    int between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    // What the frames of the present action may be, and how many it sent.
    std::function<bool(const QByteArray&)> belongs_;
    QString operation_;
    int operationFrames_ = 0;
    std::optional<Intervention> intervention_;
    // Inside a monitor tick that the test fired; `ticksMustWait` while an operation's exchange
    // runs, when a tick must not touch the line.
    int tickDepth_ = 0;
    bool ticksMustWait_ = false;
    bool inMessageBox_ = false;
    // The virtual time of the last tick fired, from which the next is scheduled.
    std::int64_t lastTickUs_ = 0;
    // No program takes part: closed, or being started.
    bool programDown_ = false;
    // When the main window closed, for the one-second limit on the program's ending.
    std::int64_t closedAtUs_ = 0;

    // For the acknowledgements' timing: spans in which the monitor answered sensors with its
    // ticks firing, what else went on the line, the packets and the acknowledgements.
    std::vector<TimeSpan> monitoredSpans_;
    std::deque<TimeSpan> lineActivity_;
    std::deque<Exchange> exchanges_;
    std::deque<SensorPacket> packets_;
    std::deque<std::pair<std::int64_t, std::uint8_t>> acknowledgements_;
};

// Hooks into the line and the notifier are installed before any action, so every frame, access and
// message box is seen from the first action on.
Monkey::Monkey(std::uint64_t seed)
    : random_(seed), seed_(seed), fixture_(QStringLiteral("COM1"), &Monkey::putTerminalsOnLine) {
    storePath_ = openSettingsStore(PortStore::DefaultKey)->fileName();
    line_.setAccessHook([this](sim::VirtualLine::Access access) { lineUsed(access); });
    line_.setWriteHook([this](const QByteArray& bytes) { frameWritten(bytes); });
    fixture_.notifier.onMessage = [this](const QString&) { messageShown(); };
    addActions();
}

// The hooks capture `this` and are removed before the members are destroyed. Otherwise the line in
// `fixture_` could call back into a Monkey whose later members are already gone.
Monkey::~Monkey() {
    programDown_ = true;
    line_.setWriteHook({});
    line_.setAccessHook({});
    fixture_.notifier.onMessage = {};
}

// Terminals G and H send packets on their own, with different payloads, and J drops a share of
// acknowledgements; the fixed seeds make their faults repeat from run to run. Their indices 'G' to
// 'L' are 0x47 to 0x4C, inside the captured range and the range `indexShown` accepts.
void Monkey::putTerminalsOnLine(sim::VirtualLine& line) {
    // A door controller and a ЛИРС3 that send packets, a small memory and an autonomous one.
    sim::TerminalFaults packets;
    packets.sensorPackets = {1'300'000, "1"};
    line.addTerminal('G', 0x15).setFaults(packets);
    sim::TerminalFaults longPackets;
    longPackets.sensorPackets = {2'100'000, "1234567"};
    longPackets.seed = 7;
    line.addTerminal('H', 0x50).setFaults(longPackets);
    sim::TerminalFaults dropping;
    dropping.ackDropRate = 0.03;
    dropping.seed = 11;
    line.addTerminal('J', 0x10).setFaults(dropping);
    line.addTerminal('K', 0x33).setMemory(0x13, 0x64);
    line.addTerminal('L', 0x21);
}

void Monkey::startProgram() {
    // The old program is destroyed before the new one is built, so only one program drives the
    // line at a time.
    fixture_.program.reset();
    fixture_.program = std::make_unique<Program>(
        Seams{line_, line_, fixture_.notifier, fixture_.fileChooser, LineWorker::Mode::CallerThread,
              PortStore(PortStore::DefaultKey)});
    trace(QStringLiteral("the program starts again"));
    // Cleared only once the new program exists, so the hooks judge nothing while it is being
    // built.
    programDown_ = false;
    ++figures_.programStarts;
    // Most users watch the line as soon as the program is up.
    if (chance(0.7)) {
        find<QPushButton>("startMonitorButton")->click();
        find<QCheckBox>("answerSensorsBox")->setChecked(chance(0.7));
    }
}

void Monkey::closeProgram() {
    // As the application does once its last window has closed.
    trace(QStringLiteral("the main window closes"));
    programDown_ = true;
    // Recorded before the close, so `run` measures the whole ending. If 1 s or more of virtual
    // time passes before the next action's checks, the run fails.
    closedAtUs_ = line_.nowUs();
    window().close();
    program().shutDown();
}

// Each turn rolls an action, performs it, restarts the program if the action closed it, runs the
// checks, lets time pass, and clears the per-action logs. The loop stops at the first failure.
std::optional<QString> Monkey::run(int actions) {
    int total = 0;
    for (const Action& action : actions_) {
        total += action.weight;
    }
    Action closeModalWindow{"close the modal window", 0, {}};
    for (int number = 1; number <= actions && !failure_; ++number) {
        // A weighted pick. For example, with weights 8, 5, 3 and a roll of 10: 10 ≥ 8 leaves 2,
        // and 2 < 5 picks the second action.
        int roll = between(0, total - 1);
        const Action* chosen = &actions_.front();
        for (const Action& action : actions_) {
            if (roll < action.weight) {
                chosen = &action;
                break;
            }
            roll -= action.weight;
        }
        // A modal window (the transfer test's) holds the user until it is closed.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            chosen = &closeModalWindow;
            closeModalWindow.act = [modal] { modal->close(); };
        }
        actionName_ = QStringLiteral("action %1 (%2)").arg(number).arg(chosen->name);
        belongs_ = [](const QByteArray&) { return false; };
        operation_ = QString::fromLatin1(chosen->name);
        operationFrames_ = 0;
        intervention_.reset();
        trace(actionName_);
        chosen->act();
        intervention_.reset();
        belongs_ = [](const QByteArray&) { return false; };
        operation_ = QStringLiteral("no operation");
        // The program is restarted here, after the action, even when the window closed during an
        // intervention inside it.
        if (programDown_) {
            if (line_.nowUs() - closedAtUs_ >= 1'000'000) {
                fail(QStringLiteral("the program took %1 ms to end after its window closed")
                         .arg((line_.nowUs() - closedAtUs_) / 1000));
            }
            startProgram();
        }
        // Posted events are delivered first, so the checks see what the action's queued work did.
        QCoreApplication::sendPostedEvents();
        checkStore();
        collectLineEvents();
        checkSensorPackets(false);
        // One action in four is followed by no pause, and the rest by 1 to 1500 ms of virtual time
        // with ticks firing.
        passTime(between(0, 3) == 0 ? 0 : between(1, 1500) * MsUs);
        ++figures_.actions;
        figures_.messages += int(fixture_.notifier.messages.size());
        fixture_.notifier.messages.clear();
        line_.clearLog();
    }
    figures_.virtualUs = line_.nowUs();
    if (!failure_) {
        collectLineEvents();
        // Packets not yet due are judged too, once the run is over.
        checkSensorPackets(true);
    }
    return failure_;
}

void Monkey::trace(const QString& text) const {
    if (tracing_) {
        // Virtual time in milliseconds with three decimals, that is to the microsecond.
        std::printf("%10.3f %s\n", double(line_.nowUs()) / 1000, qPrintable(text));
        std::fflush(stdout);  // all of it, should the program crash
    }
}

void Monkey::fail(const QString& what) {
    if (!failure_) {
        // Only the first failure is kept, together with the seed, which is enough to replay the
        // run.
        failure_ = QStringLiteral("seed %1, %2: %3").arg(seed_).arg(actionName_, what);
    }
}

void Monkey::addActions() {
    // Returns a closure that clicks the named button when the action runs.
    const auto click = [this](const char* name) {
        return [this, name] { find<QAbstractButton>(name)->click(); };
    };
    actions_ = {
        {"Читать", 8, [this] { clickOnSelected("readSettingsButton", "read"); }},
        {"Записать", 5, [this] { clickOnSelected("writeSettingsButton", "write"); }},
        {"off-line Читать", 3, [this] { clickOnSelected("readOfflineButton", "off-line read"); }},
        {"off-line Записать", 3,
         [this] {
             // It goes to the index the last selection check took.
             const int index = window().lastIndex();
             clickLineControl(onIndex("off-line write", index),
                              find<QPushButton>("writeOfflineButton"),
                              [index](const QByteArray& frame) {
                                  return index != 0 && addressedTo(frame, std::uint8_t(index));
                              });
         }},
        {"Установить", 3,
         [this] {
             const int index = indexSelected();
             clickLineControl(onIndex("set index", index), find<QPushButton>("setIndexButton"),
                              [index](const QByteArray& frame) {
                                  // Setting an index may also send the `setIndex` frame for that
                                  // index besides frames addressed to it.
                                  return index != 0 && (addressedTo(frame, std::uint8_t(index)) ||
                                                        frame == frames::setIndex(char(index)));
                              });
         }},
        {"Отменить", 2,
         [this] {
             const int index = indexSelected();
             clickLineControl(onIndex("cancel index", index),
                              find<QPushButton>("cancelIndexButton"),
                              [index](const QByteArray& frame) {
                                  // Cancelling may also probe 'G' besides addressing the chosen
                                  // index.
                                  return index != 0 && (addressedTo(frame, std::uint8_t(index)) ||
                                                        frame == frames::probe('G'));
                              });
         }},
        {"Начальн. установки", 2,
         [this] {
             const int index = indexSelected();
             clickLineControl(
                 onIndex("factory settings", index), find<QPushButton>("resetToFactoryButton"),
                 [index](const QByteArray& frame) {
                     // Besides the chosen index, factory settings may address 'G'.
                     return index != 0 &&
                            (addressedTo(frame, std::uint8_t(index)) || addressedTo(frame, 'G'));
                 });
         }},
        {"Инициал.", 2, [this] { clickOnSelected("initMasterCardButton", "master card"); }},
        {"Тест памяти", 2, [this] { memoryTest(); }},
        {"Тест передачи", 2, [this] { transferTest(); }},
        {"close the transfer test's window", 2,
         [this] { program().restartWaitAndTransferTestDialog().close(); }},
        {"Start", 5, click("startMonitorButton")},
        {"Stop", 2, click("stopMonitorButton")},
        {"Очистить", 1, click("clearMonitorButton")},
        {"Send Str", 3,
         [this] {
             // The texts include an empty one and one that is not a frame. Any frame is accepted,
             // because the line gets whatever the user typed.
             find<QLineEdit>("textToSendEdit")
                 ->setText(
                     pick<QString>({QStringLiteral("яяяя"), QStringLiteral("яяяяGG1?"),
                                    QStringLiteral("яяяяHH+?"), QStringLiteral("abc"), QString()}));
             if (chance(0.2)) {
                 find<QAction>("actionAddCheckByte")->trigger();
             }
             clickLineControl(QStringLiteral("Send Str"), find<QPushButton>("sendTextButton"),
                              [](const QByteArray&) { return true; });
         }},
        {"Send File", 2, [this] { sendFile(); }},
        {"choose an index", 8, [this] { chooseIndex(true); }},
        {"default index box", 3, click("defaultIndexBox")},
        {"answer sensors box", 2, click("answerSensorsBox")},
        {"off-line mode box", 2, click("offlineModeBox")},
        {"autonomous mode box", 2, click("autonomousModeBox")},
        {"port dialog", 2, [this] { portDialog(); }},
        {"About", 1,
         [this] {
             // Opened and dismissed at once; the action only exercises the dialog's opening and
             // closing.
             program().aboutDialog().open();
             program().aboutDialog().reject();
         }},
        {"configurator", 1,
         [this] {
             ConfiguratorDialog& configurator = program().configuratorDialog();
             find<QPushButton>("configuratorButton")->click();
             if (chance(0.5)) {
                 auto* presets = configurator.findChild<QComboBox*>(QStringLiteral("presetList"));
                 // Half the time a random preset is applied before closing.
                 presets->setCurrentIndex(between(0, presets->count() - 1));
                 configurator.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
             }
             configurator.findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
         }},
        {"scan", 3, [this] { scan(); }},
        {"double click on a found terminal", 2,
         [this] {
             auto* table = inScanWindow<QTableWidget>("resultTable");
             // Only when the table has rows; the signal is emitted directly in place of a real
             // double-click.
             if (table->rowCount() > 0) {
                 Q_EMIT table->cellDoubleClicked(between(0, table->rowCount() - 1), 0);
             }
         }},
        {"commissioning", 1, [this] { commission(); }},
        {"close the scan window", 1, [this] { scanWindow().reject(); }},
        {"pull the adapter", 1, [this] { pullAdapter(); }},
        {"return the adapter", 2, [this] { returnAdapter(); }},
        {"noise", 3, [this] { injectNoise(between(0, 500) * MsUs); }},
        {"a terminal's faults", 2, [this] { changeFaults(); }},
        {"close the main window", 1, [this] { closeProgram(); }},
    };
}

void Monkey::clickLineControl(const QString& operation, QAbstractButton* control,
                              std::function<bool(const QByteArray&)> belongs,
                              std::function<void()> ownStop, int lastFrame) {
    // Set before the click, because `frameWritten` judges every frame against them, including any
    // sent during the click.
    operation_ = operation;
    belongs_ = std::move(belongs);
    if (chance(0.3)) {
        planIntervention(lastFrame, ownStop);
    }
    control->click();
}

void Monkey::clickOnSelected(const char* button, const char* operation) {
    const int index = indexSelected();
    clickLineControl(onIndex(operation, index), find<QAbstractButton>(button),
                     [index](const QByteArray& frame) {
                         return index != 0 && addressedTo(frame, std::uint8_t(index));
                     });
}

// The stop belonging to the operation, when given, is added three more times. With the seven
// shared choices that makes ten, so it is drawn three times in ten.
void Monkey::planIntervention(int lastFrame, const std::function<void()>& ownStop) {
    std::vector<std::function<void()>> choices = {
        [this] { pullAdapter(); },
        [this] {
            if (chance(0.3)) {
                // Closes only 30% of the time, so this choice mostly does nothing.
                closeProgram();
            }
        },
        [this] { chooseIndex(false); },
        [this] {
            find<QAbstractButton>(
                pick<const char*>({"readSettingsButton", "setIndexButton", "defaultIndexBox",
                                   "startMonitorButton", "sendTextButton"}))
                ->click();
        },
        [this] {
            // A tick fired in the middle of an exchange must not touch the line. `lineUsed` fails
            // on any access while `ticksMustWait_` is set.
            ticksMustWait_ = true;
            window().monitorControls().monitorTick();
            ticksMustWait_ = false;
        },
        [this] { injectNoise(0); },
        [this] { find<QPushButton>("stopMonitorButton")->click(); },
    };
    if (ownStop) {
        choices.insert(choices.end(), 3, ownStop);
    }
    // The intervention fires at a frame drawn from 1 to `lastFrame`; an operation that sends fewer
    // frames never reaches it.
    intervention_ = Intervention{between(1, lastFrame), pick(choices)};
}

void Monkey::chooseIndex(bool asTheUser) {
    auto* hexList = find<QComboBox>("hexList");
    auto* charList = find<QComboBox>("charList");
    // As the user, nothing is chosen while the list is disabled; interventions choose through it
    // regardless.
    if (asTheUser && !hexList->isEnabled()) {
        return;
    }
    // Two cases in six type text or pick a character, and the other four pick from the hex list.
    switch (between(0, 5)) {
        case 0:
            hexList->lineEdit()->setText(pick<QString>(
                {QStringLiteral("4"), QStringLiteral("4G"), QStringLiteral("80"),
                 QStringLiteral("4a"), QStringLiteral("FE"), QStringLiteral("FFFFFF80")}));
            window().indexSelector().hexListChanged();
            return;
        case 1:
            charList->setCurrentIndex(between(0, charList->count() - 1));
            window().indexSelector().charListChanged();
            return;
        default:
            // Mostly the terminals on the line, and their neighbours.
            hexList->setCurrentIndex(chance(0.8) ? between(0, 6)
                                                 : between(0, hexList->count() - 1));
            window().indexSelector().hexListChanged();
            return;
    }
}

void Monkey::transferTest() {
    const int index = indexSelected();
    RestartWaitAndTransferTestDialog& progress = program().restartWaitAndTransferTestDialog();
    // Mostly stopped by closing its window at some frame; a few go the whole way.
    operation_ = onIndex("transfer test", index);
    // The transfer test's only accepted frame is the acknowledgement for the selected index.
    belongs_ = [index](const QByteArray& frame) {
        return index != 0 && frame == frames::acknowledgement(char(index));
    };
    // 85% close the window at a frame drawn mostly from 1 to 60, sometimes up to 3000. Of the
    // rest, 30% get a general intervention with closing as the test's own stop.
    if (chance(0.85)) {
        intervention_ =
            Intervention{between(1, chance(0.8) ? 60 : 3000), [&progress] { progress.close(); }};
    } else if (chance(0.3)) {
        planIntervention(3000, [&progress] { progress.close(); });
    }
    find<QPushButton>("transferTestButton")->click();
    // Closing right after the click is tried 80% of the time, whatever the intervention did.
    if (chance(0.8)) {
        progress.close();
    }
}

void Monkey::memoryTest() {
    if (chance(0.5)) {
        find<QRadioButton>(chance(0.5) ? "smallMemoryButton" : "largeMemoryButton")->click();
    }
    const int index = indexSelected();
    MemoryTestDialog& testing = program().memoryTestDialog();
    clickLineControl(
        onIndex("memory test", index), find<QPushButton>("memoryTestButton"),
        [index](const QByteArray& frame) {
            return index != 0 && addressedTo(frame, std::uint8_t(index));
        },
        [&testing] { testing.reject(); }, 1);
}

void Monkey::sendFile() {
    if (chance(0.1)) {
        // An empty answer stands for the user cancelling the file dialog.
        fixture_.fileChooser.answer.clear();  // the user cancels
    } else {
        QFile file(files_.filePath(QStringLiteral("send.bin")));
        // On failure, `QVERIFY` records the test failure and returns from `sendFile`.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray content;
        const int frames = between(0, 40);
        for (int frame = 0; frame < frames; ++frame) {
            // Up to 40 short frames to G to L, then up to 9000 copies of one random byte. Every
            // frame is accepted, since the file's bytes go out as they are.
            content +=
                QByteArray("\xFF\xFF\xFF\xFF") + char(between('G', 'L')) + QByteArray("$4?\r\n");
        }
        content += QByteArray(between(0, 9000), char(between(0, 255)));
        file.write(content);
        fixture_.fileChooser.answer = file.fileName();
    }
    clickLineControl(
        QStringLiteral("Send File"), find<QPushButton>("sendFileButton"),
        [](const QByteArray&) { return true; },
        [this] { find<QPushButton>("stopMonitorButton")->click(); }, 4);
}

void Monkey::scan() {
    if (chance(0.5)) {
        window().findChild<QAction*>(QStringLiteral("actionLineScan"))->trigger();
    }
    if (chance(0.1)) {
        inScanWindow<QCheckBox>("allIndicesBox")->click();
    }
    if (chance(0.2)) {
        inScanWindow<QSpinBox>("answerWaitBox")->setValue(between(5, 60));
    }
    // Probes in rising order, each index's type read after its probe.
    auto last = std::make_shared<int>(0);
    LineScanDialog& dialog = scanWindow();
    clickLineControl(
        QStringLiteral("scan"), inScanWindow<QPushButton>("startButton"),
        [last](const QByteArray& frame) {
            const auto index = addressee(frame);
            // Indices must never fall, and a frame is a probe of its index or a type read of the
            // index just probed. For example, a probe of 0x48 followed by a type read of 0x48
            // passes, while a following probe or type read of 0x47 fails.
            if (!index || *index < *last ||
                (frame != frames::probe(char(*index)) &&
                 !(frame == frames::typeCodeRead(char(*index)) && *index == *last))) {
                return false;
            }
            *last = *index;
            return true;
        },
        [this, &dialog] {
            if (chance(0.5)) {
                inScanWindow<QPushButton>("stopButton")->click();
            } else {
                dialog.reject();
            }
        },
        60);
}

void Monkey::commission() {
    auto* table = inScanWindow<QTableWidget>("resultTable");
    for (int row = 0; row < table->rowCount(); ++row) {
        if (chance(0.5)) {
            QTableWidgetItem* item = table->item(row, 0);
            // Half the rows have their tick flipped before the ticked terminals are read back from
            // the dialog.
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    }
    QList<std::uint8_t> ticked;
    for (const ScannedTerminal& terminal : scanWindow().tickedTerminals()) {
        ticked.append(terminal.index);
    }
    clickLineControl(
        QStringLiteral("commissioning"), inScanWindow<QPushButton>("commissionButton"),
        [ticked](const QByteArray& frame) {
            const auto index = addressee(frame);
            // Each frame must go to one of the terminals ticked at the click.
            return index && ticked.contains(*index);
        },
        [this] { inScanWindow<QPushButton>("stopButton")->click(); }, 12);
}

void Monkey::portDialog() {
    PortDialog& dialog = program().portDialog();
    dialog.open();
    if (chance(0.8)) {
        dialog.findChild<QRadioButton*>(QStringLiteral("com%1Button").arg(between(1, 4)))->click();
    }
    if (chance(0.3)) {
        dialog.reject();
        return;
    }
    // Opening a port must send nothing: `belongs_` here rejects every frame.
    clickLineControl(QStringLiteral("open a port"), dialog.okButton(),
                     [](const QByteArray&) { return false; });
    dialog.hide();
}

void Monkey::pullAdapter() {
    if (!line_.isOpen()) {
        return;
    }
    ++figures_.adapterPulls;
    QStringList left = AllPorts;
    // The pulled port vanishes from the names, so it cannot be chosen again until `returnAdapter`
    // restores all four.
    left.removeAll(line_.openPort());
    line_.pullAdapter();
    line_.setPortNames(left);
}

void Monkey::returnAdapter() {
    line_.setPortNames(AllPorts);
    // The lost port's watch, as its timer fires: it opens the port and sends nothing.
    operation_ = QStringLiteral("reopen the lost port");
    window().reopenLostPort();
}

void Monkey::injectNoise(std::int64_t afterUs) {
    QByteArray noise;
    const int count = between(1, 40);
    for (int i = 0; i < count; ++i) {
        noise.append(char(between(0, 255)));
    }
    const std::int64_t startUs = line_.nowUs() + afterUs;
    line_.injectBytes(noise, startUs);
    figures_.noiseBytes += count;
    // For example, 40 bytes hold the line for 40 × 1041.7 ≈ 41,667 µs. The +1 keeps the span's end
    // after the truncated fraction.
    lineActivity_.push_back({startUs, startUs + std::int64_t(count * ByteUs) + 1});
}

void Monkey::changeFaults() {
    // One of five terminals gets a fresh seed and one fault. Cases 4 to 6 all set sensor packets,
    // so that fault is drawn three times in seven.
    sim::Terminal& terminal = line_.terminal(std::size_t(between(0, 4)));
    sim::TerminalFaults faults;
    faults.seed = random_();
    switch (between(0, 6)) {
        case 0:
            faults.ackDropRate = 0.05;
            break;
        case 1:
            faults.rejectRate = 0.05;
            break;
        case 2:
            faults.replyFault =
                pick<sim::ReplyFault>({sim::ReplyFault::WrongSecondByte, sim::ReplyFault::NoEnd,
                                       sim::ReplyFault::Short, sim::ReplyFault::NotHex});
            break;
        case 3:
            faults.silent = chance(0.5);
            break;
        default:
            faults.sensorPackets = {between(400, 3000) * MsUs,
                                    chance(0.5) ? QByteArray("2") : QByteArray("7654321")};
            break;
    }
    terminal.setFaults(faults);
}

void Monkey::passTime(std::int64_t us) {
    const std::int64_t untilUs = line_.nowUs() + us;
    // Without a running monitor, time jumps straight ahead and no tick fires.
    if (monitorRunning()) {
        tickUntil(untilUs);
    }
    line_.advanceTo(untilUs);
}

void Monkey::tickUntil(std::int64_t untilUs) {
    const bool monitored = answeringSensors() && line_.isOpen();
    const std::int64_t startUs = line_.nowUs();
    // The loop also stops on a failure, or when a tick's message box closed the program.
    while (line_.nowUs() < untilUs && !failure_ && !programDown_) {
        // The timer fires every 100 ms, or at once after a tick that took longer.
        line_.advanceTo(lastTickUs_ + LineMonitor::TimerIntervalMs * MsUs);
        lastTickUs_ = line_.nowUs();
        ++tickDepth_;
        window().monitorControls().monitorTick();
        --tickDepth_;
    }
    // A span counts only if the monitor answered sensors on an open line both at its start and at
    // its end.
    if (monitored && line_.isOpen() && answeringSensors() && monitorRunning()) {
        monitoredSpans_.push_back({startUs, line_.nowUs()});
    }
}

void Monkey::messageShown() {
    // A box of the monitor's own (a lost port) holds no job: the tick under way goes on.
    if (inMessageBox_ || programDown_ || tickDepth_ > 0) {
        return;
    }
    // The box stays up a while; the monitor's timer goes on meanwhile.
    inMessageBox_ = true;
    // Half the boxes close at once; the rest stay up 1 to 2500 ms with the monitor's ticks firing.
    const std::int64_t openUs = chance(0.5) ? 0 : between(1, 2500) * MsUs;
    passTime(openUs);
    inMessageBox_ = false;
}

void Monkey::lineUsed(sim::VirtualLine::Access access) {
    if (programDown_) {
        return;  // the program's end closes the port from wherever it ends
    }
    if (ticksMustWait_) {
        fail(QStringLiteral("a monitor tick used the line (%1) while an operation's exchange ran")
                 .arg(accessName(access)));
        return;
    }
    // In the tests' mode an idle tick runs straight from the timer's handler, outside any job.
    if (tickDepth_ == 0 && !program().lineWorker().isLineWork()) {
        fail(QStringLiteral("the line was used (%1) outside line work").arg(accessName(access)));
    }
}

void Monkey::frameWritten(const QByteArray& bytes) {
    ++figures_.frames;
    // The write just logged by the line, whose time stamps the exchange.
    const sim::LoggedWrite& write = line_.writes().back();
    const QString heardAs = sim::describeCheckedBytes(bytes);
    trace(QStringLiteral("%1 wrote %2")
              .arg(tickDepth_ > 0 ? QStringLiteral("tick") : operation_, heardAs));
    // A frame sent again is the same exchange's next attempt: its answer was not taken, however
    // the terminal heard the frame.
    if (!exchanges_.empty() && exchanges_.back().heardAs == heardAs &&
        write.timeUs - exchanges_.back().onLine.startUs <= 2 * UnansweredExchangeUs) {
        exchanges_.back().onLine.endUs = std::max(exchanges_.back().onLine.endUs, write.timeUs);
        exchanges_.back().sentAgain = true;
    }
    // Until an answer is heard, the exchange may last its whole wait after the bytes are out.
    exchanges_.push_back(
        {heardAs, {write.timeUs, line_.bus().pcTransmitterFreeUs() + UnansweredExchangeUs}});
    if (programDown_) {
        fail(QStringLiteral("%1 went out after the main window closed")
                 .arg(sim::describeBytes(bytes)));
        return;
    }
    // Frames written during a tick can only be the monitor's acknowledgements.
    if (tickDepth_ > 0) {
        checkAcknowledgement(bytes);
        return;
    }
    if (!belongs_(bytes)) {
        fail(QStringLiteral("%1 sent %2, which is not its frame (selection %3, last index %4)")
                 .arg(operation_, sim::describeCheckedBytes(bytes),
                      find<QComboBox>("hexList")->currentText())
                 .arg(window().lastIndex(), 0, 16));
        return;
    }
    ++operationFrames_;
    if (intervention_ && intervention_->atFrame == operationFrames_) {
        // Moved out and cleared before it runs, because the act may itself write frames and
        // re-enter `frameWritten`.
        const auto act = std::move(intervention_->act);
        intervention_.reset();
        act();
    }
}

void Monkey::checkAcknowledgement(const QByteArray& bytes) {
    const auto index = addressee(bytes);
    if (!index || bytes != frames::acknowledgement(char(*index))) {
        fail(QStringLiteral("the monitor sent %1").arg(sim::describeCheckedBytes(bytes)));
        return;
    }
    acknowledgements_.emplace_back(line_.writes().back().timeUs, *index);
    // The packet it answers was shown just before: the index, then two or eight bytes other
    // than '?' up to the closing one.
    const TrafficLog& log = window().monitorControls().display().log();
    QByteArray received;
    // Received runs are gathered from the newest backward, until 64 bytes or more are held.
    for (qint64 run = log.runCount() - 1; run >= 0 && received.size() < 64; --run) {
        if (log.run(run).direction == TrafficLog::Direction::Received) {
            received.prepend(log.bytes(log.run(run).start, log.runEnd(run)));
        }
    }
    if (!received.endsWith('?')) {
        fail(QStringLiteral("the monitor acknowledged %1 after %2, no packet")
                 .arg(QLatin1Char(char(*index)))
                 .arg(sim::describeBytes(received.right(16))));
        return;
    }
    int counted = 0;
    // Walking back from the byte before the closing '?', counting non-'?' bytes. For example, for
    // the tail "G a b ?", 'b' makes the count 1, 'a' makes it 2, then 'G' is met with the count at
    // 2 and passes.
    for (qsizetype at = received.size() - 2; at >= 0; --at) {
        if (std::uint8_t(received[at]) == *index && (counted == 2 || counted == 8)) {
            return;
        }
        counted += received[at] != '?';
    }
    fail(QStringLiteral("the monitor acknowledged %1 after %2, a packet of another index")
             .arg(QLatin1Char(char(*index)))
             .arg(sim::describeBytes(received.right(16))));
}

void Monkey::collectLineEvents() {
    for (const sim::TerminalEvent& event : line_.bus().takeEvents()) {
        if (tracing_) {
            std::printf("%10.3f   %s\n", double(event.timeUs) / 1000, qPrintable(event.text));
        }
        // The event's text after this marker, whose 17 characters are skipped below, is the packet
        // as `describedBytes` reads it.
        const qsizetype packetAt = event.text.indexOf(QStringLiteral(" sent its packet "));
        if (packetAt < 0) {
            // Every other event is an instant of line activity that can spoil a packet's being
            // alone.
            lineActivity_.push_back({event.timeUs, event.timeUs});
            // An answered frame: its exchange ends with the answer.
            if (event.text.contains(QStringLiteral("answered \"$?\""))) {
                for (auto exchange = exchanges_.rbegin(); exchange != exchanges_.rend();
                     ++exchange) {
                    // The newest exchange that was not resent, started no later than the event,
                    // and matches what the terminal heard is ended by the answer plus `AnswerUs`.
                    if (!exchange->sentAgain && exchange->onLine.startUs <= event.timeUs &&
                        event.text.contains(QStringLiteral(" heard ") + exchange->heardAs +
                                            QLatin1Char(':'))) {
                        exchange->onLine.endUs =
                            std::min(exchange->onLine.endUs, event.timeUs + AnswerUs);
                        break;
                    }
                }
            }
            continue;
        }
        ++figures_.sensorPackets;
        const QByteArray packet = describedBytes(event.text.mid(packetAt + 17));
        const TimeSpan onLine{event.timeUs,
                              event.timeUs + std::int64_t(double(packet.size()) * ByteUs) + 1};
        // Byte 4, after the four-byte preamble, is the packet's index.
        packets_.push_back({std::uint8_t(packet.at(4)), onLine});
        lineActivity_.push_back(onLine);
    }
}

void Monkey::checkSensorPackets(bool all) {
    const std::int64_t nowUs = line_.nowUs();
    while (!packets_.empty() &&
           (all || packets_.front().onLine.endUs + AcknowledgementBoundUs < nowUs)) {
        const SensorPacket packet = packets_.front();
        packets_.pop_front();
        const TimeSpan due{packet.onLine.startUs, packet.onLine.endUs + AcknowledgementBoundUs};
        const bool watched = std::any_of(
            monitoredSpans_.begin(), monitoredSpans_.end(), [&due](const TimeSpan& span) {
                return span.startUs <= due.startUs && span.endUs >= due.endUs;
            });
        // The packet's own span is among the line's activity: nothing else may be near it.
        const bool alone =
            std::count_if(lineActivity_.begin(), lineActivity_.end(),
                          [&packet](const TimeSpan& other) {
                              return other.endUs >= packet.onLine.startUs - QuietBeforePacketUs &&
                                     other.startUs <= packet.onLine.endUs;
                          }) == 1;
        const bool exchangeRan =
            std::any_of(exchanges_.begin(), exchanges_.end(), [&packet](const Exchange& exchange) {
                return exchange.onLine.endUs >= packet.onLine.startUs - QuietBeforePacketUs &&
                       exchange.onLine.startUs <= packet.onLine.endUs;
            });
        // Packets that were not watched throughout, that had other activity or an exchange within
        // the quiet time before them, or whose index lies outside the captured range, are skipped
        // without a verdict.
        if (!watched || !alone || exchangeRan || packet.index < LowestCapturedIndex ||
            packet.index > HighestCapturedIndex) {
            continue;
        }
        // Answered means an acknowledgement of the same index between the packet's end and its due
        // time.
        const bool answered = std::any_of(acknowledgements_.begin(), acknowledgements_.end(),
                                          [&](const auto& acknowledgement) {
                                              return acknowledgement.second == packet.index &&
                                                     acknowledgement.first >= packet.onLine.endUs &&
                                                     acknowledgement.first <= due.endUs;
                                          });
        if (!answered) {
            fail(QStringLiteral("the packet of %1 sent at %2 ms was not acknowledged within %3 ms")
                     .arg(QLatin1Char(char(packet.index)))
                     .arg(packet.onLine.startUs / 1000)
                     .arg(AcknowledgementBoundUs / 1000));
            return;
        }
        ++figures_.packetsTimed;
    }
    // What no packet still to be judged can meet.
    const std::int64_t keepFromUs =
        (packets_.empty() ? nowUs : packets_.front().onLine.startUs) - 2 * QuietBeforePacketUs;
    while (!lineActivity_.empty() && lineActivity_.front().endUs < keepFromUs) {
        lineActivity_.pop_front();
    }
    while (!exchanges_.empty() && exchanges_.front().onLine.endUs < keepFromUs) {
        exchanges_.pop_front();
    }
    while (!acknowledgements_.empty() && acknowledgements_.front().first < keepFromUs) {
        acknowledgements_.pop_front();
    }
    std::erase_if(monitoredSpans_,
                  [keepFromUs](const TimeSpan& span) { return span.endUs < keepFromUs; });
}

void Monkey::checkStore() {
    // The store file is read on its own, as INI. `allKeys` forces the load, so a store the program
    // wrote badly shows up as an error status.
    QSettings store(storePath_, QSettings::IniFormat);
    store.allKeys();
    if (store.status() != QSettings::NoError) {
        fail(QStringLiteral("the settings store %1 does not load").arg(storePath_));
    }
}

}  // namespace

class MonkeyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void randomUserActions();
};

void MonkeyTest::randomUserActions() {
    otherMessages = qInstallMessageHandler(dropPlatformNotes);
    // Defaults to seed 1 and 500 actions when the variables are unset or not numbers.
    const std::uint64_t seed = fromEnvironment("KALVOR_MONKEY_SEED", 1);
    const int actions = int(fromEnvironment("KALVOR_MONKEY_ACTIONS", 500));
    Monkey monkey(seed);
    const std::optional<QString> failure = monkey.run(actions);
    const Figures& figures = monkey.figures();
    // The figures are printed even when the run failed, before the verdict.
    const QList<std::pair<const char*, QString>> rows = {
        {"actions", QString::number(figures.actions)},
        {"virtual hours", QString::number(double(figures.virtualUs) / 3.6e9, 'f', 2)},
        {"frames sent", QString::number(figures.frames)},
        {"adapter pulls", QString::number(figures.adapterPulls)},
        {"noise bytes", QString::number(figures.noiseBytes)},
        {"sensor packets", QString::number(figures.sensorPackets)},
        {"  due an acknowledgement, checked", QString::number(figures.packetsTimed)},
        {"messages shown", QString::number(figures.messages)},
        {"program starts", QString::number(figures.programStarts)},
        {"seed", QString::number(seed)},
    };
    for (const auto& [figure, value] : rows) {
        std::printf("monkey: %-38s %12s\n", figure, qPrintable(value));
    }
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
}

// A full application object, as the main window and dialogs need.
QTEST_MAIN(MonkeyTest)
#include "tst_monkey.moc"
