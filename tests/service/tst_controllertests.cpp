// The memory test with its testing window, and the transfer test in its window, on
// the simulated line and clock.
#include "ServiceFixture.h"
#include "ui/PortDialog.h"

#include <QRadioButton>
#include <QtTest>

using namespace kalvor;

namespace {
// The message constants are compared word for word with what f.messages() records, so any change
// to the program's wording has to be made here too.
const QString NoAnswer = QStringLiteral("Нет ответа от терминала!");
const QString MemoryPassed = QStringLiteral("Тест памяти завершен успешно!");
const QString MemoryFault = QStringLiteral("Ошибка записи данных в память терминала!");
const QString TransferPassed = QStringLiteral("Тест завершен успешно!");
const QString TransferFailed = QStringLiteral("Ошибка тестирования!");
const QString Wait = QStringLiteral("Ждите......");
// H is the byte 0x48, which is why the tests that expect frames for H select "48" in the index
// lists.
constexpr std::uint8_t H = 'H';
constexpr std::uint8_t SmallMemoryType = 0x10;
constexpr std::uint8_t LargeMemoryType = 0x20;
// A memory test lasting 10^9 µs outlasts every wait in these tests (15 s and 60 s), so a terminal
// with this timing never sends the test's result.
constexpr std::int64_t NeverUs = 1'000'000'000;
// With every frame answered, the transfer test writes 3000 acknowledged frames. The progress bar
// tops out at 300, one step per 10 frames.
constexpr int TestFrames = 3000;
// answeringOnly(HalfWay) lets the terminal answer 1500 writes and then fall silent, which leaves
// the bar at 1500 / 10 = 150.
constexpr int HalfWay = 1500;

// Keeps every default timing but the memory test's duration.
sim::TerminalTimings memoryTestTaking(std::int64_t us) {
    sim::TerminalTimings timings;
    timings.memoryTestUs = us;
    return timings;
}

// Spoils single attempts of the transfer test by the number of the write (from 1): the
// terminal answers '#' to a rejected one and nothing to an unanswered one; a stray '#' reaches
// the port just ahead of the answer to its write.
void spoilAttempts(ServiceFixture& f, sim::Terminal& terminal, const QList<int>& rejected,
                   const QList<int>& unanswered, const QList<int>& strayHashes) {
    // The hook holds the line and terminal by reference, so both must outlive it; here they live
    // as long as the fixture f. The three lists are copied into the lambda.
    sim::VirtualLine& line = f.fixture.line;
    line.setWriteHook([&line, &terminal, rejected, unanswered, strayHashes,
                       written = 0](const QByteArray&) mutable {
        // Writes are counted from 1, so the first frame the program sends is write 1.
        ++written;
        if (strayHashes.contains(written)) {
            // The '#' is injected 1'000 µs after write number `written`, so the port sees it
            // before that write's real answer.
            line.injectBytesAfter(QByteArrayLiteral("#"), 1'000);
        }
        // The terminal has heard this write already: the faults are for the next one.
        sim::TerminalFaults faults;
        // For rejected {100}: after write 99 the rate becomes 1.0, so write 100 gets '#'. After
        // write 100 it drops back to 0.0, so the resend (write 101) is answered.
        faults.rejectRate = rejected.contains(written + 1) ? 1.0 : 0.0;
        // The same look-ahead applies to silence: unanswered {200} makes the terminal mute for
        // write 200 only.
        faults.silent = unanswered.contains(written + 1);
        terminal.setFaults(faults);
    });
}
}  // namespace

// Each slot ending in _data fills the table for the slot of the same name; Qt Test runs that slot
// once per row.
class ControllerTestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void memoryTestOutcome_data();
    void memoryTestOutcome();
    void memoryTestWaitsItsCycles_data();
    void memoryTestWaitsItsCycles();
    void aSecondMemoryTestWithoutReplyShowsNothing();
    void memoryTestFrameUnanswered();
    void closingTheTestingWindowEndsTheWait();
    void clicksDuringAnOperationAreNotReplayed();
    void transferTestOutcome_data();
    void transferTestOutcome();
    void transferTestEndsWhereTheTerminalFallsSilent();
    void anotherTransferTestStartsFromZero();
    void stoppingTheTransferTestShowsTheCountsSoFar_data();
    void stoppingTheTransferTestShowsTheCountsSoFar();
    void restartWaitAfterATransferTestWithErrors();
    void progressWindowKeys_data();
    void progressWindowKeys();
};

