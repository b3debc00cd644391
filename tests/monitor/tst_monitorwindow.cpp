// The line monitor and the raw sends, through the main window on the simulated line.
#include "AtSpiTextAttributes.h"
#include "ProgramFixture.h"
#include "Timing.h"
#include "monitor/LineMonitor.h"
#include "monitor/RawSender.h"
#include "monitor/TrafficCharacters.h"
#include "monitor/TrafficFile.h"
#include "serial/PortStore.h"
#include "ui/FieldColours.h"
#include "ui/MonitorControls.h"
#include "ui/TrafficRowsWidget.h"
#include "ui/TrafficTextWidget.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

using namespace kalvor;

namespace {

// Expected pane texts use this character wherever a received byte or an added check byte is 0x00,
// as in the "preamble with the check byte" row of sendString_data.
const QString Zwsp = QString(QChar(0x200B));  // how the pane shows the byte 0x00

// Turns a string of hex digits into raw bytes; for example "FFFFFFFF4747313F" gives eight bytes,
// four 0xFF followed by 'G', 'G', '1' and '?'.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// Builds the frame the program writes to answer a sensor packet: four 0xFF bytes, the index byte
// twice, then 2B 3F 14. For 'G' that is FF FF FF FF 47 47 2B 3F 14, nine bytes in all.
QByteArray acknowledgement(char index) {
    return hex("FFFFFFFF") + QByteArray(2, index) + hex("2B3F14");
}

// The pane as a screen reader reads it.
QAccessibleTextInterface* accessibleText(QWidget* pane) {
    // The accessible interface can be null, and then so is the returned text interface.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pane);
    return accessible != nullptr ? accessible->textInterface() : nullptr;
}

QString shownText(QWidget* pane) {
    // Reads the whole text from offset 0 up to the character count, the same span a screen reader
    // would fetch.
    QAccessibleTextInterface* text = accessibleText(pane);
    return text->text(0, text->characterCount());
}

// The pane's text as runs of one colour, "black:..." or "red:...", as a screen reader gets it.
QStringList paneRuns(QWidget* pane) {
    // Walks the text one attribute range at a time. Each call to attributes() reports the range
    // that holds offset, and the next pass starts where that range ends.
    QAccessibleTextInterface* text = accessibleText(pane);
    QStringList runs;
    QString lastColour;
    int start = 0;
    int end = 0;
    for (int offset = 0; offset < text->characterCount(); offset = end) {
        const QString colour = atSpiTextAttributes(text->attributes(offset, &start, &end))
                                   .value(QStringLiteral("fg-color"), QStringLiteral("none"));
        // A range that does not begin at offset, or that is empty, would stop the loop from
        // advancing. It is returned as a single error entry so the comparison fails and shows
        // where it happened.
        if (start != offset || end <= offset) {
            return {
                QStringLiteral("bad attribute range %1-%2 at %3").arg(start).arg(end).arg(offset)};
        }
        // Any colour other than pure black or pure red is kept as its raw "r,g,b" value, so an
        // unexpected colour appears in the failure output.
        const QString name = colour == QLatin1String("0,0,0")     ? QStringLiteral("black")
                             : colour == QLatin1String("255,0,0") ? QStringLiteral("red")
                                                                  : colour;
        // Neighbouring ranges that map to the same name are joined into one run. For example "abc"
        // received and then "яяяя" echoed gives {"black:abc", "red:яяяя"}, however many ranges the
        // widget reports.
        if (name == lastColour) {
            runs.last() += text->text(start, end);
        } else {
            runs.append(name + QLatin1Char(':') + text->text(start, end));
            lastColour = name;
        }
    }
    return runs;
}

// Returns "none" when nothing has focus, "window" when the main window itself has it, and
// otherwise the focused widget's object name, which matches the names the test data uses.
QString focusOf(ProgramFixture& fixture) {
    QWidget* focused = fixture.window().focusWidget();
    if (focused == nullptr) {
        return QStringLiteral("none");
    }
    return focused == &fixture.window() ? QStringLiteral("window") : focused->objectName();
}

}  // namespace

// Each test drives the real main window through a ProgramFixture whose simulated line carries the
// terminals set up in init(). Data rows run with a fresh fixture and a fresh temporary folder.
class MonitorWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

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
    void longTrafficIsOneTextWrappedAtThePanesWidth();
    void theViewFollowsTheEndUnlessScrolledBack();
    void theScreenShowsWhatAFreshDrawingShows_data();
    void theScreenShowsWhatAFreshDrawingShows();
    void accessibleTextIsTheTrafficWithTheColourOfEachRun();
    void copyGivesTheSelectedBytesText_data();
    void copyGivesTheSelectedBytesText();
    void clearEmptiesTextSelectionAndView();
    void viewsRedrawTheSameHeldBytes();
    void rowsAreSelectedAndCopiedWhole();
    void saveLog_data();
    void saveLog();

    void sendString_data();
    void sendString();
    void enterInTheTextSendsAndKeepsTheFocus();
    void aLongTextIsSentWhole();
    void echoFollowsTheReceivedTraffic();
    void sendFile_data();
    void sendFile();
    void sendFileRemembersTheChoiceAndReadsTheFileAfresh();
    void stopEndsALongFile_data();
    void stopEndsALongFile();
    void cancelledFileDialogSendsNothing();
    void unreadableFile_data();
    void unreadableFile();
    void withNoPortOpen();

private:
    void click(const char* name) {
        // Clicks the centre of the named button, so it goes through the same signal path as a
        // user's click.
        QTest::mouseClick(fixture_->find<QPushButton>(name), Qt::LeftButton);
    }
    // Runs one monitor tick directly instead of waiting for the timer, so each test decides
    // exactly when the monitor reads from the line.
    void tick() { fixture_->window().monitorControls().monitorTick(); }
    // Bytes that have all arrived by now.
    void arrived(const QByteArray& bytes) {
        // Backdates the injection so the last byte finishes before now. The start is set earlier
        // than now by the bytes' whole time on the line at the default baud, plus 1 µs. For 3
        // bytes that is three byte times and 1 µs before now.
        const auto lineTimeUs = std::int64_t(bytes.size() * sim::byteTimeUs(sim::DefaultBaud));
        fixture_->line.injectBytes(bytes, fixture_->line.nowUs() - lineTimeUs - 1);
    }
    void receive(const QByteArray& bytes) {
        // Arrival comes before the tick, so the tick finds every byte already on the line.
        arrived(bytes);
        tick();
    }
    QString writeFile(const QString& name, const QByteArray& content) {
        // The file goes in the per-test temporary folder. qFatal stops the whole run if the file
        // cannot be opened or is written short.
        const QString path = files_->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write the test file");
        }
        return path;
    }
    // The text view is found by its object name "RichEdit1", and the row view (hex, time stamps,
    // frames) by "trafficRows".
    TrafficTextWidget* pane() const { return fixture_->find<TrafficTextWidget>("RichEdit1"); }
    TrafficRowsWidget* rowsPane() const { return fixture_->find<TrafficRowsWidget>("trafficRows"); }
    QStringList shownRows() const {
        QStringList rows;
        // rows() can be null when the row view holds no rows yet; the loop then yields an empty
        // list.
        const TrafficRows* shown = rowsPane()->rows();
        for (qint64 row = 0; shown != nullptr && row < shown->rowCount(); ++row) {
            rows << shown->row(row).text;
        }
        return rows;
    }
    void chooseView(const char* item) { fixture_->find<QAction>(item)->trigger(); }
    // The display's monitor end is the count of characters the monitor has put in the pane. Tests
    // compare it with the shown text's length.
    int monitorEnd() { return int(fixture_->window().monitorControls().display().monitorEnd()); }
    // Laid out at the pane's real size, as only a shown window is.
    void showWindow() { fixture_->window().show(); }
    // Each trigger of "N4" toggles the check-byte option. Two clicks therefore leave it off again,
    // as the "option ticked and unticked again" row of sendString_data shows.
    void chooseAddCheckBytes(int clicks) {
        for (int i = 0; i < clicks; ++i) {
            fixture_->find<QAction>("N4")->trigger();
        }
    }

    // Rebuilt in init() for every test function and data row, and destroyed in cleanup().
    std::unique_ptr<ProgramFixture> fixture_;
    // Holds the files a test writes or expects; it is removed with the object in cleanup().
    std::unique_ptr<QTemporaryDir> files_;
};

