#include "ui/LineScanDialog.h"

#include "protocol/Cp1251.h"
#include "protocol/TerminalIndex.h"
#include "settings/TypeTable.h"
#include "ui_LineScanDialog.h"

#include <QHeaderView>
#include <QSignalBlocker>

namespace kalvor {

namespace {
enum Column { IndexColumn, CharacterColumn, ModelColumn, VersionColumn, NoteColumn };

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

QString hexText(int value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// What a row shows of a finding besides its index.
struct RowTexts {
    QString model;
    QString version;
    QString note;
};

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
        // The table gives no version for it ("-----" where it knows no model either): the
        // code tells one such terminal from another.
        if (type.version.isEmpty() || type.version == QStringLiteral("-----")) {
            notes.append(TypeCode.arg(hexText(*finding.typeCode)));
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
    for (int column : {IndexColumn, CharacterColumn}) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    connect(ui_->startButton, &QPushButton::clicked, this, &LineScanDialog::requestScan);
    connect(ui_->stopButton, &QPushButton::clicked, this, &LineScanDialog::stopRequested);
    connect(ui_->allIndicesBox, &QCheckBox::toggled, this, &LineScanDialog::showIndexCount);
    connect(ui_->answerWaitBox, &QSpinBox::valueChanged, this, &LineScanDialog::answerWaitChanged);
    connect(ui_->resultTable, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        Q_EMIT terminalChosen(
            std::uint8_t(ui_->resultTable->item(row, IndexColumn)->data(Qt::UserRole).toUInt()));
    });
    showIndexCount();
}

LineScanDialog::~LineScanDialog() = default;

QPushButton* LineScanDialog::startButton() const {
    return ui_->startButton;
}

void LineScanDialog::setAnswerWaitMs(int ms) {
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

void LineScanDialog::setScanning(bool scanning) {
    scanning_ = scanning;
    ui_->allIndicesBox->setEnabled(!scanning);
    ui_->answerWaitBox->setEnabled(!scanning);
    ui_->stopButton->setEnabled(scanning);
}

void LineScanDialog::scanStarts(int indexCount) {
    setScanning(true);
    indexCount_ = indexCount;
    terminalCount_ = 0;
    conflictCount_ = 0;
    ui_->resultTable->setRowCount(0);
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
    const QStringList texts = {hexText(finding.index), fromWire(QByteArray(1, char(finding.index))),
                               described.model, described.version, described.note};
    QTableWidget* table = ui_->resultTable;
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (column <= CharacterColumn) {
            item->setTextAlignment(Qt::AlignCenter);
        }
        table->setItem(row, column, item);
    }
    table->item(row, IndexColumn)->setData(Qt::UserRole, finding.index);
}

void LineScanDialog::scanEnded(LineScanOutcome outcome) {
    setScanning(false);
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

void LineScanDialog::reject() {
    if (scanning_) {
        Q_EMIT stopRequested();
    }
    QDialog::reject();
}

}  // namespace kalvor
