// The scan window in the whole program on the simulated line: opening it, what it lists, stopping,
// the main window's controls meanwhile, choosing a terminal from it, and the kept answer wait.
#include "Frames.h"
#include "ProgramFixture.h"
#include "serial/PortStore.h"
#include "ui/IndexSelector.h"
#include "ui/LineScanDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace kalvor;

namespace {
// The store path and key under which the dialog keeps its answer wait; theAnswerWaitIsKept writes
// and reads them directly.
const QString StoreKey = QStringLiteral("Software\\Kalvor");
const QString AnswerWaitKey = QStringLiteral("Scan/AnswerWaitMs");
// The main window's buttons that talk to the line, as the default-index box leaves them.
const QStringList LineButtons = {
    "readSettingsButton", "writeSettingsButton",  "portButton",        "startMonitorButton",
    "memoryTestButton",   "resetToFactoryButton", "transferTestButton"};

// Opens the scan dialog of a whole program on COM1 and looks up its widgets. Members are
// initialised in declaration order: fixture first, then dialog from its program, then the widgets
// searched inside dialog. Moving a widget above dialog would search a dialog not yet bound.
struct ScanWindow {
    ProgramFixture fixture;
    LineScanDialog& dialog = fixture.program->lineScanDialog();
    QTableWidget* table = find<QTableWidget>("resultTable");
    QPushButton* startButton = find<QPushButton>("startButton");
    QPushButton* stopButton = find<QPushButton>("stopButton");

    // beforeStart gets the simulated line before the program starts, for putting terminals on it
    // or storing settings.
    explicit ScanWindow(const std::function<void(sim::VirtualLine&)>& beforeStart = {})
        : fixture(QStringLiteral("COM1"), beforeStart) {
        // Opens the dialog the way the menu does. clearRecords then drops the frames and messages
        // of start-up, so each test sees only its own.
        fixture.find<QAction>("actionLineScan")->trigger();
        fixture.clearRecords();
    }
    template <class Widget>
    Widget* find(const char* name) const {
        // Searches only the dialog's children; widgets of the main window go through fixture.find.
        return dialog.findChild<Widget*>(QLatin1String(name));
    }
    QString status() const { return find<QLabel>("statusLabel")->text(); }
    // The box is set before each click, so the choice from a previous scan does not carry over.
    void scan(bool allIndices = false) {
        find<QCheckBox>("allIndicesBox")->setChecked(allIndices);
        // The click returns only once the scan has ended, which is why the tests read rows and
        // status right after it.
        startButton->click();
    }
    QList<QStringList> rows() const {
        QList<QStringList> shown;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList texts;
            // What the scan found; the results of writes are another test's.
            for (int column = 0; column <= 4; ++column) {
                texts.append(table->item(row, column)->text());
            }
            shown.append(texts);
        }
        return shown;
    }
    QStringList enabledOf(const QStringList& buttons) const {
        QStringList enabled;
        for (const QString& name : buttons) {
            // Looks each button up by object name in the main window, not in the dialog.
            if (fixture.find<QPushButton>(name.toLatin1().constData())->isEnabled()) {
                enabled.append(name);
            }
        }
        return enabled;
    }
    // Acts once the line has carried `frame`, in the middle of the line work that sent it.
    void onFrame(const QByteArray& frame, std::function<void()> act) {
        // Replaces any hook set before. act runs while the frame is being written, with the line
        // work that sent it still under way.
        fixture.line.setWriteHook([frame, act](const QByteArray& bytes) {
            if (bytes == frame) {
                act();
            }
        });
    }
};

