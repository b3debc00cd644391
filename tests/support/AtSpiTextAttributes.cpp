/*
 * Turns a ';'-separated list of name:value text attributes into what an AT-SPI screen reader gets:
 * the colour, font-family and font-size values under new names, language and invalid unchanged,
 * and any other name dropped.
 */
#include "AtSpiTextAttributes.h"

#include <QStringList>

QMap<QString, QString> atSpiTextAttributes(const QString& attributes) {
    QMap<QString, QString> translated;
    for (const QString& attribute : attributes.split(u';', Qt::SkipEmptyParts)) {
        const QStringList items = attribute.split(u':', Qt::SkipEmptyParts);
        // An item without a value is recorded under "malformed" rather than dropped.
        if (items.size() < 2) {
            // The bridge takes the second item unchecked: it would read past the list.
            translated.insert(QStringLiteral("malformed"), attribute);
            continue;
        }
        const QString& name = items[0];
        const QString& value = items[1];
        // "rgb(r,g,b)" becomes "r,g,b", "12pt" becomes "12".
        const QString colour = value.mid(4, value.size() - 5);
        if (name == u"background-color") {
            translated.insert(QStringLiteral("bg-color"), colour);
        } else if (name == u"color") {
            translated.insert(QStringLiteral("fg-color"), colour);
        } else if (name == u"font-family") {
            translated.insert(QStringLiteral("family-name"), value);
        } else if (name == u"font-size") {
            translated.insert(QStringLiteral("size"), value.left(value.size() - 2));
        } else if (name == u"language" || name == u"invalid") {
            translated.insert(name, value);
        }
    }
    return translated;
}
