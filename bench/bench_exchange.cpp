// What Kalvor's exchanges with a terminal cost over the line itself. Each exchange is timed
// through the program as main() builds it (a click, until its line work has ended), through a
// bare QSerialPort client that sends the same bytes and waits only for the answers and the
// fixed waits the controller needs, and against the time the bytes take on the wire. Both
// sides talk to the same kalvor-sim, paced at 9600 baud, in the same run; the minimal client
// goes first, since the device opens exclusively. The line scan's fixed waits are its answer
// waits at the indices where nobody answers. Then the transfer test and the settings read again
// over the network, each path with a minimal client of its own: raw TCP to kalvor-sim --listen,
// and RFC 2217 through ser2net in front of the simulator's device.
#include "BenchSetUp.h"
#include "Frames.h"
#include "ScriptedFileChooser.h"
#include "Ser2NetProcess.h"
#include "app/Program.h"
#include "protocol/Notifier.h"
#include "serial/NetworkLineDevice.h"
#include "serial/PortLineDevice.h"
#include "serial/PortStore.h"
#include "serial/QtClock.h"
#include "serial/SerialPort.h"
#include "service/LineScan.h"
#include "ui/LineScanDialog.h"
#include "ui/MainWindow.h"
#include "ui/RestartWaitAndTransferTestDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <csignal>
#endif

using namespace kalvor;

