/*
 * Keeps the files of a Photos pick one at a time through `PhotosCopies::keep`, then hands the kept
 * ones to `importURLs` in one call. A step on the GUI thread starts a worker task for one file,
 * and that task's result handler runs the step again, so only the byte count is shared between
 * threads. A timer of its own turns that count into the progress shown. `startKeeping`, `keeps`
 * and `abandonKeeping` work on the `Keeping` base alone: they count and register it, decide before
 * each file whether it goes on, and give back what it never reached.
 */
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

/// The copied bytes of the file being kept, written by the worker and read by the GUI thread's watcher.
struct Fetch {
    std::atomic<std::int64_t> bytes{0};
    // Set before the worker starts; at zero or less no share can be computed, so none is shown.
    std::int64_t size = 0;
    bool ended = false;  // GUI thread
};

}  // namespace

struct MediaLibrary::PhotosRun : Keeping {
    std::vector<fs::path> picked;
    // In the order picked, without the files that failed.
    std::vector<fs::path> kept;
    std::vector<fs::path> made;  // of `kept`, the copies this pick put there
};

namespace {

struct KeptFile {
    fs::path file;
    bool made = false;
};

}  // namespace

void MediaLibrary::startKeeping(const std::shared_ptr<Keeping>& keeping, std::size_t count, const Path& folder) {
    keeping->count = count;
    // Added to the count rather than set, as another keeping may be counted in it too.
    model_.setPhotosCopying(model_.photosCopying() + static_cast<int>(count));
    keeping->origin = WorkOrigin::of(model_);
    keeping->ticket = RunningWork::of(model_).addRun(WorkKind::keeping, keeping);
    keeping->ticket->writes = {folder};
}

bool MediaLibrary::keeps(const Keeping& keeping) const {
    return !keeping.stopped && keeping.origin.projectGeneration == model_.projectGeneration();
}

// Left before it was kept, what was given lands in no other project: it ends, and says so unless quitting
// stopped it.
void MediaLibrary::abandonKeeping(Keeping& keeping, std::string_view what) {
    // `next` already counts the file last tried, whose result handler took 1 off. Of 3 files
    // stopped during the second, the count went 3, 2, 1 and `next` is 2, so 3 - 2 = 1 is given
    // back here.
    model_.setPhotosCopying(model_.photosCopying() - static_cast<int>(keeping.count - keeping.next));
    keeping.ticket.reset();
    if (keeping.origin.projectGeneration != model_.projectGeneration())
        model_.setError("Couldn't import", "Its project was closed while " + std::string(what) + " was being kept.");
    if (keeping.done) keeping.done();
}

void MediaLibrary::importFromPhotos(std::vector<Path> picked, Done done) {
    if (picked.empty()) {
        if (done) done();
        return;
    }
    auto run = std::make_shared<PhotosRun>();
    run->picked = std::move(picked);
    run->done = std::move(done);
    const fs::path folder = photosCopiesFolder();
    startKeeping(run, run->picked.size(), folder);
    // The step holds itself only weakly, since a strong capture would be a cycle that never frees
    // `run`. Between turns the pending result handler owns it.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, run, folder, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        if (!keeps(*run)) {
            model_.setPhotosProgress(std::nullopt);
            return abandonKeeping(*run, "what was picked from Photos");
        }
        if (run->next == run->picked.size()) {
            // The keeping leaves the register before the import starts.
            run->ticket.reset();
            model_.setPhotosProgress(std::nullopt);
            if (run->kept.empty()) {
                if (run->done) run->done();
                return;
            }
            // Only `made` goes along as the import's own copies: a refused one is removed, while a
            // file that was already in the folder must stay.
            return importURLs(std::move(run->kept), true, std::move(run->done), std::move(run->made));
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
            // The timer's closure keeps the watcher alive until the next tick; once `ended` is
            // set, that tick schedules no other and the watcher is freed.
            model_.scheduler().after(kProgressEvery, &model_, [keep = weakWatch.lock()] { (*keep)(); });
        };
        (*watch)();
        run->step = startTask(
            WorkPool::longWork, &model_,
            [file, folder, fetch, hold = holdForTesting_](std::stop_token stop) {
                if (hold) hold(WorkKind::keeping, stop);
                KeptFile kept;
                kept.file = PhotosCopies::keep(
                    file, true, folder, [fetch](std::int64_t bytes) { fetch->bytes.store(bytes); }, stop, &kept.made);
                return kept;
            },
            [this, run, fetch, keepStep = weakStep.lock()](TaskResult<KeptFile> result) {
                // Set before the next step, so this file's watcher cannot overwrite the next one's
                // progress.
                fetch->ended = true;
                if (result.ok()) {
                    run->kept.push_back(result.value().file);
                    if (result.value().made) run->made.push_back(result.value().file);
                } else if (result.failed())
                    model_.setError("Couldn't import", "Couldn't get that from Photos: " + result.errorMessage());
                // Taken off whether the file was kept or not, to match the `next` already advanced
                // for it.
                model_.setPhotosCopying(model_.photosCopying() - 1);
                (*keepStep)();
            });
    };
    (*step)();
}

}  // namespace quarrow::app
