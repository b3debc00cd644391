/*
 * Shows a line scan, and the commissioning writes that follow it, in one result table, and turns
 * the user's clicks into signals. Callers drive it in order: scanStarts clears the table, found
 * adds a row per answering index, and indexesProbed and scanEnded report progress. Then
 * commissioningStarts, terminalWriteStarts and terminalWritten per ticked terminal, and
 * commissioningEnded fill the result column. Each row keeps its index and type code as data on its
 * index item, and the time of its last result on its result item, so the ticked terminals and the
 * report are read back from the table.
 */
#include "ui/LineScanDialog.h"

#include "protocol/Cp1251.h"
#include "protocol/HexText.h"
#include "protocol/TerminalIndex.h"
#include "settings/TypeTable.h"
#include "ui_LineScanDialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QSignalBlocker>

namespace kalvor {

namespace {
enum Column { IndexColumn, CharacterColumn, ModelColumn, VersionColumn, NoteColumn, ResultColumn };
// ResultTimeRole and IndexRole share a role number but never collide: one is stored only on result
// items, the other on index items.
constexpr int ResultTimeRole = Qt::UserRole;
constexpr int IndexRole = Qt::UserRole;
constexpr int TypeCodeRole = Qt::UserRole + 1;  // nothing where the scan read none

const QString Conflict = QStringLiteral("конфликт/помехи");
const QString UnknownModel = QStringLiteral("неизвестна");
const QString TypeNotRead = QStringLiteral("тип не прочитан");
const QString TypeCode = QStringLiteral("код типа %1");
const QString NoIndexOfItsOwn = QStringLiteral("индекс не присвоен");
const QString IndexCount = QStringLiteral("Индексов для проверки: %1");
const QString Progress = QStringLiteral("Проверено индексов: %1 из %2");
const QString TerminalsFound = QStringLiteral("Найдено терминалов: %1");
const QString ConflictsFound = QStringLiteral(", конфликтов/помех: %1");
const QString Stopped = QStringLiteral("Поиск остановлен. ");
const QString PortClosed = QStringLiteral("Порт не открыт. ");
const QString Writing = QStringLiteral("Запись...");
const QString NotSent = QStringLiteral("Не послано: %1");
const QString WrittenCount = QStringLiteral("Записано: %1 из %2");
const QString WritingStopped = QStringLiteral("Запись остановлена. ");
const QString ReportTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The result text for one write. A rejection or another model says why nothing was written, and
// read-back differences are listed joined by "; ".
QString resultText(const TerminalWriteResult& result, const QString& model) {
    using Outcome = TerminalWriteResult::Outcome;
    switch (result.outcome) {
        case Outcome::ReadBackEqual:
            return QStringLiteral("Записано, прочитано то же");
        case Outcome::ReadBackDifferent:
            return QStringLiteral("Прочитано другое: ") +
                   result.differences.join(QStringLiteral("; "));
        case Outcome::Rejected:
            return QStringLiteral("Отказ терминала ('#'), не записано");
        case Outcome::NoAnswer:
            return QStringLiteral("Нет ответа");
        case Outcome::ReadBackFailed:
            return QStringLiteral("Записано, но не прочитано");
        case Outcome::OtherModel:
            return QStringLiteral("Не записано, другая модель: ") + model;
    }
    return {};
}

// The table gives no version for some codes ("-----" where it knows no model either): only
// the code tells one such terminal from another.
bool versionTellsApart(const TerminalType& type) {
    // Empty versions and "-----" come from the fallback rows of the type table.
    return !type.version.isEmpty() && type.version != QStringLiteral("-----");
}

// The model as a row shows it: with its version, or with its type code where that tells it apart.
QString modelName(std::optional<std::uint8_t> typeCode) {
    // For example, 0x13 gives the model and "b4.0" joined by a space. 0x51 gives the model, a
    // comma and the type-code text. 0x60, whose model is empty, gives the type-code text alone.
    if (!typeCode) {
        return UnknownModel;
    }
    const TerminalType type = terminalType(*typeCode);
    if (versionTellsApart(type)) {
        return type.model + u' ' + type.version;
    }
    const QString code = TypeCode.arg(hexPair(*typeCode));
    return type.model.isEmpty() ? code : type.model + QStringLiteral(", ") + code;
}

std::optional<std::uint8_t> typeCodeOf(const QTableWidgetItem* indexItem) {
    // No TypeCodeRole data means the scan read no type code, and the row then shows as an unknown
    // model.
    const QVariant typeCode = indexItem->data(TypeCodeRole);
    return typeCode.isValid() ? std::optional(std::uint8_t(typeCode.toUInt())) : std::nullopt;
}

// What a row shows of a finding besides its index.
struct RowTexts {
    QString model;
    QString version;
    QString note;
};

// A conflict row gets no model or version, since no single terminal answered. The type code goes
// into the note only where the version cannot tell terminals apart. The default index adds its own
// note, so a conflict there reads "конфликт/помехи; индекс не присвоен".
RowTexts describe(const ScanFinding& finding) {
    RowTexts texts;
    QStringList notes;
    if (finding.answer == ScanFinding::Answer::Conflict) {
        notes.append(Conflict);
    } else if (!finding.typeCode) {
        texts.model = UnknownModel;
        notes.append(TypeNotRead);
    } else {
        const TerminalType type = terminalType(*finding.typeCode);
        texts.model = type.model;
        texts.version = type.version;
        if (!versionTellsApart(type)) {
            notes.append(TypeCode.arg(hexPair(*finding.typeCode)));
        }
    }
    if (finding.index == DefaultIndex) {
        notes.append(NoIndexOfItsOwn);
    }
    texts.note = notes.join(QStringLiteral("; "));
    return texts;
}
}  // namespace

LineScanDialog::LineScanDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::LineScanDialog>()) {
    ui_->setupUi(this);
    QHeaderView* header = ui_->resultTable->horizontalHeader();
    // What was found fits its text; the result, the longest, takes the rest.
    for (int column : {IndexColumn, CharacterColumn, ModelColumn, VersionColumn, NoteColumn}) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    connect(ui_->startButton, &QPushButton::clicked, this, &LineScanDialog::requestScan);
    connect(ui_->stopButton, &QPushButton::clicked, this, &LineScanDialog::stopRequested);
    connect(ui_->commissionButton, &QPushButton::clicked, this,
            &LineScanDialog::commissionRequested);
    connect(ui_->reportButton, &QPushButton::clicked, this, &LineScanDialog::reportRequested);
    // Only a change on the index column can be a tick, so only such a change recounts the ticked
    // rows for tickedChanged.
    connect(ui_->resultTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == IndexColumn) {
            Q_EMIT tickedChanged(!tickedTerminals().empty());
        }
    });
    connect(ui_->allIndicesBox, &QCheckBox::toggled, this, &LineScanDialog::showIndexCount);
    connect(ui_->answerWaitBox, &QSpinBox::valueChanged, this, &LineScanDialog::answerWaitChanged);
    // A double-click on any cell chooses that row's terminal, using the index stored on its index
    // item.
    connect(ui_->resultTable, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        Q_EMIT terminalChosen(
            std::uint8_t(ui_->resultTable->item(row, IndexColumn)->data(IndexRole).toUInt()));
    });
    showIndexCount();
}