void MonitorWindowTest::init() {
    // Opens "COM1" on a simulated line with two terminals, 'G' and 'H'. Tests that need other
    // terminals or no port build their own ProgramFixture.
    fixture_ = std::make_unique<ProgramFixture>(QStringLiteral("COM1"), [](sim::VirtualLine& line) {
        line.addTerminal('G', 0x33);
        line.addTerminal('H', 0x34);
    });
    files_ = std::make_unique<QTemporaryDir>();
}

void MonitorWindowTest::cleanup() {
    // The fixture goes first, so the program can drop whatever it holds in the temporary folder
    // before that folder is removed.
    fixture_.reset();
    files_.reset();
}

void MonitorWindowTest::monitorStates_data() {
    // Button10 starts the monitor, Button13 stops it and Button11 clears it. Each step is applied
    // in order, then the final state is checked.
    QTest::addColumn<QStringList>("steps");  // buttons, or "receive" for a tick bringing "abc"
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("paneEnabled");
    QTest::addColumn<bool>("windowColour");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");

    // Before any start the pane is disabled, keeps the menu colour and nothing has focus.
    QTest::newRow("never started") << QStringList{} << false << false << false << ""
                                   << "none";
    QTest::newRow("started") << QStringList{"Button10"} << true << true << true << ""
                             << "RichEdit1";
    QTest::newRow("running") << QStringList{"Button10", "receive"} << true << true << true << "abc"
                             << "RichEdit1";
    // Stopping leaves the text and an enabled pane, and moves the focus to the window itself.
    QTest::newRow("stopped keeps the pane")
        << QStringList{"Button10", "receive", "Button13"} << false << true << true << "abc"
        << "window";
    QTest::newRow("cleared while running")
        << QStringList{"Button10", "receive", "Button11"} << true << true << true << ""
        << "RichEdit1";
    // Clearing a stopped monitor disables the pane but keeps the window colour it got when
    // started. The focus stays on the clear button.
    QTest::newRow("cleared while stopped")
        << QStringList{"Button10", "receive", "Button13", "Button11"} << false << false << true
        << ""
        << "Button11";
    QTest::newRow("cleared before any start")
        << QStringList{"Button11"} << false << false << false << ""
        << "Button11";
    // Restarting does not empty the pane: the second "abc" is appended to the first.
    QTest::newRow("started again appends")
        << QStringList{"Button10", "receive", "Button13", "Button10", "receive"} << true << true
        << true << "abcabc"
        << "RichEdit1";
    QTest::newRow("cleared while running, then more")
        << QStringList{"Button10", "receive", "Button11", "receive"} << true << true << true
        << "abc"
        << "RichEdit1";
}

void MonitorWindowTest::monitorStates() {
    QFETCH(QStringList, steps);
    QFETCH(bool, running);
    QFETCH(bool, paneEnabled);
    QFETCH(bool, windowColour);
    QFETCH(QString, text);
    QFETCH(QString, focus);

    for (const QString& step : steps) {
        if (step == QLatin1String("receive")) {
            receive("abc");
        } else {
            // Step names are plain ASCII object names, so toLatin1 loses nothing.
            click(step.toLatin1().constData());
        }
    }
    QCOMPARE(fixture_->window().monitorControls().timer().isActive(), running);
    // The timer keeps its 100 ms interval whether it runs or not.
    QCOMPARE(fixture_->window().monitorControls().timer().interval(), 100);
    // Start and Stop are always enabled the opposite way round from each other.
    QCOMPARE(fixture_->find<QPushButton>("Button10")->isEnabled(), !running);
    QCOMPARE(fixture_->find<QPushButton>("Button13")->isEnabled(), running);
    QCOMPARE(pane()->isEnabled(), paneEnabled);
    QCOMPARE(fieldBackground(pane()), windowColour ? systemWindowColour() : systemMenuColour());
    QCOMPARE(shownText(pane()), text);
    // Each received byte takes one character in the pane, so the monitor end must equal the shown
    // text's length.
    QCOMPARE(monitorEnd(), int(text.size()));
    QCOMPARE(focusOf(*fixture_), focus);
    // None of these steps may write anything to the line.
    QVERIFY(fixture_->frames().isEmpty());
}

void MonitorWindowTest::bytesFromBeforeStartAreNeverShown() {
    // These bytes are already on the line before the start, and the first tick after the start
    // must drop them.
    arrived("old");
    click("Button10");
    tick();
    QCOMPARE(shownText(pane()), QString());

    receive("new");
    QCOMPARE(shownText(pane()), QStringLiteral("new"));
}

