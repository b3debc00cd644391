// Writing the main window's settings to the terminals ticked in the scan window, on the
// simulated line: each row's result, the frames each terminal gets, stopping, the one refusal of
// the fields, and the report of the list.
#include "Frames.h"
#include "ProgramFixture.h"
#include "service/ScanReport.h"
#include "ui/LineScanDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace kalvor;

namespace {
const QString SettingsLoaded =
    QStringLiteral("Установки з") + QLatin1Char('a') + QStringLiteral("гружены в терминал!");
const QString Written = QStringLiteral("Записано, прочитано то же");
constexpr int ResultColumn = 5;

// The settings fields as the user left them: every number set, autonomous mode (whose read-back
// reads the off-line settings too) and input 1 polled.
void fillFields(ProgramFixture& fixture) {
    const std::pair<const char*, const char*> numbers[] = {
        {"Edit3", "20"}, {"Edit4", "21"}, {"Edit5", "22"}, {"Edit6", "23"}, {"Edit10", "24"}};
    for (const auto& [edit, text] : numbers) {
        fixture.find<QLineEdit>(edit)->setText(QString::fromLatin1(text));
    }
    fixture.find<QCheckBox>("CheckBox2")->click();
    fixture.find<QCheckBox>("CheckBox5")->click();
    fixture.find<QCheckBox>("CheckBox13")->click();
}

// The frames that went to one terminal.
QList<QByteArray> framesTo(const ProgramFixture& fixture, char index) {
    QList<QByteArray> frames;
    for (const QByteArray& frame : fixture.frames()) {
        if (frame.size() > 5 && frame.at(4) == index) {
            frames.append(frame);
        }
    }
    return frames;
}

// The scan window after a scan of the line, the main window's fields filled.
struct ScanWindow {
    ProgramFixture fixture;
    LineScanDialog& dialog = fixture.program->lineScanDialog();
    QTableWidget* table = dialog.findChild<QTableWidget*>(QStringLiteral("resultTable"));
    QPushButton* commissionButton = dialog.commissionButton();

    explicit ScanWindow(const QList<char>& indices)
        : fixture(QStringLiteral("COM1"), [&indices](sim::VirtualLine& line) {
              for (const char index : indices) {
                  line.addTerminal(index, 0x15);
              }
          }) {
        fixture.find<QAction>("actionLineScan")->trigger();
        dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
        fillFields(fixture);
        fixture.clearRecords();
    }
    void tick(char index) {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 1)->text() == QChar::fromLatin1(index)) {
                table->item(row, 0)->setCheckState(Qt::Checked);
            }
        }
    }
    QStringList results() const {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row) {
            texts.append(table->item(row, ResultColumn)->text());
        }
        return texts;
    }
    QString status() const {
        return dialog.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    }
    void setFaults(std::size_t position, const sim::TerminalFaults& faults) {
        fixture.line.terminal(position).setFaults(faults);
    }
};

// The frames of one "Записать" to 'G' with the same fields.
QList<QByteArray> singleWriteFrames() {
    ProgramFixture fixture(QStringLiteral("COM1"),
                           [](sim::VirtualLine& line) { line.addTerminal('G', 0x15); });
    fillFields(fixture);
    fixture.clearRecords();
    fixture.find<QPushButton>("Button4")->click();
    if (fixture.notifier.messages != QStringList{SettingsLoaded}) {
        qWarning() << fixture.notifier.messages;
        return {};
    }
    return fixture.frames();
}
}  // namespace

class CommissioningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachTickedTerminalGetsItsResult();
    void aDifferentReadBackNamesTheValues();
    void refusedFieldsAreToldOnceAndNothingIsSent();
    void stopEndsAfterTheTerminalInFlight();
    void theReportListsTheResults();
    void csvQuoting_data();
    void csvQuoting();
};

void CommissioningTest::eachTickedTerminalGetsItsResult() {
    ScanWindow w({'G', 'H', 'K', 'M'});
    QVERIFY(!w.commissionButton->isEnabled());
    // Two of them fail after the scan found them.
    sim::TerminalFaults silent;
    silent.silent = true;
    w.setFaults(1, silent);
    sim::TerminalFaults rejecting;
    rejecting.rejectRate = 1.0;
    w.setFaults(2, rejecting);
    const int selectedIndex = w.fixture.window().lastIndex();

    w.tick('G');
    w.tick('H');
    w.tick('K');
    QVERIFY(w.commissionButton->isEnabled());
    w.commissionButton->click();

    QCOMPARE(w.results(),
             (QStringList{Written, "Нет ответа", "Отказ терминала ('#'), не записано", ""}));
    QCOMPARE(w.status(), QStringLiteral("Записано: 1 из 3"));
    QCOMPARE(w.fixture.notifier.messages, QStringList{});
    QCOMPARE(framesTo(w.fixture, 'G'), singleWriteFrames());
    QCOMPARE(framesTo(w.fixture, 'M'), QList<QByteArray>{});
    // Nothing of it touched the main window's selection or fields.
    QCOMPARE(w.fixture.window().lastIndex(), selectedIndex);
    QCOMPARE(w.fixture.find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("47"));
    QCOMPARE(w.fixture.texts({"Edit3", "Edit10"}), (QStringList{"20", "24"}));
}

