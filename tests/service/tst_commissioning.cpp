// Writing the main window's settings to the terminals ticked in the scan window, on the
// simulated line: each row's result, the frames each terminal gets, stopping, the one refusal of
// the fields, and the report of the list.
#include "Frames.h"
#include "ProgramFixture.h"
#include "service/ScanReport.h"
#include "settings/SettingsFile.h"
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
// The message has one Latin 'a' among Cyrillic letters, and it has to match the program's text
// character for character, so it is built in pieces.
const QString SettingsLoaded =
    QStringLiteral("Установки з") + QLatin1Char('a') + QStringLiteral("гружены в терминал!");
const QString Written = QStringLiteral("Записано, прочитано то же");
// Table column 5 holds each row's commissioning result.
constexpr int ResultColumn = 5;

// The settings fields as the user left them: every number set, autonomous mode (whose read-back
// reads the off-line settings too) and input 1 polled.
void fillFields(ProgramFixture& fixture) {
    // These are the relay and prohibition values 20 to 24 that the read-back differences below
    // expect to have been written.
    const std::pair<const char*, const char*> numbers[] = {{"relay1TimeEdit", "20"},
                                                           {"relay2TimeEdit", "21"},
                                                           {"prohibitionEdit", "22"},
                                                           {"relay3TimeEdit", "23"},
                                                           {"relay4TimeEdit", "24"}};
    for (const auto& [edit, text] : numbers) {
        fixture.find<QLineEdit>(edit)->setText(QString::fromLatin1(text));
    }
    // Each click toggles its box, so calling fillFields twice on one fixture would turn the boxes
    // off again.
    fixture.find<QCheckBox>("offlineModeBox")->click();
    fixture.find<QCheckBox>("autonomousModeBox")->click();
    fixture.find<QCheckBox>("inputPoll1Box")->click();
}

// The frames that went to one terminal.
QList<QByteArray> framesTo(const ProgramFixture& fixture, char index) {
    QList<QByteArray> frames;
    for (const QByteArray& frame : fixture.frames()) {
        // A frame counts as going to a terminal when it is longer than 5 bytes and its byte 4 is
        // that terminal's index.
        if (frame.size() > 5 && frame.at(4) == index) {
            frames.append(frame);
        }
    }
    return frames;
}

// The scan window after a scan of the line, the main window's fields filled.
struct ScanWindow {
    // The members below use fixture when they are built, so fixture must stay declared first.
    ProgramFixture fixture;
    LineScanDialog& dialog = fixture.program->lineScanDialog();
    QTableWidget* table = dialog.findChild<QTableWidget*>(QStringLiteral("resultTable"));
    QPushButton* commissionButton = dialog.commissionButton();

    // Terminals not in `typeCodes` are of the model ЛИРС2-3К b4.2; 0 stands for one whose type
    // the scan cannot read.
    explicit ScanWindow(const QList<char>& indices, const QMap<char, int>& typeCodes = {})
        : fixture(QStringLiteral("COM1"), [&indices, &typeCodes](sim::VirtualLine& line) {
              // The fixture calls this lambda while the constructor runs, so capturing by
              // reference is valid here.
              for (const char index : indices) {
                  // A terminal not listed in typeCodes gets type 0x15.
                  const int typeCode = typeCodes.value(index, 0x15);
                  sim::Terminal& terminal = line.addTerminal(index, std::uint8_t(typeCode));
                  // A terminal of type 0 answers one frame and then falls silent, so the scan
                  // finds it but cannot read its type.
                  if (typeCode == 0) {
                      sim::TerminalFaults probeOnly;
                      probeOnly.answerLimit = 1;
                      terminal.setFaults(probeOnly);
                  }
              }
          }) {
        // The scan window is opened and a scan run before the fields are filled. Clearing the
        // records afterwards keeps only what the commissioning itself sends.
        fixture.find<QAction>("actionLineScan")->trigger();
        dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
        fillFields(fixture);
        fixture.clearRecords();
    }
    void tick(char index) {
        for (int row = 0; row < table->rowCount(); ++row) {
            // Rows are matched by the index character in column 1, and the checkbox is in column
            // 0.
            if (table->item(row, 1)->text() == QChar::fromLatin1(index)) {
                table->item(row, 0)->setCheckState(Qt::Checked);
            }
        }
    }
    QStringList results() const {
        QStringList texts;
        // Every row is read, ticked or not, so a row that was not ticked shows an empty result.
        for (int row = 0; row < table->rowCount(); ++row) {
            texts.append(table->item(row, ResultColumn)->text());
        }
        return texts;
    }
    QString status() const {
        return dialog.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    }
    void setFaults(std::size_t position, const sim::TerminalFaults& faults) {
        // The position is the terminal's place in the order it was put on the line.
        fixture.line.terminal(position).setFaults(faults);
    }
};

