#include "monitor/RawSender.h"

#include "monitor/FileChooser.h"
#include "monitor/RawSend.h"
#include "protocol/Cp1251.h"
#include "serial/SerialPort.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace kalvor {

namespace {
const QString DialogTitle = QStringLiteral("Send File");
const QString FirstFileName = QStringLiteral("*.txt");
}  // namespace

RawSender::RawSender(SerialPort& port, FileChooser& fileChooser)
    : port_(port), fileChooser_(fileChooser) {}

QByteArray RawSender::sendText(const QString& text, bool addCheckByte) {
    const QByteArray data = stringSendData(toWire(text), addCheckByte);
    send(data);
    return data;
}

std::optional<QString> RawSender::chooseFile() {
    const QString path = fileChooser_.chooseFile(DialogTitle, QString(),
                                                 fileChosen_ ? lastSentFile_ : FirstFileName);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    lastSentFile_ = path;
    fileChosen_ = true;
    return path;
}

void RawSender::sendFile(const QString& path, bool addCheckBytes,
                         const std::function<void(const QByteArray&)>& sent) {
    // A device, a pipe or a directory never ends, may never answer, or is no file to send.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        throw std::runtime_error(
            QStringLiteral("Cannot send %1: it is not a regular file").arg(path).toStdString());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(QStringLiteral("Cannot open file %1").arg(path).toStdString());
    }
    FileCheckBytes checkBytes;
    qint64 sentSize = 0;
    while (!port_.stopFlag().requested()) {
        const QByteArray piece = file.read(FilePieceSize);
        if (piece.isEmpty()) {
            break;
        }
        const QByteArray data = addCheckBytes ? checkBytes.add(piece) : piece;
        send(data);
        sent(data);
        sentSize += data.size();
    }
    // The send ends when the file has left, so that the next frame's answer wait does not run
    // out behind it; stopped, what the port still holds of the file must not go out after all.
    if (!port_.drainOutput(sentSize) && port_.stopFlag().requested()) {
        port_.discardOutput();
    }
}

void RawSender::send(const QByteArray& data) {
    // Nothing to send puts nothing on the line. Whether the bytes went out is not known: the
    // echo shows them regardless.
    if (!data.isEmpty()) {
        // The monitor's echo shows what it sends.
        const SerialPort::Untapped untapped(port_);
        port_.write(data);
    }
}

}  // namespace kalvor
