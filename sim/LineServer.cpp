/*
 * Bridges one TCP client on loopback and a serial device. The device is opened exclusively at
 * construction, and a socket notifier on its descriptor passes each read on to the client. Each
 * readyRead from the client is written straight into the device. client_ owns the socket with no
 * Qt parent; takeClient installs a new one and dropClient tears the old one down. Connections and
 * takeovers are reported through the Printer.
 */
#include "LineServer.h"

#include <stdexcept>

namespace sim {

namespace {
QString peerOf(const QTcpSocket& socket) {
    return QStringLiteral("%1:%2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
}
}  // namespace

LineServer::LineServer(const QString& devicePath, std::uint16_t port, Printer print,
                       QObject* parent)
    : QObject(parent),
      device_(HostPort::openSerialDevice(devicePath)),
      deviceReadable_(device_->descriptor(), QSocketNotifier::Read),
      print_(std::move(print)) {
    // Port 0 lets the system choose; address() reads back the port actually bound.
    if (!server_.listen(QHostAddress::LocalHost, port)) {
        throw std::runtime_error(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                                     .arg(port)
                                     .arg(server_.errorString())
                                     .toStdString());
    }
    connect(&server_, &QTcpServer::newConnection, this, &LineServer::takeClient);
    connect(&deviceReadable_, &QSocketNotifier::activated, this, &LineServer::toClient);
}

LineServer::~LineServer() {
    // Closing the client emits its disconnected signal, which must not reach a half-destroyed
    // server.
    if (client_) {
        client_->disconnect(this);
    }
}

QString LineServer::address() const {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(server_.serverPort());
}

void LineServer::takeClient() {
    // Drains all pending connections; if several arrive together, each replaces the one before,
    // and the last stays.
    while (QTcpSocket* next = server_.nextPendingConnection()) {
        if (client_) {
            print_(QStringLiteral("kalvor-sim: %1 takes the line over from %2")
                       .arg(peerOf(*next), clientName_));
            dropClient();
        } else {
            print_(QStringLiteral("kalvor-sim: %1 connected").arg(peerOf(*next)));
        }
        client_.reset(next);
        clientName_ = peerOf(*next);
        // Detached from server_ so that only client_ deletes it.
        client_->setParent(nullptr);
        // Each answer leaves as soon as the line has it, not when a full segment has gathered.
        client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(client_.get(), &QTcpSocket::readyRead, this, &LineServer::toLine);
        connect(client_.get(), &QTcpSocket::disconnected, this, [this] {
            print_(QStringLiteral("kalvor-sim: %1 disconnected").arg(clientName_));
            dropClient();
        });
    }
}

void LineServer::dropClient() {
    // Disconnected first, so the disconnected signal that abort emits does not call dropClient
    // again.
    client_->disconnect(this);
    client_->abort();
    // Not in the middle of its own signal.
    client_.release()->deleteLater();
}

void LineServer::toLine() {
    // Connected only to the current client's readyRead, so client_ is set whenever this runs.
    device_->write(client_->readAll());
}

void LineServer::toClient() {
    // The device is read even when no client is connected, which drops those bytes and stops the
    // notifier from firing again for them.
    const QByteArray bytes = device_->readAvailable();
    if (client_ && !bytes.isEmpty()) {
        client_->write(bytes);
    }
}

}  // namespace sim
