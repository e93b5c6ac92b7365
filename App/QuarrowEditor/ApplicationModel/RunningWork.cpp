#include "ApplicationModel/RunningWork.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "QuarrowKit/Core/CountText.h"
#include "Support/Scheduler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <memory>
#include <utility>

namespace quarrow::app {

namespace {

constexpr double kStopBound = 5.0;  // seconds that quitting waits for stopped work
constexpr double kStopPoll = 0.1;

bool within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    return standardized(path) == standardized(folder) || liesInside(path, folder);
}

bool touches(const RunningTask& task, const std::filesystem::path& folder) {
    const auto inside = [&](const std::filesystem::path& path) { return within(path, folder); };
    return std::any_of(task.reads.begin(), task.reads.end(), inside) ||
           std::any_of(task.writes.begin(), task.writes.end(), inside);
}

/// What work whose end a refusal waits for is said to be waiting for, `count` of them running.
std::string untilOf(const RunningTask& task, std::size_t count) {
    if (!task.until.empty()) return task.until;
    switch (task.kind) {
    case WorkKind::postRender:
        return count == 1 ? "the video has rendered" : "the videos have rendered";
    case WorkKind::videoExport:
        return count == 1 ? "the export has finished" : "the exports have finished";
    case WorkKind::mediaCopy:
        return "the media is copied";
    case WorkKind::importLoad:
        return "the import has finished";
    case WorkKind::keeping:
        return "what was dropped is imported";
    case WorkKind::engineReading:
    case WorkKind::engineRetune:
        return "the engine sound is read";
    case WorkKind::linkPass:
        return "the activity data is lined up";
    case WorkKind::alignPlacing:
        return "the clip is placed";
    case WorkKind::reopen:
        return "the project has reopened";
    case WorkKind::songLoad:
        return "the song has loaded";
    case WorkKind::readingWrite:
        return "the engine reading is saved";
    case WorkKind::trashing:
        return "what was removed is in the Trash";
    case WorkKind::postWrite:
        return "the posts are saved";
    case WorkKind::recheck:
        return "the media is checked";
    }
    return "the work has finished";
}

std::string joined(const std::vector<std::string>& phrases) {
    std::string text;
    for (std::size_t i = 0; i < phrases.size(); ++i)
        text += (i == 0 ? "" : i + 1 == phrases.size() ? " and " : ", ") + phrases[i];
    return text;
}

}  // namespace

/// The registered tasks, shared with the tickets' deleters so that a ticket that outlives the register
/// leaves nothing behind. Each ticket's entry goes when its last copy does.
struct RunningWork::Table {
    RunningWork* owner = nullptr;  // none once the register is going
    std::vector<std::weak_ptr<RunningTask>> tasks;
};

struct RunningWork::Waiter {
    ProjectChange change = ProjectChange::rename;
    bool reopens = false;
    std::uint64_t generation = 0;
    Done then;
    Done dropped;
};

RunningWork::RunningWork(AppModel& model) : model_(model), table_(std::make_shared<Table>()) { table_->owner = this; }

RunningWork::~RunningWork() {
    // Tickets let go of below (waiting changes hold some) tell nobody.
    table_->owner = nullptr;
    waiters_.clear();
}

RunningWork& RunningWork::of(const AppModel& model) { return model.part<RunningWork>(); }

void RunningWork::projectReplaced() {
    // The session has stopped what a replacement stops; changes still waiting have lost their project.
    if (!waiters_.empty()) changed();
}

void RunningWork::projectMoved(const ProjectMove&) {
    // Each change decided about the work before it moved anything; work that goes on names its own places.
}

