// The whole program in real time against kalvor-sim over a pseudo-terminal, through its real
// serial device and clock: the paths where timing, the operating system's device and the
// simulator's own process all matter. Few on purpose; each one takes seconds. The settings and
// the transfer test also go over the network, to the same simulator behind a device server.
#include "RealLineProgram.h"
#include "SettingsControlNames.h"
#include "SimulatedLine.h"
#include "SimulatorProcess.h"
#include "app/CommandLine.h"
#include "serial/PortStore.h"
#include "ui/IndexSelector.h"
#include "ui/MemoryTestDialog.h"
#include "ui/RestartWaitAndTransferTestDialog.h"
#include "ui/TrafficTextWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/resource.h>

using namespace kalvor;

namespace {

// Spelt with a Latin 'a' after the first "з".
const QString SettingsLoaded =
    QStringLiteral("Установки з") + QLatin1Char('a') + QStringLiteral("гружены в терминал!");

const QStringList SettingsEdits = settingscontrols::TimeEdits;
// All the checkboxes that ticked() inspects. Their order here sets the order of its result, and
// the tests compare that result as a whole list.
const QStringList SettingsBoxes =
    settingscontrols::ModeBoxes + settingscontrols::InputControlBoxes +
    settingscontrols::InputPollBoxes + settingscontrols::SirenAndDoorBoxes;

// Reads the named fields in the order given. Names go through toLatin1, so they must be plain
// ASCII object names.
QStringList texts(RealLineProgram& program, const QStringList& edits) {
    QStringList shown;
    for (const QString& name : edits) {
        shown.append(program.find<QLineEdit>(name.toLatin1().constData())->text());
    }
    return shown;
}

QStringList ticked(RealLineProgram& program) {
    QStringList names;
    for (const QString& name : SettingsBoxes) {
        if (program.find<QCheckBox>(name.toLatin1().constData())->isChecked()) {
            names.append(name);
        }
    }
    return names;
}

// Frees the selection and picks an index from the hex list, as the user would.
void select(RealLineProgram& program, const QString& hex) {
    // A click toggles the box, so this frees the selection only while the box is ticked, as it is
    // after startup.
    program.find<QCheckBox>("defaultIndexBox")->click();
    auto* hexList = program.find<QComboBox>("hexList");
    // findText gives -1 for a text that is not listed, and setCurrentIndex(-1) then leaves no item
    // selected instead of failing.
    hexList->setCurrentIndex(hexList->findText(hex));
}

// Counts lines that contain the text anywhere, so a pattern that is a prefix of longer lines
// counts those lines too.
qsizetype linesContaining(const QString& log, const QString& text) {
    return log.split(QLatin1Char('\n')).filter(text).size();
}

// Asks the main window for its caption from another thread every 20 ms, as a window system
// would ask it to paint, and keeps the longest wait for the answer. The question is an event
// the window thread made itself and the answer comes back under a mutex, so that nothing
// crosses inside Qt's queue, out of ThreadSanitizer's sight.
class WindowProbe : public QObject {
public:
    // thread_ is the last member, so it is initialised last: spare_ already holds the first
    // question when ask() starts running.
    explicit WindowProbe(QWidget& window)
        : window_(window), spare_(new QEvent(QuestionType)), thread_([this] { ask(); }) {}
    ~WindowProbe() override { stop(); }
    // May run twice, once directly and once from the destructor: the join is then skipped, and
    // spare_ is deleted at most once because it is set to null. Setting done_ under the mutex
    // before notifying means ask() cannot miss the wake-up. spare_ is either null or an event that
    // was never posted, so deleting it here frees nothing that Qt owns.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        answered_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
        const std::lock_guard lock(mutex_);
        delete spare_;
        spare_ = nullptr;
    }
    qint64 longestMs() const { return longestMs_; }
    int answers() const { return answers_; }

protected:
    // Runs on the window thread whenever its event loop reaches the question. The caption is read
    // outside the lock, as a real call on the window. A new spare_ is the answer, because ask()
    // treats a non-null spare_ as answered. After stop(), done_ keeps it from allocating an event
    // that nobody would delete.
    void customEvent(QEvent* event) override {
        if (event->type() != QuestionType) {
            return;
        }
        const QString caption = window_.windowTitle();
        {
            const std::lock_guard lock(mutex_);
            if (done_) {
                return;
            }
            caption_ = caption;
            spare_ = new QEvent(QuestionType);
        }
        answered_.notify_all();
    }

private:
    // Registered once, at static initialisation, so every probe posts and recognises the same
    // type.
    static inline const QEvent::Type QuestionType = QEvent::Type(QEvent::registerEventType());

