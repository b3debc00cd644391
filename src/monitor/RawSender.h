#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kalvor {

class FileChooser;
class SerialPort;

// Raw sending: a typed string or a whole file goes on the line as it is, outside the command
// protocol; the answer is not awaited.
class RawSender {
public:
    RawSender(SerialPort& port, FileChooser& fileChooser);

    // The bytes that went out, for the echo.
    QByteArray sendText(const QString& text, bool addCheckByte);
    // Asks for a file and sends it; nothing when the user cancelled. Throws when the chosen
    // file cannot be opened.
    std::optional<QByteArray> sendChosenFile(bool addCheckBytes);

    QString lastSentFile() const { return lastSentFile_; }
    bool fileChosen() const { return fileChosen_; }

private:
    void send(const QByteArray& data);

    SerialPort& port_;
    FileChooser& fileChooser_;
    QString lastSentFile_;
    bool fileChosen_ = false;
};

}  // namespace kalvor
