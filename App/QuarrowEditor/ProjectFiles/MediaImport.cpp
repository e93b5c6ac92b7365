// Copying media into the project folder: which files are copied, the copy run with its progress, and the
// lists of the project's media.

#include "ProjectFiles/MediaLibrary.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/Cancellation.h"
#include "ProjectFiles/FileFailures.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/CopiesInFlight.h"
#include "Support/MediaCopier.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <set>

namespace quarrow::app {

namespace {

/// The copy run's progress reaches the GUI thread at most this often.
constexpr double kStatusInterval = 0.15;

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

/// Keeps the first of each standardized path, in order.
void appendOnce(std::vector<std::filesystem::path>& list, std::set<std::string>& seen,
                const std::filesystem::path& file) {
    if (seen.insert(standardized(file).string()).second) list.push_back(file);
}

}  // namespace

MediaLibrary::Path MediaLibrary::photosCopiesFolder() { return AppSettings::defaultFolder() / "From Photos"; }

void MediaLibrary::setVolumes(std::shared_ptr<const Volumes> volumes) { volumes_ = std::move(volumes); }

std::optional<std::string> MediaLibrary::removableVolume(const Path& url) const {
    return volumes()->removableVolume(url);
}

std::shared_ptr<const Volumes> MediaLibrary::volumes() const {
    static const auto system = std::make_shared<const SystemVolumes>();
    return volumes_ ? volumes_ : system;
}

bool MediaLibrary::needsCopy(const Path& url) const {
    if (liesInside(url, model_.settings().projectFolder(model_.projectURL()))) return false;
    if (liesInside(url, photosCopiesFolder())) return false;
    switch (model_.settings().importCopy()) {
    case ImportCopy::never:
        return false;
    case ImportCopy::always:
        return true;
    case ImportCopy::removable:
        return removableVolume(url).has_value();
    }
    return false;
}

std::vector<MediaLibrary::Path> MediaLibrary::withChapters(const std::vector<Path>& urls) {
    std::vector<Path> result;
    std::set<std::string> seen;
    for (const auto& url : urls) {
        if (MusicBed::isAudioFile(url) || Photo::isPhotoFile(url) || lowerExtension(url) == "gpx") {
            appendOnce(result, seen, url);
        } else {
            for (const auto& chapter : Ride::goproChapters(url)) appendOnce(result, seen, chapter);
        }
    }
    return result;
}

std::vector<MediaLibrary::Path> MediaLibrary::mediaFiles() const {
    // What the project keeps without having loaded it is its own as well: Copy Media copies it.
    auto result = loadedMediaFiles();
    std::set<std::string> seen;
    for (const auto& file : result) seen.insert(standardized(file).string());
    for (const auto& file : ProjectSession::of(model_).keptMediaFiles()) appendOnce(result, seen, file);
    return result;
}

std::vector<MediaLibrary::Path> MediaLibrary::loadedMediaFiles() const {
    std::vector<Path> result;
    std::set<std::string> seen;
    for (const auto& ride : model_.rides()) {
        for (const auto& url : ride->cameraRide()->urls()) appendOnce(result, seen, url);
        if (const auto& gpx = ride->cameraRide()->gpxURL()) appendOnce(result, seen, *gpx);
    }
    for (const auto& photo : model_.photos()) appendOnce(result, seen, photo->photo()->url());
    for (const auto& activity : model_.activities()) appendOnce(result, seen, activity->url());
    for (const auto& parked : model_.timelines()) {
        const auto music = parked.id == model_.activeTimelineID() ? model_.music() : parked.music;
        if (music) appendOnce(result, seen, music->url);
    }
    return result;
}

int MediaLibrary::mediaOutsideCount() const {
    const Path folder = model_.settings().projectFolder(model_.projectURL());
    const auto files = mediaFiles();
    return static_cast<int>(
        std::count_if(files.begin(), files.end(), [&](const Path& f) { return !liesInside(f, folder); }));
}

/// One copy run's progress, shown while it is the newest of its project.
struct MediaLibrary::CopyRun {
    std::uint64_t generation = 0;
    CopyStatus status;
};

void MediaLibrary::showCopyStatus() {
    for (auto run = copyRuns_.rbegin(); run != copyRuns_.rend(); ++run) {
        if ((*run)->generation != model_.projectGeneration()) continue;
        model_.setCopyStatus((*run)->status);
        return;
    }
    model_.setCopyStatus(std::nullopt);
}

namespace {

/// What a copy run hands over: the list to use instead, none when stopped, the copies it made and the files it
/// could not copy, which are used where they are.
struct CopyOutcome {
    std::optional<std::vector<std::filesystem::path>> urls;
    std::vector<std::filesystem::path> made;
    FileFailures failed;
};

/// Files of a copy run copied together: one file, or the chapters of one recording, which are named under
/// one number so that their copies group with each other and with no other recording's.
struct CopyGroup {
    std::size_t first = 0;
    std::size_t count = 1;
    std::vector<std::filesystem::path> besides;  // the chapters before and after it, which must not join it
};

/// The marked files of `urls` in groups: a recording's chapters lie next to each other, in chapter order, as
/// `withChapters` and a ride's files list them.
std::vector<CopyGroup> copyGroups(const std::vector<std::filesystem::path>& urls, const std::vector<bool>& marked) {
    std::vector<CopyGroup> groups;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        if (!marked[i]) continue;
        CopyGroup group{i, 1, {}};
        const auto number = Ride::chapterNumber(urls[i]);
        if (number) {
            while (i + 1 < urls.size() && marked[i + 1] &&
                   Ride::chapterFile(urls[i], *number + static_cast<int>(group.count)) == urls[i + 1]) {
                ++group.count;
                ++i;
            }
            for (const int beside : {*number - 1, *number + static_cast<int>(group.count)})
                if (auto file = Ride::chapterFile(urls[group.first], beside)) group.besides.push_back(std::move(*file));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace

TaskHandle MediaLibrary::copyIntoProject(std::vector<Path> urls, bool all,
                                         std::function<void(std::optional<std::vector<Path>>)> done,
                                         std::function<bool()> wanted, Skip skip, Keep keep) {
    const Path projectFolder = model_.settings().projectFolder(model_.projectURL());
    const Path media = AppSettings::prepare(projectFolder / "media");

    std::vector<bool> marked;
    std::vector<int> ordinals;         // of each marked file among them, from 1
    std::vector<std::int64_t> before;  // the bytes of the marked files before it
    std::int64_t total = 0;
    int count = 0;
    std::string firstName;
    for (const auto& url : urls) {
        const bool copyIt = all ? !liesInside(url, projectFolder) : needsCopy(url);
        marked.push_back(copyIt);
        ordinals.push_back(copyIt ? ++count : 0);
        before.push_back(total);
        total += copyIt ? MediaCopier::size(url) : 0;
        if (copyIt && count == 1) firstName = url.filename().string();
    }
    const double divisor = total > 0 ? static_cast<double>(total) : 1.0;
    auto run = std::make_shared<CopyRun>(CopyRun{model_.projectGeneration(), CopyStatus{firstName, 1, count, 0}});
    copyRuns_.push_back(run);
    showCopyStatus();

    // The run's deliveries apply only while it runs; the status shows the newest run's.
    auto live = std::make_shared<bool>(true);
    auto handle = std::make_shared<TaskHandle>();
    RunningTask registered;
    registered.kind = WorkKind::mediaCopy;
    registered.writes = {media};
    for (std::size_t i = 0; i < urls.size(); ++i)
        if (marked[i]) registered.reads.push_back(urls[i]);
    registered.stop = [handle] { handle->cancel(); };
    auto ticket = std::make_shared<RunningWork::Ticket>(RunningWork::of(model_).add(std::move(registered)));
    QPointer<AppModel> model(&model_);
    const auto post = [model, live](std::function<void(AppModel&)> change) {
        detail::post([model, live, change = std::move(change)] {
            if (model && *live) change(*model);
        });
    };

    if (!copiesInFlight_) copiesInFlight_ = std::make_shared<CopiesInFlight>();
    const std::uint64_t runID = ++copyRunCount_;
    auto work = [urls, groups = copyGroups(urls, marked), ordinals, before, media, divisor, count, post, run,
                 inFlight = copiesInFlight_, runID, options = copyOptions_, stopWhen = copyStopForTesting_,
                 skip = std::move(skip), keep = std::move(keep)](std::stop_token stop) {
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> lastUpdate;
        CopyOutcome outcome;
        auto& result = outcome.urls.emplace(urls);
        const auto stopped = [&outcome] {
            outcome.urls.reset();
            return std::move(outcome);
        };
        std::set<std::string> skipped;
        if (skip) {
            try {
                skipped = skip(stop);
            } catch (const base::CancellationError&) {
                return stopped();
            }
        }
        for (const auto& group : groups) {
            if (stop.stop_requested()) return stopped();
            const std::vector<Path> files(urls.begin() + static_cast<std::ptrdiff_t>(group.first),
                                          urls.begin() + static_cast<std::ptrdiff_t>(group.first + group.count));
            if (std::any_of(files.begin(), files.end(),
                            [&](const Path& file) { return skipped.contains(standardized(file).string()); }))
                continue;
            const auto progress = [&](std::size_t index, std::int64_t bytes) {
                const std::size_t i = group.first + index;
                const auto now = Clock::now();
                if (stopWhen && stopWhen(bytes)) throw base::CancellationError();
                if (lastUpdate && std::chrono::duration<double>(now - *lastUpdate).count() <= kStatusInterval) return;
                lastUpdate = now;
                const double fraction = static_cast<double>(before[i] + bytes) / divisor;
                post([=, name = urls[i].filename().string(), ordinal = ordinals[i]](AppModel& m) {
                    run->status = CopyStatus{name, ordinal, count, fraction};
                    MediaLibrary::of(m).showCopyStatus();
                });
            };
            try {
                const auto copies = inFlight->copy(
                    runID, files, media, stop, [&] { progress(0, 0); },
                    [&] { return MediaCopier::copyRecording(files, group.besides, media, progress, stop, options); });
                for (std::size_t k = 0; k < copies.size() && k < group.count; ++k) {
                    if (copies[k].error) {
                        outcome.failed.add(files[k], copies[k].error);
                        continue;
                    }
                    if (keep && !keep(files[k], stop)) {
                        std::error_code ignored;
                        if (copies[k].made) std::filesystem::remove(copies[k].path, ignored);
                        continue;
                    }
                    result[group.first + k] = copies[k].path;
                    if (copies[k].made) outcome.made.push_back(copies[k].path);
                }
            } catch (const base::CancellationError&) {
                return stopped();
            } catch (const std::exception&) {
                for (const auto& file : files) outcome.failed.add(file, std::current_exception());
            }
        }
        return outcome;
    };
    *handle = startTask(
        WorkPool::longWork, &model_, std::move(work),
        [this, urls, live, run, ticket, runID, done = std::move(done),
         wanted = std::move(wanted)](TaskResult<CopyOutcome> r) mutable {
            *live = false;
            std::erase(copyRuns_, run);
            showCopyStatus();
            std::optional<std::vector<Path>> result;
            if (r.ok()) result = std::move(r.value().urls);
            if (r.failed()) model_.setError("Couldn't copy", "Couldn't copy the media: " + r.errorMessage());
            if (result && !r.value().failed.empty()) {
                const FileFailures& failed = r.value().failed;
                const bool one = failed.failures.size() == 1;
                model_.setError("Couldn't copy", failed.text(urls) + (one ? "\nIt's used where it is."
                                                                          : "\nThey're used where they are."));
            }
            // Copies that nothing will use would only fill the folder, unless another run took them meanwhile;
            // Copy Media's own are kept for a next run to find again.
            const bool unwanted = wanted && (!result || !wanted());
            if (copiesInFlight_->end(runID, unwanted)) {
                startTask(
                    WorkPool::longWork, &model_,
                    [inFlight = copiesInFlight_, runID](std::stop_token) { inFlight->removeGivenUp(runID); },
                    [](TaskResult<void>) {});
            }
            if (unwanted && r.ok() && !r.value().made.empty()) result.reset();
            if (!result) model_.showToast("Import stopped");
            // The copy leaves the register once what it hands over has been taken up (Copy Media registers
            // its reopen first), so that nothing sees the folder free in between.
            if (done) done(std::move(result));
            ticket->reset();
        });
    return *handle;
}

}  // namespace quarrow::app
