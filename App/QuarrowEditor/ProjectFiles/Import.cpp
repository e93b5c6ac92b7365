// Files of any kind coming into the project: sorted into songs, photos, activity files and camera videos,
// copied into the project first where the preference says so, videos grouped into rides by recording.

#include "ApplicationModel/AppModel.h"

#include "Platform/Foundation/Utf8.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

enum class Kind { song, photo, activity, video };

Kind kindOf(const std::filesystem::path& url) {
    if (MusicBed::isAudioFile(url)) return Kind::song;
    if (Photo::isPhotoFile(url)) return Kind::photo;
    if (ActivityFile::isActivityFile(url)) return Kind::activity;
    return Kind::video;
}

/// Sorted by file name, byte by byte, equal names keeping their order.
std::vector<std::filesystem::path> byName(std::vector<std::filesystem::path> urls) {
    std::stable_sort(urls.begin(), urls.end(),
                     [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return urls;
}

std::vector<std::filesystem::path> ofKind(const std::vector<std::filesystem::path>& urls, Kind kind) {
    std::vector<std::filesystem::path> result;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(result),
                 [&](const auto& u) { return kindOf(u) == kind; });
    return result;
}

struct PhotoRead {
    std::filesystem::path url;
    std::shared_ptr<const Photo> photo;  // none when it could not be read
};

}  // namespace

struct AppModel::ImportRun {
    enum Step { copyStep, songStep, photoStep, activityStep, videoStep, linkStep };

    std::vector<Path> urls;
    bool copy = false;
    Done done;
    std::shared_ptr<void> bracket;  // the import's undo step, closed by `finishImport`
    std::uint64_t generation = 0;
    std::vector<std::vector<Path>> groups;
    std::size_t nextGroup = 0;
    int importingHeld = 0;  // of `importing`, still to be given back
    Items<RideItem> added;
};

std::vector<AppModel::Path> AppModel::storableOnly(std::vector<Path> urls) {
    // The project file holds paths as UTF-8 text: a path that is not would be taken now and fail every save.
    std::vector<Path> kept;
    std::string refused;
    for (auto& url : urls) {
        if (base::isValidUtf8(url.string())) {
            kept.push_back(std::move(url));
        } else {
            refused += (refused.empty() ? "" : ", ") + base::repairedUtf8(url.filename().string());
        }
    }
    if (!refused.empty()) {
        setErrorMessage("Couldn't import " + refused +
                        ": a project can only hold files whose name and folders are UTF-8 text. Rename them and "
                        "import them again.");
    }
    return kept;
}

void AppModel::importURLs(std::vector<Path> urls, bool copy, Done done) {
    auto run = std::make_shared<ImportRun>();
    run->bracket = openWorkStep();
    run->copy = copy;
    run->done = std::move(done);
    run->generation = projectGeneration_;
    run->urls = storableOnly(std::move(urls));
    importStep(std::move(run), ImportRun::copyStep);
}

