#pragma once

#include <QColor>

class QWidget;

namespace kalvor {

// The two backgrounds of input fields: the menu colour marks a field out of use, the window
// colour one that takes input.
QColor systemMenuColour();
QColor systemWindowColour();
void setFieldBackground(QWidget* field, const QColor& colour);
QColor fieldBackground(const QWidget* field);

}  // namespace kalvor
