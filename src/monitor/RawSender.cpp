#include "RawSender.h"

#include "Controls.h"
#include "Cp1251.h"
#include "FileChooser.h"
#include "MonitorPane.h"
#include "Notifier.h"
#include "RawSend.h"
#include "SerialPort.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

namespace {
const QString DialogTitle = QStringLiteral("Send File");
const QString FirstFileName = QStringLiteral("*.txt");
}  // namespace

RawSender::RawSender(QWidget& window, SerialPort& port, MonitorPane& pane, FileChooser& fileChooser,
                     Notifier& notifier)
    : port_(port),
      pane_(pane),
      fileChooser_(fileChooser),
      textToSend_(control<QLineEdit>(window, "Edit11")),
      addCheckByteItem_(control<QAction>(window, "N4")) {
    connect(control<QPushButton>(window, "Button12"), &QPushButton::clicked, this,
            reportingFailures(notifier, [this] { Button12Click(); }));
    connect(textToSend_, &QLineEdit::returnPressed, this,
            reportingFailures(notifier, [this] { Edit11KeyPress(); }));
    connect(control<QPushButton>(window, "Button14"), &QPushButton::clicked, this,
            reportingFailures(notifier, [this] { Button14Click(); }));
}

bool RawSender::addCheckBytes() const {
    return addCheckByteItem_->isChecked();
}

void RawSender::Button12Click() {
    const QByteArray data = stringSendData(toWire(textToSend_->text()), addCheckBytes());
    send(data);
    pane_.echoSent(data);
}

void RawSender::Edit11KeyPress() {
    Button12Click();
    // The echo took the focus to the pane.
    textToSend_->setFocus();
}

void RawSender::Button14Click() {
    const QString path =
        fileChooser_.chooseFile(DialogTitle, QString(), FileChosen ? LastSentFile : FirstFileName);
    if (path.isEmpty()) {
        pane_.makeReadOnly();
        return;
    }
    LastSentFile = path;
    FileChosen = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(QStringLiteral("Cannot open file %1").arg(path).toStdString());
    }
    const QByteArray data = fileSendData(file.readAll(), addCheckBytes());
    file.close();
    send(data);
    pane_.echoSent(data);
}

void RawSender::send(const QByteArray& data) {
    // Nothing to send puts nothing on the line. The answer is not awaited, and whether the
    // bytes went out is not known: the echo shows them regardless.
    if (!data.isEmpty()) {
        port_.Write(data, true);
    }
}