RunningWork::Ticket RunningWork::add(RunningTask task) {
    task.origin = WorkOrigin::of(model_);
    std::weak_ptr<Table> weakTable = table_;
    Ticket ticket(new RunningTask(std::move(task)), [weakTable](RunningTask* ended) {
        delete ended;
        // The entry has expired, so nothing lists it any more; the table itself is the GUI thread's, where a
        // ticket let go of by a worker is taken out.
        const auto removeExpired = [weakTable] {
            if (const auto table = weakTable.lock()) {
                std::erase_if(table->tasks, [](const std::weak_ptr<RunningTask>& entry) { return entry.expired(); });
                if (table->owner) table->owner->changed();
            }
        };
        const auto* application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread())
            removeExpired();
        else
            detail::post(removeExpired);
    });
    table_->tasks.push_back(ticket);
    model_.setWorkRevision(model_.workRevision() + 1);
    return ticket;
}

RunningWork::Ticket RunningWork::add(WorkKind kind, std::function<void()> stop) {
    RunningTask task;
    task.kind = kind;
    task.stop = std::move(stop);
    return add(std::move(task));
}

std::vector<RunningWork::Ticket> RunningWork::tasks() const {
    std::vector<Ticket> live;
    for (const auto& entry : table_->tasks)
        if (auto task = entry.lock()) live.push_back(std::move(task));
    return live;
}

std::size_t RunningWork::count(WorkKind kind, bool openProjectOnly) const {
    const auto all = tasks();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Ticket& task) {
        return task->kind == kind && (!openProjectOnly || ofOpenProject(*task));
    }));
}

RunningWork::Ticket RunningWork::find(WorkKind kind, const Id& key) const {
    for (const auto& task : tasks())
        if (task->kind == kind && task->key == key) return task;
    return nullptr;
}

void RunningWork::stopAll(WorkKind kind) {
    for (const auto& task : tasks())
        if (task->kind == kind && ofOpenProject(*task) && task->stop) task->stop();
}

bool RunningWork::ofOpenProject(const RunningTask& task) const {
    return task.origin.projectGeneration == model_.projectGeneration();
}

WorkVerdict RunningWork::verdict(const RunningTask& task, ProjectChange change, bool reopens) const {
    using K = WorkKind;
    using V = WorkVerdict;
    const bool own = ofOpenProject(task);
    // Work of a project left behind is touched only through the folder it reads or writes.
    const bool inFolder = touches(task, model_.settings().projectFolder(model_.projectURL()));
    const K kind = task.kind;
    switch (change) {
    case ProjectChange::replace:
        // Renders, exports and readings' writes land in their own files; everything else lands in the project it
        // started in.
        if (kind == K::postRender || kind == K::videoExport || kind == K::readingWrite || kind == K::trashing ||
            kind == K::postWrite)
            return V::goesOn;
        return own ? V::stop : V::goesOn;
    case ProjectChange::saveAs:
        // Copies go into the folder the project leaves; the copied files would stay behind with it.
        if (kind == K::mediaCopy || kind == K::reopen) return own || inFolder ? V::refuse : V::goesOn;
        return V::goesOn;
    case ProjectChange::rename:
        switch (kind) {
        case K::postRender:
        case K::videoExport:
        case K::mediaCopy:
            return inFolder ? V::refuse : V::goesOn;
        case K::engineReading:
        case K::engineRetune:
            return own || inFolder ? V::refuse : V::goesOn;
        case K::reopen:
            return own ? V::refuse : V::goesOn;
        case K::importLoad:
            return inFolder || (own && reopens) ? V::waitFor : V::goesOn;
        case K::keeping:
        case K::linkPass:
        case K::songLoad:
        case K::recheck:
            // They land on the items, which a reopen replaces.
            return own && reopens ? V::waitFor : V::goesOn;
        case K::alignPlacing:
            // It shows only in the Align Data sheet, which a reopen closes.
            return V::goesOn;
        case K::readingWrite:
        case K::trashing:
        case K::postWrite:
            // Its file lies in the folder that moves, and a reopen reads it from there.
            return inFolder ? V::waitFor : V::goesOn;
        }
        return V::goesOn;
    case ProjectChange::copyMedia:
        if (kind == K::mediaCopy) return own || inFolder ? V::refuse : V::goesOn;
        // A retune lands a ride's reading just as a reading does.
        if (kind == K::engineReading || kind == K::engineRetune || kind == K::reopen)
            return own ? V::refuse : V::goesOn;
        return V::goesOn;
    case ProjectChange::copyMediaReopen:
        if (kind == K::postRender || kind == K::videoExport || kind == K::reopen || kind == K::alignPlacing)
            return V::goesOn;
        if (kind == K::mediaCopy) return inFolder ? V::waitFor : V::goesOn;
        // The reopen reads the readings from their files, and would find again what is on its way to the Trash.
        if (kind == K::readingWrite) return own || inFolder ? V::waitFor : V::goesOn;
        if (kind == K::trashing || kind == K::postWrite) return inFolder ? V::waitFor : V::goesOn;
        return own ? V::waitFor : V::goesOn;
    case ProjectChange::open:
        // A retune, or an analysis undone, of the project opened (itself, or one left a moment ago) lands in its
        // file before the open reads it, as the rider last saw it.
        // A post deleted a moment ago is not found again in its folder.
        return (kind == K::readingWrite || kind == K::trashing || kind == K::postWrite) && inFolder ? V::waitFor
                                                                                                    : V::goesOn;
    case ProjectChange::undo:
        // What would land on the state the undo replaced lands nothing: it ends now.
        if (kind == K::importLoad || kind == K::linkPass || kind == K::engineRetune || kind == K::songLoad)
            return own ? V::stop : V::goesOn;
        return V::goesOn;
    }
    return V::goesOn;
}

