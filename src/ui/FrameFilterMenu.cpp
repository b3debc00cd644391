/*
 * Builds the frame-filter submenu under the view menu and turns its checked state into a
 * FrameFilter for TrafficRowsModel. Every toggle or terminal choice runs apply, which rebuilds the
 * whole filter from the menu, so the menu is the filter's single source. The terminal submenu is
 * refilled each time it opens. The object is a child of the view menu and lives as long as it.
 */
#include "ui/FrameFilterMenu.h"

#include "monitor/TrafficRowsModel.h"

#include <QActionGroup>
#include <QMenu>

namespace kalvor {

// Kinds and program exchanges start checked and errors-only unchecked, the same state that showAll
// restores. The submenu starts disabled until setEnabled turns it on.
FrameFilterMenu::FrameFilterMenu(QMenu& viewMenu, TrafficRowsModel& model)
    : QObject(&viewMenu), model_(model) {
    viewMenu.addSeparator();
    menu_ = viewMenu.addMenu(QStringLiteral("Фильтр кадров"));
    menu_->setObjectName(QStringLiteral("frameFilterMenu"));
    using Kind = FrameRows::Kind;
    for (const auto& [kind, text, name] :
         std::initializer_list<std::tuple<Kind, const char*, const char*>>{
             {Kind::Settings, "Установки", "actionFramesSettings"},
             {Kind::Service, "Служебные команды", "actionFramesService"},
             {Kind::Test, "Тесты", "actionFramesTest"},
             {Kind::Probe, "Проверка связи", "actionFramesProbe"},
             {Kind::Answer, "Ответы терминалов", "actionFramesAnswer"},
             {Kind::SensorPacket, "Посылки датчиков", "actionFramesSensorPacket"},
             {Kind::Noise, "Помехи", "actionFramesNoise"},
             {Kind::Other, "Прочие кадры", "actionFramesOther"}}) {
        QAction* item = menu_->addAction(QString::fromUtf8(text));
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
        item->setChecked(true);
        connect(item, &QAction::toggled, this, &FrameFilterMenu::apply);
        kinds_.emplace_back(item, kind);
    }
    menu_->addSeparator();
    programExchanges_ = menu_->addAction(QStringLiteral("Обмены программы"));
    programExchanges_->setObjectName(QStringLiteral("actionFramesProgram"));
    programExchanges_->setCheckable(true);
    programExchanges_->setChecked(true);
    connect(programExchanges_, &QAction::toggled, this, &FrameFilterMenu::apply);
    errorsOnly_ = menu_->addAction(QStringLiteral("Только ошибки"));
    errorsOnly_->setObjectName(QStringLiteral("actionFramesErrorsOnly"));
    errorsOnly_->setCheckable(true);
    connect(errorsOnly_, &QAction::toggled, this, &FrameFilterMenu::apply);

    terminals_ = menu_->addMenu(QStringLiteral("Терминал"));
    terminals_->setObjectName(QStringLiteral("frameTerminalMenu"));
    // A QActionGroup is exclusive by default, so checking one terminal unchecks the rest. "Все"
    // carries no data, which apply reads as index -1.
    terminalGroup_ = new QActionGroup(this);
    allTerminals_ = terminals_->addAction(QStringLiteral("Все"));
    allTerminals_->setObjectName(QStringLiteral("actionFramesAllTerminals"));
    allTerminals_->setCheckable(true);
    allTerminals_->setChecked(true);
    terminalGroup_->addAction(allTerminals_);
    // triggered comes only from a user's choice, so checks set by addTerminals or showAll do not
    // run apply on their own.
    connect(terminalGroup_, &QActionGroup::triggered, this, &FrameFilterMenu::apply);
    // The terminals offered are those the frames have named so far.
    connect(terminals_, &QMenu::aboutToShow, this, &FrameFilterMenu::addTerminals);

    menu_->addSeparator();
    QAction* all = menu_->addAction(QStringLiteral("Показать все кадры"));
    all->setObjectName(QStringLiteral("actionFramesShowAll"));
    connect(all, &QAction::triggered, this, &FrameFilterMenu::showAll);
    setEnabled(false);
}

void FrameFilterMenu::setEnabled(bool enabled) {
    menu_->menuAction()->setEnabled(enabled);
}

void FrameFilterMenu::addTerminals() {
    // The filter's current index is listed even if no frame named it, so the checked item survives
    // the rebuild. An index of -1 (all terminals) matches none.
    const int chosen = model_.frameFilter().index;
    // Every item but "Все" is deleted, which also removes it from the group and the submenu,
    // before the indices are added again in ascending order.
    for (QAction* item : terminalGroup_->actions()) {
        if (item != allTerminals_) {
            delete item;
        }
    }
    const std::bitset<256>& seen = model_.frameRows().indicesSeen();
    for (int index = 0; index < int(seen.size()); ++index) {
        if (!seen.test(std::size_t(index)) && index != chosen) {
            continue;
        }
        QAction* item = terminals_->addAction(frameIndexText(std::uint8_t(index)));
        item->setData(index);
        item->setCheckable(true);
        item->setChecked(index == chosen);
        terminalGroup_->addAction(item);
    }
}

void FrameFilterMenu::apply() {
    FrameFilter filter;
    for (const auto& [item, kind] : kinds_) {
        filter.setShowsKind(kind, item->isChecked());
    }
    filter.errorsOnly = errorsOnly_->isChecked();
    filter.hidesProgram = !programExchanges_->isChecked();
    // With "Все" checked, the filter covers every terminal.
    QAction* terminal = terminalGroup_->checkedAction();
    filter.index =
        terminal != nullptr && terminal->data().isValid() ? terminal->data().toInt() : -1;
    model_.setFrameFilter(filter);
}

void FrameFilterMenu::showAll() {
    // Signals are blocked so the resets do not each run apply; one apply at the end updates the
    // model once.
    for (const auto& [item, kind] : kinds_) {
        const QSignalBlocker blocker(item);
        item->setChecked(true);
    }
    const QSignalBlocker programBlocker(programExchanges_);
    programExchanges_->setChecked(true);
    const QSignalBlocker blocker(errorsOnly_);
    errorsOnly_->setChecked(false);
    // This call is not blocked, but the group emits no triggered for it, so apply still runs only
    // once.
    allTerminals_->setChecked(true);
    apply();
}

}  // namespace kalvor
