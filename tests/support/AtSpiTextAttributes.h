#pragma once

#include <QMap>
#include <QString>

// A run's text attributes as a screen reader on Linux gets them: what
// QAccessibleTextInterface::attributes() gives, as Qt's AT-SPI bridge translates it (qtbase,
// src/gui/accessible/linux/atspiadaptor.cpp, AtSpiAdaptor::getAttributes and
// atspiTextAttribute, as in Qt 6.4). The bridge renames the IAccessible2 names that QTextEdit
// gives and drops every name it does not know. Its rules for the colours, the font's family and
// size, the language and "invalid" are copied; the names it knows besides (alignment, style,
// weight, underline, position, direction) are dropped here, which only makes this stricter.
QMap<QString, QString> atSpiTextAttributes(const QString& attributes);
