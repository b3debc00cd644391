/*
 * Keeps, for each registered control, the enabled state its own rule wants, and shows that state
 * only while no operation runs. setOperationActive reapplies every registered control at once.
 */
#include "ui/LineControls.h"

#include <QAction>
#include <QWidget>

namespace kalvor {

void LineControls::add(QWidget* control) {
    wanted_.insert(control, control->isEnabled());
    apply(control);
}

void LineControls::add(QAction* control) {
    wanted_.insert(control, control->isEnabled());
    apply(control);
}

void LineControls::setEnabled(QWidget* control, bool enabled) {
    // A control never added is set directly and is not held back by a running operation.
    if (!wanted_.contains(control)) {
        control->setEnabled(enabled);
        return;
    }
    wanted_[control] = enabled;
    apply(control);
}

void LineControls::setOperationActive(bool active) {
    operationActive_ = active;
    for (auto it = wanted_.cbegin(); it != wanted_.cend(); ++it) {
        apply(it.key());
    }
}

void LineControls::apply(QObject* control) {
    // A control that wants to be enabled stays disabled while an operation runs, and becomes
    // enabled once setOperationActive(false) reapplies it.
    const bool enabled = wanted_.value(control) && !operationActive_;
    if (auto* widget = qobject_cast<QWidget*>(control)) {
        widget->setEnabled(enabled);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->setEnabled(enabled);
    }
}

}  // namespace kalvor
