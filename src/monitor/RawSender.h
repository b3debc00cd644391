#pragma once

#include <QObject>
#include <QString>

class FileChooser;
class MonitorPane;
class Notifier;
class QAction;
class QLineEdit;
class QWidget;
class SerialPort;

// Raw sending: the typed string or a whole file goes on the line as it is, outside the
// command protocol, and is echoed in red in the monitor pane. The add-check-byte option is the
// check mark of the menu item N4 "Добавить CRC к посылке", which toggles itself on every click.
class RawSender : public QObject {
    Q_OBJECT
public:
    RawSender(QWidget& window, SerialPort& port, MonitorPane& pane, FileChooser& fileChooser,
              Notifier& notifier);

    void Button12Click();
    // Enter in Edit11 sends as "Send Str" does, and the typing goes on in Edit11.
    void Edit11KeyPress();
    // Throws when the chosen file cannot be opened.
    void Button14Click();

    bool addCheckBytes() const;

    QString LastSentFile;
    bool FileChosen = false;

private:
    void send(const QByteArray& data);

    SerialPort& port_;
    MonitorPane& pane_;
    FileChooser& fileChooser_;
    QLineEdit* textToSend_;
    QAction* addCheckByteItem_;
};