// Five terminals, two more that share the index K, and one that answers only the probe.
void putTerminalsOnLine(sim::VirtualLine& line) {
    // Seven terminals in all. G, H, M, P and Q are found; the two at K give a conflict.
    line.addTerminal('G', 0x15);
    line.addTerminal('H', 0x50);
    line.addTerminal('K', 0x15);
    line.addTerminal('K', 0x50);
    line.addTerminal('M', 0x70);
    line.addTerminal('P', 0x53);
    sim::TerminalFaults probeOnly;
    probeOnly.answerLimit = 1;
    // Q answers its probe and then nothing more, so its type read goes unanswered.
    line.addTerminal('Q', 0x21).setFaults(probeOnly);
}
}  // namespace

class LineScanWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theMenuOpensItBesideTheMainWindow();
    void aScanListsWhatItFound();
    void stoppingKeepsWhatWasFound_data();
    void stoppingKeepsWhatWasFound();
    void theMainWindowWaitsForTheScan();
    void noScanWhileAnotherOperationRuns();
    void doubleClickSelectsTheTerminal_data();
    void doubleClickSelectsTheTerminal();
    void theAnswerWaitIsKept_data();
    void theAnswerWaitIsKept();
};

void LineScanWindowTest::theMenuOpensItBesideTheMainWindow() {
    ScanWindow w;
    // The dialog is not modal and is parented to the main window, which stays usable while it is
    // open.
    QVERIFY(w.dialog.isVisible());
    QVERIFY(!w.dialog.isModal());
    QCOMPARE(w.dialog.parentWidget(), &w.fixture.window());
    QCOMPARE(w.dialog.windowTitle(), QStringLiteral("Поиск терминалов"));
    QStringList headers;
    for (int column = 0; column < w.table->columnCount(); ++column) {
        headers.append(w.table->horizontalHeaderItem(column)->text());
    }
    QCOMPARE(headers,
             (QStringList{"Индекс", "Символ", "Модель", "Версия", "Примечание", "Результат"}));
    // The count follows the check box at once, before any scan: 52 for G to z, 184 for the whole
    // range.
    QCOMPARE(w.status(), QStringLiteral("Индексов для проверки: 52"));
    w.find<QCheckBox>("allIndicesBox")->setChecked(true);
    QCOMPARE(w.status(), QStringLiteral("Индексов для проверки: 184"));
    QVERIFY(w.startButton->isEnabled());
    QVERIFY(!w.stopButton->isEnabled());
}

void LineScanWindowTest::aScanListsWhatItFound() {
    ScanWindow w(putTerminalsOnLine);
    w.scan();
    // K is listed as a conflict with no model. M and P show their type codes in the note. Q, whose
    // type read got no answer, shows an unknown model.
    QCOMPARE(w.rows(), (QList<QStringList>{
                           {"47", "G", "ЛИРС2-3К", "b4.2", "индекс не присвоен"},
                           {"48", "H", "ЛИРС3-3K", "V1.0", ""},
                           {"4B", "K", "", "", "конфликт/помехи"},
                           {"4D", "M", "", "", "код типа 70"},
                           {"50", "P", "ЛИРС3-3K", "", "код типа 53"},
                           {"51", "Q", "неизвестна", "", "тип не прочитан"},
                       }));
    // Five terminals (G, H, M, P and Q) and one conflict at K.
    QCOMPARE(w.status(), QStringLiteral("Найдено терминалов: 5, конфликтов/помех: 1"));
    auto* progress = w.find<QProgressBar>("progressBar");
    QCOMPARE(progress->maximum(), 52);
    QCOMPARE(progress->value(), 52);
    // A finished scan raises no message.
    QVERIFY(w.fixture.notifier.messages.isEmpty());

    // Another scan starts from an empty list; Q has fallen silent for good by now.
    sim::TerminalFaults silent;
    silent.silent = true;
    // terminal(0) is G, the first one added. Silencing it leaves H, K, M and P: 4 rows, three
    // terminals and the conflict.
    w.fixture.line.terminal(0).setFaults(silent);
    w.scan();
    QCOMPARE(w.rows().size(), 4);
    QCOMPARE(w.status(), QStringLiteral("Найдено терминалов: 3, конфликтов/помех: 1"));
}