    // Each round takes the spare question, posts it without holding the lock, waits until
    // customEvent hands back a new spare, records the time taken, then pauses for 20 ms. Only this
    // thread takes spare_ while the probe runs, so exactly one question is ever in flight.
    void ask() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            QEvent* question = std::exchange(spare_, nullptr);
            lock.unlock();
            QElapsedTimer answer;
            answer.start();
            QCoreApplication::postEvent(this, question);
            lock.lock();
            answered_.wait(lock, [this] { return spare_ != nullptr || done_; });
            if (spare_ == nullptr) {
                return;  // the window thread stopped asking
            }
            // The counters are atomic so that longestMs() and answers() can be read from the
            // window thread while this thread still writes them.
            longestMs_ = std::max(longestMs_.load(), answer.elapsed());
            ++answers_;
            lock.unlock();
            QThread::msleep(20);
            lock.lock();
        }
    }

    QWidget& window_;
    std::mutex mutex_;
    std::condition_variable answered_;
    // Owned by the probe while it waits here. Once posted, Qt's queue owns the event. Null means a
    // question is out.
    QEvent* spare_;
    QString caption_;
    bool done_ = false;
    std::atomic<qint64> longestMs_{0};
    std::atomic<int> answers_{0};
    std::thread thread_;
};

// Clearing first makes the keystrokes replace the old text, and keyClicks sends them as key
// events, so the field reacts as it does to typing.
void typeInto(RealLineProgram& program, const char* edit, const QString& text) {
    auto* field = program.find<QLineEdit>(edit);
    field->clear();
    QTest::keyClicks(field, text);
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsReadThenWriteWithReadBack_data();
    void settingsReadThenWriteWithReadBack();
    void aPortGivenOnTheCommandLineIsUsedAndNotStored();
    void setIndexThenCancelIt();
    void memoryTest_data();
    void memoryTest();
    void transferTestCountsWhatTheLineLost_data();
    void transferTestCountsWhatTheLineLost();
    void theWindowAnswersWhileTheLineWorks();
    void aLostLineIsToldAndComesBackByItself();
    void aReadUnderEndlessNoiseEndsWithinItsBound();
};

// One row for each of the three line paths, from the default argument of addLinePaths.
void EndToEndTest::settingsReadThenWriteWithReadBack_data() {
    addLinePaths();
}

