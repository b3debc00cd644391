// Giving and cancelling a terminal's index, the factory settings with the restart wait, and
// the master card, through the main window's buttons on the simulated line.
#include "ServiceFixture.h"

#include <QtTest>

using namespace kalvor;

namespace {
// The message constants are compared word for word with the boxes recorded by the fixture.
const QString IndexSet = QStringLiteral("Индекс терминала установлен!");
const QString CancelRefused =
    QStringLiteral("Индекс терминала отменить нельзя!  Терминал 'G' есть в линии!");
const QString IndexCancelled = QStringLiteral("Индекс терминала отменен!");
// The refusal text is built from three pieces, and the comparison is on the whole joined string.
const QString FactoryRefused = QStringLiteral("Начальный индекс 'G' установить нельзя! ") +
                               QLatin1Char('T') + QStringLiteral("ерминал 'G' есть в линии!");
const QString FactorySettingsSet = QStringLiteral("Исходные параметры установлены!");
const QString NoAnswer = QStringLiteral("Нет ответа от терминала!");
// G, H and J are the bytes 0x47, 0x48 and 0x4A, matching the list entries "47", "48" and "4A" used
// by select().
constexpr std::uint8_t G = 'G';
constexpr std::uint8_t H = 'H';
constexpr std::uint8_t J = 'J';
constexpr std::uint8_t SmallMemoryType = 0x10;
// A 20 s restart is longer than the program's restart wait, so the probes made after the wait go
// unanswered.
constexpr std::int64_t SlowRestartUs = 20'000'000;

sim::TerminalTimings restartingIn(std::int64_t us) {
    sim::TerminalTimings timings;
    timings.restartUs = us;
    return timings;
}

// The list is taken by value, so a row can chain repeated(...) + frame without touching any other
// list.
QList<QByteArray> operator+(QList<QByteArray> first, const QByteArray& frame) {
    first.append(frame);
    return first;
}

// Something in the settings fields that clearing would take away.
void fillSomeFields(ServiceFixture& f) {
    // These two texts are what clearing the fields would remove; fieldsCleared checks both.
    f.find<QLineEdit>("modelEdit")->setText(QStringLiteral("x"));
    f.find<QLineEdit>("relay1TimeEdit")->setText(QStringLiteral("99"));
}

bool fieldsCleared(ServiceFixture& f) {
    return f.find<QLineEdit>("modelEdit")->text().isEmpty() &&
           f.find<QLineEdit>("relay1TimeEdit")->text().isEmpty();
}

// The locked state: the default-index box is checked and the hex list is disabled, showing "47"
// with "G" in the char list.
bool selectionLocked(ServiceFixture& f) {
    auto* hexList = f.find<QComboBox>("hexList");
    return f.find<QCheckBox>("defaultIndexBox")->isChecked() && !hexList->isEnabled() &&
           hexList->currentText() == QLatin1String("47") &&
           f.find<QComboBox>("charList")->currentText() == QLatin1String("G");
}

}  // namespace

class IndexOperationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingAnIndex_data();
    void settingAnIndex();
    void setIndexLetsTheTerminalSettleBeforeItsSecondProbe();
    void cancelIndex_data();
    void cancelIndex();
    void factorySettings_data();
    void factorySettings();
    void masterCardInitialisation_data();
    void masterCardInitialisation();
};

void IndexOperationsTest::settingAnIndex_data() {
    QTest::addColumn<QByteArray>("onLine");
    QTest::addColumn<int>("answerLimit");  // 0: no limit
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("fieldsCleared");
    QTest::addColumn<QByteArray>("indexesAfter");

    using namespace frames;
    // Five probes of H go unanswered because no terminal is at H. The set-index frame is then
    // answered by G, and one probe of H is answered by the renamed terminal.
    QTest::newRow("terminal G takes H")
        << QByteArray("G") << 0 << "48" << repeated(probe(H), 5) + setIndex(H) + probe(H)
        << QStringList{IndexSet} << true << QByteArray("H");
    // One answered probe of J is enough to refuse; no set-index frame is sent and the terminal
    // indexes stay as they were.
    QTest::newRow("J already on the line")
        << QByteArray("GJ") << 0 << "4A" << QList<QByteArray>{probe(J)}
        << QStringList{QStringLiteral(
               "Индекс терминала установить нельзя! Терминал '4A' уже есть в линии!")}
        << false << QByteArray("GJ");
    // After five silent probes the set-index frame is tried five times, then error (1) is shown
    // with the fields left filled.
    QTest::newRow("nobody at G") << QByteArray() << 0 << "48"
                                 << repeated(probe(H), 5) + repeated(setIndex(H), 5)
                                 << QStringList{QStringLiteral("Ошибка установки индекса (1)!")}
                                 << false << QByteArray();
    // It answers the set-index frame, then nothing more.
    QTest::newRow("new index silent afterwards")
        << QByteArray("G") << 1 << "48"
        << repeated(probe(H), 5) + setIndex(H) + repeated(probe(H), 5)
        << QStringList{QStringLiteral("Ошибка установки индекса (2)!")} << false << QByteArray("H");
}

