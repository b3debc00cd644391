#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace kalvor {

class FileChooser;
class SerialPort;

// Raw sending: a typed string or a whole file goes on the line as it is, outside the command
// protocol; the answer is not awaited.
class RawSender {
public:
    // How much of a file goes out at a time: at 9600 baud about a quarter of a second.
    static constexpr qint64 FilePieceSize = 256;

    RawSender(SerialPort& port, FileChooser& fileChooser);

    // The bytes that went out, for the echo.
    QByteArray sendText(const QString& text, bool addCheckByte);
    // Asks for the file to send, starting from the last one; nothing when the user cancelled.
    std::optional<QString> chooseFile();
    // Sends the file piece by piece, each one handed to `sent` once it went out, until its end
    // or until the user asks to stop. Throws when it is not a regular file or cannot be opened.
    void sendFile(const QString& path, bool addCheckBytes,
                  const std::function<void(const QByteArray&)>& sent);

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
