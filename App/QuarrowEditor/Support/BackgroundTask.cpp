#include "Support/BackgroundTask.h"

#include "Platform/Foundation/Processors.h"

#include <sys/resource.h>
#include <unistd.h>
#include <QDeadlineTimer>

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <latch>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace quarrow::app {

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<const TaskHandle::State*, std::weak_ptr<TaskHandle::State>> tasks;  // guarded by lock
    std::optional<std::chrono::steady_clock::time_point> firstStop;                        // guarded by lock
};

Registry& registry() {
    static Registry shared;
    return shared;
}

QThreadPool& makePool(WorkPool which, const char* name) {
    auto* pool = new QThreadPool();  // lives as long as the process; quitting bounds its work instead
    pool->setObjectName(QString::fromUtf8(name));
    const int processors = which == WorkPool::interactiveWork ? base::interactiveProcessors(base::machineProcessors())
                           : which == WorkPool::longWork      ? QThread::idealThreadCount()
                                                              : 2;
    pool->setMaxThreadCount(std::max(2, processors));
    return *pool;
}

// How much nicer than the process each pool's threads run. The GUI thread must win the processor whenever it
// has something to do, even with every worker busy; long work yields to what the user is looking at too.
int kindness(WorkPool pool) { return pool == WorkPool::longWork ? 5 : pool == WorkPool::interactiveWork ? 2 : 0; }

// Linux gives each thread a nice value of its own, set through its thread id. Interactive work runs while a
// preview plays, and keeps off the processor left to the interface as the preview's own threads do.
void runKindly(WorkPool pool) {
    thread_local bool set = false;
    if (set) return;
    set = true;
    if (pool == WorkPool::interactiveWork) base::leaveProcessorToInterface();
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) ::setpriority(PRIO_PROCESS, thread, std::min(19, current + kindness(pool)));
}

}  // namespace

void TaskHandle::cancel() const {
    if (state_) state_->stop.request_stop();
}

bool TaskHandle::isRunning() const { return state_ && !state_->finished; }

std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

QThreadPool& WorkPools::pool(WorkPool which) {
    static QThreadPool& longWork = makePool(WorkPool::longWork, "longWork");
    static QThreadPool& interactiveWork = makePool(WorkPool::interactiveWork, "interactiveWork");
    static QThreadPool& fileWrites = makePool(WorkPool::fileWrites, "fileWrites");
    switch (which) {
    case WorkPool::longWork:
        return longWork;
    case WorkPool::interactiveWork:
        return interactiveWork;
    case WorkPool::fileWrites:
        return fileWrites;
    }
    return longWork;
}

void WorkPools::stopAll() {
    noteStopRequest();
    auto& shared = registry();
    std::scoped_lock hold(shared.lock);
    for (const auto& [key, weak] : shared.tasks) {
        if (const auto state = weak.lock()) state->stop.request_stop();
    }
}

bool WorkPools::waitForDone(double seconds) {
    const auto deadline = QDeadlineTimer(static_cast<qint64>(std::max(0.0, seconds) * 1000.0));
    bool done = true;
    for (const WorkPool which : {WorkPool::longWork, WorkPool::interactiveWork, WorkPool::fileWrites})
        done = pool(which).waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime()))) && done;
    return done;
}

int WorkPools::runningCount() {
    auto& shared = registry();
    std::scoped_lock hold(shared.lock);
    return static_cast<int>(shared.tasks.size());
}

std::vector<std::string> WorkPools::busyPools() {
    std::vector<std::string> names;
    for (const WorkPool which : {WorkPool::longWork, WorkPool::interactiveWork, WorkPool::fileWrites}) {
        const QThreadPool& one = pool(which);
        if (one.activeThreadCount() > 0) names.push_back(one.objectName().toStdString());
    }
    return names;
}

void WorkPools::noteStopRequest() {
    auto& shared = registry();
    std::scoped_lock hold(shared.lock);
    if (!shared.firstStop) shared.firstStop = std::chrono::steady_clock::now();
}

std::optional<std::chrono::steady_clock::time_point> WorkPools::firstStopRequest() {
    auto& shared = registry();
    std::scoped_lock hold(shared.lock);
    return shared.firstStop;
}

void WorkPools::keepDrawingHelpersToInterface() {
    const int machine = base::machineProcessors();
    const int helpers = machine - base::interactiveProcessors(machine);
    if (helpers <= 0) return;
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setMaxThreadCount(helpers);
    pool.setExpiryTimeout(-1);  // a helper made later would keep every processor
    // The latch holds each helper until all have taken one, so that every thread of the pool keeps to them.
    auto started = std::make_shared<std::latch>(helpers);
    for (int i = 0; i < helpers; ++i) {
        pool.start([started] {
            base::keepToInterface();
            started->arrive_and_wait();
        });
    }
}

void WorkPools::remember(const std::shared_ptr<TaskHandle::State>& state) {
    auto& shared = registry();
    std::scoped_lock hold(shared.lock);
    shared.tasks.emplace(state.get(), state);
}

void WorkPools::forget(const TaskHandle::State* state) {
    auto& shared = registry();
    std::scoped_lock hold(shared.lock);
    shared.tasks.erase(state);
}

namespace detail {

void post(std::function<void()> delivery) {
    // The application object lives on the GUI thread for the whole run; a delivery posted after it is
    // gone has nobody to deliver to.
    if (auto* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(delivery), Qt::QueuedConnection);
    }
}

void runOnPool(WorkPool pool, std::function<void()> job) {
    WorkPools::pool(pool).start([pool, job = std::move(job)] {
        runKindly(pool);
        job();
    });
}

}  // namespace detail

}  // namespace quarrow::app