void MonitorWindowTest::sensorPacketsInATick_data() {
    // Each entry is injected and followed by its own tick. "answer" sets CheckBox26, which makes
    // the program answer sensor packets.
    QTest::addColumn<QList<QByteArray>>("ticks");  // the bytes that have arrived before each tick
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QList<QByteArray>>("frames");

    // Shown as "яяяяGG1?": each 0xFF byte appears as "я".
    const QByteArray packetG = hex("FFFFFFFF4747313F");
    QTest::newRow("packet answered")
        << QList<QByteArray>{packetG} << true
        << QStringList{QStringLiteral("black:яяяяGG1?"), QStringLiteral("red:яяяяGG+?")}
        << QList<QByteArray>{acknowledgement('G')};
    QTest::newRow("packet left alone when not asked")
        << QList<QByteArray>{packetG} << false << QStringList{QStringLiteral("black:яяяяGG1?")}
        << QList<QByteArray>{};
    QTest::newRow("long packet answered")
        << QList<QByteArray>{hex("FFFFFFFF484831323334353637") + "?"} << true
        << QStringList{QStringLiteral("black:яяяяHH1234567?"), QStringLiteral("red:яяяяHH+?")}
        << QList<QByteArray>{acknowledgement('H')};
    // When the packet is split over two ticks, neither tick sees it whole, so no acknowledgement
    // is written and no red run appears.
    QTest::newRow("packet split between ticks")
        << QList<QByteArray>{hex("FFFFFFFF474731"), "?"} << true
        << QStringList{QStringLiteral("black:яяяяGG1?")} << QList<QByteArray>{};
    // "12" before the packet is shown, but "xyz" after it in the same tick is absent from the pane
    // once the acknowledgement is sent.
    QTest::newRow("bytes after the packet are dropped by the acknowledgement")
        << QList<QByteArray>{"12" + packetG + "xyz"} << true
        << QStringList{QStringLiteral("black:12яяяяGG1?"), QStringLiteral("red:яяяяGG+?")}
        << QList<QByteArray>{acknowledgement('G')};
    // When "xyz" arrives in the next tick, it is shown after the red echo of the acknowledgement.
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

void MonitorWindowTest::sensorPacketsInATick() {
    QFETCH(QList<QByteArray>, ticks);
    QFETCH(bool, answer);
    QFETCH(QStringList, runs);
    QFETCH(QList<QByteArray>, frames);

    // The option is set before the start, so the first tick already answers or ignores packets.
    fixture_->find<QCheckBox>("CheckBox26")->setChecked(answer);
    click("Button10");
    for (const QByteArray& bytes : ticks) {
        receive(bytes);
    }
    QCOMPARE(paneRuns(pane()), runs);
    QCOMPARE(fixture_->frames(), frames);
    QCOMPARE(monitorEnd(), int(shownText(pane()).size()));
    // Even the unanswered row must raise no message.
    QVERIFY(fixture_->notifier.messages.isEmpty());
}

void MonitorWindowTest::trafficRightAfterAnAcknowledgementFollowsItsEcho() {
    fixture_->find<QCheckBox>("CheckBox26")->setChecked(true);
    click("Button10");
    // "xyz" comes in just after 'G' answered the acknowledgement, within the same tick.
    fixture_->line.setWriteHook([this](const QByteArray&) {
        fixture_->line.injectBytesAfter("xyz", 6'000);
        fixture_->line.setWriteHook({});
    });
    receive(hex("FFFFFFFF4747313F"));

    QCOMPARE(paneRuns(pane()), (QStringList{QStringLiteral("black:яяяяGG1?"),
                                            QStringLiteral("red:яяяяGG+?"), "black:xyz"}));
    // 19 = 8 black characters of the packet + 8 red of its echo + 3 black of "xyz".
    QCOMPARE(monitorEnd(), 19);
}

void MonitorWindowTest::answersTheSimulatedTerminalsPackets_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("asked to answer") << true;
    QTest::newRow("not asked") << false;
}

void MonitorWindowTest::answersTheSimulatedTerminalsPackets() {
    QFETCH(bool, answer);

    // 'G' sends its short packet every 0.8 s, 'H' the long one every 1.3 s.
    sim::TerminalFaults shortPackets;
    // Period in microseconds and packet payload: 800'000 µs is 0.8 s, and the payload is "1".
    shortPackets.sensorPackets = {800'000, "1"};
    fixture_->line.terminalWithIndex('G')->setFaults(shortPackets);
    sim::TerminalFaults longPackets;
    longPackets.sensorPackets = {1'300'000, "1234567"};
    fixture_->line.terminalWithIndex('H')->setFaults(longPackets);
    fixture_->find<QCheckBox>("CheckBox26")->setChecked(answer);
    click("Button10");
    const std::int64_t started = fixture_->line.nowUs();
    // This loop ends only because every tick moves the simulated clock forward.
    while (fixture_->line.nowUs() < started + 3'700'000) {
        tick();
    }

    // By 3.7 s: G at 0.8, 1.6, 2.4 and 3.2 s; H at 1.3 and 2.6 s.
    const QString packetG = QStringLiteral("яяяяGG1?");
    const QString packetH = QStringLiteral("яяяяHH1234567?");
    QStringList runs;
    QList<QByteArray> frames;
    QString traffic;
    // With answering on, each packet is followed by its own red echo and the black text starts
    // afresh. With answering off, all six packets collect into one black run, added after the
    // loop.
    for (char index : {'G', 'H', 'G', 'G', 'H', 'G'}) {
        traffic += index == 'G' ? packetG : packetH;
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
    // Joining with '|' makes a failed comparison show every run in one readable string.
    QCOMPARE(paneRuns(pane()).join(QLatin1Char('|')), runs.join(QLatin1Char('|')));
    QCOMPARE(fixture_->frames(), frames);

    int acknowledgementsHeard = 0;
    for (const sim::TerminalEvent& event : fixture_->line.bus().takeEvents()) {
        // Counts the terminals' bus events that report hearing an acknowledgement. There are six,
        // one per packet, only when answering is on.
        acknowledgementsHeard += event.text.contains(QStringLiteral("acknowledge"));
    }
    QCOMPARE(acknowledgementsHeard, answer ? 6 : 0);
}

void MonitorWindowTest::continuousTrafficIsTakenTickByTickWithoutLoss() {
    // Five seconds of traffic with no gap, starting now.
    QByteArray traffic;
    // 4800 bytes cycling A to Z, so a lost or doubled byte changes the shown text.
    for (int i = 0; i < 4800; ++i) {
        traffic.append(char('A' + i % 26));
    }
    click("Button10");
    // Unlike arrived(), these bytes start now and keep arriving while the ticks run.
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

void MonitorWindowTest::noTickTakesAnExchangesAnswer() {
    // Builds its own fixture with only terminal 'G', so the records can be cleared after the start
    // and only Button3's exchange is counted.
    ProgramFixture fixture;
    fixture.line.addTerminal('G', 0x33);
    fixture.find<QPushButton>("Button10")->click();
    fixture.clearRecords();

    // The timer fires while the read waits for its answer.
    fixture.line.setWriteHook(
        [&fixture](const QByteArray&) { fixture.window().monitorControls().monitorTick(); });
    fixture.find<QPushButton>("Button3")->click();

    // Exactly one frame is written, no message appears, Edit1 shows "-----" and the pane stays
    // empty. The tick inside the exchange took none of the answer's bytes.
    QCOMPARE(fixture.frames().size(), 1);
    QCOMPARE(fixture.notifier.messages, QStringList{});
    QCOMPARE(fixture.find<QLineEdit>("Edit1")->text(), QStringLiteral("-----"));
    QCOMPARE(shownText(fixture.find<TrafficTextWidget>("RichEdit1")), QString());
}

void MonitorWindowTest::userKeysBeforeTheNextTick_data() {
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
    // Clearing drops "abc", so only the next byte "d" remains.
    QTest::newRow("cleared") << "clear"
                             << "d";
}

void MonitorWindowTest::userKeysBeforeTheNextTick() {
    QFETCH(QString, keys);
    QFETCH(QString, text);

    click("Button10");
    receive("abc");
    if (keys.startsWith(QLatin1String("type"))) {
        // Typed keys and Return leave the pane unchanged: "abcd" is expected, with no "xy" or line
        // break.
        QTest::keyClicks(pane(), "xy");
        QTest::keyClick(pane(), Qt::Key_Return);
    } else if (keys == QLatin1String("delete all")) {
        QTest::keyClick(pane(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pane(), Qt::Key_Delete);
        QTest::keyClick(pane(), Qt::Key_Backspace);
    } else if (keys == QLatin1String("cut the end")) {
        // The caret moves back one character, Shift+End selects the last one and Ctrl+X tries to
        // cut it. The caret then goes to the start. The next byte still goes to the end.
        QTest::keyClick(pane(), Qt::Key_Left);
        QTest::keyClick(pane(), Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(pane(), Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(pane(), Qt::Key_Home, Qt::ControlModifier);
    } else {
        click("Button11");
    }
    // Only the "type, restart" row stops and starts again before the next byte.
    if (keys.endsWith(QLatin1String("restart"))) {
        click("Button13");
        click("Button10");
    }
    receive("d");
    QCOMPARE(shownText(pane()), text);
    QCOMPARE(monitorEnd(), int(text.size()));
}

void MonitorWindowTest::longTrafficIsOneTextWrappedAtThePanesWidth() {
    // Only a shown window lays the pane out at its real width, which the wrapping checks need.
    showWindow();
    click("Button10");
    receive(QByteArray(200, 'r'));
    QCOMPARE(shownText(pane()), QString(200, u'r'));
    QCOMPARE(monitorEnd(), 200);

    // The echo goes on in the same text.
    fixture_->find<QLineEdit>("Edit11")->setText(QString(50, u's'));
    click("Button12");
    QCOMPARE(paneRuns(pane()), (QStringList{QStringLiteral("black:") + QString(200, u'r'),
                                            QStringLiteral("red:") + QString(50, u's')}));
    QCOMPARE(monitorEnd(), 250);

    // Shown in as many lines as the width takes, every line filled but the last, and again
    // when the width changes.
    for (const int width : {pane()->width(), pane()->width() / 2 + 17, pane()->width()}) {
        pane()->resize(width, pane()->height());
        const int available = pane()->viewport()->width();
        QVERIFY(pane()->lineCount() > 1);
        QString lines;
        for (qint64 line = 0; line < pane()->lineCount(); ++line) {
            const qint64 start = pane()->lineStart(line);
            const qint64 end = pane()->lineEnd(line);
            // Every line holds at least one character.
            QVERIFY(end > start);
            const QRect last = pane()->characterRect(end - 1);
            // The last character of each line ends inside the viewport.
            QVERIFY2(last.right() < available, qPrintable(QString::number(line)));
            if (line + 1 < pane()->lineCount()) {
                // Every line but the last is full: its last character ends within 8 px plus one
                // character's width of the viewport edge, so no further character would have
                // fitted.
                QVERIFY(last.right() + last.width() >= available - 8);
                // The character after a line break starts at the same x as the text's first
                // character.
                QCOMPARE(pane()->characterRect(end).left(), pane()->characterRect(0).left());
            }
            lines += pane()->text(start, end);
        }
        // The lines joined together are exactly the whole text, so no character is lost or
        // repeated at a break.
        QCOMPARE(lines, shownText(pane()));
    }
}

void MonitorWindowTest::theViewFollowsTheEndUnlessScrolledBack() {
    showWindow();
    click("Button10");
    QScrollBar* bar = pane()->verticalScrollBar();
    // 2000 characters are more than the pane shows, so the scroll bar has a range.
    receive(QByteArray(2000, 'a'));
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    receive(QByteArray(500, 'b'));
    QCOMPARE(bar->value(), bar->maximum());

    // Scrolled back, the view stays where the user left it while the traffic goes on.
    QTest::keyClick(pane(), Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home moves the caret to the start, and the view scrolls up with it.
    QCOMPARE(bar->value(), 0);
    const int oldMaximum = bar->maximum();
    receive(QByteArray(500, 'c'));
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->maximum() > oldMaximum);
    // New traffic also leaves the caret at the start.
    QCOMPARE(pane()->cursorPosition(), qint64(0));

    // Back at the end, it follows again.
    QTest::keyClick(pane(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    receive(QByteArray(500, 'd'));
    QCOMPARE(bar->value(), bar->maximum());
    // 2000 + 500 + 500 + 500 = 3500 characters.
    QCOMPARE(shownText(pane()).size(), 3500);
}

void MonitorWindowTest::theScreenShowsWhatAFreshDrawingShows_data() {
    // "tick N": a tick bringing N bytes of every value; "back": two pages back; "select": 30
    // characters more selected with the keyboard; "clear": "Очистить".
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("following the end") << QStringList(40, QStringLiteral("tick 96"));
    QTest::newRow("ticks of every size") << QStringList{
        "tick 1", "tick 7", "tick 96", "tick 300", "tick 12800", "tick 2", "tick 96"};
    QTest::newRow("scrolled back")
        << QStringList{"tick 3000", "back", "tick 96", "tick 96", "tick 700", "tick 96"};
    QTest::newRow("selecting while the traffic goes on")
        << QStringList{"tick 500", "select", "tick 96", "select", "tick 96"};
    QTest::newRow("cleared") << QStringList{"tick 3000", "clear", "tick 50"};
}

void MonitorWindowTest::theScreenShowsWhatAFreshDrawingShows() {
    QFETCH(QStringList, steps);

    // The pane draws only what changed and moves the rest; what reaches the screen must be the
    // whole pane as it would be drawn anew.
    showWindow();
    click("Button10");
    int sent = 0;
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("tick "))) {
            // "tick N" carries N bytes whose values continue across steps. Each is (running count
            // × 37) mod 256, so the values run 0, 37, 74, and so on. Because 37 is odd, every 256
            // bytes in a row hold every byte value once.
            QByteArray bytes(step.mid(5).toInt(), Qt::Uninitialized);
            for (char& byte : bytes) {
                byte = char(sent++ * 37 % 256);
            }
            receive(bytes);
        } else if (step == QLatin1String("back")) {
            QTest::keyClick(pane(), Qt::Key_PageUp);
            QTest::keyClick(pane(), Qt::Key_PageUp);
        } else if (step == QLatin1String("select")) {
            for (int i = 0; i < 30; ++i) {
                QTest::keyClick(pane(), Qt::Key_Left, Qt::ShiftModifier);
            }
        } else {
            click("Button11");
        }
        // Lets the pane paint before the next step, so partial repaints build up on screen as they
        // would in use.
        QApplication::processEvents();
    }

    QWidget& window = fixture_->window();
    // Compares what the window system shows for the pane with a full fresh render of it. Both are
    // converted to RGB32 so that pixel formats cannot differ.
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    const QRect paneOnScreen(pane()->mapTo(&window, QPoint()), pane()->size());
    QCOMPARE(screen.copy(paneOnScreen).convertToFormat(QImage::Format_RGB32),
             pane()->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void MonitorWindowTest::accessibleTextIsTheTrafficWithTheColourOfEachRun() {
    // Ten kilobytes of every byte value, in runs of either way and of any length.
    TrafficDisplay& trafficDisplay = fixture_->window().monitorControls().display();
    // A fixed seed gives the same byte runs on every run of the test.
    QRandomGenerator random(1251);
    QString expectedText;
    QStringList expectedRuns;
    bool lastSent = false;
    for (int shown = 0; shown < 10'000;) {
        QByteArray bytes(random.bounded(1, 300), Qt::Uninitialized);
        for (char& byte : bytes) {
            byte = char(random.bounded(256));
        }
        // About one run in three is sent. The rest are received.
        const bool sent = random.bounded(3) == 0;
        if (sent) {
            trafficDisplay.echoSent(bytes);
        } else {
            trafficDisplay.showReceived(bytes);
        }
        QString text;
        for (char byte : bytes) {
            // trafficCharacter is the per-byte mapping the pane uses, so the expected text follows
            // from the bytes.
            text += trafficCharacter(std::uint8_t(byte));
        }
        expectedText += text;
        // Runs in the same direction join into one expected run, just as paneRuns merges
        // neighbouring ranges of one colour. The first run always starts a new entry.
        if (shown > 0 && sent == lastSent) {
            expectedRuns.last() += text;
        } else {
            expectedRuns.append((sent ? QStringLiteral("red:") : QStringLiteral("black:")) + text);
        }
        lastSent = sent;
        // The loop stops at the first run that brings the total to 10'000 or more, so the text can
        // be a little longer.
        shown += int(bytes.size());
    }

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pane());
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().multiLine);
    QVERIFY(accessible->state().readOnly);
    QVERIFY(!accessible->state().editable);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Данные в линии"));
    QCOMPARE(accessible->text(QAccessible::Value), expectedText);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), int(expectedText.size()));
    QCOMPARE(text->text(0, text->characterCount()), expectedText);
    // Checks a span in the middle, not only the whole text.
    QCOMPARE(text->text(1000, 1010), expectedText.mid(1000, 10));
    QCOMPARE(paneRuns(pane()), expectedRuns);
    QCOMPARE(monitorEnd(), int(expectedText.size()));

    int start = 0;
    int end = 0;
    // Asking at offset 5 by character gives one character, and the range is reported as 5 to 6.
    QCOMPARE(text->textAtOffset(5, QAccessible::CharBoundary, &start, &end),
             expectedText.mid(5, 1));
    QCOMPARE(std::pair(start, end), std::pair(5, 6));
    // One past the last character has no attributes: an empty string and the range -1, -1.
    QCOMPARE(text->attributes(text->characterCount(), &start, &end), QString());
    QCOMPARE(std::pair(start, end), std::pair(-1, -1));
}

void MonitorWindowTest::copyGivesTheSelectedBytesText_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    // The pane holds "abc", then the echo "яяяя" and a 0x00 check byte, then "de\r\n".
    QTest::newRow("everything") << "ctrl+A" << 0 << 12;
    // With the caret at the end (12), seven Shift+Left presses select 5 to 12.
    QTest::newRow("shift+left across the runs") << "shift+left x7" << 5 << 12;
    QTest::newRow("shift+right after a click") << "click at 2, shift+right x4" << 2 << 6;
    QTest::newRow("dragged with the mouse") << "drag from 1 to 8" << 1 << 8;
    QTest::newRow("by a screen reader") << "accessible 3 to 9" << 3 << 9;
    QTest::newRow("nothing selected") << "" << 0 << 0;
}

void MonitorWindowTest::copyGivesTheSelectedBytesText() {
    QFETCH(QString, how);
    QFETCH(int, from);
    QFETCH(int, to);

    showWindow();
    chooseAddCheckBytes(1);
    // With the check-byte option on, the echo "яяяя" gets a 0x00 check byte, shown as Zwsp.
    fixture_->find<QLineEdit>("Edit11")->setText(QStringLiteral("яяяя"));
    click("Button10");
    receive("abc");
    click("Button12");
    receive("de\r\n");
    const QString all = QStringLiteral("abcяяяя") + Zwsp + QStringLiteral("de♪◙");
    QCOMPARE(shownText(pane()), all);

    QWidget* viewport = pane()->viewport();
    // A point nearer the gap before `offset` than any other.
    auto gapBefore = [this](int offset) {
        const QRect rect = pane()->characterRect(offset);
        return QPoint(rect.left() + std::max(1, rect.width() / 4), rect.center().y());
    };
    if (how == QLatin1String("ctrl+A")) {
        QTest::keyClick(pane(), Qt::Key_A, Qt::ControlModifier);
    } else if (how == QLatin1String("shift+left x7")) {
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(pane(), Qt::Key_Left, Qt::ShiftModifier);
        }
    } else if (how.startsWith(QLatin1String("click at 2"))) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, gapBefore(2));
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(pane(), Qt::Key_Right, Qt::ShiftModifier);
        }
    } else if (how.startsWith(QLatin1String("drag"))) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, gapBefore(1));
        QTest::mouseMove(viewport, gapBefore(4));
        QTest::mouseMove(viewport, gapBefore(8));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, gapBefore(8));
    } else if (how.startsWith(QLatin1String("accessible"))) {
        // Sets selection number 0 to offsets 3 to 9, as a screen reader would.
        accessibleText(pane())->setSelection(0, 3, 9);
    }
    // The clipboard starts with "before", so when nothing is selected it can be seen that Ctrl+C
    // left the clipboard untouched.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(pane(), Qt::Key_C, Qt::ControlModifier);

    const QString copied = all.mid(from, to - from);
    // With nothing selected, copied is empty (mid(0, 0)), and the clipboard must still hold
    // "before".
    QCOMPARE(QApplication::clipboard()->text(), to > from ? copied : QStringLiteral("before"));
    QCOMPARE(pane()->selectedText(), copied);
    QAccessibleTextInterface* text = accessibleText(pane());
    QCOMPARE(text->selectionCount(), to > from ? 1 : 0);
    if (to > from) {
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(from, to));
    }
    // The traffic goes on behind the selection.
    receive("f");
    QCOMPARE(pane()->selectedText(), copied);
}

