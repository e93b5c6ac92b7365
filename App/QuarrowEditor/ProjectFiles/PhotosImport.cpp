#include "ProjectFiles/MediaLibrary.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/WorkOrigin.h"
#include "ProjectFiles/PhotosCopies.h"
#include "Support/BackgroundTask.h"
#include "Support/Scheduler.h"

#include <atomic>
#include <memory>

namespace quarrow::app {

namespace fs = std::filesystem;

namespace {

constexpr double kProgressEvery = 0.25;  // seconds between updates of `photosProgress`

struct PhotosRun {
    std::vector<fs::path> picked;
    std::vector<fs::path> kept;
    std::size_t next = 0;
    ModelPart::Done done;
    WorkOrigin origin;           // the project the picks land in, and no other
    RunningWork::Ticket ticket;  // registered while the picks are being kept
    TaskHandle step;             // the keeping under way, which a stop cancels
    bool stopped = false;
};

/// The copied bytes of the file being kept, written by the worker and read by the GUI thread's watcher.
struct Fetch {
    std::atomic<std::int64_t> bytes{0};
    std::int64_t size = 0;
    bool ended = false;  // GUI thread
};

}  // namespace

void MediaLibrary::importFromPhotos(std::vector<Path> picked, Done done) {
    if (picked.empty()) {
        if (done) done();
        return;
    }
    auto run = std::make_shared<PhotosRun>();
    run->picked = std::move(picked);
    run->done = std::move(done);
    model_.setPhotosCopying(model_.photosCopying() + static_cast<int>(run->picked.size()));
    const fs::path folder = photosCopiesFolder();
    run->origin = WorkOrigin::of(model_);
    std::weak_ptr<PhotosRun> weakRun = run;
    run->ticket = RunningWork::of(model_).add(WorkKind::keeping, [weakRun] {
        if (const auto stopping = weakRun.lock()) {
            stopping->stopped = true;
            stopping->step.cancel();
        }
    });
    run->ticket->writes = {folder};
    // Left before they were kept, the picks land in no other project: they end, and say so unless quitting
    // stopped them.
    const auto abandon = [this, run] {
        model_.setPhotosCopying(model_.photosCopying() - static_cast<int>(run->picked.size() - run->next));
        model_.setPhotosProgress(std::nullopt);
        run->ticket.reset();
        if (run->origin.projectGeneration != model_.projectGeneration())
            model_.setError("Couldn't import",
                            "What was picked from Photos wasn't imported: its project was closed "
                            "while it was being kept.");
        if (run->done) run->done();
    };
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, run, folder, abandon, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        if (run->stopped || run->origin.projectGeneration != model_.projectGeneration()) return abandon();
        if (run->next == run->picked.size()) {
            run->ticket.reset();
            model_.setPhotosProgress(std::nullopt);
            if (run->kept.empty()) {
                if (run->done) run->done();
                return;
            }
            return importURLs(std::move(run->kept), true, std::move(run->done));
        }
        const fs::path file = run->picked[run->next++];
        auto fetch = std::make_shared<Fetch>();
        fetch->size = MediaCopier::size(file);
        // The watcher: the share copied so far, every 0.25 s while the file is being kept.
        auto watch = std::make_shared<std::function<void()>>();
        *watch = [this, fetch, weakWatch = std::weak_ptr<std::function<void()>>(watch)] {
            if (fetch->ended) return;
            if (fetch->size > 0)
                model_.setPhotosProgress(
                    std::min(1.0, static_cast<double>(fetch->bytes.load()) / static_cast<double>(fetch->size)));
            model_.scheduler().after(kProgressEvery, &model_, [keep = weakWatch.lock()] { (*keep)(); });
        };
        (*watch)();
        run->step = startTask(
            WorkPool::longWork, &model_,
            [file, folder, fetch, hold = holdForTesting_](std::stop_token stop) {
                if (hold) hold(WorkKind::keeping, stop);
                return PhotosCopies::keep(file, true, folder, &fetch->bytes, stop);
            },
            [this, run, fetch, keepStep = weakStep.lock()](TaskResult<fs::path> result) {
                fetch->ended = true;
                if (result.ok())
                    run->kept.push_back(result.value());
                else if (result.failed())
                    model_.setError("Couldn't import", "Couldn't get that from Photos: " + result.errorMessage());
                model_.setPhotosCopying(model_.photosCopying() - 1);
                (*keepStep)();
            });
    };
    (*step)();
}

}  // namespace quarrow::app
