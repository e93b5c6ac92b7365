// What an open left out, loaded again: an import of a file the project kept without loading it brings back
// the item the file held, with its edits, clips and titles, in place of a new one; and what the project keeps
// goes with it where its files and readings go.

#include "ProjectFiles/ProjectSession.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "QuarrowKit/Activity/Activity.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quarrow::app {

namespace {

/// Whether `name` is a reading file of a ride whose first chapter is called `stem`: "<stem>-<16 hex digits of its
/// media>.engine.json", or as earlier versions named it, "<stem>-<8 hex digits>.engine.json" or "<stem>.engine.json".
bool readingFileOf(const std::string& name, const std::string& stem) {
    constexpr std::string_view suffix = ".engine.json";
    if (!name.starts_with(stem) || !name.ends_with(suffix)) return false;
    const std::string_view middle =
        std::string_view(name).substr(stem.size(), name.size() - stem.size() - suffix.size());
    if (middle.empty()) return true;
    return (middle.size() == 9 || middle.size() == 17) && middle.front() == '-' &&
           std::all_of(middle.begin() + 1, middle.end(), [](unsigned char c) { return std::isxdigit(c); });
}

void withoutID(AppModel& model, const base::Uuid& id) {
    auto kept = model.leftOutIDs();
    kept.erase(id);
    model.setLeftOutIDs(std::move(kept));
}

/// The kept ride at document index `index`, with the project's activity it is tied to when that has positions.
ProjectSession::KeptRide keptAt(const AppModel& model, const LeftOutMedia& leftOut, std::size_t index) {
    ProjectSession::KeptRide kept{
        index, *leftOut.rideID(static_cast<std::int64_t>(index)), leftOut.opened().rides[index], {}};
    if (kept.entry.alignment)
        if (const auto activity = model.activity(leftOut.activityID(kept.entry.activity));
            activity && activity->activity()->hasPosition())
            kept.linked = activity->activity();
    return kept;
}

}  // namespace

std::optional<ProjectSession::KeptRide> ProjectSession::keptRide(const std::vector<Path>& files) const {
    const auto index = leftOut_.keptRide(files, model_.leftOutIDs());
    if (!index) return std::nullopt;
    return keptAt(model_, leftOut_, *index);
}

std::vector<ProjectSession::KeptRide> ProjectSession::keptRidesNotingFacts(std::optional<std::size_t> except) const {
    std::vector<KeptRide> rides;
    for (const auto index : leftOut_.keptRides(model_.leftOutIDs()))
        if (index != except && leftOut_.opened().rides[index].chapters)
            rides.push_back(keptAt(model_, leftOut_, index));
    return rides;
}

ProjectSession::TakenBack ProjectSession::takeBack(const KeptRide& found, std::shared_ptr<const Ride> ride,
                                                   double cameraGPSShare, std::shared_ptr<const Ride> builtGPS) {
    TakenBack taken;
    if (!model_.leftOutIDs().contains(found.id)) return taken;
    // Where a ride was set aside since it was found, what is kept stands at other places in the file as written now.
    const auto index = leftOut_.rideIndex(found.id);
    if (!index) return taken;
    const KeptRide kept = keptAt(model_, leftOut_, *index);
    // Found under other names (renamed, moved, copied in), it finds its engine reading under those it had.
    for (std::size_t i = 0; i < ride->urls().size() && i < kept.entry.paths.size(); ++i)
        ReadingFiles::of(model_).foundElsewhere(ride->urls()[i], kept.entry.paths[i]);
    auto item = std::make_shared<RideItem>(std::move(ride), cameraGPSShare, kept.id);
    const auto activity = model_.activity(leftOut_.activityID(kept.entry.activity));
    const auto trim = applyEntry(*item, kept.entry, activity.get(), model_.overlay().units, std::move(builtGPS));
    taken.trimShortened = trim == StoredClip::shortened;
    taken.trimDropped = trim == StoredClip::dropped;
    auto rides = model_.rides();
    rides.push_back(item);
    model_.setRides(std::move(rides));
    // Its comparison place holds its id already.
    const auto counts = putBackClips(kept.index, false, kept.id);
    taken.shortenedClips = counts.shortenedClips;
    taken.droppedClips = counts.droppedClips;
    withoutID(model_, kept.id);
    // What the file held of it is more than the project now holds: the first write over the file keeps it.
    if (taken.shortened()) openLeftOut_ = true;
    taken.item = std::move(item);
    return taken;
}

std::optional<MusicSettings> ProjectSession::keptSongSettings(const Path& file) const {
    const auto song = keptSong();
    if (!song || standardized(song->url()) != standardized(file)) return std::nullopt;
    return song->settings;
}

std::optional<MusicEntry> ProjectSession::keptSong() const {
    if (model_.music()) return std::nullopt;
    return leftOut_.keptSong(model_.activeTimelineID(), model_.leftOutIDs());
}