void ControllerTestsTest::memoryTestOutcome_data() {
    // typeCode is the type the simulated terminal reports; largeMemoryChosen picks the radio
    // button that sets the program's wait.
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<bool>("largeMemoryChosen");
    QTest::addColumn<bool>("memoryFault");
    QTest::addColumn<QByteArray>("foreignReply");  // sent to the port while the terminal tests
    QTest::addColumn<QStringList>("messages");

    // In each row messages is the complete list of boxes shown; an empty list means the test ends
    // without any box.
    QTest::newRow("3k terminal passes")
        << int(SmallMemoryType) << false << false << QByteArray() << QStringList{MemoryPassed};
    QTest::newRow("memory fault") << int(SmallMemoryType) << false << true << QByteArray()
                                  << QStringList{MemoryFault};
    QTest::newRow("12k terminal, 12k chosen")
        << int(LargeMemoryType) << true << false << QByteArray() << QStringList{MemoryPassed};
    // Its test outlasts the shorter wait.
    QTest::newRow("12k terminal, 3k chosen")
        << int(LargeMemoryType) << false << false << QByteArray() << QStringList{};
    // The terminal never finishes its test here, and the only reply arriving is this injected one.
    // Because no message follows, that reply is not taken as the test's result.
    QTest::newRow("another first pair")
        << int(SmallMemoryType) << false << false << QByteArray("H:3321?") << QStringList{};
}

void ControllerTestsTest::memoryTestOutcome() {
    QFETCH(int, typeCode);
    QFETCH(bool, largeMemoryChosen);
    QFETCH(bool, memoryFault);
    QFETCH(QByteArray, foreignReply);
    QFETCH(QStringList, messages);

    ServiceFixture f;
    sim::VirtualLine& line = f.fixture.line;
    // Only one terminal, at index 'H', is on the line, so the single memory-test frame for H is
    // the only one expected.
    sim::Terminal& terminal = line.addTerminal('H', std::uint8_t(typeCode));
    sim::TerminalFaults faults;
    faults.memoryFault = memoryFault;
    terminal.setFaults(faults);
    // With a foreign reply, the terminal's own result is pushed out of reach so that only the
    // injected bytes can reach the port.
    if (!foreignReply.isEmpty()) {
        terminal.setTimings(memoryTestTaking(NeverUs));
        line.setWriteHook(
            [&](const QByteArray&) { line.injectBytesAfter(foreignReply, 1'000'000); });
    }
    // The radio button decides the wait length, independent of the terminal's real type.
    f.find<QRadioButton>(largeMemoryChosen ? "largeMemoryButton" : "smallMemoryButton")
        ->setChecked(true);
    f.select(QStringLiteral("48"));
    // AppearanceLog records each showing of the testing window, with times on the line's simulated
    // clock.
    AppearanceLog testing(f.testingWindow, line);
    f.click("memoryTestButton");

    // One frame only: in every row the frame itself is answered, and the program does not resend
    // it while waiting for the result.
    QCOMPARE(f.frames(), QList<QByteArray>{frames::memoryTest(H)});
    QCOMPARE(f.messages(), messages);
    // Whatever the outcome, the testing window appears exactly once and is hidden again by the
    // end.
    QCOMPARE(testing.appearances.size(), 1);
    QVERIFY(!f.testingWindow.isVisible());
}