void MonitorWindowTest::clearEmptiesTextSelectionAndView() {
    showWindow();
    click("Button10");
    receive(QByteArray(3000, 'a'));
    // Shift+Up from the end selects part of the text, so clearing has a selection to drop.
    QTest::keyClick(pane(), Qt::Key_Up, Qt::ShiftModifier);
    QVERIFY(pane()->hasSelection());
    QVERIFY(pane()->verticalScrollBar()->maximum() > 0);

    click("Button11");
    QAccessibleTextInterface* text = accessibleText(pane());
    QCOMPARE(text->characterCount(), 0);
    QCOMPARE(text->text(0, 1), QString());
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->cursorPosition(), 0);
    // After clearing, the empty text still takes one line, and the scroll range is zero.
    QCOMPARE(pane()->lineCount(), qint64(1));
    QCOMPARE(pane()->verticalScrollBar()->maximum(), 0);
    QCOMPARE(monitorEnd(), 0);

    receive("xyz");
    QCOMPARE(paneRuns(pane()), QStringList{"black:xyz"});
    // The caret follows the end again: 3 after "xyz".
    QCOMPARE(text->cursorPosition(), 3);
}

void MonitorWindowTest::viewsRedrawTheSameHeldBytes() {
    showWindow();
    chooseAddCheckBytes(1);
    click("Button10");
    receive(hex("FFFFFFFF4848"));
    fixture_->find<QLineEdit>("Edit11")->setText(QStringLiteral("+?"));
    click("Button12");
    QCOMPARE(paneRuns(pane()),
             (QStringList{QStringLiteral("black:яяяяHH"), QStringLiteral("red:+?\u25AA")}));

    chooseView("actionViewHex");
    QVERIFY(!pane()->isVisible());
    QVERIFY(rowsPane()->isVisible());
    // Switching view hides the text pane and gives the focus to the row view.
    QCOMPARE(fixture_->window().focusWidget(), rowsPane());
    // The hex row holds every byte, including the echo's check byte 14.
    QCOMPARE(shownRows(), QStringList{"FF FF FF FF 48 48 2B 3F 14"});
    // Traffic goes on in the other view, and the text view has it all when it comes back.
    receive("H:01?");
    // Traffic that arrives while the hex view is shown still goes into the held bytes.
    QCOMPARE(shownRows(), QStringList{"FF FF FF FF 48 48 2B 3F 14 48 3A 30 31 3F"});
    chooseView("actionViewTimeStamps");
    // Three time-stamped rows: received, sent, received. Row 1 is the echo.
    QCOMPARE(shownRows().size(), 3);
    QVERIFY(shownRows()[1].endsWith(QStringLiteral("  +?\u25AA")));
    chooseView("actionViewFrames");
    QVERIFY(rowsPane()->rows()->rowCount() > 0);
    chooseView("actionViewText");
    QVERIFY(pane()->isVisible());
    QVERIFY(!rowsPane()->isVisible());
    QCOMPARE(paneRuns(pane()), (QStringList{QStringLiteral("black:яяяяHH"),
                                            QStringLiteral("red:+?\u25AA"), "black:H:01?"}));
    // 14 = 6 received + 3 echoed + 5 received. The text view was rebuilt from the held bytes.
    QCOMPARE(monitorEnd(), 14);

    // One choice at a time, and "Очистить" empties every view.
    chooseView("actionViewHex");
    // The view actions are exclusive: choosing hex unchecks text.
    QVERIFY(!fixture_->find<QAction>("actionViewText")->isChecked());
    click("Button11");
    // Clearing empties the rows of the view now shown as well as the held bytes.
    QCOMPARE(shownRows(), QStringList{});
    receive("z");
    QCOMPARE(shownRows(), QStringList{"7A"});
}

