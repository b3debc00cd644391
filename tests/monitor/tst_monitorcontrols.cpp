// The monitor group beside the line: saving the journal while the line goes on, the pane's
// colours as a screen reader hears them, and typing on after a send.
#include "AtSpiTextAttributes.h"
#include "ProgramFixture.h"
#include "monitor/TrafficFile.h"
#include "ui/FieldColours.h"
#include "ui/MonitorControls.h"
#include "ui/TrafficRowsView.h"
#include "ui/TrafficTextWidget.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>

using namespace kalvor;

namespace {

// Formats a colour as "r,g,b", the form in which the accessible text attributes report fg-color
// and bg-color.
QString rgb(const QColor& colour) {
    return QStringLiteral("%1,%2,%3").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

// While this holds the journal writer's thread, a save asked for waits its turn: what the
// window does meanwhile, it does while a save is under way.
class HeldSavingThread {
public:
    explicit HeldSavingThread(JournalWriterThread& writer) : writer_(writer) {
        // The posted task blocks the writer's thread on release_ until release() is called, so a
        // save triggered afterwards queues behind it.
        writer_.post([this] { release_.acquire(); });
    }
    ~HeldSavingThread() {
        // Releases first, so the writer is never left blocked, then waits until the held task and
        // any save behind it have finished.
        release();
        writer_.waitUntilIdle();
    }
    HeldSavingThread(const HeldSavingThread&) = delete;
    HeldSavingThread& operator=(const HeldSavingThread&) = delete;

    void release() {
        // released_ keeps an explicit release() followed by the destructor's release from giving
        // the semaphore a second permit.
        if (!released_) {
            released_ = true;
            release_.release();
        }
    }

private:
    JournalWriterThread& writer_;
    QSemaphore release_;
    bool released_ = false;
};

// What stands at `path`: "absent", "directory", or the file's bytes.
QByteArray standing(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return "absent";
    }
    if (info.isDir()) {
        return "directory";
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

}  // namespace

class MonitorControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void aJournalIsSavedAsItWasWhileTheLineGoesOn_data();
    void aJournalIsSavedAsItWasWhileTheLineGoesOn();
    void screenReadersHearTheColourOfEachRun_data();
    void screenReadersHearTheColourOfEachRun();
    void theFocusAfterASendWithTheLineOnItsOwnThread_data();
    void theFocusAfterASendWithTheLineOnItsOwnThread();

private:
    void startFixture(LineWorker::Mode lineWork) {
        // The old fixture, with its line and any threads, is gone before a new one is built on the
        // same port.
        fixture_.reset();
        fixture_ = std::make_unique<ProgramFixture>(
            QStringLiteral("COM1"), [](sim::VirtualLine& line) { line.addTerminal('G', 0x33); },
            std::nullopt, lineWork);
    }
    TrafficDisplay& trafficDisplay() { return fixture_->window().monitorControls().display(); }
    TrafficTextWidget* pane() const { return fixture_->find<TrafficTextWidget>("trafficPane"); }
    // Bytes that arrive on the line now, taken by a tick of the monitor.
    void tick(const QByteArray& bytes) {
        // With no delay the bytes are already there when the monitor's tick runs right after.
        fixture_->line.injectBytesAfter(bytes, 0);
        fixture_->window().monitorControls().monitorTick();
    }
    QString focusedName() const {
        QWidget* focused = fixture_->window().focusWidget();
        return focused != nullptr ? focused->objectName() : QStringLiteral("none");
    }

    std::unique_ptr<ProgramFixture> fixture_;
    std::unique_ptr<QTemporaryDir> files_;
};

void MonitorControlsTest::init() {
    // Every test starts with the line worked on the calling thread; the focus test builds the
    // fixture again with the line on its own thread.
    startFixture(LineWorker::Mode::CallerThread);
    files_ = std::make_unique<QTemporaryDir>();
}

void MonitorControlsTest::cleanup() {
    fixture_.reset();
    files_.reset();
}

void MonitorControlsTest::aJournalIsSavedAsItWasWhileTheLineGoesOn_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("standingBefore");  // "directory": one is in the way
    QTest::addColumn<bool>("saved");

