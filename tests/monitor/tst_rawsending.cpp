/*
 * Drives the monitor window through its fixture to check raw sends. Each case clicks or types into
 * named widgets, then reads back the frames the line received, the line's microsecond clock, the
 * pane's coloured runs and the notifier's messages. init starts a fresh program and cleanup ends
 * it, so every test function and every data row begins from the window's initial state. In that
 * state the send field holds яяяя, which goes out as four 0xFF bytes. File sends go through a
 * scripted file chooser whose answer is set beforehand; an empty answer acts as a cancelled
 * dialog.
 */
#include "MonitorWindowFixture.h"

// Raw sends from the monitor: a typed string, a file, their echoes, and stopping a long file.
class RawSendingTest : public MonitorWindowTestBase {
    Q_OBJECT
private Q_SLOTS:
    void init() { startProgram(); }
    void cleanup() { endProgram(); }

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
};

// Each row gives the text typed and how many times the add-check-bytes option is clicked; each
// click toggles it, so two clicks leave it off. It also gives the frames expected on the line and
// the pane's runs as colour:text. The check byte is the XOR of the frame's bytes: for abc, 0x61 ^
// 0x62 ^ 0x63 = 0x60, shown as a backquote. Four 0xFF bytes XOR to 0x00, which shows as Zwsp.
void RawSendingTest::sendString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("optionClicks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("runs");

    QTest::newRow("preamble") << QStringLiteral("яяяя") << 0 << QList<QByteArray>{hex("FFFFFFFF")}
                              << QStringList{QStringLiteral("red:яяяя")};
    QTest::newRow("preamble with the check byte")
        << QStringLiteral("яяяя") << 1 << QList<QByteArray>{hex("FFFFFFFF00")}
        << QStringList{QStringLiteral("red:яяяя") + Zwsp};
    QTest::newRow("option ticked and unticked again")
        << QStringLiteral("яяяя") << 2 << QList<QByteArray>{hex("FFFFFFFF")}
        << QStringList{QStringLiteral("red:яяяя")};
    QTest::newRow("abc with the check byte")
        << "abc" << 1 << QList<QByteArray>{hex("61626360")} << QStringList{"red:abc`"};
    // Four 0xFF bytes cancel to zero, then 0x24 ^ 0x34 = 0x10 and 0x10 ^ 0x3F = 0x2F, the slash
    // that ends the echo.
    QTest::newRow("a frame with its check byte")
        << QStringLiteral("яяяя$4?") << 1 << QList<QByteArray>{hex("FFFFFFFF24343F2F")}
        << QStringList{QStringLiteral("red:яяяя$4?/")};
    // Empty text with the option off sends no frame at all, not an empty one, and echoes nothing;
    // with the option on, the lone 0x00 check byte still goes out.
    QTest::newRow("empty") << "" << 0 << QList<QByteArray>{} << QStringList{};
    QTest::newRow("empty with the check byte")
        << "" << 1 << QList<QByteArray>{hex("00")} << QStringList{QStringLiteral("red:") + Zwsp};
}

