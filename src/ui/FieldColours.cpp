/*
 * Reads the two field backgrounds from the application palette, and sets or reads a widget's Base
 * colour.
 */
#include "ui/FieldColours.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace kalvor {

QColor systemMenuColour() {
    return QApplication::palette().color(QPalette::Button);
}

QColor systemWindowColour() {
    return QApplication::palette().color(QPalette::Base);
}

void setFieldBackground(QWidget* field, const QColor& colour) {
    QPalette palette = field->palette();
    // All three colour groups are set, so the field keeps the colour when its window is inactive
    // or the field is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
    }
    field->setPalette(palette);
}

QColor fieldBackground(const QWidget* field) {
    return field->palette().color(QPalette::Base);
}

}  // namespace kalvor
