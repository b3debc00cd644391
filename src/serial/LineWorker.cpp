#include "serial/LineWorker.h"

#include "serial/StopFlag.h"

#include <QCoreApplication>

namespace kalvor {

LineWorker::LineWorker(Mode mode, StopFlag& stopFlag) : mode_(mode), stopFlag_(stopFlag) {
    if (mode_ == Mode::OwnThread) {
        thread_.setObjectName(QStringLiteral("line worker"));
        executor_ = new QObject;
        executor_->moveToThread(&thread_);
        connect(&thread_, &QThread::finished, executor_, &QObject::deleteLater);
        thread_.start();
    }
}

LineWorker::~LineWorker() {
    shutDown();
}

void LineWorker::enqueue(Job job) {
    if (shutDown_) {
        return;
    }
    ++pending_;
    const auto run = [this, job = std::move(job)] {
        // Once the program ends, what has not started never does.
        if (!shutDown_) {
            stopFlag_.clear();
            job();
        }
        --pending_;
    };
    if (mode_ == Mode::CallerThread) {
        run();
        return;
    }
    QMetaObject::invokeMethod(executor_, run, Qt::QueuedConnection);
}

bool LineWorker::startOperation(Job job, Job done) {
    if (operationActive_ || shutDown_) {
        return false;
    }
    setOperationActive(true);
    enqueue([this, job = std::move(job), done = std::move(done)]() mutable {
        job();
        // Back on the window thread: what comes after, then the controls again.
        const auto finish = [this, done = std::move(done)] {
            if (done) {
                done();
            }
            setOperationActive(false);
        };
        if (mode_ == Mode::CallerThread) {
            finish();
        } else {
            QMetaObject::invokeMethod(this, finish, Qt::QueuedConnection);
        }
    });
    return true;
}

void LineWorker::post(Job job) {
    enqueue(std::move(job));
}

void LineWorker::postIfIdle(Job job) {
    if (pending_ == 0 && !operationActive_) {
        enqueue(std::move(job));
    }
}

void LineWorker::requestStop() {
    stopFlag_.request();
}

void LineWorker::setOperationActive(bool active) {
    if (operationActive_ != active) {
        operationActive_ = active;
        Q_EMIT operationActiveChanged(active);
    }
}

void LineWorker::shutDown(const Job& last) {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    if (mode_ == Mode::CallerThread) {
        if (last) {
            last();
        }
        return;
    }
    stopFlag_.request();
    // A job may be waiting for the window thread (a message, a field to fill): keep serving it.
    while (pending_ > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    if (last) {
        QMetaObject::invokeMethod(executor_, last, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
}

}  // namespace kalvor
