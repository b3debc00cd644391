// A journal recorded from kalvor-sim's traffic, saved for Wireshark through the window, decoded by
// tshark with Kalvor's dissector: the same frames, kinds and check byte verdicts as the frames
// view shows for the same traffic.
#include "DissectedJournal.h"
#include "RealLineProgram.h"
#include "SimulatorProcess.h"
#include "monitor/FrameRows.h"
#include "monitor/TrafficFile.h"
#include "ui/MonitorControls.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace kalvor;

namespace {

QStringList rowTexts(const TrafficRows& rows) {
    QStringList texts;
    for (qint64 row = 0; row < rows.rowCount(); ++row) {
        texts << rows.row(row).text;
    }
    return texts;
}

// The part of a frames view row after its time and arrow.
QString withoutTimeAndArrow(const QString& row) {
    return row.section(QStringLiteral("  "), 2);
}

bool hasKind(const QStringList& rows, const QString& kind) {
    return std::any_of(rows.begin(), rows.end(), [&kind](const QString& row) {
        return rowKind(withoutTimeAndArrow(row)) == kind;
    });
}

void sendRaw(RealLineProgram& program, const QString& text) {
    program.find<QLineEdit>("textToSendEdit")->setText(text);
    program.click("sendTextButton");
}

}  // namespace

class JournalDissectorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aRecordedJournalDecodesAsTheFramesViewShowsIt();
};

void JournalDissectorTest::aRecordedJournalDecodesAsTheFramesViewShowsIt() {
    if (DissectedJournal::tshark().isEmpty()) {
        QSKIP("tshark is not installed (scripts/deps installs it)");
    }
    SimulatorProcess simulator(
        {"--terminal", "G:15", "--sensor-packets", "0.3", "--noise", "0.4", "--seed", "7"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());
    program.click("startMonitorButton");

    // The program's own exchange; the noise may spoil it, which the journal shows as it is.
    program.click("readSettingsButton");
    // A frame whose check byte is wrong, then a read with its check byte added, which the
    // terminal answers.
    sendRaw(program, QStringLiteral("яяяяGG+?A"));
    program.find<QAction>("actionAddCheckByte")->trigger();
    sendRaw(program, QStringLiteral("яяяяGG$$10111216171318191A01?"));

    const TrafficLog& log = program.window().monitorControls().display().log();
    const auto framesViewShows = [&log](const QString& kind) {
        return hasKind(rowTexts(FrameRows(log)), kind);
    };
    QTRY_VERIFY_WITH_TIMEOUT(framesViewShows(QStringLiteral("пакет датчика")) &&
                                 framesViewShows(QStringLiteral("помехи")),
                             10'000);
    program.click("stopMonitorButton");
    program.notifier.messages.clear();

    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("shift.pcapng"));
    program.fileChooser.saveAnswer = {path, trafficFileFilters().split(QStringLiteral(";;"))[2]};
    program.find<QAction>("actionSaveLog")->trigger();
    program.window().monitorControls().journalWriter().waitUntilIdle();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(program.notifier.messages, QStringList{});

    DissectedJournal journal;
    const QString error = journal.dissect(path, DissectedJournal::Passes::Two);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList dissected;
    QStringList dissectedKinds;
    QStringList dissectedChecks;
    for (const DissectedFrame& frame : journal.frames) {
        dissected << frame.viewRow();
        dissectedKinds << frame.kind;
        dissectedChecks << frame.check;
    }
    const QStringList shown = rowTexts(FrameRows(log));
    QCOMPARE(dissected, shown);
    QStringList shownKinds;
    QStringList shownChecks;
    for (const QString& row : shown) {
        shownKinds << rowKind(withoutTimeAndArrow(row));
        shownChecks << rowCheckVerdict(withoutTimeAndArrow(row));
    }
    QCOMPARE(dissectedKinds, shownKinds);
    QCOMPARE(dissectedChecks, shownChecks);
    QVERIFY(dissectedChecks.contains(QStringLiteral("good")));
    QVERIFY(dissectedChecks.contains(QStringLiteral("bad")));
}

QTEST_MAIN(JournalDissectorTest)
#include "tst_journaldissector.moc"
