#pragma once

#include <QByteArray>

// The command templates the main window holds: preamble, command text, '?'.
struct CommandTemplates {
    QByteArray SetIndexCommand;
    QByteArray CancelIndexCommand;
    QByteArray ReadCommand;
    QByteArray WriteCommand;
    QByteArray MasterCardCommand;

    static CommandTemplates standard();
};

// Templates the operations spell out where they use them.
QByteArray factorySettingsTemplate();
QByteArray memoryTestTemplate();
QByteArray acknowledgeTemplate();

// The template with `parameters` inserted in front of its closing '?'.
QByteArray withParameters(const QByteArray& commandTemplate, const QByteArray& parameters);
