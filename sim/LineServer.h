#pragma once

#include "HostSystem.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace sim {

// The line served over TCP on 127.0.0.1, as a serial device server in raw mode serves its port:
// the client's bytes go into the line's device and the line's bytes come out to the client,
// unchanged. One client at a time; a new one takes the line over from the old, as a program
// does that reconnects before its old connection has been noticed as gone. With no client, what
// the line sends is dropped.
class LineServer : public QObject {
    Q_OBJECT
public:
    using Printer = std::function<void(const QString&)>;

    // Opens the line's device from the program's side and listens on `port` (0: any free one);
    // throws std::runtime_error with the reason when it can't.
    LineServer(const QString& devicePath, std::uint16_t port, Printer print,
               QObject* parent = nullptr);
    ~LineServer() override;

    // What Kalvor opens: tcp://127.0.0.1:PORT.
    QString address() const;

private:
    void takeClient();
    void dropClient();
    void toLine();
    void toClient();

    std::unique_ptr<HostPort> device_;
    QSocketNotifier deviceReadable_;
    QTcpServer server_;
    std::unique_ptr<QTcpSocket> client_;
    QString clientName_;  // its address and port, kept for when it has gone
    Printer print_;
};

}  // namespace sim
