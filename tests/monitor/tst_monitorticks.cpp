/*
 * Drives the monitor part of the program's window through MonitorWindowTestBase, starting a fresh
 * program for each test and ending it afterwards. Tests click buttons and run monitor ticks on a
 * simulated line, then check the timer, buttons, pane, shown runs, written frames and messages.
 * They cover the monitor's states, which bytes a tick shows, how sensor packets are answered with
 * acknowledgement frames echoed in red, and that continuous traffic is taken in short ticks. They
 * also check that a tick never takes the answer of a running exchange, and that the user's keys in
 * the pane do not change where new bytes go.
 */
#include "MonitorWindowFixture.h"

// The monitor started and stopped: what each tick takes in, the sensor packets it answers,
// and the user's keys between ticks.
class MonitorTicksTest : public MonitorWindowTestBase {
    Q_OBJECT
private Q_SLOTS:
    void init() { startProgram(); }
    void cleanup() { endProgram(); }

    void monitorStates_data();
    void monitorStates();
    void bytesFromBeforeStartAreNeverShown();
    void sensorPacketsInATick_data();
    void sensorPacketsInATick();
    void trafficRightAfterAnAcknowledgementFollowsItsEcho();
    void answersTheSimulatedTerminalsPackets_data();
    void answersTheSimulatedTerminalsPackets();
    void continuousTrafficIsTakenTickByTickWithoutLoss();
    void noTickTakesAnExchangesAnswer();
    void userKeysBeforeTheNextTick_data();
    void userKeysBeforeTheNextTick();
    void withNoPortOpen();
};

void MonitorTicksTest::monitorStates_data() {
    QTest::addColumn<QStringList>("steps");  // buttons, or "receive" for a tick bringing "abc"
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("paneEnabled");
    QTest::addColumn<bool>("windowColour");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");

    // "focus" names the widget that holds keyboard focus after the steps, or "none".
    QTest::newRow("never started") << QStringList{} << false << false << false << ""
                                   << "none";
    QTest::newRow("started") << QStringList{"startMonitorButton"} << true << true << true << ""
                             << "trafficPane";
    QTest::newRow("running") << QStringList{"startMonitorButton", "receive"} << true << true << true << "abc"
                             << "trafficPane";
    // Stopping leaves the pane enabled with its text, and focus moves to the window.
    QTest::newRow("stopped keeps the pane")
        << QStringList{"startMonitorButton", "receive", "stopMonitorButton"} << false << true << true << "abc"
        << "window";
    QTest::newRow("cleared while running")
        << QStringList{"startMonitorButton", "receive", "clearMonitorButton"} << true << true << true << ""
        << "trafficPane";
    // Clearing after a stop disables the pane, yet it keeps the window colour it got at the start.
    QTest::newRow("cleared while stopped")
        << QStringList{"startMonitorButton", "receive", "stopMonitorButton", "clearMonitorButton"} << false << false << true
        << ""
        << "clearMonitorButton";
    // Before any start the pane has the menu colour and stays disabled, even after Clear.
    QTest::newRow("cleared before any start")
        << QStringList{"clearMonitorButton"} << false << false << false << ""
        << "clearMonitorButton";
    QTest::newRow("started again appends")
        << QStringList{"startMonitorButton", "receive", "stopMonitorButton", "startMonitorButton", "receive"} << true << true
        << true << "abcabc"
        << "trafficPane";
    QTest::newRow("cleared while running, then more")
        << QStringList{"startMonitorButton", "receive", "clearMonitorButton", "receive"} << true << true << true
        << "abc"
        << "trafficPane";
}

void MonitorTicksTest::monitorStates() {
    QFETCH(QStringList, steps);
    QFETCH(bool, running);
    QFETCH(bool, paneEnabled);
    QFETCH(bool, windowColour);
    QFETCH(QString, text);
    QFETCH(QString, focus);

    // Steps run in order: "receive" brings bytes through a tick, and any other step clicks the
    // button of that name.
    for (const QString& step : steps) {
        if (step == QLatin1String("receive")) {
            receive("abc");
        } else {
            click(step.toLatin1().constData());
        }
    }
    QCOMPARE(fixture_->window().monitorControls().timer().isActive(), running);
    // The timer period is 100 ms whether it runs or not.
    QCOMPARE(fixture_->window().monitorControls().timer().interval(), 100);
    QCOMPARE(fixture_->find<QPushButton>("startMonitorButton")->isEnabled(), !running);
    QCOMPARE(fixture_->find<QPushButton>("stopMonitorButton")->isEnabled(), running);
    QCOMPARE(pane()->isEnabled(), paneEnabled);
    QCOMPARE(fieldBackground(pane()), windowColour ? systemWindowColour() : systemMenuColour());
    QCOMPARE(shownText(pane()), text);
    // The monitor's end must match the shown text's length in every state.
    QCOMPARE(monitorEnd(), int(text.size()));
    QCOMPARE(focusOf(*fixture_), focus);
    // None of these steps writes a frame to the line.
    QVERIFY(fixture_->frames().isEmpty());
}