RunningWork::Decision RunningWork::decide(ProjectChange change, bool reopens) const {
    Decision decision;
    for (auto& task : tasks()) {
        switch (verdict(*task, change, reopens)) {
        case WorkVerdict::goesOn:
            break;
        case WorkVerdict::waitFor:
            decision.waitFor.push_back(std::move(task));
            break;
        case WorkVerdict::refuse:
            decision.refusing.push_back(std::move(task));
            break;
        case WorkVerdict::stop:
            decision.stop.push_back(std::move(task));
            break;
        }
    }
    return decision;
}

std::string RunningWork::Decision::refusal(std::string_view action) const {
    std::vector<std::string> phrases;
    for (const auto& task : refusing) {
        const auto count = static_cast<std::size_t>(std::count_if(
            refusing.begin(), refusing.end(), [&](const Ticket& other) { return other->kind == task->kind; }));
        std::string phrase = untilOf(*task, count);
        if (std::find(phrases.begin(), phrases.end(), phrase) == phrases.end()) phrases.push_back(std::move(phrase));
    }
    return "Wait until " + joined(phrases) + ", then " + std::string(action) + ".";
}

void RunningWork::stop(const Decision& decision) {
    for (const auto& task : decision.stop)
        if (task->stop) task->stop();
}

void RunningWork::whenSettled(ProjectChange change, bool reopens, Done then, Done dropped) {
    if (!decide(change, reopens).waits()) {
        if (then) then();
        return;
    }
    waiters_.push_back(std::make_shared<Waiter>(
        Waiter{change, reopens, model_.projectGeneration(), std::move(then), std::move(dropped)}));
}

void RunningWork::changed() {
    model_.setWorkRevision(model_.workRevision() + 1);
    if (waiters_.empty() || checkQueued_) return;
    // On the next turn: work ends by letting go of its ticket while it is still ending.
    checkQueued_ = true;
    std::weak_ptr<Table> weakTable = table_;
    QMetaObject::invokeMethod(
        &model_,
        [weakTable] {
            const auto table = weakTable.lock();
            if (!table || !table->owner) return;
            table->owner->checkQueued_ = false;
            table->owner->checkWaiters();
        },
        Qt::QueuedConnection);
}

void RunningWork::checkWaiters() {
    // A waiter's own calls may add waiters or end work: each is taken out before it is called.
    for (const auto& waiter : std::vector(waiters_)) {
        const bool gone = waiter->generation != model_.projectGeneration();
        if (!gone && decide(waiter->change, waiter->reopens).waits()) continue;
        std::erase(waiters_, waiter);
        if (gone) {
            if (waiter->dropped) waiter->dropped();
        } else if (waiter->then) {
            waiter->then();
        }
    }
}