void AppModel::importStep(std::shared_ptr<ImportRun> run, int step) {
    if (run->generation != projectGeneration_) return finishImport(std::move(run));
    switch (step) {
    case ImportRun::copyStep: {
        if (!run->copy || settings_->importCopy() == ImportCopy::never) break;
        auto all = withChapters(run->urls);
        const auto copies = std::count_if(all.begin(), all.end(), [&](const Path& url) { return needsCopy(url); });
        if (copies == 0) break;
        if (!projectURL_) {
            setPendingImport(all);
            // The Save Project sheet takes the files up again once the project has a folder.
            setSaveSheet(SaveSheetRequest::beforeImport(static_cast<int>(copies)));
            return finishImport(std::move(run));
        }
        copyIntoProject(std::move(all), false, [this, run](std::optional<std::vector<Path>> copied) mutable {
            if (!copied) return finishImport(std::move(run));
            run->urls = std::move(*copied);
            importStep(std::move(run), ImportRun::songStep);
        });
        return;
    }
    case ImportRun::songStep: {
        const auto songs = ofKind(run->urls, Kind::song);
        if (songs.empty()) break;
        setMusic(songs.front(), false, [this, run]() mutable { importStep(std::move(run), ImportRun::photoStep); });
        return;
    }
    case ImportRun::photoStep: {
        auto photos = ofKind(run->urls, Kind::photo);
        if (photos.empty()) break;
        importPhotos(std::move(run), std::move(photos));
        return;
    }
    case ImportRun::activityStep: {
        auto files = ofKind(run->urls, Kind::activity);
        if (files.empty()) break;
        importActivities(std::move(files), [this, run]() mutable { importStep(std::move(run), ImportRun::videoStep); });
        return;
    }
    case ImportRun::videoStep: {
        const auto videos = byName(ofKind(run->urls, Kind::video));
        for (const auto& video : videos) {
            auto group = Ride::goproChapters(video);
            if (std::find(run->groups.begin(), run->groups.end(), group) != run->groups.end()) continue;
            const bool held = std::any_of(rides_.begin(), rides_.end(),
                                          [&](const auto& ride) { return ride->cameraRide()->urls() == group; });
            if (!held) run->groups.push_back(std::move(group));
        }
        if (run->groups.empty()) return finishImport(std::move(run));
        run->importingHeld = static_cast<int>(run->groups.size());
        setImporting(importing_ + run->importingHeld);
        return loadNextGroup(std::move(run));
    }
    case ImportRun::linkStep:
        if (run->added.empty() || activities_.empty()) return finishImport(std::move(run));
        autoLink(run->added, std::nullopt, [this, run]() mutable { finishImport(std::move(run)); });
        return;
    default:
        return finishImport(std::move(run));
    }
    importStep(std::move(run), step + 1);
}

void AppModel::importPhotos(std::shared_ptr<ImportRun> run, std::vector<Path> urls) {
    // Read off the GUI thread (a folder of photos on a slow card takes seconds), applied in name order.
    startTask(
        WorkPool::longWork, this,
        [urls = byName(std::move(urls))](std::stop_token stop) {
            std::vector<PhotoRead> reads;
            for (const auto& url : urls) {
                base::throwIfStopped(stop);
                std::shared_ptr<const Photo> photo;
                try {
                    photo = Photo::load(url);
                } catch (const std::exception&) {
                    // named in the one message below
                }
                reads.push_back({url, std::move(photo)});
            }
            return reads;
        },
        [this, run](TaskResult<std::vector<PhotoRead>> result) mutable {
            if (run->generation != projectGeneration_ || !result.ok()) return finishImport(std::move(run));
            std::vector<std::string> failed;
            for (const auto& read : result.value()) {
                const auto key = standardized(read.url);
                const auto held = std::find_if(photos_.begin(), photos_.end(),
                                               [&](const auto& p) { return standardized(p->photo()->url()) == key; });
                if (held != photos_.end()) {
                    setSelectedPhotoID((*held)->id());
                    continue;
                }
                if (!read.photo) {
                    failed.push_back(read.url.filename().string());
                    continue;
                }
                auto item = std::make_shared<PhotoItem>(read.photo);
                auto list = photos_;
                list.push_back(item);
                setPhotos(std::move(list));
                setSelectedPhotoID(item->id());
                loadThumbnail(item);
            }
            if (!failed.empty()) {
                std::string names;
                for (const auto& name : failed) names += (names.empty() ? "" : ", ") + name;
                setErrorMessage("Couldn't read " + names + " as a photo.");
            }
            importStep(std::move(run), ImportRun::activityStep);
        });
}

