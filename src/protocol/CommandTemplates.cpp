#include "protocol/CommandTemplates.h"

#include "protocol/CheckByte.h"
#include "protocol/Cp1251.h"

#include <algorithm>

namespace kalvor {

const CommandTemplates& CommandTemplates::standard() {
    static const CommandTemplates templates{
        toWire(QStringLiteral("яяяяGG$0?")), toWire(QStringLiteral("яяяя$1?")),
        toWire(QStringLiteral("яяяя$$?")),   toWire(QStringLiteral("яяяя!?")),
        toWire(QStringLiteral("яяяя$4?")),   toWire(QStringLiteral("яяяя$1?")),
        toWire(QStringLiteral("яяяя/8?")),   toWire(QStringLiteral("яяяя+?")),
        toWire(QStringLiteral("яяяя+?02")),
    };
    return templates;
}

QByteArray withParameters(const QByteArray& commandTemplate, const QByteArray& parameters) {
    QByteArray command = commandTemplate;
    const qsizetype question = command.lastIndexOf('?');
    command.insert(question < 0 ? command.size() : question, parameters);
    return command;
}

QByteArray buildFrame(const QByteArray& commandTemplate, std::uint8_t index, int position) {
    QByteArray frame = commandTemplate;
    const qsizetype at = std::clamp<qsizetype>(position - 1, 0, frame.size());
    frame.insert(at, 2, char(index));
    frame.append(char(checkByte(frame)));
    return frame;
}

}  // namespace kalvor