// The frames of one "Записать" to 'G' with the same fields.
QList<QByteArray> singleWriteFrames() {
    // A separate fixture with only 'G' gives the frames of one ordinary write of the same fields.
    ProgramFixture fixture(QStringLiteral("COM1"),
                           [](sim::VirtualLine& line) { line.addTerminal('G', 0x15); });
    fillFields(fixture);
    fixture.clearRecords();
    fixture.find<QPushButton>("writeSettingsButton")->click();
    // Any message other than exactly the success text yields an empty list, so the caller's
    // comparison fails while the warning shows the messages.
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
    void aDifferentReadBackNamesTheValues_data();
    void aDifferentReadBackNamesTheValues();
    void onlyTerminalsOfTheFieldsModelAreWritten_data();
    void onlyTerminalsOfTheFieldsModelAreWritten();
    void theModelIsTheOneAtTheClick();
    void refusedFieldsAreToldOnceAndNothingIsSent();
    void stopEndsAfterTheTerminalInFlight();
    void theReportListsTheResults();
    void csvQuoting_data();
    void csvQuoting();
};

void CommissioningTest::eachTickedTerminalGetsItsResult() {
    ScanWindow w({'G', 'H', 'K', 'M'});
    // The commission button stays disabled until a row is ticked.
    QVERIFY(!w.commissionButton->isEnabled());
    // Two of them fail after the scan found them.
    sim::TerminalFaults silent;
    silent.silent = true;
    // Positions 1 and 2 are 'H' and 'K', so 'H' stops answering and 'K' rejects every frame.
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

    // 'M' was not ticked, so its result stays empty.
    QCOMPARE(w.results(),
             (QStringList{Written, "Нет ответа", "Отказ терминала ('#'), не записано", ""}));
    QCOMPARE(w.status(), QStringLiteral("Записано: 1 из 3"));
    QCOMPARE(w.fixture.notifier.messages, QStringList{});
    // A commissioned terminal receives exactly the frames of one "Записать" with the same fields.
    QCOMPARE(framesTo(w.fixture, 'G'), singleWriteFrames());
    QCOMPARE(framesTo(w.fixture, 'M'), QList<QByteArray>{});
    // Nothing of it touched the main window's selection or fields.
    QCOMPARE(w.fixture.window().lastIndex(), selectedIndex);
    // 'G' is 0x47, so the hex list still shows the index that was selected before.
    QCOMPARE(w.fixture.find<QComboBox>("hexList")->currentText(), QStringLiteral("47"));
    QCOMPARE(w.fixture.texts({"relay1TimeEdit", "relay4TimeEdit"}), (QStringList{"20", "24"}));
}

// Relay and prohibition times are shown in decimal, while the flag bytes are shown as two hex
// digits: 0x41 appears as 41 and 0x0A as 0A.
void CommissioningTest::aDifferentReadBackNamesTheValues_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("difference");
    // Sent: relay times 20 to 24, off-line and autonomous mode, input 1 polled.
    QTest::newRow("Реле 1") << 0x10 << 25 << "Реле 1: записано 20, прочитано 25";
    QTest::newRow("Реле 2") << 0x11 << 0 << "Реле 2: записано 21, прочитано 0";
    QTest::newRow("Запрет") << 0x12 << 255 << "Запрет: записано 22, прочитано 255";
    QTest::newRow("Реле 3") << 0x16 << 1 << "Реле 3: записано 23, прочитано 1";
    QTest::newRow("Реле 4") << 0x17 << 124 << "Реле 4: записано 24, прочитано 124";
    QTest::newRow("Флаги") << 0x13 << 0x41 << "Флаги: записано 60, прочитано 41";
    QTest::newRow("Управление") << 0x18 << 0x81 << "Управление: записано 00, прочитано 81";
    QTest::newRow("Опрос входа") << 0x19 << 0x00 << "Опрос входа: записано 01, прочитано 00";
    QTest::newRow("Сирена и двери") << 0x1A << 0x0A << "Сирена и двери: записано 00, прочитано 0A";
}

