/*
 * Feeds the traffic display a fixed pseudo-random mix of received and echoed bytes and builds the
 * expected text and colour runs alongside. It then checks what Qt's accessibility interface
 * reports for the pane: its role and states, its name, its whole and partial text, and the offsets
 * it gives back.
 */
#include "MonitorWindowFixture.h"

// The pane as a screen reader reads it: the text and the colour of each run.
class TrafficAccessibilityTest : public MonitorWindowTestBase {
    Q_OBJECT
private Q_SLOTS:
    void init() { startProgram(); }
    void cleanup() { endProgram(); }

    void accessibleTextIsTheTrafficWithTheColourOfEachRun();
};

void TrafficAccessibilityTest::accessibleTextIsTheTrafficWithTheColourOfEachRun() {
    // Ten kilobytes of every byte value, in runs of either way and of any length.
    TrafficDisplay& trafficDisplay = fixture_->window().monitorControls().display();
    // A fixed seed gives the same bytes on every run. Chunks are 1 to 299 bytes long, and about
    // one in three is an echo.
    QRandomGenerator random(1251);
    QString expectedText;
    QStringList expectedRuns;
    bool lastSent = false;
    // The loop stops once at least 10,000 bytes are shown, so the total may pass that by up to
    // 298.
    for (int shown = 0; shown < 10'000;) {
        QByteArray bytes(random.bounded(1, 300), Qt::Uninitialized);
        for (char& byte : bytes) {
            byte = char(random.bounded(256));
        }
        const bool sent = random.bounded(3) == 0;
        if (sent) {
            trafficDisplay.echoSent(bytes);
        } else {
            trafficDisplay.showReceived(bytes);
        }
        QString text;
        for (char byte : bytes) {
            text += trafficCharacter(std::uint8_t(byte));
        }
        expectedText += text;
        // A chunk going the same way as the one before joins its run. The shown > 0 test keeps the
        // first chunk from calling last() on the empty list.
        if (shown > 0 && sent == lastSent) {
            expectedRuns.last() += text;
        } else {
            expectedRuns.append((sent ? QStringLiteral("red:") : QStringLiteral("black:")) + text);
        }
        lastSent = sent;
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
    QCOMPARE(text->text(1000, 1010), expectedText.mid(1000, 10));
    QCOMPARE(paneRuns(pane()), expectedRuns);
    QCOMPARE(monitorEnd(), int(expectedText.size()));

    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(5, QAccessible::CharBoundary, &start, &end),
             expectedText.mid(5, 1));
    // A character boundary at offset 5 covers exactly [5, 6).
    QCOMPARE(std::pair(start, end), std::pair(5, 6));
    // At the end offset there is no character: attributes returns an empty string, with -1 for
    // both start and end.
    QCOMPARE(text->attributes(text->characterCount(), &start, &end), QString());
    QCOMPARE(std::pair(start, end), std::pair(-1, -1));
}

QTEST_MAIN(TrafficAccessibilityTest)
#include "tst_trafficaccessibility.moc"