void MonitorWindowTest::rowsAreSelectedAndCopiedWhole() {
    showWindow();
    click("Button10");
    chooseView("actionViewHex");
    // Each byte takes "XX " in hex, and the last space of a row is dropped, so (columns + 1) / 3
    // bytes fill a row. For example, 47 columns give 16 bytes.
    const int perRow = int(rowsPane()->columns() + 1) / 3;
    // Exactly 40 full rows.
    receive(QByteArray(perRow * 40, 'a'));
    QCOMPARE(rowsPane()->rows()->rowCount(), qint64(40));
    // The view follows the end.
    QCOMPARE(rowsPane()->firstVisibleRow() + rowsPane()->visibleRows(), qint64(40));

    QTest::keyClick(rowsPane(), Qt::Key_Home);
    // Home goes to row 0, and Shift+Down extends the selection to rows 0 and 1.
    QTest::keyClick(rowsPane(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(rowsPane()->firstVisibleRow(), qint64(0));
    QApplication::clipboard()->clear();
    QTest::keyClick(rowsPane(), Qt::Key_C, Qt::ControlModifier);
    const QString row = QStringList(perRow, QStringLiteral("61")).join(u' ');
    // Copying gives whole rows, each ending in a newline.
    QCOMPARE(QApplication::clipboard()->text(), row + u'\n' + row + u'\n');
    // Scrolled back, the view stays where the user is while traffic comes.
    receive(QByteArray(perRow, 'b'));
    QCOMPARE(rowsPane()->firstVisibleRow(), qint64(0));

    QTest::keyClick(rowsPane(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(rowsPane()->selectionFirst(), qint64(0));
    // After one more row arrives there are 41 rows, 0 to 40, and Ctrl+A selects them all.
    QCOMPARE(rowsPane()->selectionLast(), qint64(40));
    QTest::mouseClick(rowsPane()->viewport(), Qt::LeftButton, {}, QPoint(20, 6));
    // A plain click collapses the selection to a single row.
    QCOMPARE(rowsPane()->selectionFirst(), rowsPane()->selectionLast());
}

void MonitorWindowTest::saveLog_data() {
    QTest::addColumn<QString>("view");
    // "filter" indexes the list trafficFileFilters() gives once split at ";;". "taken.bin" is a
    // folder that saveLog() makes, so saving there fails.
    QTest::addColumn<QString>("name");  // empty: the dialog is cancelled
    QTest::addColumn<int>("filter");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QStringList>("messages");

    // Held bytes: "ab", 0x00 and 0xFF received, then the echo "+?".
    const QByteArray bytes = QByteArray("ab\x00\xFF", 4) + "+?";
    // Which form is saved, raw bytes or a view's text, depends on the view, the name and the
    // filter, as these rows set out.
    QTest::newRow("bytes") << "actionViewText"
                           << "shift" << 0 << bytes << QStringList{};
    QTest::newRow("bytes from another view") << "actionViewHex"
                                             << "shift.bin" << 1 << bytes << QStringList{};
    QTest::newRow("the text view's text")
        << "actionViewText"
        << "shift" << 1 << QStringLiteral("ab\u200Bя+?").toUtf8() << QStringList{};
    QTest::newRow("the hex view's text")
        << "actionViewHex"
        << "shift.txt" << 0 << QByteArray("61 62 00 FF 2B 3F\n") << QStringList{};
    QTest::newRow("cancelled") << "actionViewText"
                               << "" << 0 << QByteArray() << QStringList{};
    QTest::newRow("a directory in the way")
        << "actionViewText"
        << "taken.bin" << 0 << QByteArray()
        << QStringList{QStringLiteral("Журнал не сохранён в файл %1: ")};
}

void MonitorWindowTest::saveLog() {
    QFETCH(QString, view);
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(QByteArray, saved);
    QFETCH(QStringList, messages);

    // The folder is made for every row, though only "a directory in the way" saves to it.
    QVERIFY(QDir(files_->path()).mkdir(QStringLiteral("taken.bin")));
    showWindow();
    click("Button10");
    receive(QByteArray("ab\x00\xFF", 4));
    fixture_->find<QLineEdit>("Edit11")->setText(QStringLiteral("+?"));
    click("Button12");
    chooseView(qPrintable(view));
    const QStringList rowsBefore = shownRows();
    fixture_->notifier.messages.clear();

    // An empty path stands for a cancelled dialog. The chosen filter string goes with the path.
    fixture_->fileChooser.saveAnswer = {name.isEmpty() ? QString() : files_->filePath(name),
                                        trafficFileFilters().split(QStringLiteral(";;"))[filter]};
    fixture_->find<QAction>("actionSaveLog")->trigger();
    QCOMPARE(fixture_->fileChooser.lastTitle, QStringLiteral("Сохранить журнал"));
    // Called before any check, so the save has finished by the time the folder is read.
    fixture_->finishSavingLogs();

    if (!messages.isEmpty()) {
        QCOMPARE(fixture_->notifier.messages.size(), 1);
        // Only the start of the message is fixed: %1 is the path, and what follows ": " may vary.
        QVERIFY2(fixture_->notifier.messages[0].startsWith(messages[0].arg(files_->filePath(name))),
                 qPrintable(fixture_->notifier.messages[0]));
    } else {
        QCOMPARE(fixture_->notifier.messages, QStringList());
    }
    // Lists files only, so the folder "taken.bin" is never counted as a written file.
    const QStringList written = QDir(files_->path()).entryList(QDir::Files);
    if (saved.isEmpty()) {
        QCOMPARE(written, QStringList());
    } else {
        QCOMPARE(written.size(), 1);
        QFile file(files_->filePath(written[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), saved);
    }
    // Saving changes nothing held or shown.
    QCOMPARE(pane()->log().bytes(0, 100), QByteArray("ab\x00\xFF", 4) + "+?");
    QCOMPARE(shownRows(), rowsBefore);
}

void MonitorWindowTest::sendString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("optionClicks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("runs");

    // "яяяя" in the send field goes out as four 0xFF bytes.
    QTest::newRow("preamble") << QStringLiteral("яяяя") << 0 << QList<QByteArray>{hex("FFFFFFFF")}
                              << QStringList{QStringLiteral("red:яяяя")};
    QTest::newRow("preamble with the check byte")
        << QStringLiteral("яяяя") << 1 << QList<QByteArray>{hex("FFFFFFFF00")}
        << QStringList{QStringLiteral("red:яяяя") + Zwsp};
    QTest::newRow("option ticked and unticked again")
        << QStringLiteral("яяяя") << 2 << QList<QByteArray>{hex("FFFFFFFF")}
        << QStringList{QStringLiteral("red:яяяя")};
    // With the option on, a check byte is appended: 0x60 here, shown as "`".
    QTest::newRow("abc with the check byte")
        << "abc" << 1 << QList<QByteArray>{hex("61626360")} << QStringList{"red:abc`"};
    QTest::newRow("a frame with its check byte")
        << QStringLiteral("яяяя$4?") << 1 << QList<QByteArray>{hex("FFFFFFFF24343F2F")}
        << QStringList{QStringLiteral("red:яяяя$4?/")};
    // An empty field sends no frame without the option, but with it a lone 0x00 check byte goes
    // out.
    QTest::newRow("empty") << "" << 0 << QList<QByteArray>{} << QStringList{};
    QTest::newRow("empty with the check byte")
        << "" << 1 << QList<QByteArray>{hex("00")} << QStringList{QStringLiteral("red:") + Zwsp};
}

void MonitorWindowTest::sendString() {
    QFETCH(QString, text);
    QFETCH(int, optionClicks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, runs);

    chooseAddCheckBytes(optionClicks);
    fixture_->find<QLineEdit>("Edit11")->setText(text);
    // Simulated time before the send, to show that no answer was waited for.
    const std::int64_t before = fixture_->line.nowUs();
    click("Button12");

    QCOMPARE(fixture_->frames(), frames);
    // No answer is awaited: only the bytes' own time on the line passes.
    QVERIFY(fixture_->line.nowUs() - before < 20'000);
    QCOMPARE(paneRuns(pane()), runs);
    QCOMPARE(monitorEnd(), int(shownText(pane()).size()));
    // The monitor was never started: the echo enables the pane but keeps its menu colour.
    QVERIFY(pane()->isEnabled());
    QCOMPARE(fieldBackground(pane()), systemMenuColour());
    QCOMPARE(focusOf(*fixture_), QStringLiteral("RichEdit1"));
    QVERIFY(!fixture_->window().monitorControls().timer().isActive());
}

void MonitorWindowTest::enterInTheTextSendsAndKeepsTheFocus() {
    auto* edit = fixture_->find<QLineEdit>("Edit11");
    edit->setFocus();
    // Both Return and Enter send the field once each, giving two identical frames.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);

    QCOMPARE(fixture_->frames(), (QList<QByteArray>{hex("FFFFFFFF"), hex("FFFFFFFF")}));
    QCOMPARE(paneRuns(pane()), QStringList{QStringLiteral("red:яяяяяяяя")});
    QCOMPARE(focusOf(*fixture_), QStringLiteral("Edit11"));
    // Sending leaves the field's text as it was.
    QCOMPARE(edit->text(), QStringLiteral("яяяя"));
}

void MonitorWindowTest::aLongTextIsSentWhole() {
    // Pasted text beyond a line edit's usual 32767 characters.
    const QString text(40'000, QLatin1Char('a'));
    fixture_->find<QLineEdit>("Edit11")->setText(text);
    click("Button12");
    // The whole 40'000 characters go out as one frame.
    QCOMPARE(fixture_->frames(), QList<QByteArray>{text.toLatin1()});
}

void MonitorWindowTest::echoFollowsTheReceivedTraffic() {
    click("Button10");
    receive("abc");
    click("Button12");
    receive("d");
    click("Button13");
    click("Button12");

    // Received and echoed bytes alternate in arrival order, and the echo after Stop is still
    // shown.
    QCOMPARE(paneRuns(pane()), (QStringList{"black:abc", QStringLiteral("red:яяяя"), "black:d",
                                            QStringLiteral("red:яяяя")}));
    // 12 = 3 + 4 + 1 + 4 characters.
    QCOMPARE(monitorEnd(), 12);
    // Once started, the pane keeps the window colour after being stopped.
    QCOMPARE(fieldBackground(pane()), systemWindowColour());
}

void MonitorWindowTest::sendFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("optionClicks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("runs");

    // Two frames separated by "\r\n", shown as "♪◙".
    const QByteArray twoFrames = hex("FFFFFFFF24343F0D0AFFFFFFFF24343F");
    QTest::newRow("two frames as they are") << twoFrames << 0 << QList<QByteArray>{twoFrames}
                                            << QStringList{QStringLiteral("red:яяяя$4?♪◙яяяя$4?")};
    // With the option on, each frame gets its own check byte, placed before the "\r\n" and at the
    // end of the file.
    QTest::newRow("two frames with check bytes")
        << twoFrames << 1 << QList<QByteArray>{hex("FFFFFFFF24343F2F0D0AFFFFFFFF24343F28")}
        << QStringList{QStringLiteral("red:яяяя$4?/♪◙яяяя$4?(")};
    // An empty file sends nothing even with the option on. An empty field with the option on sends
    // 0x00.
    QTest::newRow("empty file") << QByteArray() << 1 << QList<QByteArray>{} << QStringList{};
}

void MonitorWindowTest::sendFile() {
    QFETCH(QByteArray, content);
    QFETCH(int, optionClicks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, runs);

    chooseAddCheckBytes(optionClicks);
    fixture_->fileChooser.answer = writeFile(QStringLiteral("frames.txt"), content);
    const std::int64_t before = fixture_->line.nowUs();
    click("Button14");

    // With no earlier choice, the dialog opens with "*.txt" as its start path and no filter.
    QCOMPARE(fixture_->fileChooser.lastTitle, QStringLiteral("Send File"));
    QCOMPARE(fixture_->fileChooser.lastFilter, QString());
    QCOMPARE(fixture_->fileChooser.lastStartPath, QStringLiteral("*.txt"));
    QCOMPARE(fixture_->frames(), frames);
    // Writing a file is only its time on the line, well under 50 ms here.
    QVERIFY(fixture_->line.nowUs() - before < 50'000);
    QCOMPARE(paneRuns(pane()), runs);
    QCOMPARE(monitorEnd(), int(shownText(pane()).size()));
    QVERIFY(pane()->isEnabled());
    QVERIFY(fixture_->notifier.messages.isEmpty());
}

void MonitorWindowTest::stopEndsALongFile_data() {
    QTest::addColumn<bool>("monitorRunning");
    QTest::newRow("monitor stopped") << false;
    QTest::newRow("monitor running") << true;
}

void MonitorWindowTest::stopEndsALongFile() {
    QFETCH(bool, monitorRunning);
    if (monitorRunning) {
        click("Button10");
    }
    // A megabyte goes out a piece at a time; the user presses Stop after the third piece.
    QByteArray content(1'000'000, 'a');
    fixture_->fileChooser.answer = writeFile(QStringLiteral("long.txt"), content);
    auto* stop = fixture_->find<QPushButton>("Button13");
    QList<bool> stopEnabled;
    // Records whether Stop is enabled at each write. The hook presses Stop during the third write.
    fixture_->line.setWriteHook([&](const QByteArray&) {
        stopEnabled.append(stop->isEnabled());
        if (stopEnabled.size() == 3) {
            stop->click();
        }
    });
    click("Button14");

    const QByteArray piece(int(RawSender::FilePieceSize), 'a');
    // Exactly three pieces of RawSender::FilePieceSize bytes go out, and nothing after the press.
    QCOMPARE(fixture_->frames(), (QList<QByteArray>{piece, piece, piece}));
    // Stop stays enabled throughout the send, even when the monitor was never started.
    QCOMPARE(stopEnabled, (QList<bool>{true, true, true}));
    QCOMPARE(shownText(pane()), QString::fromLatin1(piece.repeated(3)));
    // After the send, Stop is disabled again, and Start and Send File are enabled.
    QVERIFY(!stop->isEnabled());
    QVERIFY(fixture_->find<QPushButton>("Button10")->isEnabled());
    QVERIFY(fixture_->find<QPushButton>("Button14")->isEnabled());
    QVERIFY(fixture_->notifier.messages.isEmpty());
}

void MonitorWindowTest::sendFileRemembersTheChoiceAndReadsTheFileAfresh() {
    ScriptedFileChooser& chooser = fixture_->fileChooser;
    const QString path = writeFile(QStringLiteral("first.txt"), "one");
    chooser.answer = path;
    click("Button14");
    // The same file is rewritten between sends. The second send must carry the new content, "two".
    writeFile(QStringLiteral("first.txt"), "two");
    click("Button14");
    // A cleared answer is a cancelled dialog. The third click sends nothing but still asks.
    chooser.answer.clear();
    click("Button14");

    QCOMPARE(chooser.timesAsked, 3);
    // Every later dialog starts at the file chosen last.
    QCOMPARE(chooser.lastStartPath, path);
    QCOMPARE(fixture_->frames(), (QList<QByteArray>{"one", "two"}));
    // Both sends appear as one red run "onetwo".
    QCOMPARE(paneRuns(pane()), QStringList{"red:onetwo"});
    QCOMPARE(fixture_->program->rawSender().lastSentFile(), path);
}

void MonitorWindowTest::cancelledFileDialogSendsNothing() {
    click("Button14");

    QCOMPARE(fixture_->fileChooser.timesAsked, 1);
    QVERIFY(fixture_->frames().isEmpty());
    QCOMPARE(shownText(pane()), QString());
    // The pane stays disabled, since nothing was echoed.
    QVERIFY(!pane()->isEnabled());
    QVERIFY(!fixture_->program->rawSender().fileChosen());

    click("Button14");
    // With nothing chosen before, the next dialog starts at "*.txt" again.
    QCOMPARE(fixture_->fileChooser.lastStartPath, QStringLiteral("*.txt"));
}

void MonitorWindowTest::unreadableFile_data() {
    // Relative names are joined to the test's folder. "/dev/zero" is used as it is.
    QTest::addColumn<QString>("name");  // in the test's folder, or an absolute path
    QTest::addColumn<QString>("message");
    const QString cannotOpen = QStringLiteral("Cannot open file %1");
    const QString notRegular = QStringLiteral("Cannot send %1: it is not a regular file");
    QTest::newRow("missing") << QStringLiteral("нет такого.txt") << cannotOpen;
    QTest::newRow("a folder") << QStringLiteral("папка") << notRegular;
    // Endless, or never answering: nothing may be read from these at all.
    QTest::newRow("a device without end") << QStringLiteral("/dev/zero") << notRegular;
    QTest::newRow("a pipe with no writer") << QStringLiteral("pipe") << notRegular;
}

void MonitorWindowTest::unreadableFile() {
    QFETCH(QString, name);
    QFETCH(QString, message);

    // Both the folder and the named pipe are made in every row, so each row finds them.
    QDir(files_->path()).mkdir(QStringLiteral("папка"));
    // mkfifo must exit with 0, or the pipe row would test a missing file instead.
    QCOMPARE(
        QProcess::execute(QStringLiteral("mkfifo"), {files_->filePath(QStringLiteral("pipe"))}), 0);
    const QString path = QDir::isAbsolutePath(name) ? name : files_->filePath(name);
    fixture_->fileChooser.answer = path;
    click("Button14");

    // Exactly one message, with the path put in for %1.
    QCOMPARE(fixture_->notifier.messages, QStringList{message.arg(path)});
    QVERIFY(fixture_->frames().isEmpty());
    QVERIFY(shownText(pane()).isEmpty());

    // The program goes on, and the next dialog offers the file that failed.
    fixture_->fileChooser.answer.clear();
    click("Button14");
    QCOMPARE(fixture_->fileChooser.lastStartPath, path);
    // After the failure, Button12 still sends the field's default "яяяя" as four 0xFF bytes.
    click("Button12");
    QCOMPARE(fixture_->frames(), QList<QByteArray>{hex("FFFFFFFF")});
}

void MonitorWindowTest::withNoPortOpen() {
    // An empty port name opens no port.
    ProgramFixture fixture(QString{});
    // Bytes on the line must not reach a monitor that has no port.
    fixture.line.injectBytes("abc", fixture.line.nowUs());
    QTest::mouseClick(fixture.find<QPushButton>("Button10"), Qt::LeftButton);
    fixture.window().monitorControls().monitorTick();
    // Button12 still echoes its text in red, though no write reaches the line.
    QTest::mouseClick(fixture.find<QPushButton>("Button12"), Qt::LeftButton);

    // The monitor runs and shows nothing; the echo is shown though nothing went out.
    QVERIFY(fixture.window().monitorControls().timer().isActive());
    QCOMPARE(paneRuns(fixture.find<TrafficTextWidget>("RichEdit1")),
             QStringList{QStringLiteral("red:яяяя")});
    QVERIFY(fixture.line.writes().empty());
    QVERIFY(fixture.notifier.messages.isEmpty());
}

// Creates the application and runs each private slot in turn. The .moc include is needed because
// this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(MonitorWindowTest)
#include "tst_monitorwindow.moc"