void RawSendingTest::sendString() {
    QFETCH(QString, text);
    QFETCH(int, optionClicks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, runs);

    chooseAddCheckBytes(optionClicks);
    fixture_->find<QLineEdit>("textToSendEdit")->setText(text);
    // Read just before the click, so the bound below covers only this send.
    const std::int64_t before = fixture_->line.nowUs();
    click("sendTextButton");

    QCOMPARE(fixture_->frames(), frames);
    // No answer is awaited: only the bytes' own time on the line passes.
    QVERIFY(fixture_->line.nowUs() - before < 20'000);
    // The monitor's end position lands right after the echo, at the pane's full length.
    QCOMPARE(paneRuns(pane()), runs);
    QCOMPARE(monitorEnd(), int(shownText(pane()).size()));
    // The monitor was never started: the echo enables the pane but keeps its menu colour.
    QVERIFY(pane()->isEnabled());
    QCOMPARE(fieldBackground(pane()), systemMenuColour());
    QCOMPARE(focusOf(*fixture_), QStringLiteral("trafficPane"));
    // Sending does not start the monitor controls' timer.
    QVERIFY(!fixture_->window().monitorControls().timer().isActive());
}

void RawSendingTest::enterInTheTextSendsAndKeepsTheFocus() {
    auto* edit = fixture_->find<QLineEdit>("textToSendEdit");
    edit->setFocus();
    // Return and keypad Enter each send once. The two echoes share a direction, so they join into
    // one red run, and the field keeps its text after sending.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);

    QCOMPARE(fixture_->frames(), (QList<QByteArray>{hex("FFFFFFFF"), hex("FFFFFFFF")}));
    QCOMPARE(paneRuns(pane()), QStringList{QStringLiteral("red:яяяяяяяя")});
    QCOMPARE(focusOf(*fixture_), QStringLiteral("textToSendEdit"));
    QCOMPARE(edit->text(), QStringLiteral("яяяя"));
}

void RawSendingTest::aLongTextIsSentWhole() {
    // Pasted text beyond a line edit's usual 32767 characters.
    const QString text(40'000, QLatin1Char('a'));
    fixture_->find<QLineEdit>("textToSendEdit")->setText(text);
    click("sendTextButton");
    // The whole text goes out as a single frame, with nothing cut at the line edit's limit and
    // nothing split into pieces.
    QCOMPARE(fixture_->frames(), QList<QByteArray>{text.toLatin1()});
}

void RawSendingTest::echoFollowsTheReceivedTraffic() {
    // Received bytes show in black and echoes in red, in the order they happen; the echo sent
    // after Stop still lands after d.
    click("startMonitorButton");
    receive("abc");
    click("sendTextButton");
    receive("d");
    click("stopMonitorButton");
    click("sendTextButton");

    QCOMPARE(paneRuns(pane()), (QStringList{"black:abc", QStringLiteral("red:яяяя"), "black:d",
                                            QStringLiteral("red:яяяя")}));
    // 12 = 3 + 4 + 1 + 4 characters.
    QCOMPARE(monitorEnd(), 12);
    // Once the monitor has run, the pane takes the window colour instead of the menu colour it
    // keeps when the monitor never started.
    QCOMPARE(fieldBackground(pane()), systemWindowColour());
}

void RawSendingTest::sendFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("optionClicks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("runs");

    const QByteArray twoFrames = hex("FFFFFFFF24343F0D0AFFFFFFFF24343F");
    QTest::newRow("two frames as they are") << twoFrames << 0 << QList<QByteArray>{twoFrames}
                                            << QStringList{QStringLiteral("red:яяяя$4?♪◙яяяя$4?")};
    // With the option on, a check byte goes before the CR LF and another at the end. The first is
    // 0x2F, as for the typed frame. The second, 0x28, equals 0x0D ^ 0x0A ^ 0x2F, so the line break
    // counts toward the next check byte. CR and LF echo as ♪ and ◙.
    QTest::newRow("two frames with check bytes")
        << twoFrames << 1 << QList<QByteArray>{hex("FFFFFFFF24343F2F0D0AFFFFFFFF24343F28")}
        << QStringList{QStringLiteral("red:яяяя$4?/♪◙яяяя$4?(")};
    // An empty file sends nothing even with the option on, unlike empty typed text, which still
    // sends its 0x00.
    QTest::newRow("empty file") << QByteArray() << 1 << QList<QByteArray>{} << QStringList{};
}

void RawSendingTest::sendFile() {
    QFETCH(QByteArray, content);
    QFETCH(int, optionClicks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, runs);

    chooseAddCheckBytes(optionClicks);
    // writeFile returns the path that the chooser hands back when asked.
    fixture_->fileChooser.answer = writeFile(QStringLiteral("frames.txt"), content);
    const std::int64_t before = fixture_->line.nowUs();
    click("sendFileButton");

    // With no file chosen before, the dialog is titled Send File, has no filter and opens on the
    // pattern *.txt as its start path.
    QCOMPARE(fixture_->fileChooser.lastTitle, QStringLiteral("Send File"));
    QCOMPARE(fixture_->fileChooser.lastFilter, QString());
    QCOMPARE(fixture_->fileChooser.lastStartPath, QStringLiteral("*.txt"));
    QCOMPARE(fixture_->frames(), frames);
    QVERIFY(fixture_->line.nowUs() - before < 50'000);
    QCOMPARE(paneRuns(pane()), runs);
    QCOMPARE(monitorEnd(), int(shownText(pane()).size()));
    QVERIFY(pane()->isEnabled());
    // No message means the file was read without error.
    QVERIFY(fixture_->notifier.messages.isEmpty());
}

void RawSendingTest::sendFileRemembersTheChoiceAndReadsTheFileAfresh() {
    ScriptedFileChooser& chooser = fixture_->fileChooser;
    // The chooser is asked on every click, even after a file was chosen. The second send rereads
    // the file and sends its new content; the third is cancelled and sends nothing.
    const QString path = writeFile(QStringLiteral("first.txt"), "one");
    chooser.answer = path;
    click("sendFileButton");
    writeFile(QStringLiteral("first.txt"), "two");
    click("sendFileButton");
    chooser.answer.clear();
    click("sendFileButton");

    // There were three dialogs, and the last one opened on the file chosen first.
    QCOMPARE(chooser.timesAsked, 3);
    QCOMPARE(chooser.lastStartPath, path);
    QCOMPARE(fixture_->frames(), (QList<QByteArray>{"one", "two"}));
    QCOMPARE(paneRuns(pane()), QStringList{"red:onetwo"});
    // A cancelled dialog keeps the remembered file.
    QCOMPARE(fixture_->program->rawSender().lastSentFile(), path);
}

void RawSendingTest::stopEndsALongFile_data() {
    QTest::addColumn<bool>("monitorRunning");
    QTest::newRow("monitor stopped") << false;
    QTest::newRow("monitor running") << true;
}

void RawSendingTest::stopEndsALongFile() {
    QFETCH(bool, monitorRunning);
    if (monitorRunning) {
        click("startMonitorButton");
    }
    // A megabyte goes out a piece at a time; the user presses Stop after the third piece.
    QByteArray content(1'000'000, 'a');
    fixture_->fileChooser.answer = writeFile(QStringLiteral("long.txt"), content);
    auto* stop = fixture_->find<QPushButton>("stopMonitorButton");
    QList<bool> stopEnabled;
    // The hook runs as each piece is written. It records whether Stop is enabled during the send,
    // whatever the monitor's state, and presses Stop during the third write.
    fixture_->line.setWriteHook([&](const QByteArray&) {
        stopEnabled.append(stop->isEnabled());
        if (stopEnabled.size() == 3) {
            stop->click();
        }
    });
    click("sendFileButton");

    // Exactly three pieces reach the line and the pane. The send therefore ends with the piece
    // being written when Stop was pressed, and the rest of the megabyte is never sent or shown.
    const QByteArray piece(int(RawSender::FilePieceSize), 'a');
    QCOMPARE(fixture_->frames(), (QList<QByteArray>{piece, piece, piece}));
    QCOMPARE(stopEnabled, (QList<bool>{true, true, true}));
    QCOMPARE(shownText(pane()), QString::fromLatin1(piece.repeated(3)));
    // Afterwards the window is idle in both rows: Stop is off and Start and Send File are on. In
    // the running row this means Stop also stopped the monitor.
    QVERIFY(!stop->isEnabled());
    QVERIFY(fixture_->find<QPushButton>("startMonitorButton")->isEnabled());
    QVERIFY(fixture_->find<QPushButton>("sendFileButton")->isEnabled());
    QVERIFY(fixture_->notifier.messages.isEmpty());
}

void RawSendingTest::cancelledFileDialogSendsNothing() {
    // The chooser's answer is left empty, so the dialog counts as cancelled.
    click("sendFileButton");

    QCOMPARE(fixture_->fileChooser.timesAsked, 1);
    QVERIFY(fixture_->frames().isEmpty());
    QCOMPARE(shownText(pane()), QString());
    // With no echo, the pane stays disabled.
    QVERIFY(!pane()->isEnabled());
    QVERIFY(!fixture_->program->rawSender().fileChosen());

    click("sendFileButton");
    // A cancel leaves no remembered file, so the next dialog again starts at *.txt.
    QCOMPARE(fixture_->fileChooser.lastStartPath, QStringLiteral("*.txt"));
}

void RawSendingTest::unreadableFile_data() {
    QTest::addColumn<QString>("name");  // in the test's folder, or an absolute path
    QTest::addColumn<QString>("message");
    // %1 is filled with the full path handed to the chooser.
    const QString cannotOpen = QStringLiteral("Cannot open file %1");
    const QString notRegular = QStringLiteral("Cannot send %1: it is not a regular file");
    // The folder and the pipe are made by the test itself before sending; the missing file is
    // never made.
    QTest::newRow("missing") << QStringLiteral("нет такого.txt") << cannotOpen;
    QTest::newRow("a folder") << QStringLiteral("папка") << notRegular;
    // Endless, or never answering: nothing may be read from these at all.
    QTest::newRow("a device without end") << QStringLiteral("/dev/zero") << notRegular;
    QTest::newRow("a pipe with no writer") << QStringLiteral("pipe") << notRegular;
}

void RawSendingTest::unreadableFile() {
    QFETCH(QString, name);
    QFETCH(QString, message);

    // Both the folder and the pipe are made for every row, whichever one the row uses; mkfifo must
    // exist and exit with 0.
    QDir(files_->path()).mkdir(QStringLiteral("папка"));
    QCOMPARE(
        QProcess::execute(QStringLiteral("mkfifo"), {files_->filePath(QStringLiteral("pipe"))}), 0);
    const QString path = QDir::isAbsolutePath(name) ? name : files_->filePath(name);
    fixture_->fileChooser.answer = path;
    click("sendFileButton");

    // Exactly one message is shown, and it names the path.
    QCOMPARE(fixture_->notifier.messages, QStringList{message.arg(path)});
    QVERIFY(fixture_->frames().isEmpty());
    QVERIFY(shownText(pane()).isEmpty());

    // The program goes on, and the next dialog offers the file that failed.
    fixture_->fileChooser.answer.clear();
    click("sendFileButton");
    QCOMPARE(fixture_->fileChooser.lastStartPath, path);
    click("sendTextButton");
    // Sending the default text still works afterwards, as one frame.
    QCOMPARE(fixture_->frames(), QList<QByteArray>{hex("FFFFFFFF")});
}

QTEST_MAIN(RawSendingTest)
#include "tst_rawsending.moc"