LineScanDialog::~LineScanDialog() = default;

QPushButton* LineScanDialog::startButton() const {
    return ui_->startButton;
}

QPushButton* LineScanDialog::commissionButton() const {
    return ui_->commissionButton;
}

void LineScanDialog::setAnswerWaitMs(int ms) {
    // Blocked so that a value set from outside is not echoed back as answerWaitChanged.
    const QSignalBlocker blocker(ui_->answerWaitBox);
    ui_->answerWaitBox->setValue(ms);
}

void LineScanDialog::requestScan() {
    Q_EMIT scanRequested({ui_->allIndicesBox->isChecked(), ui_->answerWaitBox->value()});
}

void LineScanDialog::showIndexCount() {
    ui_->statusLabel->setText(
        IndexCount.arg(LineScan::indexCount(ui_->allIndicesBox->isChecked())));
}

// While running, the scan options are locked and stop is enabled. running_ also tells reject
// whether to ask for a stop.
void LineScanDialog::setRunning(bool running) {
    running_ = running;
    ui_->allIndicesBox->setEnabled(!running);
    ui_->answerWaitBox->setEnabled(!running);
    ui_->stopButton->setEnabled(running);
}

// Drops the counts and rows of any earlier scan. tickedChanged(false) then tells listeners that
// nothing is ticked any more.
void LineScanDialog::scanStarts(int indexCount) {
    setRunning(true);
    indexCount_ = indexCount;
    terminalCount_ = 0;
    conflictCount_ = 0;
    ui_->resultTable->setRowCount(0);
    Q_EMIT tickedChanged(false);
    ui_->progressBar->setRange(0, indexCount);
    indexesProbed(0);
}

