#include "serial/LineWorker.h"

#include "serial/StopFlag.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace kalvor {

namespace {
const QEvent::Type WakeUpType = QEvent::Type(QEvent::registerEventType());
}

class LineWorker::WorkerThread : public QThread {
public:
    explicit WorkerThread(LineWorker& worker) : worker_(worker) {
        setObjectName(QStringLiteral("line worker"));
    }

protected:
    void run() override { worker_.runJobs(); }

private:
    LineWorker& worker_;
};

LineWorker::LineWorker(Mode mode, StopFlag& stopFlag)
    : mode_(mode), stopFlag_(stopFlag), spareWakeUp_(new QEvent(WakeUpType)) {
    if (mode_ == Mode::OwnThread) {
        thread_ = std::make_unique<WorkerThread>(*this);
        thread_->start();
    }
}

LineWorker::~LineWorker() {
    shutDown({}, {}, -1);
    const std::lock_guard lock(reportsMutex_);
    // Posted and not delivered, Qt frees it with this object.
    delete spareWakeUp_;
}

void LineWorker::enqueue(Job job, JobId* givenId) {
    if (shutDown_) {
        if (givenId != nullptr) {
            *givenId = 0;
        }
        return;
    }
    JobId id = 0;
    {
        const std::lock_guard lock(mutex_);
        id = nextId_++;
        if (givenId != nullptr) {
            *givenId = id;
        }
        if (mode_ == Mode::OwnThread) {
            queue_.push_back(Entry{id, std::move(job), false});
        }
    }
    if (mode_ == Mode::CallerThread) {
        runJob(Entry{id, std::move(job), false});
    } else {
        jobsChanged_.notify_all();
    }
}

void LineWorker::runJobs() {
    std::unique_lock lock(mutex_);
    for (;;) {
        jobsChanged_.wait(lock, [this] { return !queue_.empty() || finishing_; });
        if (finishing_) {
            Job last = std::move(lastJob_);
            lock.unlock();
            if (last) {
                last();
            }
            // Whoever joins this thread takes the lock next: what the line work touched is then
            // plainly theirs, also to ThreadSanitizer, which cannot see Qt's join.
            lock.lock();
            return;
        }
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        runJob(std::move(entry));
        lock.lock();
    }
}

void LineWorker::runJob(Entry entry) {
    // Only the tests' mode nests a job in another (line work posted from inside a job).
    JobId outer = 0;
    {
        const std::lock_guard lock(mutex_);
        outer = running_;
        // Once the program ends, what has not started never does.
        if (shutDown_) {
            return;
        }
        running_ = entry.id;
        // Every job starts with its own wish: a stop meant for another job is not its.
        if (entry.stopped) {
            stopFlag_.request();
        } else {
            stopFlag_.clear();
        }
    }
    entry.job();
    entry.job = {};
    if (afterEachJob_) {
        afterEachJob_();
    }
    const std::lock_guard lock(mutex_);
    running_ = outer;
}

void LineWorker::startOperation(Job job, Job done, JobId* id) {
    if (operationActive_ || shutDown_) {
        if (id != nullptr) {
            *id = 0;
        }
        return;
    }
    setOperationActive(true);
    enqueue(
        [this, job = std::move(job), done = std::move(done)]() mutable {
            job();
            // After what the job reported: what comes after, then the controls again.
            reportToWindow([this, done = std::move(done)] {
                if (done) {
                    done();
                }
                setOperationActive(false);
            });
        },
        id);
}

void LineWorker::post(Job job) {
    enqueue(std::move(job));
}

void LineWorker::postTick(Job job) {
    if (shutDown_) {
        return;
    }
    if (mode_ == Mode::CallerThread) {
        // Here a report runs inside its job: the ticks that the program runs while the job's
        // message box is open run inside it too.
        bool idle = false;
        {
            const std::lock_guard lock(mutex_);
            idle = running_ == 0 || heldByWindow_ > 0;
        }
        if (idle) {
            job();
        }
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (!queue_.empty() || running_ != 0) {
            return;
        }
        queue_.push_back(Entry{0, std::move(job), false});
    }
    jobsChanged_.notify_all();
}

