#pragma once

#include "AtSpiTextAttributes.h"
#include "ProgramFixture.h"
#include "Timing.h"
#include "monitor/LineMonitor.h"
#include "monitor/RawSender.h"
#include "monitor/TrafficCharacters.h"
#include "monitor/TrafficFile.h"
#include "monitor/TrafficRowsModel.h"
#include "serial/PortStore.h"
#include "ui/FieldColours.h"
#include "ui/MonitorControls.h"
#include "ui/TrafficRowsView.h"
#include "ui/TrafficTextWidget.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

// The whole program on the simulated line, with the helpers the monitor window tests share:
// the pane as a screen reader reads it, traffic arriving between ticks, files to send.

namespace monitorwindow {

using namespace kalvor;

inline const QString Zwsp = QString(QChar(0x200B));  // how the pane shows the byte 0x00

inline QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

inline QByteArray acknowledgement(char index) {
    return hex("FFFFFFFF") + QByteArray(2, index) + hex("2B3F14");
}

// The pane as a screen reader reads it.
inline QAccessibleTextInterface* accessibleText(QWidget* pane) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pane);
    return accessible != nullptr ? accessible->textInterface() : nullptr;
}

inline QString shownText(QWidget* pane) {
    QAccessibleTextInterface* text = accessibleText(pane);
    return text->text(0, text->characterCount());
}

// The pane's text as runs of one colour, "black:..." or "red:...", as a screen reader gets it.
inline QStringList paneRuns(QWidget* pane) {
    QAccessibleTextInterface* text = accessibleText(pane);
    QStringList runs;
    QString lastColour;
    int start = 0;
    int end = 0;
    for (int offset = 0; offset < text->characterCount(); offset = end) {
        const QString colour = atSpiTextAttributes(text->attributes(offset, &start, &end))
                                   .value(QStringLiteral("fg-color"), QStringLiteral("none"));
        if (start != offset || end <= offset) {
            return {
                QStringLiteral("bad attribute range %1-%2 at %3").arg(start).arg(end).arg(offset)};
        }
        const QString name = colour == QLatin1String("0,0,0")     ? QStringLiteral("black")
                             : colour == QLatin1String("255,0,0") ? QStringLiteral("red")
                                                                  : colour;
        if (name == lastColour) {
            runs.last() += text->text(start, end);
        } else {
            runs.append(name + QLatin1Char(':') + text->text(start, end));
            lastColour = name;
        }
    }
    return runs;
}

inline QString focusOf(ProgramFixture& fixture) {
    QWidget* focused = fixture.window().focusWidget();
    if (focused == nullptr) {
        return QStringLiteral("none");
    }
    return focused == &fixture.window() ? QStringLiteral("window") : focused->objectName();
}

}  // namespace monitorwindow

using namespace monitorwindow;

// Each test starts the program afresh with terminals G and H on the line.
class MonitorWindowTestBase : public QObject {
protected:
    void startProgram();
    void endProgram();

    void click(const char* name) {
        QTest::mouseClick(fixture_->find<QPushButton>(name), Qt::LeftButton);
    }
    void tick() { fixture_->window().monitorControls().monitorTick(); }
    // Bytes that have all arrived by now.
    void arrived(const QByteArray& bytes) {
        const auto lineTimeUs = std::int64_t(bytes.size() * sim::byteTimeUs(sim::DefaultBaud));
        fixture_->line.injectBytes(bytes, fixture_->line.nowUs() - lineTimeUs - 1);
    }
    void receive(const QByteArray& bytes) {
        arrived(bytes);
        tick();
    }
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = files_->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            qFatal("cannot write the test file");
        }
        return path;
    }
    TrafficTextWidget* pane() const { return fixture_->find<TrafficTextWidget>("trafficPane"); }
    TrafficDisplay& trafficDisplay() { return fixture_->window().monitorControls().display(); }
    TrafficRowsView* rowsPane() const { return fixture_->find<TrafficRowsView>("trafficRows"); }
    // The rows the table holds, each as its line of text.
    QStringList shownRows() const {
        QStringList rows;
        const TrafficRowsModel* model = rowsPane()->rowsModel();
        for (qint64 row = 0; row < model->shownRowCount(); ++row) {
            rows << model->rowText(row);
        }
        return rows;
    }
    // The first and the last row selected; -1 for none.
    std::pair<int, int> selectedRows() const {
        const QModelIndexList rows = rowsPane()->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            return {-1, -1};
        }
        const auto [first, last] = std::minmax_element(
            rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        return {first->row(), last->row()};
    }
    // Whether the whole of the row is in view.
    bool rowInView(int row) const {
        const QRect rect = rowsPane()->visualRect(rowsPane()->model()->index(row, 0));
        return rect.isValid() && rect.top() >= 0 &&
               rect.bottom() < rowsPane()->viewport()->height();
    }
    void chooseView(const char* item) { fixture_->find<QAction>(item)->trigger(); }
    int monitorEnd() { return int(fixture_->window().monitorControls().display().monitorEnd()); }
    // Laid out at the pane's real size, as only a shown window is.
    void showWindow() { fixture_->window().show(); }
    void chooseAddCheckBytes(int clicks) {
        for (int i = 0; i < clicks; ++i) {
            fixture_->find<QAction>("actionAddCheckByte")->trigger();
        }
    }

    std::unique_ptr<ProgramFixture> fixture_;
    std::unique_ptr<QTemporaryDir> files_;
};

inline void MonitorWindowTestBase::startProgram() {
    fixture_ = std::make_unique<ProgramFixture>(QStringLiteral("COM1"), [](sim::VirtualLine& line) {
        line.addTerminal('G', 0x33);
        line.addTerminal('H', 0x34);
    });
    files_ = std::make_unique<QTemporaryDir>();
}

inline void MonitorWindowTestBase::endProgram() {
    fixture_.reset();
    files_.reset();
}