void LineScanWindowTest::stoppingKeepsWhatWasFound_data() {
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("Стоп") << false;
    QTest::newRow("closing the window") << true;
}

void LineScanWindowTest::stoppingKeepsWhatWasFound() {
    QFETCH(bool, byClosing);
    ScanWindow w(putTerminalsOnLine);
    // J has no terminal, and its probe comes after G and H have been listed.
    w.onFrame(frames::probe('J'), [&w, byClosing] {
        if (byClosing) {
            w.dialog.close();
        } else {
            w.stopButton->click();
        }
    });
    w.scan();
    // Only G and H are listed; the scan ends after J's wait, so K is never probed.
    QCOMPARE(w.rows().size(), 2);
    QCOMPARE(w.status(), QStringLiteral("Поиск остановлен. Найдено терминалов: 2"));
    QCOMPARE(w.fixture.frames().last(), frames::probe('J'));
    // Closing stops the scan and hides the window, while Стоп leaves the window open.
    QCOMPARE(w.dialog.isVisible(), !byClosing);
    QVERIFY(!w.stopButton->isEnabled());
}

void LineScanWindowTest::theMainWindowWaitsForTheScan() {
    ScanWindow w(putTerminalsOnLine);
    QStringList enabledDuringScan;
    bool startEnabled = true;
    bool stopEnabled = false;
    // G's probe is the first frame of the scan, so this samples the controls in the middle of it.
    w.onFrame(frames::probe('G'), [&] {
        enabledDuringScan = w.enabledOf(LineButtons);
        startEnabled = w.startButton->isEnabled();
        stopEnabled = w.stopButton->isEnabled();
    });
    w.scan();
    // During the scan no line button is enabled, Start is off and Stop is on. Afterwards every
    // line button is enabled again.
    QCOMPARE(enabledDuringScan, QStringList{});
    QVERIFY(!startEnabled);
    QVERIFY(stopEnabled);
    QCOMPARE(w.enabledOf(LineButtons), LineButtons);
    QVERIFY(w.startButton->isEnabled());
}

void LineScanWindowTest::noScanWhileAnotherOperationRuns() {
    ScanWindow w(putTerminalsOnLine);
    bool startEnabled = true;
    // Acts during the main window's settings read of G, while that operation holds the line.
    w.onFrame(frames::settingsRead('G'), [&] {
        startEnabled = w.startButton->isEnabled();
        w.startButton->click();
        // Even a request that got past the button.
        w.fixture.window().runLineScan({false, 25});
    });
    w.fixture.find<QPushButton>("readSettingsButton")->click();
    QVERIFY(!startEnabled);
    // Only the settings read went out: neither the click nor the direct call wrote a probe.
    QCOMPARE(w.fixture.frames(), QList<QByteArray>{frames::settingsRead('G')});
    QCOMPARE(w.rows().size(), 0);
}

void LineScanWindowTest::doubleClickSelectsTheTerminal_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("defaultBoxBefore");
    QTest::addColumn<QString>("hexText");
    QTest::addColumn<QString>("characterText");
    QTest::addColumn<bool>("defaultBoxAfter");
    QTest::addColumn<int>("selectedIndex");

    // A terminal without an index of its own is what the default-index box is for.
    QTest::newRow("G from a free selection") << "47" << false << "47"
                                             << "G" << true << 0x47;
    QTest::newRow("G when locked on it already") << "47" << true << "47"
                                                 << "G" << true << 0x47;
    QTest::newRow("H frees the lists") << "48" << true << "48"
                                       << "H" << false << 0x48;
    QTest::newRow("the last listed") << "7A" << false << "7A"
                                     << "z" << false << 0x7A;
    // 0xA0 lies beyond z, so the all-indexes scan below is needed to list it.
    QTest::newRow("beyond the lists")
        << "A0" << true << "A0" << QString(QChar(0xA0)) << false << 0xA0;
}