void IndexOperationsTest::settingAnIndex() {
    QFETCH(QByteArray, onLine);
    QFETCH(int, answerLimit);
    QFETCH(QString, selected);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, messages);
    QFETCH(bool, fieldsCleared);
    QFETCH(QByteArray, indexesAfter);

    ServiceFixture f;
    // putOnLine adds one terminal per byte of onLine, and answerLimit 0 leaves its answers
    // unlimited.
    f.putOnLine(onLine, SmallMemoryType, answerLimit);
    f.select(selected);
    fillSomeFields(f);
    f.click("setIndexButton");

    QCOMPARE(f.frames(), frames);
    QCOMPARE(f.messages(), messages);
    // The :: is needed because the fetched bool named fieldsCleared hides the helper function.
    QCOMPARE(::fieldsCleared(f), fieldsCleared);
    QByteArray indexes;
    // Reads each terminal's index back in the order they were added, so the result can be compared
    // as one byte string.
    for (std::size_t i = 0; i < f.fixture.line.bus().terminalCount(); ++i) {
        indexes += char(f.fixture.line.terminal(i).index());
    }
    QCOMPARE(indexes, indexesAfter);
    // The selection stays free, on the new index.
    QCOMPARE(f.find<QComboBox>("hexList")->currentText(), selected);
    QVERIFY(!f.find<QCheckBox>("defaultIndexBox")->isChecked());
}

void IndexOperationsTest::setIndexLetsTheTerminalSettleBeforeItsSecondProbe() {
    ServiceFixture f;
    f.fixture.line.addTerminal('G', SmallMemoryType);
    f.select(QStringLiteral("48"));
    f.click("setIndexButton");

    const auto& writes = f.fixture.line.writes();
    // Seven writes: five probes of H at [0] to [4], the set-index frame at [5] and the single
    // answered probe at [6].
    QCOMPARE(writes.size(), std::size_t(7));
    QCOMPARE(writes[5].bytes, frames::setIndex(H));
    // The frame itself and its answer take a few milliseconds of the gap.
    const std::int64_t gapUs = writes[6].timeUs - writes[5].timeUs;
    // The program pauses about 800 ms after the set-index frame before probing again; the gap is
    // checked to lie between 800 and 850 ms.
    QVERIFY2(gapUs >= 800'000 && gapUs < 850'000, QByteArray::number(qint64(gapUs)));
}

void IndexOperationsTest::cancelIndex_data() {
    QTest::addColumn<QByteArray>("onLine");
    QTest::addColumn<qint64>("restartUs");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("waited");
    QTest::addColumn<bool>("locked");

    using namespace frames;
    // The default restart time serves every row except the slow one.
    const qint64 usualRestart = sim::TerminalTimings{}.restartUs;
    // The probe of G is answered, so the cancel is refused with no restart frame and no wait,
    // whichever index is selected.
    QTest::newRow("G on the line, H selected")
        << QByteArray("GH") << usualRestart << "48" << QList<QByteArray>{probe(G)}
        << QStringList{CancelRefused} << false << false;
    QTest::newRow("G on the line and selected")
        << QByteArray("G") << usualRestart << "47" << QList<QByteArray>{probe(G)}
        << QStringList{CancelRefused} << false << false;
    // Five silent probes of G, then five unanswered restart frames for H, then error (1) with no
    // wait.
    QTest::newRow("nobody answers the command")
        << QByteArray() << usualRestart << "48" << repeated(probe(G), 5) + repeated(restart(H), 5)
        << QStringList{QStringLiteral("Ошибка отмены индекса контроллера (1)!")} << false << false;
    // After the restart the first probe of G is answered, so the selection locks onto G and the
    // fields are cleared.
    QTest::newRow("H restarts as G")
        << QByteArray("H") << usualRestart << "48" << repeated(probe(G), 5) + restart(H) + probe(G)
        << QStringList{IndexCancelled} << true << true;
    // The wait is shown, but all five probes of G after it go unanswered, giving error (2) without
    // a lock.
    QTest::newRow("restart slower than the wait")
        << QByteArray("H") << qint64(SlowRestartUs) << "48"
        << repeated(probe(G), 5) + restart(H) + repeated(probe(G), 5)
        << QStringList{QStringLiteral("Ошибка отмены индекса контроллера (2)!")} << true << false;
}