void CommissioningTest::aDifferentReadBackNamesTheValues() {
    QFETCH(int, address);
    QFETCH(int, kept);
    QFETCH(QString, difference);
    ScanWindow w({'G'});
    // The terminal keeps another value than it was sent.
    w.fixture.line.setWriteHook([&w, address, kept](const QByteArray& bytes) {
        if (bytes.startsWith(frames::command('G', "!").chopped(1))) {
            w.fixture.line.terminal(0).setMemory(std::uint8_t(address), std::uint8_t(kept));
        }
    });
    w.tick('G');
    w.commissionButton->click();
    // The result names the differing value, both as written and as read.
    QCOMPARE(w.results(), QStringList{QStringLiteral("Прочитано другое: ") + difference});
    QCOMPARE(w.status(), QStringLiteral("Записано: 0 из 1"));
}

void CommissioningTest::onlyTerminalsOfTheFieldsModelAreWritten_data() {
    QTest::addColumn<QString>("source");  // "read" from G, or a file of the type code given
    QTest::addColumn<int>("fileType");    // -1: a file that names no terminal
    QTest::addColumn<QStringList>("results");
    const QString notWritten = QStringLiteral("Не записано, другая модель: ");
    // Reading from 'G' sets the fields' model to 0x15. Only 'G' and 'K' share it. 'M' is shown
    // with its name and type code, 'P' by its code alone, and 'Q', whose type is unknown, as
    // "неизвестна".
    QTest::newRow("read from a ЛИРС2-3К b4.2") << "read" << 0
                                               << QStringList{Written,
                                                              notWritten + "ЛИРС2-12К V1.11",
                                                              Written,
                                                              notWritten + "ЛИРС3-3K, код типа 53",
                                                              notWritten + "код типа 70",
                                                              notWritten + "неизвестна"};
    // A file naming 'H' with type 0x20 gives the fields that model, so only 'H' is written.
    QTest::newRow("file of a ЛИРС2-12К V1.11")
        << "file" << 0x20
        << QStringList{notWritten + "ЛИРС2-3К b4.2", Written,
                       notWritten + "ЛИРС2-3К b4.2", notWritten + "ЛИРС3-3K, код типа 53",
                       notWritten + "код типа 70",   notWritten + "неизвестна"};
    // Nothing tells the fields' model: every ticked terminal is written.
    QTest::newRow("file naming no terminal")
        << "file" << -1 << QStringList{Written, Written, Written, Written, Written, "Нет ответа"};
}

void CommissioningTest::onlyTerminalsOfTheFieldsModelAreWritten() {
    QFETCH(QString, source);
    QFETCH(int, fileType);
    QFETCH(QStringList, results);
    // Six terminals cover four models plus one of unknown type, in the order G, H, K, M, P, Q.
    ScanWindow w({'G', 'H', 'K', 'M', 'P', 'Q'}, {{'H', 0x20}, {'M', 0x53}, {'P', 0x70}, {'Q', 0}});
    if (source == QStringLiteral("read")) {
        // Reading 'G' fills the fields and takes the model from 'G'.
        w.fixture.find<QPushButton>("readSettingsButton")->click();
    } else {
        SettingsFile file;
        // The file's values are all 20, which the fields accept.
        file.settings.relay1Time = file.settings.relay2Time = file.settings.prohibition = 20;
        file.settings.relay3Time = file.settings.relay4Time = 20;
        file.settings.flags.autoOfflineChange = true;
        file.settings.sirenAndDoor.sirenOnSensor1 = true;
        if (fileType >= 0) {
            // Only a non-negative fileType names a terminal in the file. With -1, the file leaves
            // the model unset.
            file.terminal = TerminalRecord{'H', std::uint8_t(fileType)};
        }
        // The directory lives until the end of this block, and the file is loaded inside it.
        QTemporaryDir dir;
        w.fixture.fileChooser.answer = dir.filePath(QStringLiteral("model.kalvor.json"));
        // saveSettingsFile returns an empty text when saving succeeds.
        QVERIFY(saveSettingsFile(file, QDateTime::currentDateTime(), w.fixture.fileChooser.answer)
                    .isEmpty());
        w.fixture.find<QAction>("actionLoadSettings")->trigger();
    }
    // Neither way of filling the fields may show a message.
    QCOMPARE(w.fixture.notifier.messages, QStringList{});
    w.fixture.clearRecords();
    for (const char index : {'G', 'H', 'K', 'M', 'P', 'Q'}) {
        w.tick(index);
    }
    w.commissionButton->click();
    QCOMPARE(w.results(), results);
    // The status counts the written rows out of the six ticked.
    QCOMPARE(w.status(), QStringLiteral("Записано: %1 из 6").arg(results.count(Written)));
    for (int row = 0; row < results.size(); ++row) {
        if (results[row].startsWith(QStringLiteral("Не записано"))) {
            // This relies on the table rows coming in the order G, H, K, M, P, Q, so each row maps
            // to its terminal.
            QCOMPARE(framesTo(w.fixture, "GHKMPQ"[row]), QList<QByteArray>{});
        }
    }
}