void MonitorTicksTest::bytesFromBeforeStartAreNeverShown() {
    // These bytes arrive before Start, and the first tick after Start must not show them.
    arrived("old");
    click("startMonitorButton");
    tick();
    QCOMPARE(shownText(pane()), QString());

    receive("new");
    QCOMPARE(shownText(pane()), QStringLiteral("new"));
}

void MonitorTicksTest::sensorPacketsInATick_data() {
    QTest::addColumn<QList<QByteArray>>("ticks");  // the bytes that have arrived before each tick
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QList<QByteArray>>("frames");

    const QByteArray packetG = hex("FFFFFFFF4747313F");
    QTest::newRow("packet answered")
        << QList<QByteArray>{packetG} << true
        << QStringList{QStringLiteral("black:яяяяGG1?"), QStringLiteral("red:яяяяGG+?")}
        << QList<QByteArray>{acknowledgement('G')};
    QTest::newRow("packet left alone when not asked")
        << QList<QByteArray>{packetG} << false << QStringList{QStringLiteral("black:яяяяGG1?")}
        << QList<QByteArray>{};
    // The '?' is appended as text, after the hex data bytes.
    QTest::newRow("long packet answered")
        << QList<QByteArray>{hex("FFFFFFFF484831323334353637") + "?"} << true
        << QStringList{QStringLiteral("black:яяяяHH1234567?"), QStringLiteral("red:яяяяHH+?")}
        << QList<QByteArray>{acknowledgement('H')};
    // A packet whose '?' comes in the next tick is shown but never answered.
    QTest::newRow("packet split between ticks")
        << QList<QByteArray>{hex("FFFFFFFF474731"), "?"} << true
        << QStringList{QStringLiteral("black:яяяяGG1?")} << QList<QByteArray>{};
    // "12" before the packet stays in the same black run, while "xyz" after it is not shown.
    QTest::newRow("bytes after the packet are dropped by the acknowledgement")
        << QList<QByteArray>{"12" + packetG + "xyz"} << true
        << QStringList{QStringLiteral("black:12яяяяGG1?"), QStringLiteral("red:яяяяGG+?")}
        << QList<QByteArray>{acknowledgement('G')};
    QTest::newRow("traffic after an answered packet follows its echo")
        << QList<QByteArray>{packetG, "xyz"} << true
        << QStringList{QStringLiteral("black:яяяяGG1?"), QStringLiteral("red:яяяяGG+?"),
                       QStringLiteral("black:xyz")}
        << QList<QByteArray>{acknowledgement('G')};
    // Nobody answers to 'Q': five attempts, nothing reported.
    QTest::newRow("unanswered acknowledgement")
        << QList<QByteArray>{hex("FFFFFFFF5151313F")} << true
        << QStringList{QStringLiteral("black:яяяяQQ1?"), QStringLiteral("red:яяяяQQ+?")}
        << QList<QByteArray>(5, acknowledgement('Q'));
}

void MonitorTicksTest::sensorPacketsInATick() {
    QFETCH(QList<QByteArray>, ticks);
    QFETCH(bool, answer);
    QFETCH(QStringList, runs);
    QFETCH(QList<QByteArray>, frames);

    fixture_->find<QCheckBox>("answerSensorsBox")->setChecked(answer);
    click("startMonitorButton");
    for (const QByteArray& bytes : ticks) {
        receive(bytes);
    }
    // "black:" runs are received bytes, and "red:" runs are the echo of the acknowledgement sent.
    QCOMPARE(paneRuns(pane()), runs);
    QCOMPARE(fixture_->frames(), frames);
    QCOMPARE(monitorEnd(), int(shownText(pane()).size()));
    // No message is shown, even when every attempt went unanswered.
    QVERIFY(fixture_->notifier.messages.isEmpty());
}

