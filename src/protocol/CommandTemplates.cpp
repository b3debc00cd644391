#include "CommandTemplates.h"

#include "Cp1251.h"

CommandTemplates CommandTemplates::standard() {
    return {toWire(QStringLiteral("яяяяGG$0?")), toWire(QStringLiteral("яяяя$1?")),
            toWire(QStringLiteral("яяяя$$?")), toWire(QStringLiteral("яяяя!?")),
            toWire(QStringLiteral("яяяя$4?"))};
}

QByteArray factorySettingsTemplate() {
    return toWire(QStringLiteral("яяяя$1?"));
}
QByteArray memoryTestTemplate() {
    return toWire(QStringLiteral("яяяя/8?"));
}
QByteArray acknowledgeTemplate() {
    return toWire(QStringLiteral("яяяя+?"));
}

QByteArray withParameters(const QByteArray& commandTemplate, const QByteArray& parameters) {
    QByteArray command = commandTemplate;
    const qsizetype question = command.lastIndexOf('?');
    command.insert(question < 0 ? command.size() : question, parameters);
    return command;
}