    QTest::newRow("a long shift's bytes over an old file")
        << "actionViewText" << 50 << "shift.bin" << QByteArray("old journal") << true;
    QTest::newRow("the hex view's rows as shown at the click")
        << "actionViewHex" << 1 << "shift.txt" << QByteArray("absent") << true;
    QTest::newRow("a directory in the way")
        << "actionViewText" << 1 << "taken.bin" << QByteArray("directory") << false;
}

void MonitorControlsTest::aJournalIsSavedAsItWasWhileTheLineGoesOn() {
    QFETCH(QString, view);
    QFETCH(int, megabytes);
    QFETCH(QString, name);
    QFETCH(QByteArray, standingBefore);
    QFETCH(bool, saved);

    const QString path = files_->filePath(name);
    if (standingBefore == "directory") {
        // The directory gets a child, so it is not empty; after the failed save, the test checks
        // that the child is still there.
        QVERIFY(QDir(files_->path()).mkpath(name + QStringLiteral("/kept")));
    } else if (standingBefore != "absent") {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(standingBefore);
    }
    QTest::mouseClick(fixture_->find<QPushButton>("startMonitorButton"), Qt::LeftButton);
    // Fills the log with 1 MiB pieces, taking turns between received and sent, so the long row
    // holds 50 MiB in many runs each way; the byte pattern shifts with each megabyte.
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (int megabyte = 0; megabyte < megabytes; ++megabyte) {
        for (qsizetype i = 0; i < piece.size(); ++i) {
            piece[i] = char((i * 31 + megabyte) & 0xFF);
        }
        if (megabyte % 2 == 0) {
            trafficDisplay().showReceived(piece);
        } else {
            trafficDisplay().echoSent(piece);
        }
    }
    fixture_->find<QAction>(qPrintable(view))->trigger();
    const TrafficLog& log = trafficDisplay().log();
    const qint64 heldAtTheClick = log.size();
    // What the file must hold: the bytes, or the rows as the view shows them.
    QByteArray atTheClick;
    // The expected file is built at the click: the shown rows, each followed by a newline, or the
    // raw bytes when the view is Text. Bytes that arrive later must not be in it.
    const TrafficRowsModel* rows = fixture_->find<TrafficRowsView>("trafficRows")->rowsModel();
    for (qint64 row = 0; row < rows->shownRowCount(); ++row) {
        atTheClick += rows->rowText(row).toUtf8() + '\n';
    }
    if (rows->view() == TrafficView::Text) {
        atTheClick = log.bytes(0, log.size());
    }
    auto messagesOnTheWindowThread = std::make_shared<QStringList>();
    // Only notices delivered on the application's thread are kept; the failure row compares these
    // with all the notices, to show the notice reaches the window's thread and not the writer's.
    fixture_->notifier.onMessage = [messagesOnTheWindowThread](const QString& text) {
        if (QThread::currentThread() == qApp->thread()) {
            *messagesOnTheWindowThread << text;
        }
    };

    // Holds the writer before Save is triggered, so the save cannot start until release().
    HeldSavingThread savingThread(fixture_->window().monitorControls().journalWriter());
    fixture_->fileChooser.saveAnswer = {path, trafficFileFilters().split(QStringLiteral(";;"))[0]};
    fixture_->find<QAction>("actionSaveLog")->trigger();
    // The save waits its turn, and the window is not waiting for it: the line goes on.
    QCOMPARE(standing(path), standingBefore);
    tick("abc");
    QCOMPARE(log.size(), heldAtTheClick + 3);
    QCOMPARE(log.bytes(log.size() - 3, log.size()), QByteArray("abc"));
    QCOMPARE(fixture_->notifier.messages, QStringList());

    // The line goes on while the file is being written, too.
    savingThread.release();
    qint64 ticked = 3;
    // Five more one-byte ticks while the file is being written, so ticked ends at 8.
    for (; ticked < 8; ++ticked) {
        tick("d");
    }
    fixture_->finishSavingLogs();

    // All eight bytes ticked during the save joined the log; the file compared below holds none of
    // them.
    QCOMPARE(log.size(), heldAtTheClick + ticked);
    if (saved) {
        const QByteArray written = standing(path);
        QVERIFY2(
            written == atTheClick,
            qPrintable(
                QStringLiteral("%1 bytes saved of %2").arg(written.size()).arg(atTheClick.size())));
        QCOMPARE(fixture_->notifier.messages, QStringList());
    } else {
        QCOMPARE(standing(path), standingBefore);
        QVERIFY(QFileInfo::exists(path + QStringLiteral("/kept")));
        QCOMPARE(fixture_->notifier.messages.size(), 1);
        QVERIFY2(fixture_->notifier.messages[0].startsWith(
                     QStringLiteral("Журнал не сохранён в файл %1: ").arg(path)),
                 qPrintable(fixture_->notifier.messages[0]));
        QCOMPARE(*messagesOnTheWindowThread, fixture_->notifier.messages);
    }
}

