/*
 * Tests opening a journal into the monitor pane through the Open action, with the fixture's file
 * chooser answering in place of a dialog. Each test first records some traffic, then does one of
 * three things. It opens a journal it saved itself and checks the log, every view and the caption
 * against the recording. It opens a plain file and watches when the caption drops the file's name.
 * Or it feeds damaged, foreign, empty, missing or cancelled choices and checks for one notice or
 * none, with the held traffic, rows, caption and running monitor left as they were.
 */
#include "MonitorWindowFixture.h"
#include "TrafficLogRuns.h"
#include "monitor/PcapngJournal.h"

#include <QBuffer>
#include <QtEndian>

// Opening a journal into the monitor pane.
class LogOpeningTest : public MonitorWindowTestBase {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each of its data rows, as cleanup runs after, so every
    // row starts from a freshly started program.
    void init() { startProgram(); }
    void cleanup() { endProgram(); }

    void aSavedJournalOpensAsItWasRecorded();
    void theCaptionNamesTheJournalUntilTheLineIsShownAgain_data();
    void theCaptionNamesTheJournalUntilTheLineIsShownAgain();
    void aRefusedFileLeavesThePaneAsItWas_data();
    void aRefusedFileLeavesThePaneAsItWas();

private:
    // Some traffic each way, the monitor running.
    void recordSomeTraffic() {
        showWindow();
        click("startMonitorButton");
        // The length is passed because the bytes hold a NUL, where the char pointer constructor
        // would stop.
        receive(QByteArray("ab\x00\xFF", 4));
        fixture_->find<QLineEdit>("textToSendEdit")->setText(QStringLiteral("+?"));
        click("sendTextButton");
        receive(acknowledgement('G'));
    }
    void open(const QString& path) {
        // The answer is set before the action fires, so its dialog returns this path at once; an
        // empty path is how the refusal rows stand for a cancelled dialog.
        fixture_->fileChooser.answer = path;
        fixture_->find<QAction>("actionOpenLog")->trigger();
    }
    QString caption() const { return fixture_->window().windowTitle(); }
    // Whether the monitor is running is read from its timer being active.
    bool running() const { return fixture_->window().monitorControls().timer().isActive(); }
};

void LogOpeningTest::aSavedJournalOpensAsItWasRecorded() {
    recordSomeTraffic();
    const QStringList recorded = trafficLogRuns(trafficDisplay().log());
    const QString textRecorded = shownText(pane());
    chooseView("actionViewHex");
    const QStringList hexRecorded = shownRows();
    chooseView("actionViewTimeStamps");
    // The time-stamp view is chosen last here, so after opening its rows are compared first
    // without choosing a view again.
    const QStringList timesRecorded = shownRows();
    const QString lineCaption = caption();
    // The name has no extension and the third filter is chosen; the file opened below is
    // shift.pcapng, so saving with this filter adds that extension.
    fixture_->fileChooser.saveAnswer = {files_->filePath(QStringLiteral("shift")),
                                        trafficFileFilters().split(QStringLiteral(";;"))[2]};
    fixture_->find<QAction>("actionSaveLog")->trigger();
    // Waits for the save to finish, so the file exists before it is opened.
    fixture_->finishSavingLogs();
    // These bytes come after the save, so they are not in the journal; the log matching the
    // recording below shows that opening replaced the held traffic rather than adding to it.
    receive("later");

    open(files_->filePath(QStringLiteral("shift.pcapng")));
    QCOMPARE(fixture_->fileChooser.lastTitle, QStringLiteral("Открыть журнал"));
    // The open dialog offers the journal filters, not the save dialog's traffic filters.
    QCOMPARE(fixture_->fileChooser.lastFilter, journalFileFilters());
    QCOMPARE(fixture_->notifier.messages, QStringList());
    QCOMPARE(trafficLogRuns(trafficDisplay().log()), recorded);
    // The caption is the line's caption, then " - " and the journal's file name.
    QCOMPARE(caption(), lineCaption + QStringLiteral(" - shift.pcapng"));
    // Stopped as by Stop: what the line brings now stays out of the journal.
    QVERIFY(!running());
    QVERIFY(!fixture_->find<QPushButton>("stopMonitorButton")->isEnabled());
    QVERIFY(fixture_->find<QPushButton>("startMonitorButton")->isEnabled());

    // Every view reads the journal as it read the traffic.
    QVERIFY(rowsPane()->isEnabled());
    QCOMPARE(shownRows(), timesRecorded);
    chooseView("actionViewHex");
    QCOMPARE(shownRows(), hexRecorded);
    chooseView("actionViewText");
    QVERIFY(pane()->isEnabled());
    QCOMPARE(shownText(pane()), textRecorded);
}

void LogOpeningTest::theCaptionNamesTheJournalUntilTheLineIsShownAgain_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("the monitor started") << "startMonitorButton";
    QTest::newRow("the pane cleared") << "clearMonitorButton";
}