bool LineWorker::isLineWork() const {
    if (mode_ == Mode::OwnThread) {
        return QThread::currentThread() == thread_.get();
    }
    const std::lock_guard lock(mutex_);
    return running_ != 0;
}

void LineWorker::requestStop(JobId job) {
    if (job == 0) {
        return;
    }
    const std::lock_guard lock(mutex_);
    if (running_ == job) {
        stopFlag_.request();
        return;
    }
    for (Entry& entry : queue_) {
        if (entry.id == job) {
            entry.stopped = true;
        }
    }
}

void LineWorker::reportToWindow(Job report) {
    if (mode_ == Mode::CallerThread && QThread::currentThread() == thread()) {
        if (!shutDown_) {
            {
                const std::lock_guard lock(mutex_);
                ++heldByWindow_;
            }
            report();
            const std::lock_guard lock(mutex_);
            --heldByWindow_;
        }
        return;
    }
    this->report(reports_, std::move(report));
}

void LineWorker::reportToWindowAtOnce(Job report) {
    if (mode_ == Mode::CallerThread && QThread::currentThread() == thread()) {
        if (!shutDown_) {
            report();
        }
        return;
    }
    this->report(reportsAtOnce_, std::move(report));
}

void LineWorker::report(ReportQueue& queue, Job job) {
    if (shutDown_) {
        return;
    }
    QEvent* wakeUp = nullptr;
    {
        const std::lock_guard lock(reportsMutex_);
        queue.push_back(std::move(job));
        // None spare: one is on its way, and it takes this report too.
        std::swap(wakeUp, spareWakeUp_);
    }
    if (wakeUp != nullptr) {
        QCoreApplication::postEvent(this, wakeUp);
    }
}

void LineWorker::customEvent(QEvent* event) {
    if (event->type() != WakeUpType) {
        return;
    }
    {
        const std::lock_guard lock(reportsMutex_);
        if (spareWakeUp_ == nullptr) {
            spareWakeUp_ = new QEvent(WakeUpType);
        }
    }
    runQueued(reportsAtOnce_);
    // A report that waits (a message box) runs the event loop, which comes here again: the
    // reports after it stay queued until it has returned, and this loop then takes them.
    if (!runningReports_) {
        runningReports_ = true;
        runQueued(reports_);
        runningReports_ = false;
    }
}

void LineWorker::runQueued(ReportQueue& queue) {
    for (;;) {
        Job next;
        {
            const std::lock_guard lock(reportsMutex_);
            if (queue.empty() || shutDown_) {
                return;
            }
            next = std::move(queue.front());
            queue.pop_front();
        }
        next();
    }
}

void LineWorker::setOperationActive(bool active) {
    if (operationActive_ != active) {
        operationActive_ = active;
        Q_EMIT operationActiveChanged(active);
    }
}

bool LineWorker::shutDown(const Job& interrupt, const Job& last, int limitMs) {
    if (!shutDown_.exchange(true)) {
        {
            const std::lock_guard lock(mutex_);
            queue_.clear();
            if (running_ != 0) {
                stopFlag_.request();
            }
        }
        if (interrupt) {
            interrupt();
        }
        if (mode_ == Mode::CallerThread) {
            if (last) {
                last();
            }
            return true;
        }
        {
            const std::lock_guard lock(mutex_);
            lastJob_ = last;
            finishing_ = true;
        }
        // Behind the job that runs, if any; the thread ends with it.
        jobsChanged_.notify_all();
    }
    if (mode_ == Mode::CallerThread) {
        return true;
    }
    if (!thread_->wait(limitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                   : QDeadlineTimer(limitMs))) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    return true;
}

}  // namespace kalvor
