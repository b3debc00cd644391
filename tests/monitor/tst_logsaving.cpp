/*
 * Tests the Save action on traffic recorded while the monitor runs, with one data row for each
 * view, file name and filter. The written file must hold either the raw bytes or the chosen view's
 * text. A cancelled dialog writes nothing, and a directory in the way gives one notice and no
 * file. Every row also checks that saving leaves the held log and the shown rows unchanged.
 */
#include "MonitorWindowFixture.h"

// Saving the traffic as a journal in each format.
class LogSavingTest : public MonitorWindowTestBase {
    Q_OBJECT
private Q_SLOTS:
    void init() { startProgram(); }
    void cleanup() { endProgram(); }

    void saveLog_data();
    void saveLog();
};

void LogSavingTest::saveLog_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("name");  // empty: the dialog is cancelled
    // An index into trafficFileFilters once split on ";;".
    QTest::addColumn<int>("filter");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QStringList>("messages");

    const QByteArray bytes = QByteArray("ab\x00\xFF", 4) + "+?";
    // A name with an extension decides what is written, whatever the filter: shift.bin with filter
    // 1 still gets bytes and shift.txt with filter 0 gets text. Without an extension the filter
    // decides.
    QTest::newRow("bytes") << "actionViewText"
                           << "shift" << 0 << bytes << QStringList{};
    QTest::newRow("bytes from another view") << "actionViewHex"
                                             << "shift.bin" << 1 << bytes << QStringList{};
    // The text view writes the NUL byte as U+200B and 0xFF as я, encoded in UTF-8.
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

void LogSavingTest::saveLog() {
    QFETCH(QString, view);
    QFETCH(QString, name);
    QFETCH(int, filter);
    QFETCH(QByteArray, saved);
    QFETCH(QStringList, messages);

    // The directory stands in every row, but only the taken.bin row saves onto it; the file list
    // read below counts files only, so it never shows up there.
    QVERIFY(QDir(files_->path()).mkdir(QStringLiteral("taken.bin")));
    showWindow();
    click("startMonitorButton");
    receive(QByteArray("ab\x00\xFF", 4));
    fixture_->find<QLineEdit>("textToSendEdit")->setText(QStringLiteral("+?"));
    click("sendTextButton");
    chooseView(qPrintable(view));
    const QStringList rowsBefore = shownRows();
    fixture_->notifier.messages.clear();

    fixture_->fileChooser.saveAnswer = {name.isEmpty() ? QString() : files_->filePath(name),
                                        trafficFileFilters().split(QStringLiteral(";;"))[filter]};
    fixture_->find<QAction>("actionSaveLog")->trigger();
    QCOMPARE(fixture_->fileChooser.lastTitle, QStringLiteral("Сохранить журнал"));
    fixture_->finishSavingLogs();

    if (!messages.isEmpty()) {
        QCOMPARE(fixture_->notifier.messages.size(), 1);
        QVERIFY2(fixture_->notifier.messages[0].startsWith(messages[0].arg(files_->filePath(name))),
                 qPrintable(fixture_->notifier.messages[0]));
    } else {
        QCOMPARE(fixture_->notifier.messages, QStringList());
    }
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
    QCOMPARE(trafficDisplay().log().bytes(0, 100), QByteArray("ab\x00\xFF", 4) + "+?");
    QCOMPARE(shownRows(), rowsBefore);
}

QTEST_MAIN(LogSavingTest)
#include "tst_logsaving.moc"