void ControllerTestsTest::closingTheTestingWindowEndsTheWait() {
    ServiceFixture f;
    sim::VirtualLine& line = f.fixture.line;
    line.addTerminal('H', SmallMemoryType).setTimings(memoryTestTaking(NeverUs));
    // The user closes the window while the terminal tests.
    line.setWriteHook([&f](const QByteArray&) { f.testingWindow.reject(); });
    f.select(QStringLiteral("48"));
    const std::int64_t before = line.nowUs();
    f.click("memoryTestButton");

    QCOMPARE(f.frames(), QList<QByteArray>{frames::memoryTest(H)});
    QCOMPARE(f.messages(), QStringList{});
    QVERIFY(!f.testingWindow.isVisible());
    // Less than 100 ms of simulated time passes, far below the 15 s wait, so rejecting the window
    // stops the wait at once and shows no message.
    QVERIFY(line.nowUs() - before < 100'000);
}

void ControllerTestsTest::clicksDuringAnOperationAreNotReplayed() {
    ServiceFixture f;
    f.fixture.line.addTerminal('G', SmallMemoryType);
    QList<bool> readEnabled;
    QList<bool> busyCursor;
    // While the set-index probe waits: the user clicks "Читать" and "Порт".
    f.fixture.line.setWriteHook([&f, &readEnabled, &busyCursor](const QByteArray&) {
        readEnabled.append(f.find<QPushButton>("readSettingsButton")->isEnabled() ||
                           f.find<QPushButton>("portButton")->isEnabled());
        busyCursor.append(QApplication::overrideCursor() != nullptr);
        f.click("readSettingsButton");
        f.click("portButton");
    });
    // A click while the final message is shown must not start a read either; the single settings
    // read at 159 proves it was ignored.
    f.fixture.notifier.onMessage = [&f](const QString&) { f.click("readSettingsButton"); };
    f.click("resetToFactoryButton");

    // The reset reads the settings once, as it always does; the clicks did nothing.
    const QList<QByteArray> written = f.frames();
    QCOMPARE(written.count(frames::settingsRead('G')), 1);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Исходные параметры установлены!")});
    // At every write both buttons were disabled, and at 162 a busy cursor was set.
    QVERIFY(!readEnabled.contains(true));
    QVERIFY(!busyCursor.contains(false));
    // After the operation the button is enabled again, the cursor override is removed and the port
    // dialog never opened.
    QVERIFY(f.find<QPushButton>("readSettingsButton")->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!f.fixture.program->portDialog().isVisible());
}

void ControllerTestsTest::memoryTestWaitsItsCycles_data() {
    QTest::addColumn<bool>("largeMemoryChosen");
    QTest::addColumn<qint64>("waitUs");

    // Each idle cycle: 50 ms asleep and a 100 ms read.
    QTest::newRow("3k: 100 cycles") << false << qint64(15'000'000);
    // 400 cycles × 150 ms gives 60'000'000 µs.
    QTest::newRow("12k: 400 cycles") << true << qint64(60'000'000);
}

void ControllerTestsTest::memoryTestWaitsItsCycles() {
    QFETCH(bool, largeMemoryChosen);
    QFETCH(qint64, waitUs);

    ServiceFixture f;
    // The terminal is of the small type in both rows and never reports a result, so the measured
    // wait depends only on the chosen radio button.
    f.fixture.line.addTerminal('H', SmallMemoryType).setTimings(memoryTestTaking(NeverUs));
    f.find<QRadioButton>(largeMemoryChosen ? "largeMemoryButton" : "smallMemoryButton")
        ->setChecked(true);
    f.select(QStringLiteral("48"));
    AppearanceLog testing(f.testingWindow, f.fixture.line);
    f.click("memoryTestButton");

    QCOMPARE(testing.appearances.size(), 1);
    const Appearance& shown = testing.appearances.first();
    // The exact equality holds because the window is hidden precisely when the last cycle ends on
    // the simulated clock.
    QCOMPARE(shown.hiddenUs - shown.shownUs, std::int64_t(waitUs));
    QCOMPARE(shown.title, QStringLiteral("Kalvor"));
    // This text has five dots, while the transfer window's Wait has six.
    QCOMPARE(shown.line1, QStringLiteral("Ждите....."));
    QCOMPARE(shown.line2, QStringLiteral("Идет тестирование"));
    QVERIFY(!shown.modal);
    // When the wait runs out with no result, no box is shown.
    QVERIFY(f.messages().isEmpty());
}

void ControllerTestsTest::aSecondMemoryTestWithoutReplyShowsNothing() {
    ServiceFixture f;
    sim::Terminal& terminal = f.fixture.line.addTerminal('H', SmallMemoryType);
    f.select(QStringLiteral("48"));
    f.click("memoryTestButton");
    QCOMPARE(f.messages(), QStringList{MemoryPassed});

    // The first reply's "21" is still in the payload; only a new reply counts.
    terminal.setTimings(memoryTestTaking(NeverUs));
    f.click("memoryTestButton");
    // The second click sends one more memory-test frame, two in all, and that frame is answered.
    QCOMPARE(f.frames(), frames::repeated(frames::memoryTest(H), 2));
    // Only the first test's box is in the list, so the second test ends silently.
    QCOMPARE(f.messages(), QStringList{MemoryPassed});
}

void ControllerTestsTest::memoryTestFrameUnanswered() {
    ServiceFixture f;
    f.select(QStringLiteral("48"));
    AppearanceLog testing(f.testingWindow, f.fixture.line);
    f.click("memoryTestButton");

    // With no terminal on the line the frame is tried five times before NoAnswer. Since the frame
    // went unanswered, the testing window never appears.
    QCOMPARE(f.frames(), frames::repeated(frames::memoryTest(H), 5));
    QCOMPARE(f.messages(), QStringList{NoAnswer});
    QVERIFY(testing.appearances.isEmpty());
}

void ControllerTestsTest::transferTestOutcome_data() {
    QTest::addColumn<QList<int>>("rejected");
    QTest::addColumn<QList<int>>("unanswered");
    QTest::addColumn<QList<int>>("strayHashes");
    // writes counts every frame sent, resends included; hashes is the expected number of '#'
    // answers, stray ones included.
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("hashes");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");  // empty: hidden

    QTest::newRow("every frame answered at once") << QList<int>{} << QList<int>{} << QList<int>{}
                                                  << TestFrames << 0 << TransferPassed << QString();
    // Only attempts without the answer count against the line.
    QTest::newRow("a '#' ahead of an answer") << QList<int>{} << QList<int>{} << QList<int>{99}
                                              << TestFrames << 1 << TransferPassed << QString();
    // Write 100 is rejected and writes 200 and 201 go unanswered. Each spoiled attempt is sent
    // once more, giving 3000 + 3 writes; the rejected one counts as '#' and the two silent ones
    // count as spoiled.
    QTest::newRow("three attempts unanswered, one with '#'")
        << QList<int>{100} << QList<int>{200, 201} << QList<int>{} << TestFrames + 3 << 1
        << QStringLiteral("Непринятых посылок (#): 1")
        << QStringLiteral("Испорченных посылок ( ): 2");
}

void ControllerTestsTest::transferTestOutcome() {
    QFETCH(QList<int>, rejected);
    QFETCH(QList<int>, unanswered);
    QFETCH(QList<int>, strayHashes);
    QFETCH(int, writes);
    QFETCH(int, hashes);
    QFETCH(QString, line1);
    QFETCH(QString, line2);

    ServiceFixture f;
    sim::Terminal& terminal = f.fixture.line.addTerminal('H', SmallMemoryType);
    // The hook is installed before anything is written, so its counter lines up with the write
    // numbers in the table.
    spoilAttempts(f, terminal, rejected, unanswered, strayHashes);
    f.select(QStringLiteral("48"));
    f.click("transferTestButton");

    // Every write of the transfer test is the acknowledgement frame for H, resends included.
    QList<QByteArray> expected = frames::repeated(frames::acknowledgement(H), writes);
    QCOMPARE(f.frames(), expected);
    QVERIFY(f.messages().isEmpty());
    // The rejection counter of the acknowledged write counts every '#' the port saw, stray ones as
    // well.
    QCOMPARE(f.fixture.program->exchange().acknowledgedWrite().rejectionCount(), hashes);
    RestartWaitAndTransferTestDialog& window = f.progressWindow;
    // The results stay in the modal progress window; no message box is used for them.
    QVERIFY(window.isVisible());
    QVERIFY(window.isModal());
    QCOMPARE(window.windowTitle(), QStringLiteral("Тест передачи"));
    QCOMPARE(f.inProgressWindow<QLabel>("line1Label")->text(), line1);
    auto* line2Label = f.inProgressWindow<QLabel>("line2Label");
    // line2 and the errors label are shown only in the row with spoiled attempts.
    QCOMPARE(line2Label->isHidden(), line2.isEmpty());
    if (!line2.isEmpty()) {
        QCOMPARE(line2Label->text(), line2);
    }
    QCOMPARE(f.inProgressWindow<QLabel>("errorsLabel")->isHidden(), line2.isEmpty());
    auto* bar = f.inProgressWindow<QProgressBar>("transferProgressBar");
    QVERIFY(!bar->isHidden());
    // 3000 frames at one bar step per 10 frames fill the bar to its maximum of 300.
    QCOMPARE(bar->maximum(), 300);
    QCOMPARE(bar->value(), 300);
    // The test counts as active until the user dismisses the window; Return does that and clears
    // the flag.
    QVERIFY(f.progressWindow.transferTestActive());

    QTest::keyClick(&window, Qt::Key_Return);
    QVERIFY(!window.isVisible());
    QVERIFY(!f.progressWindow.transferTestActive());
}

void ControllerTestsTest::transferTestEndsWhereTheTerminalFallsSilent() {
    ServiceFixture f;
    // The terminal answers the first 1500 writes; write 1501 and its four resends go unanswered.
    f.fixture.line.addTerminal('H', SmallMemoryType).setFaults(answeringOnly(HalfWay));
    f.select(QStringLiteral("48"));
    QString line1WhileTheBoxIsOpen;
    // Captures line1 while the NoAnswer box is open, to show the failure text is already set
    // before the box appears.
    f.fixture.notifier.onMessage = [&](const QString&) {
        line1WhileTheBoxIsOpen = f.inProgressWindow<QLabel>("line1Label")->text();
    };
    f.click("transferTestButton");

    QList<QByteArray> expected = frames::repeated(frames::acknowledgement(H), HalfWay + 5);
    QCOMPARE(f.frames(), expected);
    QCOMPARE(f.messages(), QStringList{NoAnswer});
    QCOMPARE(line1WhileTheBoxIsOpen, TransferFailed);
    QVERIFY(f.progressWindow.isVisible());
    // 1500 answered frames / 10 = 150 bar steps.
    QCOMPARE(f.inProgressWindow<QProgressBar>("transferProgressBar")->value(), HalfWay / 10);

    // The window comes back to the front once the box is closed: nothing starts again.
    f.progressWindow.windowActivated();
    QCOMPARE(f.frames().size(), expected.size());
    QCOMPARE(f.messages(), QStringList{NoAnswer});
    QCOMPARE(f.inProgressWindow<QLabel>("line1Label")->text(), TransferFailed);
}

void ControllerTestsTest::anotherTransferTestStartsFromZero() {
    ServiceFixture f;
    sim::Terminal& terminal = f.fixture.line.addTerminal('H', SmallMemoryType);
    terminal.setFaults(answeringOnly(HalfWay));
    f.select(QStringLiteral("48"));
    f.click("transferTestButton");
    // Return dismisses the window of the failed first run before the second run starts.
    QTest::keyClick(&f.progressWindow, Qt::Key_Return);
    QVERIFY(!f.progressWindow.isVisible());

    terminal.setFaults({});
    // Clearing the records means frames() and messages() cover only the second run.
    f.fixture.clearRecords();
    QList<int> barAtWrite;
    QString line1AtFirstWrite;
    f.fixture.line.setWriteHook([&](const QByteArray&) {
        if (barAtWrite.isEmpty()) {
            // line1 is read only at the first write of the second run; it must already be back to
            // Wait.
            line1AtFirstWrite = f.inProgressWindow<QLabel>("line1Label")->text();
        }
        barAtWrite.append(f.inProgressWindow<QProgressBar>("transferProgressBar")->value());
    });
    f.click("transferTestButton");

    QCOMPARE(line1AtFirstWrite, Wait);
    // The terminal answers everything now, so the hook fires exactly 3000 times.
    QCOMPARE(barAtWrite.size(), TestFrames);
    QCOMPARE(barAtWrite.first(), 0);
    // Writes 1 to 10 see the bar at 0, and write 11 (index 10) sees 1, after ten answered frames.
    QCOMPARE(barAtWrite.at(10), 1);
    QCOMPARE(f.inProgressWindow<QLabel>("line1Label")->text(), TransferPassed);
    // The no-answer count left by the first run has been reset.
    QCOMPARE(f.fixture.program->exchange().acknowledgedWrite().noAnswerCount(), 0);
    QVERIFY(f.messages().isEmpty());
}

void ControllerTestsTest::stoppingTheTransferTestShowsTheCountsSoFar_data() {
    // Both ways of stopping are covered by the same checks.
    QTest::addColumn<bool>("escape");  // else the close button
    QTest::newRow("close button") << false;
    QTest::newRow("Escape") << true;
}

void ControllerTestsTest::stoppingTheTransferTestShowsTheCountsSoFar() {
    QFETCH(bool, escape);
    ServiceFixture f;
    sim::Terminal& terminal = f.fixture.line.addTerminal('H', SmallMemoryType);
    f.select(QStringLiteral("48"));
    int written = 0;
    f.fixture.line.setWriteHook([&](const QByteArray&) {
        // The 50th attempt is rejected and sent again.
        sim::TerminalFaults faults;
        // The look-ahead matches spoilAttempts: setting the rate after write 49 makes the terminal
        // reject write 50, which is then resent as write 51.
        faults.rejectRate = ++written == 49 ? 1.0 : 0.0;
        terminal.setFaults(faults);
        // The stop happens on the 100th write, while that frame is still unanswered.
        if (written == 100) {
            if (escape) {
                QTest::keyClick(&f.progressWindow, Qt::Key_Escape);
            } else {
                f.progressWindow.close();
            }
        }
    });
    f.click("transferTestButton");

    // The frame in flight was answered; nothing went out after it.
    QCOMPARE(written, 100);
    // The first close or Escape only stops the test; the window stays open and shows the counts.
    QVERIFY(f.progressWindow.isVisible());
    QCOMPARE(f.inProgressWindow<QLabel>("line1Label")->text(),
             QStringLiteral("Непринятых посылок (#): 1"));
    QCOMPARE(f.inProgressWindow<QLabel>("line2Label")->text(),
             QStringLiteral("Испорченных посылок ( ): 0"));
    // When stopped, line2 shows its count even at 0, while the errors label stays hidden.
    QVERIFY(!f.inProgressWindow<QLabel>("line2Label")->isHidden());
    QVERIFY(f.inProgressWindow<QLabel>("errorsLabel")->isHidden());
    // The 100 writes include one rejected attempt, so 99 frames were accepted; 99 / 10 gives 9 bar
    // steps.
    QCOMPARE(f.inProgressWindow<QProgressBar>("transferProgressBar")->value(), 9);
    QVERIFY(f.messages().isEmpty());

    // Once stopped, closing closes.
    f.progressWindow.close();
    QVERIFY(!f.progressWindow.isVisible());
    QVERIFY(!f.progressWindow.transferTestActive());
}

void ControllerTestsTest::restartWaitAfterATransferTestWithErrors() {
    ServiceFixture f;
    sim::Terminal& terminal = f.fixture.line.addTerminal('G', SmallMemoryType);
    // No index is selected, so the program talks to the terminal at 'G'. Write 100 goes
    // unanswered, so the run ends with errors and the errors label shows.
    spoilAttempts(f, terminal, {}, {100}, {});
    f.click("transferTestButton");
    QVERIFY(!f.inProgressWindow<QLabel>("errorsLabel")->isHidden());
    QTest::keyClick(&f.progressWindow, Qt::Key_Return);

    // The hook and the faults are removed so the reset runs against a terminal that answers
    // normally.
    f.fixture.line.setWriteHook({});
    terminal.setFaults({});
    // The progress window used for the transfer test must serve the reset's restart wait too.
    AppearanceLog progress(f.progressWindow, f.fixture.line);
    f.click("resetToFactoryButton");
    verifyRestartWait(progress.appearances, QStringLiteral("Установка исходных параметров"));
}

void ControllerTestsTest::progressWindowKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");

    // Return and keypad Enter both dismiss the progress window; Escape and ordinary keys leave it
    // open.
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("a letter") << int(Qt::Key_A) << false;
}

void ControllerTestsTest::progressWindowKeys() {
    QFETCH(int, key);
    QFETCH(bool, closes);

    ServiceFixture f;
    // The window is shown directly with no operation running, so only its key handling is tested.
    f.progressWindow.show();
    QTest::keyClick(&f.progressWindow, Qt::Key(key));
    QCOMPARE(f.progressWindow.isVisible(), !closes);
}

QTEST_MAIN(ControllerTestsTest)
#include "tst_controllertests.moc"