std::vector<std::string> RunningWork::runningWork() const {
    std::vector<std::string> phrases;
    const std::size_t videos = count(WorkKind::postRender) + count(WorkKind::videoExport);
    if (videos == 1)
        phrases.emplace_back("rendering a video");
    else if (videos >= 2)
        phrases.push_back("rendering " + countText(videos, "video"));
    const auto all = tasks();
    const bool finishing = std::any_of(all.begin(), all.end(), [](const Ticket& task) { return task->quitFinishes; });
    if (count(WorkKind::mediaCopy) > 0 || finishing) phrases.emplace_back("copying media into the project");
    if (model_.engineJobs().size() == 1)
        phrases.push_back("reading the engine sound of " + model_.engineJobs().front().name);
    else if (model_.engineJobs().size() >= 2)
        phrases.push_back("reading the engine sound of " + countText(model_.engineJobs().size(), "ride"));
    return phrases;
}

void RunningWork::stopRunningWork(Done done) {
    // Quitting's last bound on the pools counts from here.
    WorkPools::noteStopRequest();
    for (const auto& task : tasks())
        if (task->stop && !task->quitFinishes && !task->quitWaits) task->stop();
    model_.setEngineJobs({});
    // Each task leaves the register as it ends. Engine work is not waited for, writes in flight are (they
    // are not asked to stop). Work that ignores its stop request does not hold the quit past the bound.
    const double deadline = model_.scheduler().now() + kStopBound;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, deadline, weakPoll = std::weak_ptr<std::function<void()>>(poll), done = std::move(done)] {
        const auto all = tasks();
        const bool finishing =
            std::any_of(all.begin(), all.end(), [](const Ticket& task) { return task->quitFinishes; });
        const bool idle = count(WorkKind::postRender) == 0 && count(WorkKind::videoExport) == 0 &&
                          count(WorkKind::mediaCopy) == 0 && !finishing && !writing();
        if (idle || model_.scheduler().now() >= deadline) {
            if (done) done();
            return;
        }
        // A post another editor's lock kept from its folder is tried again at each look, and so are the
        // preferences a failed write kept.
        if (!postSaveTasks_.empty()) savePendingPosts();
        if (model_.settings().storing()) model_.settings().retryStoring();
        model_.scheduler().after(kStopPoll, &model_, [keep = weakPoll.lock()] { (*keep)(); });
    };
    (*poll)();
}

bool RunningWork::writing() const {
    if ((writing_ && writing_()) || count(WorkKind::readingWrite) > 0 || count(WorkKind::trashing) > 0 ||
        count(WorkKind::postWrite) > 0 || model_.settings().storing())
        return true;
    const auto all = tasks();
    return std::any_of(all.begin(), all.end(), [](const Ticket& task) { return task->quitWaits; });
}

void RunningWork::savePendingPosts() {
    // Taken out first: a write another editor's lock refuses asks for its save again.
    const auto pending = std::exchange(postSaveTasks_, {});
    for (const auto& [id, task] : pending) {
        task.cancel();
        if (writePost_) writePost_(id);
    }
}

std::vector<RunningWork::UnwrittenPost> RunningWork::postsUnwritten() const {
    std::vector<UnwrittenPost> posts;
    if (unwrittenPosts_)
        for (auto& [id, post] : unwrittenPosts_()) posts.push_back(std::move(post));
    return posts;
}

void RunningWork::saveRefusedPosts() {
    if (!unwrittenPosts_) return;
    for (const auto& [id, post] : unwrittenPosts_()) {
        if (const auto pending = postSaveTasks_.find(id); pending != postSaveTasks_.end()) {
            pending->second.cancel();
            postSaveTasks_.erase(pending);
        }
        if (writePost_) writePost_(id);
    }
}

void RunningWork::finishPending() {
    for (const auto& task : tasks())
        if (task->finishNow) std::exchange(task->finishNow, {})();
}

}  // namespace quarrow::app