void MonitorTicksTest::trafficRightAfterAnAcknowledgementFollowsItsEcho() {
    fixture_->find<QCheckBox>("answerSensorsBox")->setChecked(true);
    click("startMonitorButton");
    // "xyz" comes in just after 'G' answered the acknowledgement, within the same tick.
    fixture_->line.setWriteHook([this](const QByteArray&) {
        fixture_->line.injectBytesAfter("xyz", 6'000);
        fixture_->line.setWriteHook({});
    });
    receive(hex("FFFFFFFF4747313F"));

    QCOMPARE(paneRuns(pane()), (QStringList{QStringLiteral("black:яяяяGG1?"),
                                            QStringLiteral("red:яяяяGG+?"), "black:xyz"}));
    // 19 = 8 for the packet, 8 for the echo and 3 for "xyz".
    QCOMPARE(monitorEnd(), 19);
}

void MonitorTicksTest::answersTheSimulatedTerminalsPackets_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("asked to answer") << true;
    QTest::newRow("not asked") << false;
}

void MonitorTicksTest::answersTheSimulatedTerminalsPackets() {
    QFETCH(bool, answer);

    // 'G' sends its short packet every 0.8 s, 'H' the long one every 1.3 s.
    sim::TerminalFaults shortPackets;
    // Each fault holds a period in microseconds and the packet's data bytes.
    shortPackets.sensorPackets = {800'000, "1"};
    fixture_->line.terminalWithIndex('G')->setFaults(shortPackets);
    sim::TerminalFaults longPackets;
    longPackets.sensorPackets = {1'300'000, "1234567"};
    fixture_->line.terminalWithIndex('H')->setFaults(longPackets);
    fixture_->find<QCheckBox>("answerSensorsBox")->setChecked(answer);
    click("startMonitorButton");
    const std::int64_t started = fixture_->line.nowUs();
    // Ticks run until 3.7 s of simulated time have passed since Start.
    while (fixture_->line.nowUs() < started + 3'700'000) {
        tick();
    }

    // By 3.7 s: G at 0.8, 1.6, 2.4 and 3.2 s; H at 1.3 and 2.6 s.
    const QString packetG = QStringLiteral("яяяяGG1?");
    const QString packetH = QStringLiteral("яяяяHH1234567?");
    QStringList runs;
    QList<QByteArray> frames;
    QString traffic;
    // The packets in order of time: G 0.8, H 1.3, G 1.6, G 2.4, H 2.6, G 3.2.
    for (char index : {'G', 'H', 'G', 'G', 'H', 'G'}) {
        traffic += index == 'G' ? packetG : packetH;
        // When answering, each packet has its own black run followed by its red echo; otherwise
        // all six packets fill a single black run.
        if (answer) {
            runs << QStringLiteral("black:") + traffic
                 << QStringLiteral("red:яяяя%1%1+?").arg(QLatin1Char(index));
            frames << acknowledgement(index);
            traffic.clear();
        }
    }
    if (!answer) {
        runs << QStringLiteral("black:") + traffic;
    }
    QCOMPARE(paneRuns(pane()).join(QLatin1Char('|')), runs.join(QLatin1Char('|')));
    QCOMPARE(fixture_->frames(), frames);

    int acknowledgementsHeard = 0;
    for (const sim::TerminalEvent& event : fixture_->line.bus().takeEvents()) {
        // Each answered packet leaves one bus event that mentions an acknowledgement, so there are
        // six when asked to answer and none otherwise.
        acknowledgementsHeard += event.text.contains(QStringLiteral("acknowledge"));
    }
    QCOMPARE(acknowledgementsHeard, answer ? 6 : 0);
}

void MonitorTicksTest::continuousTrafficIsTakenTickByTickWithoutLoss() {
    // Five seconds of traffic with no gap, starting now.
    QByteArray traffic;
    // 4800 letters cycling from A to Z, so a lost or repeated stretch shows in the text.
    for (int i = 0; i < 4800; ++i) {
        traffic.append(char('A' + i % 26));
    }
    click("startMonitorButton");
    fixture_->line.injectBytesAfter(traffic, 0);

    int ticks = 0;
    QString shown;
    do {
        const std::int64_t before = fixture_->line.nowUs();
        tick();
        ++ticks;
        // Each tick ends after about two reads' waits, however much keeps coming.
        QVERIFY(fixture_->line.nowUs() - before < 210'000);
        shown = shownText(pane());
    } while (shown.size() < traffic.size() && ticks < 100);

    QCOMPARE(shown, QString::fromLatin1(traffic));
}

void MonitorTicksTest::noTickTakesAnExchangesAnswer() {
    // A fixture of its own with terminal 'G', separate from the one the base class starts.
    ProgramFixture fixture;
    fixture.line.addTerminal('G', 0x33);
    fixture.find<QPushButton>("startMonitorButton")->click();
    // Clearing the records leaves only the read's frames to count.
    fixture.clearRecords();

    // The timer fires while the read waits for its answer.
    fixture.line.setWriteHook(
        [&fixture](const QByteArray&) { fixture.window().monitorControls().monitorTick(); });
    fixture.find<QPushButton>("readSettingsButton")->click();

    // A single frame means the read was answered at its first attempt, because the tick left the
    // answer to the read.
    QCOMPARE(fixture.frames().size(), 1);
    QCOMPARE(fixture.notifier.messages, QStringList{});
    QCOMPARE(fixture.find<QLineEdit>("modelEdit")->text(), QStringLiteral("-----"));
    // The answer's bytes do not show in the pane.
    QCOMPARE(shownText(fixture.find<TrafficTextWidget>("trafficPane")), QString());
}

void MonitorTicksTest::userKeysBeforeTheNextTick_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");

    // Nobody types into the pane, so the next bytes always go in at the end of its text.
    QTest::newRow("typing after the traffic") << "type"
                                              << "abcd";
    QTest::newRow("typing, stopped and started again") << "type, restart"
                                                       << "abcd";
    QTest::newRow("all selected, Delete and Backspace") << "delete all"
                                                        << "abcd";
    QTest::newRow("the end selected and cut, caret at the start") << "cut the end"
                                                                  << "abcd";
    // Clear empties the pane, so only "d" remains.
    QTest::newRow("cleared") << "clear"
                             << "d";
}

void MonitorTicksTest::userKeysBeforeTheNextTick() {
    QFETCH(QString, keys);
    QFETCH(QString, text);

    click("startMonitorButton");
    receive("abc");
    if (keys.startsWith(QLatin1String("type"))) {
        QTest::keyClicks(pane(), "xy");
        QTest::keyClick(pane(), Qt::Key_Return);
    } else if (keys == QLatin1String("delete all")) {
        QTest::keyClick(pane(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pane(), Qt::Key_Delete);
        QTest::keyClick(pane(), Qt::Key_Backspace);
    } else if (keys == QLatin1String("cut the end")) {
        // Left moves the caret back one; Shift+End selects the last character, Ctrl+X cuts it and
        // Ctrl+Home puts the caret at the start.
        QTest::keyClick(pane(), Qt::Key_Left);
        QTest::keyClick(pane(), Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(pane(), Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(pane(), Qt::Key_Home, Qt::ControlModifier);
    } else {
        click("clearMonitorButton");
    }
    // Only the "type, restart" row stops and starts again.
    if (keys.endsWith(QLatin1String("restart"))) {
        click("stopMonitorButton");
        click("startMonitorButton");
    }
    receive("d");
    // Except after Clear, the text is "abcd": none of the keys changed the pane's text or where
    // "d" went.
    QCOMPARE(shownText(pane()), text);
    QCOMPARE(monitorEnd(), int(text.size()));
}

void MonitorTicksTest::withNoPortOpen() {
    ProgramFixture fixture(QString{});
    // These bytes are on the line before Start, yet with no port open none of them are shown.
    fixture.line.injectBytes("abc", fixture.line.nowUs());
    QTest::mouseClick(fixture.find<QPushButton>("startMonitorButton"), Qt::LeftButton);
    // The tick is run directly instead of waiting for the timer.
    fixture.window().monitorControls().monitorTick();
    QTest::mouseClick(fixture.find<QPushButton>("sendTextButton"), Qt::LeftButton);

    // The monitor runs and shows nothing; the echo is shown though nothing went out.
    QVERIFY(fixture.window().monitorControls().timer().isActive());
    // Only the red echo shows; no received run appears.
    QCOMPARE(paneRuns(fixture.find<TrafficTextWidget>("trafficPane")),
             QStringList{QStringLiteral("red:яяяя")});
    QVERIFY(fixture.line.writes().empty());
    QVERIFY(fixture.notifier.messages.isEmpty());
}

QTEST_MAIN(MonitorTicksTest)
#include "tst_monitorticks.moc"