void LineScanDialog::indexesProbed(int probed) {
    ui_->progressBar->setValue(probed);
    ui_->statusLabel->setText(Progress.arg(probed).arg(indexCount_));
}

void LineScanDialog::found(const ScanFinding& finding) {
    if (finding.answer == ScanFinding::Answer::Conflict) {
        ++conflictCount_;
    } else {
        ++terminalCount_;
    }
    const RowTexts described = describe(finding);
    const QStringList texts = {hexPair(finding.index), fromWire(QByteArray(1, char(finding.index))),
                               described.model, described.version, described.note};
    QTableWidget* table = ui_->resultTable;
    // Blocked so that building the row, including the index item's unchecked state, sends no
    // itemChanged and so no tickedChanged.
    const QSignalBlocker blocker(table);
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (column == CharacterColumn) {
            item->setTextAlignment(Qt::AlignCenter);
        }
        table->setItem(row, column, item);
    }
    // Every row gets an empty result item now, so the commissioning calls and reportRows always
    // find one.
    table->setItem(row, ResultColumn, new QTableWidgetItem());
    QTableWidgetItem* indexItem = table->item(row, IndexColumn);
    // The index is kept as data so that rows can be found and read without parsing text. The type
    // code is stored only when one was read.
    indexItem->setData(IndexRole, finding.index);
    if (finding.typeCode) {
        indexItem->setData(TypeCodeRole, *finding.typeCode);
    }
    // Where terminals answer over each other, a write would reach them all.
    if (finding.answer == ScanFinding::Answer::Terminal) {
        indexItem->setFlags(indexItem->flags() | Qt::ItemIsUserCheckable);
        indexItem->setCheckState(Qt::Unchecked);
    }
}

void LineScanDialog::scanEnded(LineScanOutcome outcome) {
    setRunning(false);
    // For example, a stopped scan with 3 terminals and 1 conflict reads "Поиск остановлен. Найдено
    // терминалов: 3, конфликтов/помех: 1". With no conflicts, the second part is left out.
    QString summary = TerminalsFound.arg(terminalCount_);
    if (conflictCount_ > 0) {
        summary += ConflictsFound.arg(conflictCount_);
    }
    if (outcome == LineScanOutcome::Stopped) {
        summary.prepend(Stopped);
    } else if (outcome == LineScanOutcome::PortClosed) {
        summary.prepend(PortClosed);
    }
    ui_->statusLabel->setText(summary);
}

std::vector<ScannedTerminal> LineScanDialog::tickedTerminals() const {
    // Reads the ticks in row order. Conflict rows never get a checkbox, so they are never
    // included.
    std::vector<ScannedTerminal> terminals;
    for (int row = 0; row < ui_->resultTable->rowCount(); ++row) {
        const QTableWidgetItem* item = ui_->resultTable->item(row, IndexColumn);
        if (item->checkState() == Qt::Checked) {
            terminals.push_back({std::uint8_t(item->data(IndexRole).toUInt()), typeCodeOf(item)});
        }
    }
    return terminals;
}

int LineScanDialog::rowOf(std::uint8_t index) const {
    for (int row = 0; row < ui_->resultTable->rowCount(); ++row) {
        if (ui_->resultTable->item(row, IndexColumn)->data(IndexRole).toUInt() == index) {
            return row;
        }
    }
    return -1;
}