void CommissioningTest::theModelIsTheOneAtTheClick() {
    ScanWindow w({'G', 'H'}, {{'H', 0x20}});
    w.fixture.find<QPushButton>("readSettingsButton")->click();
    // The fields are cleared while the first terminal is being written: the model they came
    // from still decides for the second.
    w.fixture.line.setWriteHook([&w](const QByteArray& bytes) {
        // The hook clears the fields when 'G's settings read-back goes out, which is while 'G' is
        // still being written.
        if (bytes == frames::settingsRead('G')) {
            w.fixture.find<QPushButton>("clearSettingsButton")->click();
        }
    });
    w.tick('G');
    w.tick('H');
    w.commissionButton->click();
    // 'H' is still refused under the model read before the click, even though the fields were
    // cleared by then.
    QCOMPARE(w.results(), (QStringList{Written, "Не записано, другая модель: ЛИРС2-12К V1.11"}));
    QCOMPARE(framesTo(w.fixture, 'H'), QList<QByteArray>{});
    // The clearing done by the hook remains in the fields.
    QCOMPARE(w.fixture.texts({"modelEdit", "relay1TimeEdit"}), (QStringList{"", ""}));
}

void CommissioningTest::refusedFieldsAreToldOnceAndNothingIsSent() {
    ScanWindow w({'G', 'H'});
    // A relay 4 time of 300 is refused by the fields.
    w.fixture.find<QLineEdit>("relay4TimeEdit")->setText(QStringLiteral("300"));
    w.tick('G');
    w.tick('H');
    w.commissionButton->click();
    const QString refusal = QStringLiteral("Недопустимое значение параметра 'Реле 4'!");
    // The refusal is shown once, even with two ticked terminals.
    QCOMPARE(w.fixture.notifier.messages, QStringList{refusal});
    QCOMPARE(w.results(), QStringList(2, QStringLiteral("Не послано: ") + refusal));
    QCOMPARE(w.status(), QStringLiteral("Записано: 0 из 2"));
    // No frame of any kind goes out once the fields are refused.
    QCOMPARE(w.fixture.frames(), QList<QByteArray>{});
}

void CommissioningTest::stopEndsAfterTheTerminalInFlight() {
    ScanWindow w({'G', 'H', 'K'});
    w.fixture.line.setWriteHook([&w](const QByteArray& bytes) {
        // Stop is pressed during 'G's read-back, so 'G' finishes and the remaining terminals are
        // left untouched.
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
    // Only 'H' is ticked, so 'G's row reaches the report with an empty result and time.
    w.tick('H');
    w.commissionButton->click();
    QTemporaryDir dir;
    // The chosen name has no extension, and the report filter adds ".csv" to it.
    w.fixture.fileChooser.saveAnswer = {dir.filePath(QStringLiteral("site")), scanReportFilter()};
    w.dialog.findChild<QPushButton*>(QStringLiteral("reportButton"))->click();
    QFile file(dir.filePath(QStringLiteral("site.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The report ends in a line break, so splitting on CRLF gives the header, two rows and an
    // empty last part.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("Индекс,Символ,Модель,Версия,Примечание,Результат,Время"));
    QCOMPARE(lines[1], QStringLiteral("47,G,ЛИРС2-3К,b4.2,индекс не присвоен,,"));
    // The result contains a comma, so it is quoted. The time follows it in the form YYYY-MM-DD
    // HH:MM:SS.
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
    // Double quotes inside a field are doubled and the field is quoted. Apostrophes are kept as
    // they are.
    QTest::newRow("quote") << "'#' or \"#\""
                           << "\"'#' or \"\"#\"\"\"";
    // A line break inside a field is kept, and the field is quoted.
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
}

void CommissioningTest::csvQuoting() {
    QFETCH(QString, note);
    QFETCH(QString, field);
    // Each row passed to scanReportCsv has seven fields. Section 1 of the output is the first row
    // after the header.
    const QByteArray csv = scanReportCsv({{"47", "G", "", "", note, "", ""}});
    QCOMPARE(QString::fromUtf8(csv).section(QStringLiteral("\r\n"), 1, 1),
             QStringLiteral("47,G,,,%1,,").arg(field));
}

// QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(CommissioningTest)
#include "tst_commissioning.moc"