void AppModel::loadNextGroup(std::shared_ptr<ImportRun> run) {
    if (run->generation != projectGeneration_) return finishImport(std::move(run));
    if (run->nextGroup >= run->groups.size()) return importStep(std::move(run), ImportRun::linkStep);
    const auto group = run->groups[run->nextGroup++];
    startTask(
        WorkPool::longWork, this,
        [group](std::stop_token stop) {
            auto ride = Ride::load(group, std::nullopt, 0, std::nullopt, stop);
            const double share = RideItem::gpsShareOf(*ride);
            return std::make_pair(std::move(ride), share);
        },
        [this, run, group](TaskResult<std::pair<std::shared_ptr<const Ride>, double>> result) mutable {
            if (run->generation == projectGeneration_) {
                if (result.failed()) {
                    const std::string name = group.empty() ? "file" : group.front().filename().string();
                    setErrorMessage(name + ": " + result.errorMessage());
                } else if (result.ok()) {
                    auto item = std::make_shared<RideItem>(result.value().first, result.value().second);
                    run->added.push_back(item);
                    auto list = rides_;
                    list.push_back(item);
                    setRides(std::move(list));
                    setSelectedRideID(item->id());
                    setSelectedPhotoID(std::nullopt);
                    if (!compareAID_) {
                        setCompareAID(item->id());
                    } else if (!compareBID_ && *compareAID_ != item->id()) {
                        setCompareBID(item->id());
                    }
                    loadThumbnail(item);
                }
            }
            --run->importingHeld;
            setImporting(std::max(0, importing_ - 1));
            loadNextGroup(std::move(run));
        });
}

void AppModel::finishImport(std::shared_ptr<ImportRun> run) {
    if (run->importingHeld > 0) setImporting(std::max(0, importing_ - run->importingHeld));
    run->importingHeld = 0;
    run->bracket.reset();
    if (auto done = std::move(run->done)) done();
}

void AppModel::setMusic(const Path& url, bool keepSettings, Done done) {
    const Id target = activeTimelineID_;
    setMusicLoading(true);
    startTask(
        WorkPool::longWork, this, [url](std::stop_token stop) { return MusicBed::load(url, stop); },
        [this, target, keepSettings, generation = projectGeneration_,
         done = std::move(done)](TaskResult<MusicBed> result) {
            if (generation == projectGeneration_) {
                if (result.failed()) {
                    setErrorMessage(result.errorMessage());
                } else if (result.ok()) {
                    const MusicBed& song = result.value();
                    const bool beat = song.analysis.hasBeat();
                    if (target == activeTimelineID_) {
                        setMusic(std::optional<MusicBed>(song));
                        auto settings = musicSettings_;
                        if (!keepSettings) settings.offset = 0;
                        if (!beat) settings.snap = BeatSnap::off;
                        setMusicSettings(settings);
                        if (!keepSettings) {
                            std::string text = "Music: " + song.url.stem().string();
                            if (beat) text += " · " + std::to_string(std::lround(song.analysis.bpm)) + " BPM";
                            showToast(std::move(text));
                        }
                    } else {
                        auto list = timelines_;
                        const auto parked =
                            std::find_if(list.begin(), list.end(), [&](const auto& t) { return t.id == target; });
                        if (parked != list.end()) {
                            parked->music = song;
                            if (!keepSettings) parked->musicSettings.offset = 0;
                            if (!beat) parked->musicSettings.snap = BeatSnap::off;
                            const std::string text = "Music on " + parked->name + ": " + song.url.stem().string();
                            setTimelines(std::move(list));
                            showToast(text);
                        }
                    }
                }
            }
            setMusicLoading(false);
            if (done) done();
        });
}

void AppModel::removeMusic() {
    setMusic(std::optional<MusicBed>());
    auto settings = musicSettings_;
    settings.snap = BeatSnap::off;
    setMusicSettings(settings);
}

std::optional<std::string> AppModel::sourceName(const TimelineClip& clip) const {
    if (const auto ride = item(clip.sourceID)) return ride->ride()->name();
    if (const auto picture = photo(clip.sourceID)) return picture->photo()->name();
    return std::nullopt;
}

std::vector<std::string> AppModel::importTypes() {
    std::vector<std::string> patterns = {"mp4", "mov", "m4v", "jpg", "jpeg", "png", "heic", "heif"};
    for (const auto extension : MusicBed::fileExtensions) patterns.emplace_back(extension);
    for (const auto* extension : {"gpx", "tcx", "fit"}) patterns.emplace_back(extension);
    std::vector<std::string> filters;
    for (const auto& extension : patterns) {
        std::string upper = extension;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        filters.push_back("*." + extension + " *." + upper);
    }
    return filters;
}

}  // namespace quarrow::app