void LogOpeningTest::theCaptionNamesTheJournalUntilTheLineIsShownAgain() {
    QFETCH(QString, button);
    recordSomeTraffic();
    const QString lineCaption = caption();
    // A file with a .bin name and no journal inside is loaded as its raw bytes, while notes.txt in
    // the refusal rows is turned down.
    const QString path = writeFile(QStringLiteral("door 2.bin"), "door");
    open(path);
    QCOMPARE(caption(), lineCaption + QStringLiteral(" - door 2.bin"));
    // Reading up to 100 gives back only the four bytes the log holds.
    QCOMPARE(trafficDisplay().log().bytes(0, 100), QByteArray("door"));
    // Sending while the journal is shown adds to it, and it is still the journal.
    click("sendTextButton");
    QCOMPARE(caption(), lineCaption + QStringLiteral(" - door 2.bin"));
    click(qPrintable(button));
    QCOMPARE(caption(), lineCaption);
}

void LogOpeningTest::aRefusedFileLeavesThePaneAsItWas_data() {
    QTest::addColumn<QString>("name");  // empty: the dialog is cancelled
    QTest::addColumn<QByteArray>("content");
    // An empty reason means no notice may be shown at all.
    QTest::addColumn<QString>("reason");  // empty: nothing to say

    TrafficLog log;
    log.append(QByteArray("\x01\x02\x00", 3), TrafficLog::Direction::Received, 1000);
    log.append(QByteArray("+?\xFF\x00G", 5), TrafficLog::Direction::Sent, 1250);
    QBuffer journal;
    journal.open(QIODevice::WriteOnly);
    // A two-packet journal is written into memory, so the damaged rows can cut it at known block
    // offsets.
    writePcapng(log, {QStringLiteral("Kalvor 3.23"), QStringLiteral("COM1")}, journal);
    // Its blocks: the section header at 0, the interface at 48, the packets at 88 and 136.
    const QByteArray whole = journal.data();
    // The size pins the layout the offsets below rely on; if the writer's output changes, this
    // check fails before any row cuts a different block.
    QCOMPARE(whole.size(), 188);
    const QString damaged = QStringLiteral("файл обрезан или повреждён (смещение %1)");
    const QString foreign = QStringLiteral("это не журнал Kalvor");
    // Each cut lands inside one block, and the notice names where that block starts: 10 bytes ends
    // inside the block at 0, 60 inside the one at 48, 100 inside the one at 88, and 187 inside the
    // last one at 136.
    QTest::newRow("cut in the section header") << "cut.pcapng" << whole.left(10) << damaged.arg(0);
    QTest::newRow("cut in the interface") << "cut.pcapng" << whole.left(60) << damaged.arg(48);
    QTest::newRow("cut in a packet's bytes") << "cut.pcapng" << whole.left(100) << damaged.arg(88);
    QTest::newRow("the last byte missing") << "cut.pcapng" << whole.chopped(1) << damaged.arg(136);
    QByteArray ethernet = whole;
    // Writes 1 as a little-endian 16-bit value 8 bytes into the interface block; the notice then
    // reports link type 1 where 147 is expected.
    qToLittleEndian<quint16>(1, ethernet.data() + 48 + 8);
    QTest::newRow("another link type")
        << "ethernet.pcapng" << ethernet << foreign + QStringLiteral(": тип канала 1, а не 147");
    QTest::newRow("pcap, not pcapng")
        << "old.pcap"
        << QByteArray::fromHex(
               "D4C3B2A1 0200 0400 00000000 00000000 FFFF0000 93000000"
               "E8030000 00000000 01000000 01000000 61")
        << foreign;
    QTest::newRow("a text file") << "notes.txt" << QByteArray("Door 2 stays shut\n") << foreign;
    QTest::newRow("an empty file") << "empty.pcapng" << QByteArray() << "файл пуст";
    QTest::newRow("no such file") << "missing.pcapng" << QByteArray() << "файла нет";
    QTest::newRow("cancelled") << "" << QByteArray() << "";
}

void LogOpeningTest::aRefusedFileLeavesThePaneAsItWas() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    recordSomeTraffic();
    chooseView("actionViewHex");
    const QStringList held = trafficLogRuns(trafficDisplay().log());
    const QStringList rows = shownRows();
    const QString lineCaption = caption();
    const QString path = files_->filePath(name);
    // Every row writes its file except the cancelled one and the missing one; the empty-file row
    // writes zero bytes.
    if (!name.isEmpty() && name != u"missing.pcapng") {
        writeFile(name, content);
    }
    // Clears anything recording left behind, so only what the open shows is compared.
    fixture_->notifier.messages.clear();

    open(name.isEmpty() ? QString() : path);
    if (reason.isEmpty()) {
        QCOMPARE(fixture_->notifier.messages, QStringList());
    } else {
        QCOMPARE(
            fixture_->notifier.messages,
            QStringList{QStringLiteral("Журнал не загружен из файла %1: %2").arg(path, reason)});
    }
    QCOMPARE(trafficLogRuns(trafficDisplay().log()), held);
    QCOMPARE(shownRows(), rows);
    QCOMPARE(caption(), lineCaption);
    // Unlike a successful open, which stops the monitor, a refused one leaves it running, and new
    // bytes still join the held traffic.
    QVERIFY(running());
    receive("on");
    QCOMPARE(trafficDisplay().log().bytes(trafficDisplay().log().size() - 2, trafficDisplay().log().size()), QByteArray("on"));
}

QTEST_MAIN(LogOpeningTest)
#include "tst_logopening.moc"