void IndexOperationsTest::cancelIndex() {
    QFETCH(QByteArray, onLine);
    QFETCH(qint64, restartUs);
    QFETCH(QString, selected);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, messages);
    QFETCH(bool, waited);
    QFETCH(bool, locked);

    ServiceFixture f;
    // Each byte of onLine becomes one terminal with that index, all sharing the same restart time.
    for (char index : onLine) {
        f.fixture.line.addTerminal(index, SmallMemoryType).setTimings(restartingIn(restartUs));
    }
    f.select(selected);
    fillSomeFields(f);
    AppearanceLog progress(f.progressWindow, f.fixture.line);
    bool clearedBeforeTheLastBoxClosed = false;
    // The flag keeps the state at the last box shown, so it proves the fields were still filled
    // while that box was open.
    f.fixture.notifier.onMessage = [&](const QString&) {
        clearedBeforeTheLastBoxClosed = ::fieldsCleared(f);
    };
    f.click("cancelIndexButton");

    QCOMPARE(f.frames(), frames);
    QCOMPARE(f.messages(), messages);
    QCOMPARE(selectionLocked(f), locked);
    // The fields are cleared exactly in the rows where the selection locks.
    QCOMPARE(::fieldsCleared(f), locked);
    QVERIFY(!clearedBeforeTheLastBoxClosed);
    if (!waited) {
        QVERIFY(progress.appearances.isEmpty());
        return;
    }
    verifyRestartWait(progress.appearances, QStringLiteral("Отмена имени контроллера"));
    // Returning here avoids calling first() on appearances that verifyRestartWait has already
    // found wrong or empty.
    if (QTest::currentTestFailed()) {
        return;
    }
    const auto& writes = f.fixture.line.writes();
    // The restart frame at [5] goes out before the wait window appears, and the next probe at [6]
    // only after it is hidden.
    QVERIFY(writes[5].timeUs < progress.appearances.first().shownUs);
    QVERIFY(writes[6].timeUs >= progress.appearances.first().hiddenUs);
    // After the wait the operations talk to 'G', whatever the lists still show.
    QCOMPARE(f.fixture.window().indexSelector().lastIndex(), int(G));
    if (!locked) {
        QCOMPARE(f.find<QComboBox>("hexList")->currentText(), selected);
    }
}

void IndexOperationsTest::factorySettings_data() {
    QTest::addColumn<QByteArray>("onLine");
    QTest::addColumn<qint64>("restartUs");
    QTest::addColumn<QString>("selected");  // empty: the locked selection on 'G'
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("waited");
    QTest::addColumn<QString>("relay1Shown");

    using namespace frames;
    const qint64 usualRestart = sim::TerminalTimings{}.restartUs;
    QTest::newRow("H selected, G on the line")
        << QByteArray("GH") << usualRestart << "48" << QList<QByteArray>{probe(G)}
        << QStringList{FactoryRefused} << false << "99";
    // With G already locked there is no probe: restart(G) goes out, then the settings are read
    // back.
    QTest::newRow("G selected") << QByteArray("G") << usualRestart << QString()
                                << QList<QByteArray>{restart(G), settingsRead(G)}
                                << QStringList{FactorySettingsSet} << true << "20";
    // Five silent probes show that no G is present, so H is restarted and the settings are then
    // read from G.
    QTest::newRow("H selected, no G") << QByteArray("H") << usualRestart << "48"
                                      << repeated(probe(G), 5) + restart(H) + settingsRead(G)
                                      << QStringList{FactorySettingsSet} << true << "20";
    QTest::newRow("nobody answers the command")
        << QByteArray() << usualRestart << "48" << repeated(probe(G), 5) + repeated(restart(H), 5)
        << QStringList{NoAnswer} << false << "99";
    // The settings read is tried five times and fails with NoAnswer. FactorySettingsSet still
    // follows, and the relay field is left empty.
    QTest::newRow("restart slower than the wait")
        << QByteArray("H") << qint64(SlowRestartUs) << "48"
        << repeated(probe(G), 5) + restart(H) + repeated(settingsRead(G), 5)
        << QStringList{NoAnswer, FactorySettingsSet} << true << "";
}

