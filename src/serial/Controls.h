#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <stdexcept>

// Finds a control of a window by its name; every control keeps the name of the layout, so the
// subsystems and the tests find the same widgets.
template <class Control>
Control* control(const QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QLatin1String(name));
    if (found == nullptr) {
        throw std::logic_error(std::string("no control named ") + name);
    }
    return found;
}

// The two backgrounds of input fields: the menu colour marks a field out of use, the window
// colour one that takes input.
QColor systemMenuColour();
QColor systemWindowColour();
void setFieldBackground(QWidget* field, const QColor& colour);
QColor fieldBackground(const QWidget* field);
