/*
 * Runs kalvor-sim with standard output and standard error in one temporary log file and takes its
 * device from the first complete line of that log. The constructor blocks until that line arrives,
 * the process exits or ten seconds pass; devicePath_ stays empty unless the line came. log()
 * rereads the whole file on every call, so callers can poll it. The process ends by kill(), by
 * stop() (SIGTERM, then SIGKILL if that is ignored) or in the destructor.
 */
#include "SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <csignal>

#endif

namespace {
constexpr int StartTimeoutMs = 10'000;
constexpr int StopTimeoutMs = 5'000;
constexpr int LogLinesOnFailure = 60;
}  // namespace

QString SimulatorProcess::program() {
    return QStringLiteral(KALVOR_SIM_PROGRAM);
}

SimulatorProcess::SimulatorProcess(const QStringList& arguments)
    : logPath_(logDir_.filePath(QStringLiteral("kalvor-sim.log"))) {
    // Standard output truncates the file and standard error then appends to it, so both streams
    // share one log that starts empty.
    process_.setStandardOutputFile(logPath_);
    process_.setStandardErrorFile(logPath_, QIODevice::Append);
#ifdef Q_OS_LINUX
    // A test killed for its time limit runs no destructor; the simulator must not outlive it.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    process_.start(program(), arguments);
    if (!process_.waitForStarted(StartTimeoutMs)) {
        return;
    }
    QDeadlineTimer deadline(StartTimeoutMs);
    // The loop also ends if the process exits without printing. A line counts only once its
    // newline is there, so a half-written path is never taken.
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        const QString text = log();
        if (text.contains(QLatin1Char('\n'))) {
            devicePath_ = text.section(QLatin1Char('\n'), 0, 0);
            return;
        }
        QThread::msleep(10);
    }
}

SimulatorProcess::~SimulatorProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(StopTimeoutMs);
    }
    if (QTest::currentTestFailed()) {
        const QStringList lines = log().split(QLatin1Char('\n'));
        qWarning().noquote() << "kalvor-sim's log, the end:\n"
                             << lines.mid(std::max<qsizetype>(0, lines.size() - LogLinesOnFailure))
                                    .join(QLatin1Char('\n'));
    }
}

QString SimulatorProcess::log() const {
    QFile file(logPath_);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

void SimulatorProcess::kill() {
    process_.kill();
    process_.waitForFinished(StopTimeoutMs);
}

bool SimulatorProcess::stop() {
    if (process_.state() != QProcess::Running) {
        return false;
    }
    process_.terminate();
    if (process_.waitForFinished(StopTimeoutMs)) {
        return process_.exitStatus() == QProcess::NormalExit;
    }
    // SIGTERM was ignored for StopTimeoutMs, so the process is killed and the stop reported as
    // failed.
    process_.kill();
    process_.waitForFinished(StopTimeoutMs);
    return false;
}