void IndexOperationsTest::factorySettings() {
    QFETCH(QByteArray, onLine);
    QFETCH(qint64, restartUs);
    QFETCH(QString, selected);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, messages);
    QFETCH(bool, waited);
    QFETCH(QString, relay1Shown);

    ServiceFixture f;
    for (char index : onLine) {
        sim::Terminal& terminal = f.fixture.line.addTerminal(index, SmallMemoryType);
        terminal.setTimings(restartingIn(restartUs));
        // Every terminal starts with 99 at this address, so a read showing "20" can only come
        // after the restart.
        terminal.setMemory(0x10, 99);
    }
    // An empty selection keeps the initial default selection on 'G'.
    if (!selected.isEmpty()) {
        f.select(selected);
    }
    fillSomeFields(f);
    AppearanceLog progress(f.progressWindow, f.fixture.line);
    f.click("resetToFactoryButton");

    QCOMPARE(f.frames(), frames);
    QCOMPARE(f.messages(), messages);
    QCOMPARE(f.find<QLineEdit>("relay1TimeEdit")->text(), relay1Shown);
    // When there was no wait, the free selection stays where it was, on the chosen index.
    if (!waited) {
        QVERIFY(progress.appearances.isEmpty());
        QCOMPARE(f.find<QComboBox>("hexList")->currentText(), selected);
        QVERIFY(!f.find<QCheckBox>("defaultIndexBox")->isChecked());
        return;
    }
    verifyRestartWait(progress.appearances, QStringLiteral("Установка исходных параметров"));
    // After the wait the selection locks onto G, and the operations address 'G'.
    QVERIFY(selectionLocked(f));
    QCOMPARE(f.fixture.window().indexSelector().lastIndex(), int(G));
}

void IndexOperationsTest::masterCardInitialisation_data() {
    QTest::addColumn<QByteArray>("onLine");
    QTest::addColumn<int>("answerLimit");  // 0: no limit
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("messages");

    using namespace frames;
    // The probe of J is answered, then the master-card command is answered and the box confirms
    // the command was sent.
    QTest::newRow("J on the line")
        << QByteArray("J") << 0 << QList<QByteArray>{probe(J), masterCard(J)}
        << QStringList{QStringLiteral("Команда на инициализацию отправлена!")};
    // Five unanswered probes of J end the operation with no command and no box.
    QTest::newRow("nobody at J") << QByteArray() << 0 << repeated(probe(J), 5) << QStringList{};
    // The single allowed answer goes to the probe, so the command is tried five times and nothing
    // is shown.
    QTest::newRow("command unanswered")
        << QByteArray("J") << 1 << QList<QByteArray>{probe(J)} + repeated(masterCard(J), 5)
        << QStringList{};
}

void IndexOperationsTest::masterCardInitialisation() {
    QFETCH(QByteArray, onLine);
    QFETCH(int, answerLimit);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, messages);

    ServiceFixture f;
    // answerLimit comes from the table and limits how many frames the terminal answers in total.
    f.putOnLine(onLine, SmallMemoryType, answerLimit);
    f.select(QStringLiteral("4A"));
    // The button belongs to the autonomous-mode group.
    f.find<QCheckBox>("offlineModeBox")->setChecked(true);
    f.find<QCheckBox>("autonomousModeBox")->setChecked(true);
    std::int64_t shownUs = 0;
    // Records the simulated time when the box appears, to measure the pause after the last
    // command.
    f.fixture.notifier.onMessage = [&](const QString&) { shownUs = f.fixture.line.nowUs(); };
    f.click("initMasterCardButton");

    QCOMPARE(f.frames(), frames);
    QCOMPARE(f.messages(), messages);
    if (!messages.isEmpty()) {
        // The answer comes within milliseconds; the pause follows it.
        const std::int64_t sinceCommandUs = shownUs - f.fixture.line.writes().back().timeUs;
        // The box appears between 200 and 250 ms after the last write.
        QVERIFY2(sinceCommandUs >= 200'000 && sinceCommandUs < 250'000,
                 QByteArray::number(qint64(sinceCommandUs)));
    }
}

QTEST_MAIN(IndexOperationsTest)
#include "tst_indexoperations.moc"