void CommissioningTest::aDifferentReadBackNamesTheValues() {
    ScanWindow w({'G'});
    // The terminal keeps another relay 1 time than it was sent.
    w.fixture.line.setWriteHook([&w](const QByteArray& bytes) {
        if (bytes.startsWith(frames::command('G', "!").chopped(1))) {
            w.fixture.line.terminal(0).setMemory(0x10, 25);
        }
    });
    w.tick('G');
    w.commissionButton->click();
    QCOMPARE(w.results(), QStringList{"Прочитано другое: Реле 1: записано 20, прочитано 25"});
    QCOMPARE(w.status(), QStringLiteral("Записано: 0 из 1"));
}

void CommissioningTest::refusedFieldsAreToldOnceAndNothingIsSent() {
    ScanWindow w({'G', 'H'});
    w.fixture.find<QLineEdit>("Edit10")->setText(QStringLiteral("300"));
    w.tick('G');
    w.tick('H');
    w.commissionButton->click();
    const QString refusal = QStringLiteral("Недопустимое значение параметра 'Реле 4'!");
    QCOMPARE(w.fixture.notifier.messages, QStringList{refusal});
    QCOMPARE(w.results(), QStringList(2, QStringLiteral("Не послано: ") + refusal));
    QCOMPARE(w.status(), QStringLiteral("Записано: 0 из 2"));
    QCOMPARE(w.fixture.frames(), QList<QByteArray>{});
}

void CommissioningTest::stopEndsAfterTheTerminalInFlight() {
    ScanWindow w({'G', 'H', 'K'});
    w.fixture.line.setWriteHook([&w](const QByteArray& bytes) {
        if (bytes == frames::settingsRead('G')) {
            w.dialog.findChild<QPushButton*>(QStringLiteral("stopButton"))->click();
        }
    });
    w.tick('G');
    w.tick('H');
    w.tick('K');
    w.commissionButton->click();
    QCOMPARE(w.results(), (QStringList{Written, "", ""}));
    QCOMPARE(w.status(), QStringLiteral("Запись остановлена. Записано: 1 из 3"));
    QCOMPARE(framesTo(w.fixture, 'H'), QList<QByteArray>{});
}

void CommissioningTest::theReportListsTheResults() {
    ScanWindow w({'G', 'H'});
    w.tick('H');
    w.commissionButton->click();
    QTemporaryDir dir;
    w.fixture.fileChooser.saveAnswer = {dir.filePath(QStringLiteral("site")), scanReportFilter()};
    w.dialog.findChild<QPushButton*>(QStringLiteral("reportButton"))->click();
    QFile file(dir.filePath(QStringLiteral("site.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("Индекс,Символ,Модель,Версия,Примечание,Результат,Время"));
    QCOMPARE(lines[1], QStringLiteral("47,G,ЛИРС2-3К,b4.2,индекс не присвоен,,"));
    QVERIFY2(QRegularExpression(QStringLiteral("^48,H,ЛИРС2-3К,b4.2,,\"Записано, прочитано то "
                                               "же\",\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                 .match(lines[2])
                 .hasMatch(),
             qPrintable(lines[2]));
    QCOMPARE(lines[3], QString());
}

void CommissioningTest::csvQuoting_data() {
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "конфликт/помехи"
                           << "конфликт/помехи";
    QTest::newRow("comma") << "a, b"
                           << "\"a, b\"";
    QTest::newRow("quote") << "'#' or \"#\""
                           << "\"'#' or \"\"#\"\"\"";
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
}

void CommissioningTest::csvQuoting() {
    QFETCH(QString, note);
    QFETCH(QString, field);
    const QByteArray csv = scanReportCsv({{"47", "G", "", "", note, "", ""}});
    QCOMPARE(QString::fromUtf8(csv).section(QStringLiteral("\r\n"), 1, 1),
             QStringLiteral("47,G,,,%1,,").arg(field));
}

QTEST_MAIN(CommissioningTest)
#include "tst_commissioning.moc"
