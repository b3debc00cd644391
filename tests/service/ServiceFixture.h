#pragma once

#include "Frames.h"
#include "ProgramFixture.h"
#include "ui/IndexSelector.h"
#include "ui/MemoryTestDialog.h"
#include "ui/RestartWaitAndTransferTestDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// What a window showed when the program hid it again, and for how long it was up.
struct Appearance {
    std::int64_t shownUs = 0;
    std::int64_t hiddenUs = 0;
    QString title;
    QString line1;
    QString line2;
    bool line2Shown = false;
    bool errorsShown = false;
    bool progressBarShown = false;
    bool modal = false;
};

// Watches a window's showing and hiding on the simulated clock.
class AppearanceLog : public QObject {
public:
    AppearanceLog(QWidget& window, sim::VirtualLine& line) : window_(window), line_(line) {
        window.installEventFilter(this);
    }

    QList<Appearance> appearances;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_ || event->spontaneous()) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            appearances.append(Appearance{});
            appearances.last().shownUs = line_.nowUs();
        } else if (event->type() == QEvent::Hide && !appearances.isEmpty()) {
            Appearance& shown = appearances.last();
            shown.hiddenUs = line_.nowUs();
            shown.title = window_.windowTitle();
            shown.line1 = child<QLabel>("line1Label")->text();
            shown.line2 = child<QLabel>("line2Label")->text();
            shown.line2Shown = !child<QLabel>("line2Label")->isHidden();
            shown.errorsShown = isShown("errorsLabel");
            shown.progressBarShown = isShown("transferProgressBar");
            shown.modal = window_.isModal();
        }
        return false;
    }

private:
    template <class Widget>
    Widget* child(const char* name) const {
        return window_.findChild<Widget*>(QLatin1String(name));
    }
    bool isShown(const char* name) const {
        const auto* widget = child<QWidget>(name);
        return widget != nullptr && !widget->isHidden();
    }

    QWidget& window_;
    sim::VirtualLine& line_;
};

// The restart wait's one appearance: the caption and texts of the restart, for 8 s, not modal.
inline void verifyRestartWait(const QList<Appearance>& appearances, const QString& caption) {
    QCOMPARE(appearances.size(), 1);
    const Appearance& wait = appearances.first();
    QCOMPARE(wait.title, caption);
    QCOMPARE(wait.hiddenUs - wait.shownUs, std::int64_t(8'000'000));
    QCOMPARE(wait.line1, QStringLiteral("Ждите......"));
    QCOMPARE(wait.line2, QStringLiteral("Идет перезагрузка контроллера"));
    QVERIFY(wait.line2Shown);
    QVERIFY(!wait.errorsShown);
    QVERIFY(!wait.progressBarShown);
    QVERIFY(!wait.modal);
}

// The program on the simulated line, with the service windows at hand.
// A terminal that answers this many frames, then falls silent for good.
inline sim::TerminalFaults answeringOnly(int frames) {
    sim::TerminalFaults faults;
    faults.answerLimit = frames;
    return faults;
}

struct ServiceFixture {
    ProgramFixture fixture;
    kalvor::RestartWaitAndTransferTestDialog& progressWindow =
        fixture.program->restartWaitAndTransferTestDialog();
    kalvor::MemoryTestDialog& testingWindow = fixture.program->memoryTestDialog();

    template <class Control>
    Control* find(const char* name) const {
        return fixture.find<Control>(name);
    }
    template <class Control>
    Control* inProgressWindow(const char* name) const {
        return progressWindow.findChild<Control*>(QLatin1String(name));
    }

    // Frees the selection and picks an index from the hex list, as the user would.
    void select(const QString& hex) {
        find<QCheckBox>("defaultIndexBox")->setChecked(false);
        auto* hexList = find<QComboBox>("hexList");
        hexList->setCurrentIndex(hexList->findText(hex));
    }
    void click(const char* button) { find<QPushButton>(button)->click(); }
    // Puts terminals of the given type on the line; a positive limit makes each fall
    // silent after that many frames.
    void putOnLine(const QByteArray& indexes, std::uint8_t typeCode, int answerLimit) {
        for (char index : indexes) {
            sim::Terminal& terminal = fixture.line.addTerminal(index, typeCode);
            if (answerLimit > 0) {
                terminal.setFaults(answeringOnly(answerLimit));
            }
        }
    }
    QList<QByteArray> frames() const { return fixture.frames(); }
    const QStringList& messages() const { return fixture.notifier.messages; }
};