void MonitorControlsTest::screenReadersHearTheColourOfEachRun_data() {
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("foreground");

    // The foreground tells the direction alone, red for sent and black for received; the
    // background is the window colour once the monitor has started and the menu colour before.
    QTest::newRow("received, before any start") << false << false << "0,0,0";
    QTest::newRow("sent, before any start") << false << true << "255,0,0";
    QTest::newRow("received, running") << true << false << "0,0,0";
    QTest::newRow("sent, running") << true << true << "255,0,0";
}

void MonitorControlsTest::screenReadersHearTheColourOfEachRun() {
    QFETCH(bool, started);
    QFETCH(bool, sent);
    QFETCH(QString, foreground);

    if (started) {
        QTest::mouseClick(fixture_->find<QPushButton>("startMonitorButton"), Qt::LeftButton);
    }
    // The run heard comes after one of the other way.
    if (sent) {
        trafficDisplay().showReceived("ab");
        trafficDisplay().echoSent("+?");
    } else {
        trafficDisplay().echoSent("ab");
        trafficDisplay().showReceived("+?");
    }

    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(pane())->textInterface();
    int start = 0;
    int end = 0;
    // Asks for the attributes at offset 2; start and end come back as the bounds of the run
    // holding it.
    const QMap<QString, QString> heard = atSpiTextAttributes(text->attributes(2, &start, &end));
    QCOMPARE(std::pair(start, end), std::pair(2, 4));
    QCOMPARE(heard.keys(), (QStringList{"bg-color", "family-name", "fg-color", "size"}));
    QCOMPARE(heard["fg-color"], foreground);
    QCOMPARE(heard["bg-color"], rgb(started ? systemWindowColour() : systemMenuColour()));
    // The font family is reported inside double quotes.
    QCOMPARE(heard["family-name"], u'"' + pane()->font().family() + u'"');
    bool isNumber = false;
    QVERIFY2(heard["size"].toDouble(&isNumber) > 0 && isNumber, qPrintable(heard["size"]));
}

void MonitorControlsTest::theFocusAfterASendWithTheLineOnItsOwnThread_data() {
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("focus");

    // The next line is typed at once; a click on "Send Str" shows the echo.
    QTest::newRow("Enter in the text") << true << "textToSendEdit";
    QTest::newRow("Send Str") << false << "trafficPane";
}

void MonitorControlsTest::theFocusAfterASendWithTheLineOnItsOwnThread() {
    QFETCH(bool, enter);
    QFETCH(QString, focus);

    // The echo comes from the line's thread, after the key or the click has been handled.
    startFixture(LineWorker::Mode::OwnThread);
    // The port is opened at start-up before the user can type.
    QTRY_VERIFY(!fixture_->program->lineWorker().operationActive());
    auto* edit = fixture_->find<QLineEdit>("textToSendEdit");
    edit->setFocus();
    if (enter) {
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        QTest::mouseClick(fixture_->find<QPushButton>("sendTextButton"), Qt::LeftButton);
    }
    // Waits for the echo, which comes from the line's thread; the edit's text, which the test
    // never sets, goes out as the single frame checked next and stays in the edit after the send.
    QTRY_COMPARE(pane()->text(0, pane()->characterCount()), QStringLiteral("яяяя"));

    QCOMPARE(fixture_->frames(), QList<QByteArray>{QByteArray::fromHex("FFFFFFFF")});
    QCOMPARE(focusedName(), focus);
    QCOMPARE(edit->text(), QStringLiteral("яяяя"));
}

QTEST_MAIN(MonitorControlsTest)
#include "tst_monitorcontrols.moc"
