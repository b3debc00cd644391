#pragma once

#include <QHash>

class QAction;
class QObject;
class QWidget;

namespace kalvor {

// The controls that start line work: each enabled as its own rule says, and none while an
// operation runs, so that nothing clicked meanwhile is done afterwards.
class LineControls {
public:
    void add(QWidget* control);
    void add(QAction* control);
    // What the control's own rule says; it takes effect once no operation runs.
    void setEnabled(QWidget* control, bool enabled);
    void setOperationActive(bool active);

private:
    void apply(QObject* control);

    QHash<QObject*, bool> wanted_;
    bool operationActive_ = false;
};

}  // namespace kalvor
