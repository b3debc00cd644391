#include "Ser2NetProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <csignal>
#endif

namespace {

constexpr int StartTimeoutMs = 10'000;
constexpr int StopTimeoutMs = 5'000;
constexpr int LogLinesOnFailure = 40;

// Two ports nobody listens on, held together while chosen so that they differ.
std::pair<std::uint16_t, std::uint16_t> freePorts() {
    QTcpServer first;
    QTcpServer second;
    first.listen(QHostAddress::LocalHost);
    second.listen(QHostAddress::LocalHost);
    return {first.serverPort(), second.serverPort()};
}

// Whether something listens on the port of 127.0.0.1, asked of the kernel: a connection to find
// out would make ser2net open the serial device.
bool listening(std::uint16_t port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Local address, remote address, then the state; 0A is LISTEN.
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A") {
            return true;
        }
    }
    return false;
}

}  // namespace

QString Ser2NetProcess::program() {
    // An administrator's program: outside root's PATH it is still in /usr/sbin.
    QString path = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    if (path.isEmpty()) {
        path = QStandardPaths::findExecutable(
            QStringLiteral("ser2net"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    }
    return path;
}

Ser2NetProcess::Ser2NetProcess(const QString& device, const QString& serialSettings)
    : configPath_(dir_.filePath(QStringLiteral("ser2net.yaml"))),
      logPath_(dir_.filePath(QStringLiteral("ser2net.log"))) {
    std::tie(rawPort_, rfc2217Port_) = freePorts();
    const QString connector = QStringLiteral("serialdev,%1,%2,local").arg(device, serialSettings);
    QFile config(configPath_);
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("%YAML 1.1\n"
                                "---\n"
                                "connection: &raw\n"
                                "  accepter: tcp,127.0.0.1,%1\n"
                                "  connector: %3\n"
                                "connection: &rfc2217\n"
                                "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                "  connector: %3\n")
                     .arg(rawPort_)
                     .arg(rfc2217Port_)
                     .arg(connector)
                     .toUtf8());
    process_.setStandardOutputFile(logPath_, QIODevice::Append);
    process_.setStandardErrorFile(logPath_, QIODevice::Append);
#ifdef Q_OS_LINUX
    // A test killed for its time limit runs no destructor; the server must not outlive it.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
}

Ser2NetProcess::~Ser2NetProcess() {
    kill();
    if (QTest::currentTestFailed()) {
        const QStringList lines = log().split(QLatin1Char('\n'));
        qWarning().noquote() << "ser2net's log, the end:\n"
                             << lines.mid(std::max<qsizetype>(0, lines.size() - LogLinesOnFailure))
                                    .join(QLatin1Char('\n'));
    }
}

bool Ser2NetProcess::start() {
    // -n: in the foreground, -d: its log on the standard output, -u: no UUCP lock files.
    process_.start(program(), {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-u"),
                               QStringLiteral("-c"), configPath_});
    if (!process_.waitForStarted(StartTimeoutMs)) {
        return false;
    }
    QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        if (listening(rawPort_) && listening(rfc2217Port_)) {
            return true;
        }
        QThread::msleep(10);
    }
    return false;
}

void Ser2NetProcess::kill() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(StopTimeoutMs);
    }
}

QString Ser2NetProcess::rawAddress() const {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(rawPort_);
}

QString Ser2NetProcess::rfc2217Address() const {
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc2217Port_);
}

QString Ser2NetProcess::log() const {
    QFile file(logPath_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
