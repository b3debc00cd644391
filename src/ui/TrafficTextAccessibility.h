#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace kalvor {

// The accessibility factory for the monitor pane (TrafficTextWidget): screen readers get it as
// QTextEdit gives itself, a multi-line text that is read and not typed into, with the colour of
// every run.
QAccessibleInterface* accessibleTrafficText(const QString& className, QObject* object);

}  // namespace kalvor