namespace {

constexpr int ShortRuns = 5;
constexpr int TransferFrames = 3000;
constexpr double ByteMs = 10.0 / 9600.0 * 1000.0;

// The waits the controller needs, as the program keeps them.
constexpr int Attempts = 5;
constexpr int AnswerWaitMs = 500;
constexpr int WriteSettleMs = 400;
constexpr int SetIndexSettleMs = 800;
// Kalvor gives a data reply 40 cycles of 150 ms.
constexpr int ReplyWaitMs = 6000;

// A terminal back at G soon after "$1", so that every set-index run starts from the same line.
constexpr const char* RestartSeconds = "0.2";
constexpr int RestartPauseMs = 350;

constexpr char Default = 'G';
constexpr char Absent = 'H';

// The line scan: the lists' indices, with the terminals of the line at three of them.
constexpr char FirstListed = 'G';
constexpr char LastListed = 'z';
constexpr int ListedIndexes = LastListed - FirstListed + 1;
const QStringList ScanTerminals = {QStringLiteral("G:15"), QStringLiteral("R:50"),
                                   QStringLiteral("x:20")};
const QStringList ScanModels = {QStringLiteral("ЛИРС2-3К"), QStringLiteral("ЛИРС3-3K"),
                                QStringLiteral("ЛИРС2-12К")};
constexpr int ScanAnswerWaitMs = kalvor::LineScan::DefaultAnswerWaitMs;

// Frames built from the wire format, not taken from the program.
using frames::command;

const QByteArray TestFrame = command(Default, "+?");
const QByteArray ReadFrame = command(Default, "$$10111216171318191A01?");
// The door controller's factory settings, written back as the program writes what it read.
const QByteArray WriteFrame = command(Default, "!1014111412141344191018001A0016141714?");
const QByteArray ProbeFrame = command(Absent, "+?02");
const QByteArray SetIndexFrame = command(Default, QByteArray("$0") + Absent + Absent + '?');
const QByteArray RestartFrame = command(Absent, "$1?");
const QByteArray TypeCodeReadFrame = frames::typeCodeRead(Default);

constexpr int AckSize = 2;
// Index, ':', 20 digits, '?', check byte.
constexpr int ReplySize = 24;
// Index, ':', two digits, '?', check byte.
constexpr int TypeReplySize = 6;

class Simulator {
public:
    explicit Simulator(const QStringList& arguments)
        : logPath_(logDir_.filePath(QStringLiteral("kalvor-sim.log"))) {
        // A pipe nobody drains while a side blocks on the port would stall the simulator.
        process_.setStandardOutputFile(logPath_);
        process_.setStandardErrorFile(logPath_, QIODevice::Append);
#ifdef Q_OS_LINUX
        process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        process_.start(QStringLiteral(KALVOR_SIM_PROGRAM), arguments);
        process_.waitForStarted();
        QDeadlineTimer deadline(10'000);
        while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
            const QString text = log();
            if (text.contains(QLatin1Char('\n'))) {
                device_ = text.section(QLatin1Char('\n'), 0, 0);
                return;
            }
            QThread::msleep(10);
        }
    }
    ~Simulator() {
        process_.terminate();
        if (!process_.waitForFinished(5'000)) {
            process_.kill();
            process_.waitForFinished(5'000);
        }
    }

    QString device() const {
        return device_;
    }
    QString log() const {
        QFile file(logPath_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir logDir_;
    QString logPath_;
    QProcess process_;
    QString device_;
};

// Where the minimal client's bytes go.
class ClientLink {
public:
    virtual ~ClientLink() = default;
    virtual bool opened() const = 0;
    virtual void send(const QByteArray& bytes) = 0;
    // Appends what has come, waiting for something until the deadline; false if nothing came.
    virtual bool receive(QByteArray& into, const QDeadlineTimer& deadline) = 0;
    // Throws away what has come so far.
    virtual void forgetReceived() = 0;
    // Throws away what has come and what still waits in the port's or the server's queue.
    virtual void discardInput() = 0;
};

// Qt's own serial port or TCP socket.
class QtLink : public ClientLink {
public:
    explicit QtLink(std::unique_ptr<QIODevice> device, bool opened)
        : device_(std::move(device)), opened_(opened) {}

    static std::unique_ptr<ClientLink> serialPort(const QString& device) {
        auto port = std::make_unique<QSerialPort>(device);
        port->setBaudRate(9600);
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::HardwareControl);
        const bool opened = port->open(QIODevice::ReadWrite);
        return std::make_unique<QtLink>(std::move(port), opened);
    }
    // A tcp://HOST:PORT address.
    static std::unique_ptr<ClientLink> tcpSocket(const QString& address) {
        const QUrl url(address);
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(url.host(), quint16(url.port()));
        const bool opened = socket->waitForConnected(3'000);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return std::make_unique<QtLink>(std::move(socket), opened);
    }

    bool opened() const override { return opened_; }
    void send(const QByteArray& bytes) override {
        device_->write(bytes);
        device_->waitForBytesWritten(1000);
    }
    bool receive(QByteArray& into, const QDeadlineTimer& deadline) override {
        if (device_->bytesAvailable() == 0 &&
            !device_->waitForReadyRead(int(std::max<qint64>(0, deadline.remainingTime())))) {
            return false;
        }
        into += device_->readAll();
        return true;
    }
    void forgetReceived() override { device_->readAll(); }
    void discardInput() override {
        if (auto* port = qobject_cast<QSerialPort*>(device_.get())) {
            port->clear(QSerialPort::Input);
        }
        device_->readAll();
    }

private:
    std::unique_ptr<QIODevice> device_;
    bool opened_;
};

// RFC 2217, which Qt does not speak: through the program's network device (gensio's Telnet). It
// has the server purge its input whenever it drops its own, as Kalvor has before each frame, so
// both sides send the server the same commands.
class NetworkDeviceLink : public ClientLink {
public:
    explicit NetworkDeviceLink(const QString& address)
        : opened_(device_.open(address, SerialPort::defaultSettings())) {}

    bool opened() const override { return opened_; }
    void send(const QByteArray& bytes) override { device_.write(bytes, 1000); }
    bool receive(QByteArray& into, const QDeadlineTimer& deadline) override {
        if (!device_.waitForByte(int(std::max<qint64>(0, deadline.remainingTime())))) {
            return false;
        }
        while (const auto byte = device_.takeByte()) {
            into += char(*byte);
        }
        return true;
    }
    void forgetReceived() override { device_.discardInput(); }
    void discardInput() override { device_.discardInput(); }

private:
    NetworkLineDevice device_;
    const bool opened_;
};

// Only what the exchanges need: write, then read until the answer is in.
class MinimalClient {
public:
    explicit MinimalClient(std::unique_ptr<ClientLink> link) : link_(std::move(link)) {}

    bool opened() const { return link_->opened(); }

    // The frame until "$?" comes, each attempt given the answer wait.
    bool command(const QByteArray& frame) {
        link_->forgetReceived();
        received_.clear();
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            link_->send(frame);
            if (acknowledged(QDeadlineTimer(AnswerWaitMs))) {
                return true;
            }
        }
        return false;
    }

    bool reply(char index) {
        const QDeadlineTimer deadline(ReplyWaitMs);
        for (;;) {
            const qsizetype start = received_.indexOf(index);
            const qsizetype end = start < 0 ? -1 : received_.indexOf('?', start);
            if (end > start + 1 && received_[start + 1] == ':' && received_.size() > end + 1) {
                received_.remove(0, end + 2);
                return true;
            }
            if (!receive(deadline)) {
                return false;
            }
        }
    }

    // Each index probed once and given the answer wait after its frame has left; the type
    // read of each that answers. The terminals whose type came back.
    int scan() {
        int found = 0;
        for (char index = FirstListed; index <= LastListed; ++index) {
            const QByteArray probe = frames::probe(index);
            link_->discardInput();
            received_.clear();
            QDeadlineTimer deadline;
            deadline.setPreciseRemainingTime(
                0, qint64((probe.size() * ByteMs + ScanAnswerWaitMs) * 1e6));
            link_->send(probe);
            if (acknowledged(deadline) && command(frames::typeCodeRead(index)) && reply(index)) {
                ++found;
            }
        }
        return found;
    }

private:
    bool acknowledged(const QDeadlineTimer& deadline) {
        for (;;) {
            const qsizetype dollar = received_.indexOf('$');
            const qsizetype question = dollar < 0 ? -1 : received_.indexOf('?', dollar);
            if (question > 0) {
                received_.remove(0, question + 1);
                return true;
            }
            if (!receive(deadline)) {
                return false;
            }
        }
    }

    bool receive(const QDeadlineTimer& deadline) { return link_->receive(received_, deadline); }

    std::unique_ptr<ClientLink> link_;
    QByteArray received_;
};

class RecordingNotifier : public Notifier {
public:
    void showMessage(const QString& text) override { messages.append(text); }
    QStringList messages;
};

// The program as main() builds it, with COM1 standing for the simulator's device in a settings
// store of its own.
class Kalvor {
public:
    explicit Kalvor(const QString& device) : line_(PortStore()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        {
            auto store = openSettingsStore(PortStore::DefaultKey);
            store->setValue(QStringLiteral("ComSettings/Port"), QStringLiteral("COM1"));
            store->setValue(QStringLiteral("Ports/COM1"), device);
        }
        // Opening the port is line work of its own.
        timeLineWork([this] {
            program_ = std::make_unique<Program>(Seams{line_, clock_, notifier, fileChooser_});
            program_->mainWindow().show();
        });
    }

    Program& program() { return *program_; }

    template <class Control>
    Control* find(const char* name) {
        return program_->mainWindow().findChild<Control*>(QLatin1String(name));
    }

    double click(const char* button) { return onClick(find<QPushButton>(button)); }
    double onClick(QPushButton* button) {
        return timeLineWork([button] { button->click(); });
    }
    double onLineWorker(std::function<void()> job) {
        return timeLineWork(
            [this, &job] { program_->lineWorker().startOperation(std::move(job)); });
    }
    // The window thread keeps working meanwhile, as it would for the user.
    static void pause(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    RecordingNotifier notifier;

private:
    // From `start` until the line work it began has ended and the window knows it, in ms.
    double timeLineWork(const std::function<void()>& start) {
        QEventLoop loop;
        QElapsedTimer timer;
        qint64 elapsedNs = -1;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start();
        start();
        LineWorker& worker = program_->lineWorker();
        const auto ended =
            QObject::connect(&worker, &LineWorker::operationActiveChanged, &loop, [&](bool active) {
                if (!active) {
                    elapsedNs = timer.nsecsElapsed();
                    loop.quit();
                }
            });
        if (worker.operationActive()) {
            guard.start(120'000);
            loop.exec();
        } else {
            elapsedNs = timer.nsecsElapsed();
        }
        QObject::disconnect(ended);
        return double(elapsedNs) / 1e6;
    }

    QTemporaryDir settingsDir_;
    QtClock clock_;
    PortLineDevice line_;
    ScriptedFileChooser fileChooser_;
    std::unique_ptr<Program> program_;
};

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times) {
    if (times.empty()) {
        return 0;
    }
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

struct Exchange {
    const char* name;
    int runs;
    int bytesOut;
    int bytesIn;
    int fixedWaitMs;
    std::vector<double> kalvor{};
    std::vector<double> minimal{};
    int failures = 0;  // runs of either side that did not end as they should

    double wireMs() const { return (bytesOut + bytesIn) * ByteMs; }
};

enum { Scan, Transfer, Read, Write, SetIndex, Probe };

std::vector<Exchange> exchanges() {
    const int readIn = AckSize + ReplySize;
    const int probeOut = Attempts * int(ProbeFrame.size());
    const int scanned = int(ScanTerminals.size());
    const int absent = ListedIndexes - scanned;
    return {
        {"line scan, 52 indices, 3 terminals", ShortRuns,
         ListedIndexes * int(ProbeFrame.size()) + scanned * int(TypeCodeReadFrame.size()),
         scanned * (AckSize + AckSize + TypeReplySize), absent * ScanAnswerWaitMs},
        {"transfer test, 3000 frames", 1, TransferFrames * int(TestFrame.size()),
         TransferFrames * AckSize, 0},
        {"settings read", ShortRuns, int(ReadFrame.size()), readIn, 0},
        {"settings write + read-back", ShortRuns, int(WriteFrame.size() + ReadFrame.size()),
         AckSize + readIn, WriteSettleMs},
        {"set index H", ShortRuns, probeOut + int(SetIndexFrame.size() + ProbeFrame.size()),
         2 * AckSize, Attempts * AnswerWaitMs + SetIndexSettleMs},
        {"probe of an absent index", ShortRuns, probeOut, 0, Attempts * AnswerWaitMs},
    };
}

void measureMinimal(MinimalClient& client, std::vector<Exchange>& all) {
    const auto timed = [](Exchange& exchange, const std::function<bool()>& run) {
        for (int i = 0; i < exchange.runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            const bool ok = run();
            exchange.minimal.push_back(msSince(timer));
            exchange.failures += ok ? 0 : 1;
        }
    };
    timed(all[Scan], [&client] { return client.scan() == int(ScanTerminals.size()); });
    const auto read = [&client] { return client.command(ReadFrame) && client.reply(Default); };
    timed(all[Read], read);
    timed(all[Write], [&client, &read] {
        if (!client.command(WriteFrame)) {
            return false;
        }
        QThread::msleep(WriteSettleMs);
        return read();
    });
    timed(all[Transfer], [&client] {
        for (int i = 0; i < TransferFrames; ++i) {
            if (!client.command(TestFrame)) {
                return false;
            }
        }
        return true;
    });
    timed(all[Probe], [&client] { return !client.command(ProbeFrame); });
    Exchange& setIndex = all[SetIndex];
    for (int i = 0; i < setIndex.runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        bool ok = !client.command(ProbeFrame) && client.command(SetIndexFrame);
        if (ok) {
            QThread::msleep(SetIndexSettleMs);
            ok = client.command(ProbeFrame);
        }
        setIndex.minimal.push_back(msSince(timer));
        setIndex.failures += ok ? 0 : 1;
        client.command(RestartFrame);
        QThread::msleep(RestartPauseMs);
    }
}

// The terminals the scan window lists, by model, in the order of their indices.
QStringList scannedModels(Program& program) {
    const auto* table =
        program.lineScanDialog().findChild<QTableWidget*>(QStringLiteral("resultTable"));
    QStringList models;
    for (int row = 0; row < table->rowCount(); ++row) {
        models.append(table->item(row, 2)->text());
    }
    return models;
}

void measureKalvor(Kalvor& kalvor, std::vector<Exchange>& all) {
    Program& program = kalvor.program();
    kalvor.find<QAction>("actionLineScan")->trigger();
    QPushButton* startScan = program.lineScanDialog().startButton();
    for (int i = 0; i < all[Scan].runs; ++i) {
        all[Scan].kalvor.push_back(kalvor.onClick(startScan));
        all[Scan].failures += scannedModels(program) == ScanModels ? 0 : 1;
    }
    const auto count = [&kalvor](const QString& text) {
        return kalvor.notifier.messages.count(text);
    };
    // The window's own reading of the outcome: the fields and the messages.
    auto* relay1 = program.mainWindow().findChild<QLineEdit*>(QStringLiteral("relay1TimeEdit"));
    for (int i = 0; i < all[Read].runs; ++i) {
        all[Read].kalvor.push_back(kalvor.click("readSettingsButton"));
        all[Read].failures += relay1->text() == QLatin1String("20") ? 0 : 1;
    }
    const QString loaded = QStringLiteral("Установки зaгружены в терминал!");
    for (int i = 0; i < all[Write].runs; ++i) {
        const qsizetype before = count(loaded);
        all[Write].kalvor.push_back(kalvor.click("writeSettingsButton"));
        all[Write].failures += count(loaded) == before + 1 ? 0 : 1;
    }

    all[Transfer].kalvor.push_back(kalvor.click("transferTestButton"));
    RestartWaitAndTransferTestDialog& progress = program.restartWaitAndTransferTestDialog();
    const QString outcome = progress.findChild<QLabel*>(QStringLiteral("line1Label"))->text();
    all[Transfer].failures += outcome == QStringLiteral("Тест завершен успешно!") ? 0 : 1;
    progress.close();

    // The probe alone, through the program's own frame exchange on its line worker: the first
    // step of a set index, which a click cannot time by itself.
    for (int i = 0; i < all[Probe].runs; ++i) {
        bool answered = true;
        all[Probe].kalvor.push_back(kalvor.onLineWorker(
            [&program, &answered] { answered = program.exchange().probeTerminal(Absent); }));
        all[Probe].failures += answered ? 1 : 0;
    }

    kalvor.find<QCheckBox>("defaultIndexBox")->click();
    auto* hexList = kalvor.find<QComboBox>("hexList");
    hexList->setCurrentIndex(hexList->findText(QStringLiteral("48")));
    const QString indexSet = QStringLiteral("Индекс терминала установлен!");
    for (int i = 0; i < all[SetIndex].runs; ++i) {
        const qsizetype before = count(indexSet);
        all[SetIndex].kalvor.push_back(kalvor.click("setIndexButton"));
        all[SetIndex].failures += count(indexSet) == before + 1 ? 0 : 1;
        kalvor.onLineWorker([&program] {
            FrameExchange& exchange = program.exchange();
            exchange.sendFrame(exchange.templates().cancelIndex, std::uint8_t(Absent));
        });
        Kalvor::pause(RestartPauseMs);
    }
}

QString hexOf(const QByteArray& frame) {
    return QString::fromLatin1(frame.toHex(' ').toUpper());
}

// How often the simulator heard the frame come in one piece from the PC.
qsizetype timesSent(const QString& log, const QByteArray& frame) {
    return log.count(QStringLiteral("PC -> line  ") + hexOf(frame) + QStringLiteral("  \""));
}

// Both sides over one path to the simulator, the minimal client first; where Kalvor's part of
// the simulator's log begins, or nothing if a side could not open the line.
std::optional<qsizetype> measure(const Simulator& simulator, const QString& device,
                                 std::unique_ptr<ClientLink> minimalLink,
                                 std::vector<Exchange>& all) {
    {
        MinimalClient client(std::move(minimalLink));
        if (!client.opened()) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(device));
            return std::nullopt;
        }
        measureMinimal(client, all);
    }
    const qsizetype minimalLogEnd = simulator.log().size();
    Kalvor kalvor(device);
    if (kalvor.program().mainWindow().windowTitle() != QStringLiteral("Kalvor: COM1, 9600")) {
        std::fprintf(stderr, "Kalvor did not open %s\n", qPrintable(device));
        return std::nullopt;
    }
    measureKalvor(kalvor, all);
    // A message for each write and each index set, and nothing else.
    if (kalvor.notifier.messages.size() != all[Write].runs + all[SetIndex].runs) {
        std::fprintf(stderr, "Kalvor's messages: %s\n",
                     qPrintable(kalvor.notifier.messages.join(QStringLiteral(" | "))));
    }
    return minimalLogEnd;
}

// The times of the exchanges that ran.
void printTimes(const std::vector<Exchange>& all) {
    std::printf(
        "| exchange | Kalvor ms | minimal client ms | wire (+ fixed waits) ms | "
        "Kalvor/minimal | Kalvor/wire |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Exchange& exchange : all) {
        if (exchange.runs == 0) {
            continue;
        }
        const double kalvor = median(exchange.kalvor);
        const double minimal = median(exchange.minimal);
        const double wire = exchange.wireMs() + exchange.fixedWaitMs;
        const QString wireText = exchange.fixedWaitMs == 0 ? QString::number(wire, 'f', 1)
                                                           : QStringLiteral("%1 + %2 = %3")
                                                                 .arg(exchange.wireMs(), 0, 'f', 1)
                                                                 .arg(exchange.fixedWaitMs)
                                                                 .arg(wire, 0, 'f', 1);
        std::printf("| %s | %.1f | %.1f | %s | %.3f | %.3f |\n", exchange.name, kalvor, minimal,
                    qPrintable(wireText), kalvor / minimal, kalvor / wire);
    }
}

void printRuns(const std::vector<Exchange>& all) {
    std::printf("\nEach run, ms (Kalvor; minimal client):\n");
    for (const Exchange& exchange : all) {
        if (exchange.runs == 0) {
            continue;
        }
        QStringList kalvor;
        QStringList minimal;
        for (double ms : exchange.kalvor) {
            kalvor.append(QString::number(ms, 'f', 1));
        }
        for (double ms : exchange.minimal) {
            minimal.append(QString::number(ms, 'f', 1));
        }
        std::printf("  %-28s %s; %s\n", exchange.name, qPrintable(kalvor.join(QLatin1Char(' '))),
                    qPrintable(minimal.join(QLatin1Char(' '))));
    }
}

// The same bytes on both sides: every frame as the simulator heard it from each.
void printFrames(const Simulator& simulator, qsizetype minimalLogEnd) {
    const QString log = simulator.log();
    const QString minimalLog = log.left(minimalLogEnd);
    const QString kalvorLog = log.mid(minimalLogEnd);
    std::printf("\n| frame | bytes | sent by minimal client | sent by Kalvor |\n");
    std::printf("|---|---:|---:|---:|\n");
    for (const QByteArray& frame : {TestFrame, ReadFrame, WriteFrame, ProbeFrame, TypeCodeReadFrame,
                                    SetIndexFrame, RestartFrame}) {
        const qsizetype byMinimal = timesSent(minimalLog, frame);
        const qsizetype byKalvor = timesSent(kalvorLog, frame);
        if (byMinimal + byKalvor > 0) {
            std::printf("| %s | %d | %d | %d |\n", qPrintable(hexOf(frame)), int(frame.size()),
                        int(byMinimal), int(byKalvor));
        }
    }
}

int failures(const std::vector<Exchange>& all) {
    int failed = 0;
    for (const Exchange& exchange : all) {
        failed += exchange.failures;
    }
    return failed;
}

// The exchanges timed over the network: the long one and a short one.
std::vector<Exchange> networkExchanges() {
    std::vector<Exchange> all = exchanges();
    for (int exchange = 0; exchange < int(all.size()); ++exchange) {
        if (exchange != Transfer && exchange != Read) {
            all[exchange].runs = 0;
        }
    }
    return all;
}

}  // namespace

int main(int argc, char* argv[]) {
    drawOffscreenWithoutDisplay();
    QApplication application(argc, argv);

    QStringList arguments = {QStringLiteral("--restart-time"), QLatin1String(RestartSeconds)};
    for (const QString& terminal : ScanTerminals) {
        arguments << QStringLiteral("--terminal") << terminal;
    }
    Simulator simulator(arguments);
    if (simulator.device().isEmpty()) {
        std::fprintf(stderr, "kalvor-sim did not come up: %s\n", qPrintable(simulator.log()));
        return 1;
    }
    std::vector<Exchange> all = exchanges();
    QElapsedTimer total;
    total.start();
    const auto minimalLogEnd =
        measure(simulator, simulator.device(), QtLink::serialPort(simulator.device()), all);
    if (!minimalLogEnd) {
        return 1;
    }

    // Raw TCP: the simulator serves its line itself.
    std::vector<Exchange> overTcp = networkExchanges();
    Simulator tcpServer(arguments + QStringList{QStringLiteral("--listen"), QStringLiteral("0")});
    const QString tcpAddress = tcpServer.device();
    const auto tcpLogEnd = measure(tcpServer, tcpAddress, QtLink::tcpSocket(tcpAddress), overTcp);
    if (!tcpLogEnd) {
        return 1;
    }

    // RFC 2217: ser2net in front of the simulator's device.
    std::vector<Exchange> overRfc2217 = networkExchanges();
    Simulator behindServer(arguments);
    Ser2NetProcess ser2net(behindServer.device(), QStringLiteral("9600n81"));
    if (!ser2net.start()) {
        std::fprintf(stderr, "ser2net did not come up: %s\n", qPrintable(ser2net.log()));
        return 1;
    }
    const QString rfc2217Address = ser2net.rfc2217Address();
    const auto rfc2217LogEnd =
        measure(behindServer, rfc2217Address, std::make_unique<NetworkDeviceLink>(rfc2217Address),
                overRfc2217);
    if (!rfc2217LogEnd) {
        return 1;
    }
    const double totalS = double(total.elapsed()) / 1000;

    std::printf(
        "Exchanges with kalvor-sim paced at 9600 baud (10 bits a byte, %.4f ms), terminals "
        "%s; set index moves G to H and \"$1\" brings it back between runs (restart time "
        "%s s, untimed). The scan waits %d ms for an answer after each probe has left.\n",
        ByteMs, qPrintable(ScanTerminals.join(QStringLiteral(", "))), RestartSeconds,
        ScanAnswerWaitMs);
    std::printf(
        "Median of %d runs; the transfer test once. Kalvor: a click until its line work "
        "has ended. Minimal client: QSerialPort, the same bytes and fixed waits.\n\n",
        ShortRuns);
    printTimes(all);
    std::printf(
        "\nWire + fixed waits counts each answer wait after its frame has left at 9600 "
        "baud; the port hands the frame over at once and the wait starts then, so the "
        "two overlap and Kalvor/wire may fall below 1.\n");
    printRuns(all);
    printFrames(simulator, *minimalLogEnd);

    std::printf(
        "\nOver raw TCP, %s: the simulator serves its line on 127.0.0.1 (kalvor-sim --listen). "
        "Minimal client: QTcpSocket with TCP_NODELAY.\n\n",
        qPrintable(tcpAddress));
    printTimes(overTcp);
    printRuns(overTcp);
    printFrames(tcpServer, *tcpLogEnd);

    std::printf(
        "\nOver RFC 2217, %s: ser2net's Telnet port in front of the simulator's device. Both "
        "sides set the server's port and have it purge its input before each frame; minimal "
        "client: the program's network device (gensio's Telnet) without the rest of the "
        "program.\n\n",
        qPrintable(rfc2217Address));
    printTimes(overRfc2217);
    printRuns(overRfc2217);
    printFrames(behindServer, *rfc2217LogEnd);

    const int failed = failures(all) + failures(overTcp) + failures(overRfc2217);
    std::printf("\nruns that did not end as expected: %d; whole bench %.0f s\n", failed, totalS);
    return failed == 0 ? 0 : 1;
}