void ProjectSession::useSong(const Path& url, const Path& named, Done done) {
    const Id timeline = model_.activeTimelineID();
    auto settings = keptSongSettings(named);
    const bool kept = settings.has_value();
    TimelineSet::of(model_).setMusic(
        url, std::move(settings),
        [this, url, timeline, kept, generation = model_.projectGeneration(), done = std::move(done)] {
            // Back in its timeline, the song is the rider's: removed from now on, it is gone from the file too.
            if (kept && generation == model_.projectGeneration()) {
                const auto& timelines = model_.timelines();
                const auto parked = std::find_if(timelines.begin(), timelines.end(),
                                                 [&](const ProjectTimeline& t) { return t.id == timeline; });
                const auto& music = timeline == model_.activeTimelineID() ? model_.music()
                                    : parked != timelines.end()           ? parked->music
                                                                          : std::optional<MusicBed>();
                if (music && standardized(music->url) == standardized(url)) withoutID(model_, timeline);
            }
            if (done) done();
        });
}

ProjectSession::Returned<PhotoItem> ProjectSession::takeBack(const Path& file, std::shared_ptr<const Photo> photo,
                                                             std::optional<base::FileStamp> stamp) {
    const auto match = leftOut_.keptPhoto(file, *photo, model_.leftOutIDs());
    if (!match.index) return {nullptr, match.another};
    return {takeBackPhoto(*match.index, std::move(photo), std::move(stamp)), false};
}

std::shared_ptr<PhotoItem> ProjectSession::takeBackPhoto(std::size_t index, std::shared_ptr<const Photo> photo,
                                                         std::optional<base::FileStamp> stamp) {
    const auto id = leftOut_.photoID(static_cast<std::int64_t>(index));
    if (!id || !model_.leftOutIDs().contains(*id) || index >= leftOut_.opened().photos.size()) return nullptr;
    auto item = std::make_shared<PhotoItem>(std::move(photo), *id, std::move(stamp));
    applyEntry(*item, leftOut_.opened().photos[index]);
    auto photos = model_.photos();
    photos.push_back(item);
    model_.setPhotos(std::move(photos));
    putBackClips(index, true, *id);
    withoutID(model_, *id);
    return item;
}

ProjectSession::Returned<ActivityItem> ProjectSession::takeBack(const Path& named, const Path& file,
                                                                std::shared_ptr<const Activity> activity) {
    const auto match = leftOut_.keptActivity(named, *activity, model_.leftOutIDs());
    if (!match.index) return {nullptr, match.another};
    return {takeBackActivity(*match.index, file, std::move(activity)), false};
}

std::shared_ptr<ActivityItem> ProjectSession::takeBackActivity(std::size_t index, const Path& file,
                                                               std::shared_ptr<const Activity> activity) {
    const auto kept = leftOut_.activityID(static_cast<std::int64_t>(index));
    if (!kept || !model_.leftOutIDs().contains(*kept) || index >= leftOut_.opened().activities.size()) return nullptr;
    const Id id = *kept;
    auto item = std::make_shared<ActivityItem>(file, std::move(activity),
                                               leftOut_.opened().activities[index].timeShift.value_or(0), id);
    auto activities = model_.activities();
    activities.push_back(item);
    model_.setActivities(std::move(activities));
    // The rides the file tied to it that are in the project untied (they could not be tied without it) are tied
    // again; those still kept are written tied to it.
    const auto& rides = leftOut_.opened().rides;
    for (std::size_t r = 0; r < rides.size(); ++r) {
        const auto& entry = rides[r];
        if (entry.activity != static_cast<std::int64_t>(index)) continue;
        const auto ride = model_.item(leftOut_.rideID(static_cast<std::int64_t>(r)));
        if (!ride || ride->link() || !entry.alignment) continue;
        ride->setActivityGPS(entry.activityGPS.value_or(false));
        ride->apply(DataLink{id, *entry.alignment}, item->activity(), model_.overlay().units);
    }
    withoutID(model_, id);
    return item;
}

void ProjectSession::takeBackSong(const Id& timelineID, const Path& url, Done done) {
    const auto song = leftOut_.keptSong(timelineID, model_.leftOutIDs());
    const bool there = std::any_of(model_.timelines().begin(), model_.timelines().end(),
                                   [&](const ProjectTimeline& t) { return t.id == timelineID; });
    if (!song || !there) {
        if (done) done();
        return;
    }
    if (model_.activeTimelineID() != timelineID) TimelineSet::of(model_).switchTimeline(timelineID);
    TimelineSet::of(model_).setMusic(
        url, song->settings, [this, url, timelineID, generation = model_.projectGeneration(), done = std::move(done)] {
            if (generation == model_.projectGeneration() && model_.activeTimelineID() == timelineID && model_.music() &&
                standardized(model_.music()->url) == standardized(url))
                withoutID(model_, timelineID);
            if (done) done();
        });
}

std::optional<std::string> ProjectSession::unreadReason(const Path& file) const {
    const auto found = unread_.find(standardized(file));
    if (found == unread_.end()) return std::nullopt;
    return found->second;
}