void EndToEndTest::settingsReadThenWriteWithReadBack() {
    QFETCH(LinePath, path);
    SimulatedLine line(path, {"--terminal", "G:15"});
    QVERIFY(!line.device().isEmpty());
    SimulatorProcess& simulator = line.simulator();
    RealLineProgram program(line.device());
    QCOMPARE(program.window().windowTitle(), QStringLiteral("Kalvor: COM1, 9600"));

    // A door controller as it leaves the factory.
    program.click("readSettingsButton");
    QCOMPARE(program.notifier.messages, QStringList{});
    QCOMPARE(texts(program, {"modelEdit", "versionEdit"}), (QStringList{"ЛИРС2-3К", "b4.2"}));
    QCOMPARE(texts(program, SettingsEdits), (QStringList{"20", "20", "20", "20", "20"}));
    QCOMPARE(ticked(program),
             (QStringList{"readerBlockingBox", "offlineModeBox", "inputPoll5Box"}));

    // Two times and two boxes are changed before the write, so the read-back shows both kinds of
    // change.
    typeInto(program, "relay1TimeEdit", "35");
    typeInto(program, "relay4TimeEdit", "7");
    program.find<QCheckBox>("readerBlockingBox")->click();
    program.find<QCheckBox>("inputControl2Box")->click();
    program.click("writeSettingsButton");

    QCOMPARE(program.notifier.messages, QStringList{SettingsLoaded});
    // Read back from the terminal, not left over from the typing: the read clears them first.
    QCOMPARE(texts(program, SettingsEdits), (QStringList{"35", "20", "20", "20", "7"}));
    // Compared with the factory list, readerBlockingBox is gone and inputControl2Box has appeared,
    // listed in SettingsBoxes order.
    QCOMPARE(ticked(program), (QStringList{"offlineModeBox", "inputControl2Box", "inputPoll5Box"}));
    // The simulator is stopped before its log is searched, so every line is in the file; it must
    // also have exited normally.
    QVERIFY(simulator.stop());
    // The write frame as the simulator heard and decoded it, together with the reply it sent.
    QVERIFY(simulator.log().contains(QStringLiteral(
        "GG!1023111412141340191018021A0016141707?<6A>: write 10=23 11=14 12=14 13=40 19=10 "
        "18=02 1A=00 16=14 17=07, answered \"$?\"\n")));
}

// The port comes from a parsed command line and is opened for this run only. Afterwards neither
// the settings store nor Kalvor.conf may hold anything.
void EndToEndTest::aPortGivenOnTheCommandLineIsUsedAndNotStored() {
    SimulatorProcess simulator({"--terminal", "G:15"});
    QVERIFY(!simulator.devicePath().isEmpty());
    CommandLine commandLine;
    QCOMPARE(commandLine.parse({"kalvor", "--port", simulator.devicePath()}),
             CommandLine::Outcome::Run);
    RealLineProgram program(commandLine.options().portDevice, RealLineProgram::Port::ForThisRun);
    QCOMPARE(program.window().windowTitle(), QStringLiteral("Kalvor: COM1, 9600"));

    program.click("readSettingsButton");
    QCOMPARE(program.notifier.messages, QStringList{});
    QCOMPARE(texts(program, {"modelEdit", "versionEdit"}), (QStringList{"ЛИРС2-3К", "b4.2"}));
    // The program is destroyed first, so anything it writes while shutting down is written before
    // the store and the file are checked.
    program.program.reset();
    QCOMPARE(openSettingsStore(QStringLiteral("Software\\Kalvor"))->allKeys(), QStringList());
    QVERIFY(!QFile::exists(program.settingsDir.filePath(QStringLiteral("Kalvor/Kalvor.conf"))));
}