void LineScanDialog::showResult(int row, const QString& text, bool good) {
    QTableWidgetItem* item = ui_->resultTable->item(row, ResultColumn);
    item->setText(text);
    item->setToolTip(text);
    // The time is kept for the report. A failed result shows in dark red, and a good one in the
    // palette's text colour.
    item->setData(ResultTimeRole, QDateTime::currentDateTime());
    item->setForeground(good ? palette().text() : QBrush(Qt::darkRed));
}

// Used when commissioning is refused before anything is sent. Each ticked row shows the refusal,
// and the summary reads 0 of the ticked count, without the stopped prefix.
void LineScanDialog::commissioningRefused(const QString& refusal) {
    commissioningCount_ = 0;
    writtenCount_ = 0;
    for (const ScannedTerminal& terminal : tickedTerminals()) {
        showResult(rowOf(terminal.index), NotSent.arg(refusal), false);
        ++commissioningCount_;
    }
    showCommissioningSummary(true);
}

void LineScanDialog::commissioningStarts() {
    setRunning(true);
    // Results and times of every row, ticked or not, are cleared. Signals are blocked so no
    // itemChanged is sent.
    const QSignalBlocker blocker(ui_->resultTable);
    for (int row = 0; row < ui_->resultTable->rowCount(); ++row) {
        ui_->resultTable->item(row, ResultColumn)->setText(QString());
        ui_->resultTable->item(row, ResultColumn)->setData(ResultTimeRole, QVariant());
    }
    commissioningCount_ = int(tickedTerminals().size());
    writtenCount_ = 0;
    // Progress runs from 0 to the ticked count, and each terminalWritten steps it by one, whatever
    // the outcome.
    ui_->progressBar->setRange(0, commissioningCount_);
    ui_->progressBar->setValue(0);
    ui_->statusLabel->setText(WrittenCount.arg(0).arg(commissioningCount_));
}

void LineScanDialog::terminalWriteStarts(std::uint8_t index) {
    const int row = rowOf(index);
    ui_->resultTable->item(row, ResultColumn)->setText(Writing);
    ui_->resultTable->scrollToItem(ui_->resultTable->item(row, ResultColumn));
}

void LineScanDialog::terminalWritten(std::uint8_t index, const TerminalWriteResult& result) {
    // Only a write read back equal counts as written. For example, 2 equal and 1 rejected out of 3
    // show "Записано: 2 из 3", with the bar full.
    const bool written = result.outcome == TerminalWriteResult::Outcome::ReadBackEqual;
    writtenCount_ += written ? 1 : 0;
    const int row = rowOf(index);
    showResult(row,
               resultText(result, modelName(typeCodeOf(ui_->resultTable->item(row, IndexColumn)))),
               written);
    ui_->progressBar->setValue(ui_->progressBar->value() + 1);
    ui_->statusLabel->setText(WrittenCount.arg(writtenCount_).arg(commissioningCount_));
}

void LineScanDialog::commissioningEnded(bool completed) {
    setRunning(false);
    showCommissioningSummary(completed);
}

void LineScanDialog::showCommissioningSummary(bool completed) {
    QString summary = WrittenCount.arg(writtenCount_).arg(commissioningCount_);
    // A commissioning that did not complete gets the stopped prefix before the count.
    if (!completed) {
        summary.prepend(WritingStopped);
    }
    ui_->statusLabel->setText(summary);
}

QList<ScanReportRow> LineScanDialog::reportRows() const {
    QList<ScanReportRow> rows;
    const QTableWidget* table = ui_->resultTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto text = [table, row](int column) { return table->item(row, column)->text(); };
        // A row that was never written has no valid time and reports an empty time text.
        const QDateTime time = table->item(row, ResultColumn)->data(ResultTimeRole).toDateTime();
        rows.append({text(IndexColumn), text(CharacterColumn), text(ModelColumn),
                     text(VersionColumn), text(NoteColumn), text(ResultColumn),
                     time.isValid() ? time.toString(ReportTimeFormat) : QString()});
    }
    return rows;
}

void LineScanDialog::reject() {
    // Closing during a scan or a write first emits stopRequested, just as the stop button would.
    if (running_) {
        Q_EMIT stopRequested();
    }
    QDialog::reject();
}

}  // namespace kalvor