OpenedTimelines ProjectSession::putBackClips(std::size_t index, bool photo, const Id& id) {
    const auto& kept = model_.leftOutIDs();
    const auto itemIndex = static_cast<std::int64_t>(index);
    // A photo a clip names decides what it shows, else its ride.
    const auto ofItem = [&](const ClipEntry& clip) {
        return photo ? clip.photo == itemIndex : !clip.photo && clip.ride == itemIndex;
    };
    // The clips of what is still kept are not in the timelines: every write puts them back where they stood.
    const auto stillKept = [&](const ClipEntry& clip) {
        const auto other = clip.photo ? leftOut_.photoID(clip.photo) : leftOut_.rideID(clip.ride);
        return other && *other != id && kept.contains(*other);
    };
    std::map<std::size_t, Id> rideIDs;
    std::map<std::size_t, Id> photoIDs;
    (photo ? photoIDs : rideIDs).emplace(index, id);
    const std::string key = std::to_string(index);
    OpenedTimelines counts;
    auto timelines = model_.timelines();
    bool parked = false;
    for (const auto& entry : leftOut_.opened().allTimelines()) {
        const auto timeline = std::find_if(timelines.begin(), timelines.end(),
                                           [&](const ProjectTimeline& t) { return t.id == entry.id; });
        if (timeline == timelines.end()) continue;
        const bool active = timeline->id == model_.activeTimelineID();
        std::optional<std::vector<TextOverlay>> titles;
        if (const auto& texts = photo ? entry.photoTexts : entry.rideTexts)
            if (const auto found = texts->find(key); found != texts->end()) titles = found->second;
        // Each clip goes back after as many of the timeline's clips as stood before it in the file.
        const std::vector<TimelineClip>& now = active ? model_.timeline() : timeline->clips;
        std::vector<TimelineClip> clips;
        std::size_t taken = 0;
        bool added = false;
        for (const auto& stored : entry.clips) {
            if (ofItem(stored)) {
                if (auto clip = clipOf(stored, rideIDs, photoIDs, counts)) {
                    clips.push_back(std::move(*clip));
                    added = true;
                }
            } else if (!stillKept(stored) && taken < now.size()) {
                clips.push_back(now[taken++]);
            }
        }
        clips.insert(clips.end(), now.begin() + static_cast<std::ptrdiff_t>(taken), now.end());
        if (active) {
            if (added) model_.setTimeline(std::move(clips));
            if (titles && photo) {
                if (const auto item = model_.photo(id)) item->setTexts(std::move(*titles));
            } else if (titles) {
                if (const auto item = model_.item(id)) item->setTexts(std::move(*titles));
            }
            continue;
        }
        if (added) timeline->clips = std::move(clips);
        if (titles) timeline->texts[id] = std::move(*titles);
        parked = parked || added || titles.has_value();
    }
    if (parked) model_.setTimelines(std::move(timelines));
    return counts;
}

std::vector<ProjectSession::Path> ProjectSession::keptMediaFiles() const {
    auto files = leftOut_.files(model_.leftOutIDs());
    for (const auto& [id, song] : leftOut_.songs(model_.leftOutIDs())) {
        const auto timeline = std::find_if(model_.timelines().begin(), model_.timelines().end(),
                                           [&](const ProjectTimeline& t) { return t.id == id; });
        if (timeline == model_.timelines().end()) continue;
        const auto& music = timeline->id == model_.activeTimelineID() ? model_.music() : timeline->music;
        if (!music) files.push_back(song);
    }
    return files;
}

void ProjectSession::carryKeptReadings(const Path& formerFolder) {
    if (!model_.projectURL()) return;
    const Path from = formerFolder / "analysis";
    const Path to = model_.settings().projectFolder(model_.projectURL()) / "analysis";
    if (standardized(from) == standardized(to)) return;
    // A reading's name comes from its ride's first chapter's name and media, or for earlier versions its size, which a
    // ride on a card that is not there cannot give: every reading named for its first chapter goes, and opening keeps
    // the one that matches the ride.
    std::vector<std::string> stems;
    for (const auto index : leftOut_.keptRides(model_.leftOutIDs())) {
        const auto urls = leftOut_.opened().rides[index].urls();
        if (!urls.empty()) stems.push_back(urls.front().stem().string());
    }
    if (stems.empty()) return;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(from, error)) {
        const std::string name = file.path().filename().string();
        if (std::none_of(stems.begin(), stems.end(),
                         [&](const std::string& stem) { return readingFileOf(name, stem); }))
            continue;
        std::error_code there;
        if (std::filesystem::exists(to / name, there)) continue;  // written for a ride of the project just now
        try {
            AppSettings::prepare(to);
            base::writeFileAtomically(to / name, base::readFile(file.path()));
        } catch (const std::exception& failure) {
            model_.setError("Couldn't save", std::string("Couldn't save the engine reading: ") + failure.what());
        }
    }
}

}  // namespace quarrow::app