void LineScanWindowTest::doubleClickSelectsTheTerminal() {
    QFETCH(QString, row);
    QFETCH(bool, defaultBoxBefore);
    ScanWindow w([](sim::VirtualLine& line) {
        // Puts one terminal at each index that has a row in the data.
        for (int index : {0x47, 0x48, 0x7A, 0xA0}) {
            line.addTerminal(char(index), 0x15);
        }
    });
    // Scans the whole range, so that 0xA0 is reached.
    w.scan(true);
    auto* defaultBox = w.fixture.find<QCheckBox>("defaultIndexBox");
    auto* hexList = w.fixture.find<QComboBox>("hexList");
    auto* charList = w.fixture.find<QComboBox>("charList");
    defaultBox->setChecked(defaultBoxBefore);
    // When the lists are free, 5A is chosen first so the double click has something to change.
    // Emitting activated does what a user's choice would; setCurrentIndex alone does not emit it.
    if (!defaultBoxBefore) {
        hexList->setCurrentIndex(hexList->findText(QStringLiteral("5A")));
        Q_EMIT hexList->activated(hexList->currentIndex());
    }
    // Drops the frames and messages of the scan and of the setup.
    w.fixture.clearRecords();

    const QList<QTableWidgetItem*> items = w.table->findItems(row, Qt::MatchExactly);
    // Exactly one cell matches the text: the one in the index column.
    QCOMPARE(items.size(), 1);
    // A double click is a click, then the second press.
    const QPoint where = w.table->visualItemRect(items.first()).center();
    QTest::mouseClick(w.table->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(w.table->viewport(), Qt::LeftButton, {}, where);
    QTEST(hexList->currentText(), "hexText");
    QTEST(charList->currentText(), "characterText");
    QTEST(defaultBox->isChecked(), "defaultBoxAfter");
    QTEST(w.fixture.window().indexSelector().lastIndex(), "selectedIndex");
    // The hex list and the setIndex button are enabled exactly when the default box is clear.
    QCOMPARE(hexList->isEnabled(), !defaultBox->isChecked());
    QCOMPARE(w.fixture.find<QPushButton>("setIndexButton")->isEnabled(), !defaultBox->isChecked());
    QVERIFY(w.fixture.notifier.messages.isEmpty());
    // Choosing from the table writes nothing to the line.
    QVERIFY(w.fixture.frames().isEmpty());
}

void LineScanWindowTest::theAnswerWaitIsKept_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");

    // The box shows 25 when the stored value is missing or refused, and shows 60 as stored. 4 and
    // 501 lie outside the range the box accepts.
    QTest::newRow("nothing stored") << QVariant() << 25;
    QTest::newRow("kept from the last run") << QVariant(60) << 60;
    QTest::newRow("not a number") << QVariant("abc") << 25;
    QTest::newRow("below the range") << QVariant(4) << 25;
    QTest::newRow("above the range") << QVariant(501) << 25;
}

void LineScanWindowTest::theAnswerWaitIsKept() {
    QFETCH(QVariant, stored);
    ScanWindow w([&stored](sim::VirtualLine&) {
        // An invalid QVariant stands for nothing stored. Any other value goes into the store
        // before the program is built.
        if (stored.isValid()) {
            openSettingsStore(StoreKey)->setValue(AnswerWaitKey, stored);
        }
    });
    auto* answerWait = w.find<QSpinBox>("answerWaitBox");
    QTEST(answerWait->value(), "shown");
    // Showing the stored wait is no change of the user's.
    QCOMPARE(w.fixture.storedValue(AnswerWaitKey), stored);

    // A change in the box is written to the store at once, without the dialog being closed.
    answerWait->setValue(120);
    QCOMPARE(w.fixture.storedValue(AnswerWaitKey).toInt(), 120);
}

QTEST_MAIN(LineScanWindowTest)
#include "tst_linescanwindow.moc"
