#pragma once

#include "monitor/FrameRows.h"

#include <QObject>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;

namespace kalvor {

class TrafficRowsModel;

// "Фильтр кадров" in the "Вид" menu: which kinds of frame the frames view shows, errors only,
// one terminal or all. Of use in the frames view only.
class FrameFilterMenu : public QObject {
    Q_OBJECT
public:
    FrameFilterMenu(QMenu& viewMenu, TrafficRowsModel& model);

    // Enabled while the frames view is shown.
    void setEnabled(bool enabled);

private:
    // The terminals frames have named so far, and the one chosen.
    void addTerminals();
    void apply();
    void showAll();

    TrafficRowsModel& model_;
    QMenu* menu_;
    std::vector<std::pair<QAction*, FrameRows::Kind>> kinds_;
    QAction* programExchanges_;  // checked: shown
    QAction* errorsOnly_;
    QMenu* terminals_;
    QActionGroup* terminalGroup_;
    QAction* allTerminals_;
};

}  // namespace kalvor
