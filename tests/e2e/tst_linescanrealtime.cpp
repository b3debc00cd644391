// The line scan in real time, through the real serial device and clock, against kalvor-sim on a
// pseudo-terminal paced at 9600 baud: the scan's time is the line's own, and it is what the
// installer waits for.
#include "RealLineProgram.h"
#include "SimulatorProcess.h"
#include "serial/LineWorker.h"
#include "ui/LineScanDialog.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace kalvor;

class LineScanRealTimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threeTerminalsAmongTheListedIndexesInUnderTwoSeconds();
};

void LineScanRealTimeTest::threeTerminalsAmongTheListedIndexesInUnderTwoSeconds() {
    SimulatorProcess simulator({"--terminal", "G:15", "--terminal", "R:50", "--terminal", "x:20"});
    QVERIFY(!simulator.devicePath().isEmpty());
    RealLineProgram program(simulator.devicePath());
    program.find<QAction>("actionLineScan")->trigger();
    LineScanDialog& dialog = program.program->lineScanDialog();

    // From the click until the window knows that the line work has ended.
    QElapsedTimer clock;
    qint64 tookNs = -1;
    QObject::connect(&program.program->lineWorker(), &LineWorker::operationActiveChanged, &dialog,
                     [&clock, &tookNs](bool active) {
                         if (!active) {
                             tookNs = clock.nsecsElapsed();
                         }
                     });
    clock.start();
    dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(tookNs >= 0, 30'000);
    const double tookMs = double(tookNs) / 1e6;
    qInfo("52 indices, 3 terminals: %.1f ms", tookMs);

    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("resultTable"));
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column) {
            texts.append(table->item(row, column)->text());
        }
        rows.append(texts);
    }
    QCOMPARE(rows, (QList<QStringList>{
                       {"47", "G", "ЛИРС2-3К", "b4.2", "индекс не присвоен", ""},
                       {"52", "R", "ЛИРС3-3K", "V1.0", "", ""},
                       {"78", "x", "ЛИРС2-12К", "V1.11", "", ""},
                   }));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
             QStringLiteral("Найдено терминалов: 3"));
    QVERIFY2(tookMs < 2000, qPrintable(QStringLiteral("%1 ms").arg(tookMs)));
}

QTEST_MAIN(LineScanRealTimeTest)
#include "tst_linescanrealtime.moc"