void EndToEndTest::setIndexThenCancelIt() {
    // Back as G well before the program's 8-second wait is over.
    SimulatorProcess simulator({"--terminal", "G:15", "--restart-time", "1"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());

    // Choosing 48 in the hex list makes the simulator log that G was told to become H.
    select(program, QStringLiteral("48"));
    program.click("setIndexButton");
    QCOMPARE(program.notifier.messages, QStringList{"Индекс терминала установлен!"});

    QElapsedTimer cancelling;
    cancelling.start();
    // Cancelling restarts the terminal with factory settings. The program still waits its full 8
    // seconds, although the simulator is back after 1.
    program.click("cancelIndexButton");
    QCOMPARE(program.notifier.messages,
             (QStringList{"Индекс терминала установлен!", "Индекс терминала отменен!"}));
    QVERIFY2(cancelling.elapsed() >= 8'000, qPrintable(QString::number(cancelling.elapsed())));
    QVERIFY(program.find<QCheckBox>("defaultIndexBox")->isChecked());
    // With defaultIndexBox ticked again, the selector's last index is back at 0x47.
    QCOMPARE(program.window().indexSelector().lastIndex(), 0x47);
    QVERIFY(!program.program->restartWaitAndTransferTestDialog().isVisible());

    QVERIFY(simulator.stop());
    const QString log = simulator.log();
    // Each step happened exactly once: the set-index to H, the factory restart asked of H, and G's
    // restart. A retried frame would show as a count of 2.
    QCOMPARE(linesContaining(log, QStringLiteral("G heard <FF><FF><FF><FF>GG$0HH?<2B>: set index "
                                                 "to H, answered \"$?\"")),
             1);
    QCOMPARE(linesContaining(log, QStringLiteral("H heard <FF><FF><FF><FF>HH$1?<2A>: restart "
                                                 "with factory settings, answered \"$?\"")),
             1);
    QCOMPARE(linesContaining(log, QStringLiteral("G restarted with the factory settings")), 1);
}

// Two rows: a sound memory, and one where --memory-fault G makes the write fail. Each row gives
// the one message the program must end on.
void EndToEndTest::memoryTest_data() {
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("memory sound") << QStringList{}
                                  << QStringLiteral("Тест памяти завершен успешно!");
    QTest::newRow("memory fault") << QStringList{"--memory-fault", "G"}
                                  << QStringLiteral("Ошибка записи данных в память терминала!");
}

void EndToEndTest::memoryTest() {
    QFETCH(QStringList, fault);
    QFETCH(QString, message);
    // --memory-test-time 1 makes the terminal take a second, which the elapsed-time check below
    // relies on.
    SimulatorProcess simulator(QStringList{"--terminal", "G:15", "--memory-test-time", "1"} +
                               fault);
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());

    QElapsedTimer testing;
    testing.start();
    program.click("memoryTestButton");
    QCOMPARE(program.notifier.messages, QStringList{message});
    // The reply came when the terminal had finished, not before.
    QVERIFY2(testing.elapsed() >= 1'000, qPrintable(QString::number(testing.elapsed())));
    // Once the result is shown, the memory-test dialog is already closed.
    QVERIFY(!program.program->memoryTestDialog().isVisible());
}

void EndToEndTest::transferTestCountsWhatTheLineLost_data() {
    addLinePaths();
}

void EndToEndTest::transferTestCountsWhatTheLineLost() {
    QFETCH(LinePath, path);
    // A fixed --seed spoils the same frames on every run, in both directions, so the counts below
    // are repeatable.
    SimulatedLine line(path, {"--terminal", "H:50", "--no-pace", "--reject", "0.002", "--drop-acks",
                              "0.002", "--seed", "7"});
    QVERIFY(!line.device().isEmpty());
    SimulatorProcess& simulator = line.simulator();
    RealLineProgram program(line.device());

    select(program, QStringLiteral("48"));
    program.click("transferTestButton");
    // The simulator is stopped before its log is read, so every line is in the file.
    QVERIFY(simulator.stop());
    const QString log = simulator.log();
    const qsizetype rejected = linesContaining(log, QStringLiteral("rejected by fault"));
    const qsizetype unacknowledged = linesContaining(log, QStringLiteral("acknowledgement lost"));
    // Each spoiled attempt is sent once more. For example, 6 rejected and 5 unacknowledged frames
    // make 3000 + 6 + 5 = 3011 heard test frames.
    QVERIFY2(rejected > 0 && unacknowledged > 0, "the seed must spoil frames both ways");
    // Every spoiled attempt was sent again, and nothing else was lost or doubled on the way.
    QCOMPARE(linesContaining(log, QStringLiteral("H heard <FF><FF><FF><FF>HH+?<14>: ")),
             3000 + rejected + unacknowledged);

    // The dialog stays open with the result after the test ends, and no message box is raised.
    RestartWaitAndTransferTestDialog& window = program.program->restartWaitAndTransferTestDialog();
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("Тест передачи"));
    QCOMPARE(program.notifier.messages, QStringList{});
    // The "#" line counts frames the terminal rejected, and the second line counts lost
    // acknowledgements. Each must match the simulator's own count.
    QCOMPARE(window.findChild<QLabel*>("line1Label")->text(),
             QStringLiteral("Непринятых посылок (#): %1").arg(rejected));
    QCOMPARE(window.findChild<QLabel*>("line2Label")->text(),
             QStringLiteral("Испорченных посылок ( ): %1").arg(unacknowledged));
    QVERIFY(!window.findChild<QLabel*>("line2Label")->isHidden());
    QVERIFY(!window.findChild<QLabel*>("errorsLabel")->isHidden());
    QCOMPARE(window.findChild<QProgressBar*>("transferProgressBar")->value(), 300);

    // Return closes the result window.
    QTest::keyClick(&window, Qt::Key_Return);
    QVERIFY(!window.isVisible());
}

void EndToEndTest::theWindowAnswersWhileTheLineWorks() {
    SimulatorProcess simulator({"--terminal", "G:15", "--restart-time", "1"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());
    auto* read = program.find<QPushButton>("readSettingsButton");

    // The 8-second restart wait of the factory settings.
    {
        // The probe runs through the whole 8-second wait. Every answer must come within 100 ms,
        // which shows that the line work never blocks the window thread.
        WindowProbe probe(program.window());
        QElapsedTimer clicking;
        clicking.start();
        program.find<QPushButton>("resetToFactoryButton")->click();
        // The click returns at once; the restart wait goes on while the event loop runs.
        QVERIFY2(clicking.elapsed() < 100, qPrintable(QString::number(clicking.elapsed())));
        QTest::qWait(2'000);
        QVERIFY(program.program->restartWaitAndTransferTestDialog().isVisible());
        // A click on "Читать" meanwhile is not done, now or afterwards.
        QVERIFY(!read->isEnabled());
        QTest::mouseClick(read, Qt::LeftButton);
        program.waitForLineWork();
        probe.stop();
        QVERIFY2(probe.longestMs() < 100, qPrintable(QString::number(probe.longestMs())));
        // At one question per 20 ms or more, over 100 answers mean the probe kept asking for at
        // least 2 seconds of the wait.
        QVERIFY(probe.answers() > 100);
    }
    QCOMPARE(program.notifier.messages, QStringList{"Исходные параметры установлены!"});
    QVERIFY(read->isEnabled());

    // The transfer test, stopped by closing its window a second in.
    {
        WindowProbe probe(program.window());
        program.find<QPushButton>("transferTestButton")->click();
        QTest::qWait(1'000);
        RestartWaitAndTransferTestDialog& window =
            program.program->restartWaitAndTransferTestDialog();
        // Closing stops the running test, but the window stays visible with its result, so a
        // second close is needed to hide it.
        window.close();
        program.waitForLineWork();
        probe.stop();
        QVERIFY2(probe.longestMs() < 100, qPrintable(QString::number(probe.longestMs())));
        QVERIFY(window.isVisible());
        QCOMPARE(window.findChild<QLabel*>("line1Label")->text(),
                 QStringLiteral("Непринятых посылок (#): 0"));
        window.close();
        QVERIFY(!window.isVisible());
    }

    QVERIFY(simulator.stop());
    const QString log = simulator.log();
    // The factory-settings frame went out exactly once.
    QCOMPARE(
        linesContaining(log, QStringLiteral("G heard <FF><FF><FF><FF>GG$$10111216171318191A01?")),
        1);
    // The stopped test sent some frames, but far fewer than the 3000 of a full run.
    const qsizetype testFrames =
        linesContaining(log, QStringLiteral("G heard <FF><FF><FF><FF>GG+?<14>: "));
    QVERIFY2(testFrames > 10 && testFrames < 3000, qPrintable(QString::number(testFrames)));
}

void EndToEndTest::aLostLineIsToldAndComesBackByItself() {
    // The program opens the path given to --link, not the pseudo-terminal itself, so a new
    // simulator can come back under the same name.
    QTemporaryDir linkDir;
    const QString link = linkDir.filePath(QStringLiteral("line"));
    auto simulator =
        std::make_unique<SimulatorProcess>(QStringList{"--terminal", "G:15", "--link", link});
    QVERIFY(!simulator->devicePath().isEmpty());
    RealLineProgram program(link);
    QCOMPARE(program.window().windowTitle(), QStringLiteral("Kalvor: COM1, 9600"));

    program.find<QPushButton>("transferTestButton")->click();
    QTest::qWait(1'000);
    // kill() rather than stop() makes the device vanish in the middle of the transfer test, with
    // nothing cleaned up.
    simulator->kill();
    QElapsedTimer lost;
    lost.start();
    QTRY_COMPARE_WITH_TIMEOUT(program.window().windowTitle(),
                              QStringLiteral("Kalvor: Выберите порт!"), 1'000);
    // The loss must be noticed within a second of the kill.
    QVERIFY2(lost.elapsed() < 1'000, qPrintable(QString::number(lost.elapsed())));
    program.waitForLineWork();
    QCOMPARE(program.notifier.messages,
             (QStringList{"Нет ответа от терминала!",
                          QStringLiteral("Связь с портом COM1 (%1) потеряна! Порт откроется сам, "
                                         "когда устройство вернётся.")
                              .arg(link)}));
    program.program->restartWaitAndTransferTestDialog().close();

    // Nothing spins on the lost device.
    rusage before{};
    // CPU time of the whole test process over one idle second. Under 200 ms means no loop keeps
    // polling the missing device.
    getrusage(RUSAGE_SELF, &before);
    QTest::qWait(1'000);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // User plus system time in milliseconds. For example, 1 s 300000 µs of user time and 0 s
    // 200000 µs of system time give 1000 + 500 = 1500.
    const auto cpuMs = [](const rusage& usage) {
        return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    };
    QVERIFY2(cpuMs(after) - cpuMs(before) < 200,
             qPrintable(QString::number(cpuMs(after) - cpuMs(before))));

    // A new simulator on the same link: the port opens by itself, and a read works.
    simulator =
        std::make_unique<SimulatorProcess>(QStringList{"--terminal", "G:15", "--link", link});
    // make_unique builds the new simulator before the assignment destroys the old, already killed,
    // one.
    QVERIFY(!simulator->devicePath().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(program.window().windowTitle(), QStringLiteral("Kalvor: COM1, 9600"),
                              5'000);
    // Messages are cleared after the reopen, so only what the read raises is checked.
    program.waitForLineWork();
    program.notifier.messages.clear();
    program.click("readSettingsButton");
    QCOMPARE(program.notifier.messages, QStringList{});
    QCOMPARE(texts(program, {"modelEdit", "versionEdit"}), (QStringList{"ЛИРС2-3К", "b4.2"}));
}

void EndToEndTest::aReadUnderEndlessNoiseEndsWithinItsBound() {
    // The noise never stops, so the read can only end by giving up.
    SimulatorProcess simulator({"--terminal", "G:15", "--noise", "0.002"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());
    program.click("startMonitorButton");

    // Five answer waits and the reply wait are the most it may take.
    QElapsedTimer reading;
    reading.start();
    program.click("readSettingsButton");
    // The bound is five answer waits of 500 ms, a 6-second reply wait and 1 s of slack: 2500 +
    // 6000 + 1000 = 9500 ms.
    QVERIFY2(reading.elapsed() < 5 * 500 + 6'000 + 1'000,
             qPrintable(QString::number(reading.elapsed())));
    // Exactly one message, and it must be one of the two failures the noise can cause.
    QCOMPARE(program.notifier.messages.size(), 1);
    QVERIFY2(program.notifier.messages.first() == "Нет ответа от терминала!" ||
                 program.notifier.messages.first() == "Ошибка установки имени или чтения данных!",
             qPrintable(program.notifier.messages.first()));

    // The monitor carries on with the noise.
    auto* pane = program.find<TrafficTextWidget>("trafficPane");
    // More than 20 new characters within 3 seconds show that the monitor still shows traffic after
    // the failed read.
    const qint64 shown = pane->characterCount();
    QTRY_VERIFY_WITH_TIMEOUT(pane->characterCount() > shown + 20, 3'000);
    program.click("stopMonitorButton");
}

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
