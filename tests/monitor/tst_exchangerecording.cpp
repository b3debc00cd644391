#include "MonitorWindowFixture.h"

// The program's own exchanges are on the record beside the monitor's traffic: the rows views
// show them, marked, and the plain pane stays the monitor's.
class ExchangeRecordingTest : public MonitorWindowTestBase {
    Q_OBJECT

private Q_SLOTS:
    void init() { startProgram(); }
    void cleanup() { endProgram(); }

    void writesAndTheirAnswersAreInTheFramesViewOnly();

private:
    // The frames view's rows without their times, each after "monitor" or "program".
    QStringList rowsWithOrigin() const;
};

namespace {

// A row without its time, which the test cannot know.
QStringList withoutTimes(const QStringList& rows) {
    QStringList result;
    for (const QString& row : rows) {
        result << row.mid(row.indexOf(QStringLiteral("  ")) + 2);
    }
    return result;
}

}  // namespace

void ExchangeRecordingTest::writesAndTheirAnswersAreInTheFramesViewOnly() {
    const QByteArray sensorPacket = hex("FFFFFFFF4848") + "1?";
    click("startMonitorButton");
    receive(sensorPacket);
    click("readSettingsButton");
    fixture_->notifier.messages.clear();
    click("writeSettingsButton");
    sim::TerminalFaults rejecting;
    rejecting.rejectRate = 1.0;
    fixture_->line.terminalWithIndex('G')->setFaults(rejecting);
    click("writeSettingsButton");
    receive(sensorPacket);
    QCoreApplication::processEvents();

    // The text view holds the monitor's bytes alone.
    QCOMPARE(pane()->text(0, pane()->characterCount()),
             trafficText(sensorPacket) + trafficText(sensorPacket));
    chooseView("actionViewFrames");
    const QString read =
        QStringLiteral("→  47 'G'  чтение установок  10 11 12 16 17 13 18 19 1A 01  КС 4E верна");
    const QString accepted = QStringLiteral("←  принято  $?");
    const QString settings = QStringLiteral(
        "←  47 'G'  ответ на чтение установок  10=14 11=14 12=14 16=14 17=14 13=44 18=00 19=10 "
        "1A=00 01=33  КС 46 верна");
    const QString write = QStringLiteral(
        "→  47 'G'  запись установок  10=14 11=14 12=14 13=44 19=10 18=00 1A=00 16=14 17=14  КС "
        "6A верна");
    const QString rejected = QStringLiteral("←  отказ  #");
    const QString packet = QStringLiteral("←  48 'H'  пакет датчика  31");
    QStringList expected{QStringLiteral("monitor ") + packet};
    for (const QString& row :
         {read, accepted, settings, write, accepted, read, accepted, settings}) {
        expected << QStringLiteral("program ") + row;
    }
    // The terminal turns the write down each time it is sent again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        expected << QStringLiteral("program ") + write << QStringLiteral("program ") + rejected;
    }
    expected << QStringLiteral("monitor ") + packet;
    QCOMPARE(rowsWithOrigin(), expected);

    fixture_->find<QAction>("actionFramesProgram")->trigger();
    QCOMPARE(rowsWithOrigin(), (QStringList{QStringLiteral("monitor ") + packet,
                                            QStringLiteral("monitor ") + packet}));
}

QStringList ExchangeRecordingTest::rowsWithOrigin() const {
    const TrafficRowsModel* model = rowsPane()->rowsModel();
    const QStringList rows = withoutTimes(shownRows());
    QStringList result;
    for (int row = 0; row < rows.size(); ++row) {
        // The direction's colour tells whose the row is.
        const auto colour = model->data(model->index(row, 1), Qt::ForegroundRole).value<QColor>();
        const bool monitors =
            colour == TrafficTextWidget::ReceivedColour || colour == TrafficTextWidget::SentColour;
        result << (monitors ? QStringLiteral("monitor ") : QStringLiteral("program ")) + rows[row];
    }
    return result;
}

QTEST_MAIN(ExchangeRecordingTest)
#include "tst_exchangerecording.moc"
