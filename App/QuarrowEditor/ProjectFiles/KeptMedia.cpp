/*
 * Lists the entries a project keeps without showing them, says why each is kept, and brings them
 * back from a file or folder the rider points to. The list is worked out afresh from the session's
 * left-out document and the model's left-out ids. To bring one back, what it needs is copied from
 * the model, files are loaded and compared on a worker, and the result lands in the model only if
 * the same project is still open and the id is still kept. A file that proves to be another
 * recording waits for the rider's yes before it lands.
 */
#include "ProjectFiles/KeptMedia.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "ApplicationModel/WorkOrigin.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/FileReading.h"
#include "ProjectFiles/FileFailures.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "Support/BackgroundTask.h"
#include "Support/MessageText.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace quarrow::app {

namespace {

namespace fs = std::filesystem;
using Kind = KeptItem::Kind;
using Why = KeptItem::Why;

// Folders and files a folder search walks at most: a copied card holds a few hundred, a home folder far more.
constexpr int kSearchDepth = 8;
constexpr std::size_t kSearchFiles = 20000;

/// The clips of the item `index` of `document`, a photo's with `photo`, on the timelines the project still has.
std::size_t clipsIn(const AppModel& model, const ProjectDocument& document, std::size_t index, bool photo) {
    // Clips name their source by its index in the document's own lists, so they are counted in the
    // kept document and not in the model. A timeline removed since then is passed over: with 2
    // clips on a timeline still there and 3 on a removed one, the count is 2.
    const auto at = static_cast<std::int64_t>(index);
    std::size_t clips = 0;
    for (const auto& timeline : document.allTimelines()) {
        const bool there = std::any_of(model.timelines().begin(), model.timelines().end(),
                                       [&](const ProjectTimeline& t) { return t.id == timeline.id; });
        if (!there) continue;
        // Rides and photos are numbered separately, so index 0 can mean either. A clip with a
        // photo set is a photo's clip, and its ride number is not looked at.
        clips += static_cast<std::size_t>(
            std::count_if(timeline.clips.begin(), timeline.clips.end(),
                          [&](const ClipEntry& c) { return photo ? c.photo == at : !c.photo && c.ride == at; }));
    }
    return clips;
}

/// The first file of the loaded ride, photo or activity at `position` of its list.
fs::path loadedFile(const AppModel& model, Kind kind, std::size_t position) {
    switch (kind) {
    case Kind::ride:
        return model.rides()[position]->cameraRide()->urls().front();
    case Kind::photo:
        return model.photos()[position]->photo()->url();
    case Kind::activity:
        return model.activities()[position]->url();
    case Kind::song:
        break;
    }
    return {};
}

// The count of 0 for a song means that PlaceJudge finds no loaded item to compare it with.
std::size_t loadedCount(const AppModel& model, Kind kind) {
    switch (kind) {
    case Kind::ride:
        return model.rides().size();
    case Kind::photo:
        return model.photos().size();
    case Kind::activity:
        return model.activities().size();
    case Kind::song:
        break;
    }
    return 0;
}

// An index past the end counts as no edits, so a loaded item that the written document lacks
// weighs nothing against a kept entry.
std::size_t editsOf(const ProjectDocument& document, Kind kind, std::size_t index) {
    switch (kind) {
    case Kind::ride:
        return index < document.rides.size() ? rideEdits(document, index) : 0;
    case Kind::photo:
        return index < document.photos.size() ? photoEdits(document, index) : 0;
    case Kind::activity:
        return index < document.activities.size() ? activityEdits(document, index) : 0;
    case Kind::song:
        break;
    }
    return 0;
}

// Unlike editsOf this does not check the index, so it must come from the same document. A ride
// entry without files gives an empty path.
fs::path entryFile(const ProjectDocument& document, Kind kind, std::size_t index) {
    switch (kind) {
    case Kind::ride: {
        const auto urls = document.rides[index].urls();
        return urls.empty() ? fs::path() : urls.front();
    }
    case Kind::photo:
        return document.photos[index].url();
    case Kind::activity:
        return document.activities[index].url();
    case Kind::song:
        break;
    }
    return {};
}

// Returns a reference into `left`, so the result lasts no longer than the session keeps that
// object. Songs are not compared by content and get a shared empty set.
const std::set<std::size_t>& othersOf(const LeftOutMedia& left, Kind kind) {
    static const std::set<std::size_t> none;
    switch (kind) {
    case Kind::ride:
        return left.others().rides;
    case Kind::photo:
        return left.others().photos;
    case Kind::activity:
        return left.others().activities;
    case Kind::song:
        break;
    }
    return none;
}

/// Of a kept entry another file lay in the place of and a loaded item at that place, the one that holds more of the
/// rider's work is the project's own: the other came in, or went aside, for a file that is not its. Loaded items
/// are counted as the project writes them now.
class PlaceJudge {
public:
    explicit PlaceJudge(const AppModel& model) : model_(model) {}

    /// Whether the kept entry `index` lies at a place a loaded item holds that is at least as much the rider's work.
    bool superseded(Kind kind, std::size_t index) {
        const auto& opened = ProjectSession::of(model_).leftOut().opened();
        const auto place = standardized(entryFile(opened, kind, index));
        for (std::size_t position = 0; position < loadedCount(model_, kind); ++position)
            if (standardized(loadedFile(model_, kind, position)) == place &&
                editsOf(now(), kind, position) >= editsOf(opened, kind, index))
                return true;
        return false;
    }

    /// Whether the loaded item at `position` came in at the place of a kept entry that holds more of the rider's work.
    bool standsIn(Kind kind, std::size_t position) {
        const auto& session = ProjectSession::of(model_);
        const auto& left = session.leftOut();
        const auto place = standardized(loadedFile(model_, kind, position));
        const auto& kept = model_.leftOutIDs();
        for (const auto index : othersOf(left, kind)) {
            const auto id = kind == Kind::ride    ? left.rideID(static_cast<std::int64_t>(index))
                            : kind == Kind::photo ? left.photoID(static_cast<std::int64_t>(index))
                                                  : left.activityID(static_cast<std::int64_t>(index));
            if (!id || !kept.contains(*id)) continue;
            if (standardized(entryFile(left.opened(), kind, index)) != place) continue;
            if (editsOf(now(), kind, position) < editsOf(left.opened(), kind, index)) return true;
        }
        return false;
    }

private:
    // Writing the project out is costly, so it is done at the first comparison that needs it and
    // then reused. A judge must therefore be dropped once the model changes: its positions and
    // edit counts are those of that first moment.
    const ProjectDocument& now() {
        if (!now_) now_ = ProjectSession::of(model_).makeDocument(false);
        return *now_;
    }

    const AppModel& model_;
    std::optional<ProjectDocument> now_;
};

// The order decides. A file known to hold something else comes first, then the first file with a
// recorded reading failure, and what is left is taken as missing. `reason` is filled just for the
// two reading failures, and the words "cut short" in it tell them apart, so a change to that
// message changes the result here.
Why whyOf(const ProjectSession& session, PlaceJudge& judge, Kind kind, std::size_t index,
          const std::vector<fs::path>& files, std::string& reason) {
    if (othersOf(session.leftOut(), kind).contains(index))
        return judge.superseded(kind, index) ? Why::superseded : Why::another;
    for (const auto& file : files) {
        if (const auto unread = session.unreadReason(file)) {
            reason = *unread;
            return reason.find("cut short") != std::string::npos ? Why::cutShort : Why::unreadable;
        }
    }
    return Why::missing;
}

// Builds the whole list to find one item, so it always reflects the present state. No result means
// that the id is not kept, or that its song's timeline is gone or has music again.
std::optional<KeptItem> keptItem(const AppModel& model, const base::Uuid& id) {
    for (auto& item : keptItems(model))
        if (item.id == id) return item;
    return std::nullopt;
}

/// Whether `name` is the file of an engine reading of a ride whose first chapter is called `stem`.
bool readingOf(const std::string& name, const std::string& stem) {
    // The suffix ".engine.json" is 12 characters long. For the stem "GX010012", of 8, the name
    // "GX010012.engine.json" has exactly 20 and matches, and "GX010012-2.engine.json" matches by
    // its dash. "GX0100123.engine.json" is refused, as it belongs to a longer stem.
    return !stem.empty() && name.starts_with(stem) && name.ends_with(".engine.json") &&
           (name.size() == stem.size() + 12 || name[stem.size()] == '-');
}

// A folder that is missing or can't be read gives no entries and so no reading, without throwing.
bool readingLiesIn(const fs::path& folder, const std::string& stem) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (readingOf(entry->path().filename().string(), stem)) return true;
    return false;
}

/// "its trim and 2 clips were shortened to fit, 1 clip was left out".
std::string shortenedText(const ProjectSession::TakenBack& taken) {
    std::vector<std::string> parts;
    std::vector<std::string> shortened;
    if (taken.trimShortened) shortened.emplace_back("its trim");
    if (taken.shortenedClips) shortened.push_back(countText(taken.shortenedClips, "clip"));
    if (!shortened.empty())
        parts.push_back(joinedNames(shortened) + (shortened.size() > 1 || taken.shortenedClips > 1 ? " were" : " was") +
                        " held to its length");
    std::vector<std::string> dropped;
    if (taken.trimDropped) dropped.emplace_back("its trim");
    if (taken.droppedClips) dropped.push_back(countText(taken.droppedClips, "clip"));
    if (!dropped.empty())
        parts.push_back(joinedNames(dropped) + (dropped.size() > 1 || taken.droppedClips > 1 ? " name" : " names") +
                        " no part of it and " + (dropped.size() > 1 || taken.droppedClips > 1 ? "are" : "is") +
                        " left out");
    return joinedNames(parts);
}

bool isVideoFile(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mp4" || extension == ".mov" || extension == ".m4v";
}

}  // namespace

// Goes through rides, photos, activities and then songs, and one PlaceJudge serves the whole pass,
// so the project is written out at most once. searchFolder takes its targets in this same order,
// so an earlier kind claims a file first.
std::vector<KeptItem> keptItems(const AppModel& model) {
    const auto& session = ProjectSession::of(model);
    const auto& left = session.leftOut();
    const auto& opened = left.opened();
    const auto& kept = model.leftOutIDs();
    PlaceJudge judge(model);
    std::vector<KeptItem> items;
    // A ride's, a photo's or an activity's entry in the document the project keeps.
    const auto add = [&](Kind kind, std::size_t index, const std::optional<base::Uuid>& id, std::vector<fs::path> files,
                         std::string name) {
        KeptItem item;
        item.kind = kind;
        item.index = index;
        // The id is read without a check: `add` must be given an index for which the left-out
        // document has an id.
        item.id = *id;
        item.files = std::move(files);
        item.name = std::move(name);
        item.why = whyOf(session, judge, kind, index, item.files, item.reason);
        // Clips show rides and photos alone, so an activity is left without a count.
        if (kind != Kind::activity) item.clips = clipsIn(model, opened, index, kind == Kind::photo);
        items.push_back(std::move(item));
    };
    for (const auto index : left.keptRides(kept)) {
        auto files = opened.rides[index].urls();
        // Numbered from one for the reader: an entry without files at index 0 is called "Ride 1".
        std::string name = files.empty() ? "Ride " + std::to_string(index + 1) : files.front().stem().string();
        add(Kind::ride, index, left.rideID(static_cast<std::int64_t>(index)), std::move(files), std::move(name));
    }
    for (const auto index : left.keptPhotos(kept)) {
        const fs::path file = opened.photos[index].url();
        add(Kind::photo, index, left.photoID(static_cast<std::int64_t>(index)), {file}, file.stem().string());
    }
    for (const auto index : left.keptActivities(kept)) {
        const fs::path file = opened.activities[index].url();
        add(Kind::activity, index, left.activityID(static_cast<std::int64_t>(index)), {file}, file.filename().string());
    }
    // A kept song has no id of its own and goes by its timeline's id. It is listed only while that
    // timeline exists and has no music.
    for (const auto& [timelineID, song] : left.songs(kept)) {
        const auto timeline = std::find_if(model.timelines().begin(), model.timelines().end(),
                                           [&](const ProjectTimeline& t) { return t.id == timelineID; });
        if (timeline == model.timelines().end()) continue;
        // The active timeline's music is read from the model itself and not from its entry in the
        // timelines list; the others have theirs in that list.
        const auto& music = timeline->id == model.activeTimelineID() ? model.music() : timeline->music;
        if (music) continue;
        KeptItem item;
        item.kind = Kind::song;
        item.id = timelineID;
        item.files = {song};
        item.name = song.stem().string();
        item.timelineName = timeline->name;
        // The index 0 is never looked up, since othersOf gives a song the empty set.
        item.why = whyOf(session, judge, Kind::song, 0, item.files, item.reason);
        items.push_back(std::move(item));
    }
    return items;
}

// The text after the colon comes from item.reason, which whyOf fills in exactly the two cases that
// show it here.
std::string keptWhy(const KeptItem& item) {
    const bool photo = item.kind == Kind::photo;
    switch (item.why) {
    case Why::missing:
        return item.kind == Kind::song ? "Not where it was: it comes back with its start, volume and fades"
                                       : "Not where it was: is the card or drive connected?";
    case Why::another:
        return photo ? "Another photo lies at its place" : "Another recording lies at its place";
    case Why::cutShort:
        return "Its file is cut short: " + item.reason;
    case Why::unreadable:
        return "Its file can't be read: " + item.reason;
    case Why::superseded:
        return std::string(photo ? "Its place holds another photo, which the project shows"
                                 : "Its place holds another recording, which the project plays") +
               ", and its own isn't anywhere the project knows: remove it if you no longer need it";
    }
    return {};
}

// Shows the folder of the first file only, so a ride whose chapters lie in several folders is
// placed by its first chapter.
std::string keptWhere(const KeptItem& item) {
    if (item.files.empty()) return {};
    return homeAbbreviated(item.files.front().parent_path());
}

std::string keptCount(std::size_t count) { return std::to_string(count) + " kept"; }

// Adds a mark to the name of a loaded item that stands in for a kept entry with more edits. The
// empty checks come first, so a project without such entries is never searched or written out for
// a name.
std::string shownItemName(const AppModel& model, const base::Uuid& id, const std::string& name) {
    const auto& others = ProjectSession::of(model).leftOut().others();
    const auto positionIn = [&](const auto& items) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->id() == id) return i;
        return std::nullopt;
    };
    PlaceJudge judge(model);
    if (!others.rides.empty())
        if (const auto at = positionIn(model.rides()); at && judge.standsIn(Kind::ride, *at))
            return name + " \u2014 another recording";
    if (!others.photos.empty())
        if (const auto at = positionIn(model.photos()); at && judge.standsIn(Kind::photo, *at))
            return name + " \u2014 another photo";
    if (!others.activities.empty())
        if (const auto at = positionIn(model.activities()); at && judge.standsIn(Kind::activity, *at))
            return name + " \u2014 another recording";
    return name;
}

// Carries what a worker loaded to the landing, so nothing is read twice. Which of the media
// pointers is set depends on `kind`. `origin` is filled in after the work has come back, before
// the result goes to landBack or to the rider's answer.
struct KeptMedia::Located::Loaded {
    Kind kind = Kind::ride;
    base::Uuid id;
    std::size_t index = 0;
    std::string name;
    std::vector<fs::path> files;
    std::shared_ptr<const Ride> ride;
    double share = 0;
    std::shared_ptr<const Ride> onActivityGPS;
    std::shared_ptr<const Photo> photo;
    std::optional<base::FileStamp> stamp;
    std::shared_ptr<const Activity> activity;
    bool readingAside = false;  // a reading of the kept ride lies in the project's analysis folder
    bool vouched = false;       // judged the entry's own recording: a reading noting no media is its
    WorkOrigin origin;
};

KeptMedia::KeptMedia(AppModel& model) : model_(model) {}

KeptMedia::~KeptMedia() = default;

KeptMedia& KeptMedia::of(const AppModel& model) { return model.part<KeptMedia>(); }

void KeptMedia::projectReplaced() {
    // What runs lands by the project it began in, which is gone.
}

void KeptMedia::projectMoved(const ProjectMove&) {
    // A move reopens the project: what is kept is kept by the same ids, and a result lands by its origin.
}

// Climbs from the file's folder to the first one that exists, to have a place to start looking.
// With "/media/card/DCIM/a.mp4" and the card gone, it gives "/media" if that is there. A root is
// its own parent, so the climb stops there, and an empty path means nothing was found.
fs::path KeptMedia::nearestFolder(const fs::path& file) {
    std::error_code error;
    for (fs::path folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (fs::is_directory(folder, error)) return folder;
        if (folder == folder.parent_path()) break;
    }
    return {};
}

namespace {

/// What a file chosen for the kept item is, read on a worker.
struct Judged {
    KeptMedia::Located located;
    std::shared_ptr<KeptMedia::Located::Loaded> loaded;
};

// Holds copies of everything the worker needs, so that judge and searchFolder never touch the
// model. Just the entry that fits the item's kind is filled in.
struct KeptTarget {
    KeptItem item;
    ProjectDocument::RideEntry ride;
    ProjectDocument::PhotoEntry photo;
    ProjectDocument::ActivityEntry activity;
    std::shared_ptr<const Activity> linked;  // the project's activity a kept ride is tied to
    double linkOffset = 0;
    bool activityGPS = false;
};

KeptTarget targetOf(const AppModel& model, const KeptItem& item) {
    KeptTarget target;
    target.item = item;
    const auto& left = ProjectSession::of(model).leftOut();
    const auto& opened = left.opened();
    switch (item.kind) {
    case Kind::ride:
        target.ride = opened.rides[item.index];
        // The link is followed only when the kept ride was aligned and its activity is loaded now
        // with positions. Otherwise `linked` stays null and the ride comes back on its own GPS.
        if (target.ride.alignment)
            if (const auto activity = model.activity(left.activityID(target.ride.activity));
                activity && activity->activity()->hasPosition()) {
                target.linked = activity->activity();
                target.linkOffset = target.ride.alignment->offset;
                target.activityGPS = target.ride.activityGPS.value_or(false);
            }
        break;
    case Kind::photo:
        target.photo = opened.photos[item.index];
        break;
    case Kind::activity:
        target.activity = opened.activities[item.index];
        break;
    case Kind::song:
        break;
    }
    return target;
}

/// Why `found`'s picture, sound or points tell it from what `entry` noted, in a sentence.
std::string differsText(const KeptTarget& target, const Ride* found) {
    switch (target.item.kind) {
    case Kind::ride: {
        const auto& chapters = target.ride.chapters;
        if (found && chapters && !chapters->empty() && chapters->front().fingerprint && !found->chapters().empty()) {
            const auto& noted = *chapters->front().fingerprint;
            const auto& now = found->chapters().front().fingerprint;
            if (noted.picture && now.picture && *noted.picture == *now.picture && noted.sound != now.sound)
                return "Its sound differs from the recording this project was edited on.";
        }
        return "Its pictures differ from the recording this project was edited on.";
    }
    case Kind::photo:
        return "Its picture differs from the photo this project was edited on.";
    case Kind::activity:
        return "Its points differ from the recording this project was edited on.";
    case Kind::song:
        break;
    }
    return {};
}

// Loads the chosen file as the kept item's kind and compares it with what the entry noted. Only a
// proven difference gives `another`; an unknown identity counts as back, since the rider or a
// matching name pointed to the file. An unreadable file gives a message and no `loaded`, while
// cancellation is thrown on.
Judged judge(const KeptTarget& target, const fs::path& file, const fs::path& analysis, std::stop_token stop) {
    Judged judged;
    auto loaded = std::make_shared<KeptMedia::Located::Loaded>();
    loaded->kind = target.item.kind;
    loaded->id = target.item.id;
    loaded->index = target.item.index;
    loaded->name = target.item.name;
    Identity identity = Identity::unknown;
    const Ride* ride = nullptr;
    try {
        switch (target.item.kind) {
        case Kind::ride: {
            auto group = Ride::goproChapters(file);
            // One chosen chapter brings its whole recording. If the group found does not contain
            // the chosen file itself, that file is loaded alone, so the rider's choice is never
            // replaced by other files.
            if (group.empty() || std::find(group.begin(), group.end(), file) == group.end()) group = {file};
            std::optional<fs::path> gpx;
            if (target.ride.gpx) gpx = fs::path(*target.ride.gpx);
            loaded->ride = Ride::load(group, gpx, target.ride.gpxOffset, std::nullopt, stop);
            ride = loaded->ride.get();
            identity = identityOf(target.ride, *loaded->ride);
            // Unknown is not enough here: the entry may come back on it, but its old engine
            // reading is not vouched for.
            loaded->vouched = identity == Identity::same;
            loaded->files = group;
            loaded->share = RideItem::gpsShareOf(*loaded->ride);
            // Positions from the linked activity are prepared when the entry had chosen them or
            // when the ride has no valid series of its own. It is done here on the worker and
            // handed to takeBack ready-made.
            if (target.linked && (target.activityGPS || !loaded->ride->series()->isValid()))
                loaded->onActivityGPS = withGPS(*loaded->ride, *target.linked, target.linkOffset);
            const auto urls = target.ride.urls();
            // Looked up by the entry's old file name, not by the new one, because the reading was
            // stored under the name the ride had in the project.
            if (!urls.empty()) loaded->readingAside = readingLiesIn(analysis, urls.front().stem().string());
            break;
        }
        case Kind::photo:
            // Stamped before the photo is read, so a write during the read can't pass for the
            // content that was loaded.
            loaded->stamp = base::fileStamp(file);
            loaded->photo = Photo::load(file);
            loaded->files = {file};
            identity = identityOf(target.photo, *loaded->photo);
            break;
        case Kind::activity:
            loaded->activity = std::make_shared<const Activity>(ActivityFile::load(file, stop));
            loaded->files = {file};
            identity = identityOf(target.activity, *loaded->activity);
            break;
        case Kind::song:
            loaded->files = {file};
            break;
        }
    } catch (const base::CancellationError&) {
        throw;
    } catch (...) {
        judged.located.verdict = KeptMedia::Located::Verdict::unreadable;
        judged.located.message =
            asSentence(shownFileName(file, {}) + ": " + ProjectSession::readFailure(std::current_exception()));
        return judged;
    }
    judged.loaded = loaded;
    if (identity == Identity::another) {
        judged.located.verdict = KeptMedia::Located::Verdict::another;
        judged.located.question = "Use \u201c" + isolatedName(file.filename().string()) + "\u201d for \u201c" +
                                  isolatedName(target.item.name) + "\u201d?";
        judged.located.detail = differsText(target, ride);
    } else {
        judged.located.verdict = KeptMedia::Located::Verdict::back;
    }
    return judged;
}

}  // namespace

// Tries the kept item again with the first file at its noted place, for a card that is connected
// again. An id no longer kept, or an item without files, still gets its answer, so the caller is
// not left waiting.
void KeptMedia::useAtPlace(const base::Uuid& id, Answer answer) {
    const auto item = keptItem(model_, id);
    if (!item || item->files.empty()) {
        if (answer) answer({});
        return;
    }
    locate(id, item->files.front(), std::move(answer));
}

// Checks one chosen file and lands it if it fits. The model is read before the work starts and
// changed after it ends, and the worker in between sees only copies.
void KeptMedia::locate(const base::Uuid& id, const fs::path& file, Answer answer) {
    const auto item = keptItem(model_, id);
    if (!item) {
        if (answer) answer({});
        return;
    }
    if (item->kind == Kind::song) {
        // A song is known only by where it lies: the one chosen is the rider's.
        ProjectSession::of(model_).takeBackSong(id, file, [this, id, answer = std::move(answer)] {
            Located located;
            located.verdict = model_.leftOutIDs().contains(id) ? Located::Verdict::gone : Located::Verdict::back;
            if (answer) answer(located);
        });
        return;
    }
    const auto target = targetOf(model_, *item);
    const fs::path analysis = model_.settings().projectFolder(model_.projectURL()) / "analysis";
    const auto origin = WorkOrigin::of(model_);
    // The handle is made empty first because the ticket's cancel function needs it, and is filled
    // once the task has started. Shared ownership keeps both alive until the result lands.
    auto handle = std::make_shared<TaskHandle>();
    auto ticket = std::make_shared<RunningWork::Ticket>(
        RunningWork::of(model_).add(WorkKind::importLoad, [handle] { handle->cancel(); }));
    (*ticket)->reads = {file};
    *handle = startTask(
        WorkPool::longWork, &model_,
        [target, file, analysis](std::stop_token stop) { return judge(target, file, analysis, stop); },
        [this, ticket, origin, id, file, answer = std::move(answer)](TaskResult<Judged> result) mutable {
            ticket->reset();
            Located located;
            // The work may end after a cancel, in another project, or after the item was removed
            // or came back some other way. In these cases the model is left alone and the answer
            // has nothing loaded.
            if (!result.ok() || !origin.holds(model_) || !model_.leftOutIDs().contains(id)) {
                if (answer) answer(located);
                return;
            }
            located = result.value().located;
            if (result.value().loaded) {
                auto loaded = result.value().loaded;
                loaded->origin = origin;
                located.loaded = std::move(loaded);
            }
            switch (located.verdict) {
            case Located::Verdict::back:
                landBack(*located.loaded);
                break;
            case Located::Verdict::unreadable:
                model_.setError("Couldn't use \u201c" + isolatedName(file.filename().string()) + "\u201d",
                                located.message);
                break;
            // Nothing lands yet. The answer carries the question and the loaded media, and passing
            // it to use() completes the step without loading again.
            case Located::Verdict::another:
            case Located::Verdict::gone:
                break;
            }
            if (answer) answer(located);
        });
}

// The rider may take long over the question, so the project and the kept id are checked again.
// Other verdicts are refused, since `back` has already landed in locate.
void KeptMedia::use(const Located& located) {
    if (located.verdict != Located::Verdict::another || !located.loaded) return;
    if (!located.loaded->origin.holds(model_) || !model_.leftOutIDs().contains(located.loaded->id)) return;
    landBack(*located.loaded);
}

namespace {

/// Every clip of `from` on every timeline shows `to` from now on.
void repoint(AppModel& model, const base::Uuid& from, const base::Uuid& to) {
    auto clips = model.timeline();
    for (auto& clip : clips)
        if (clip.sourceID == from) clip.sourceID = to;
    model.setTimeline(std::move(clips));
    auto timelines = model.timelines();
    for (auto& timeline : timelines) {
        if (timeline.id == model.activeTimelineID()) continue;
        for (auto& clip : timeline.clips)
            if (clip.sourceID == from) clip.sourceID = to;
    }
    model.setTimelines(std::move(timelines));
}

}  // namespace

// Puts loaded media back under its kept entry, with the entry's edits. The whole landing is one
// undo step. `quiet` holds back the toast for a folder search, which gives one message for all
// items, but a ride's differences are still shown.
void KeptMedia::landBack(const Located::Loaded& loaded, bool quiet) {
    auto& session = ProjectSession::of(model_);
    const auto bracket = UndoTracker::of(model_).openWorkStep();
    std::vector<std::string> lines;
    std::string said = "\u201c" + isolatedName(loaded.name) + "\u201d is back";
    switch (loaded.kind) {
    case Kind::ride: {
        const auto id = loaded.id;
        const auto& left = session.leftOut();
        const auto index = left.rideIndex(id);
        if (!index) return;
        // The entry is copied out of the left-out document before takeBack is called, since the
        // session may renumber or drop entries as it takes one back.
        ProjectSession::KeptRide kept{*index, id, left.opened().rides[*index], {}};
        if (kept.entry.alignment)
            if (const auto activity = model_.activity(left.activityID(kept.entry.activity));
                activity && activity->activity()->hasPosition())
                kept.linked = activity->activity();
        // A ride that came in at its place for that very file stands in for it no more.
        std::vector<base::Uuid> standIns;
        PlaceJudge places(model_);
        for (std::size_t at = 0; at < model_.rides().size(); ++at)
            if (model_.rides()[at]->cameraRide()->urls() == loaded.ride->urls() && places.standsIn(Kind::ride, at))
                standIns.push_back(model_.rides()[at]->id());
        auto taken = session.takeBack(kept, loaded.ride, loaded.share, loaded.onActivityGPS);
        if (!taken.item) return;
        for (const auto& standIn : standIns) {
            repoint(model_, standIn, id);
            auto rides = model_.rides();
            std::erase_if(rides, [&](const auto& ride) { return ride->id() == standIn; });
            model_.setRides(std::move(rides));
            if (model_.compareAID() == standIn) model_.setCompareAID(std::nullopt);
            if (model_.compareBID() == standIn) model_.setCompareBID(std::nullopt);
            said += ", in place of the ride that came in at its place";
        }
        if (taken.shortened())
            lines.push_back(shownFileName(loaded.files.front(), {}) + " is shorter than the project's edits of \u201c" +
                            isolatedName(loaded.name) + "\u201d: " + shortenedText(taken) +
                            ". The next save keeps the project file as it was beside the new one.");
        model_.setSelectedRideID(id);
        model_.setSelectedPhotoID(std::nullopt);
        MediaLibrary::loadThumbnail(taken.item);
        // Its reading is in the project's folder still; made from other sound, it stays there, and is said.
        std::set<base::Uuid> vouched;
        if (loaded.vouched) vouched.insert(id);
        // The callback holds `bracket`, so the undo step stays open until the readings are in and
        // they belong to the same step as the ride. Without that capture the step would close when
        // this function returns.
        session.readEngineReadings(
            {id}, std::move(vouched),
            [this, id, bracket, lines, said, quiet, aside = loaded.readingAside, name = loaded.name,
             generation = model_.projectGeneration()]() mutable {
                // A project opened meanwhile gets no message about the former one's ride.
                if (generation != model_.projectGeneration()) return;
                const auto ride = model_.item(id);
                // Whether the reading was turned down is seen by its result: one lay in the
                // analysis folder, yet the ride has no engine after the reading step.
                if (aside && ride && !ride->engine())
                    lines.push_back(
                        "Its engine reading was made from other sound than this file's, so it stays aside "
                        "in the project's analysis folder: analyze the engine sound again to read this "
                        "file's.");
                if (lines.empty()) {
                    if (quiet) return;
                    model_.showToast(said);
                } else {
                    std::string text;
                    for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
                    model_.setError("\u201c" + isolatedName(name) + "\u201d is back, with a difference", text);
                }
            });
        return;
    }
    case Kind::photo: {
        const auto& left = session.leftOut();
        std::optional<std::size_t> index;
        // The index is looked up again by id, because other items may have landed or gone aside
        // since the photo was loaded and `loaded.index` may be out of date.
        for (const auto each : left.keptPhotos(model_.leftOutIDs()))
            if (left.photoID(static_cast<std::int64_t>(each)) == loaded.id) index = each;
        if (!index) return;
        std::vector<base::Uuid> standIns;
        PlaceJudge places(model_);
        // Photos are matched by standardized path, since a photo is a single file. The ids are
        // collected first, and the list is changed only after the take-back has worked.
        for (std::size_t at = 0; at < model_.photos().size(); ++at)
            if (standardized(model_.photos()[at]->photo()->url()) == standardized(loaded.photo->url()) &&
                places.standsIn(Kind::photo, at))
                standIns.push_back(model_.photos()[at]->id());
        const auto item = session.takeBackPhoto(*index, loaded.photo, loaded.stamp);
        if (!item) return;
        for (const auto& standIn : standIns) {
            repoint(model_, standIn, item->id());
            auto photos = model_.photos();
            std::erase_if(photos, [&](const auto& photo) { return photo->id() == standIn; });
            model_.setPhotos(std::move(photos));
            said += ", in place of the photo that came in at its place";
        }
        model_.setSelectedPhotoID(item->id());
        MediaLibrary::loadThumbnail(item);
        break;
    }
    case Kind::activity: {
        const auto& left = session.leftOut();
        std::optional<std::size_t> index;
        for (const auto each : left.keptActivities(model_.leftOutIDs()))
            if (left.activityID(static_cast<std::int64_t>(each)) == loaded.id) index = each;
        if (!index || !session.takeBackActivity(*index, loaded.files.front(), loaded.activity)) return;
        break;
    }
    case Kind::song:
        return;
    }
    if (!quiet) model_.showToast(said);
}

// Only the id leaves the kept set; the entry's data is not touched here. The name and clip count
// for the undo text come from `item`, read before the id is erased, because afterwards keptItem
// would no longer find it.
void KeptMedia::remove(const base::Uuid& id) {
    const auto item = keptItem(model_, id);
    if (!item) return;
    auto kept = model_.leftOutIDs();
    kept.erase(id);
    model_.setLeftOutIDs(std::move(kept));
    if (model_.compareAID() == id) model_.setCompareAID(std::nullopt);
    if (model_.compareBID() == id) model_.setCompareBID(std::nullopt);
    UndoTracker::of(model_).offerUndo(removedText(item->name, item->clips));
}

namespace {

struct FolderSearch {
    std::vector<KeptTarget> targets;
    fs::path folder;
    fs::path analysis;
};

// `back` holds what was loaded and is ready to land, and `missing` holds the names for the
// message. Each target of the search ends up in one of the two.
struct FolderFound {
    std::vector<std::shared_ptr<KeptMedia::Located::Loaded>> back;
    std::vector<std::string> missing;
};

/// The files under `folder`, its own first, then those of the folders in it, by name within each.
std::vector<fs::path> filesUnder(const fs::path& folder, std::stop_token stop) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        base::throwIfStopped(stop);
        // Entries directly in the folder have depth 0. A folder met at depth 8 is listed but not
        // entered, so a file can lie at most eight folders down.
        if (walk.depth() >= kSearchDepth) walk.disable_recursion_pending();
        std::error_code kind;
        if (walk->is_regular_file(kind)) files.push_back(walk->path());
        // Only regular files count towards the limit, and the cut falls in walk order, before the
        // sort below.
        if (files.size() >= kSearchFiles) break;
    }
    std::stable_sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        const auto depth = [](const fs::path& p) { return std::distance(p.begin(), p.end()); };
        // Depth is the number of path parts, so "card/b.mp4" comes before "card/old/a.mp4". Of two
        // files with the same name, the one nearer the chosen folder is tried first.
        return depth(a) != depth(b) ? depth(a) < depth(b) : a < b;
    });
    return files;
}

// Looks for each target first by name and then by content. A matching name is enough unless the
// content proves different; a file with another name must prove to be the same.
FolderFound searchFolder(const FolderSearch& search, std::stop_token stop) {
    FolderFound found;
    const auto files = filesUnder(search.folder, stop);
    // A file that brought one item back is not offered to the next, so two kept entries can't land
    // on the same file.
    std::set<fs::path> taken;
    std::map<fs::path, MediaFingerprint> media;  // of the videos, as they are needed
    // Fingerprints are kept for the whole search, since several rides may be compared with the
    // same videos. A video that can't be read gets an empty one and is not tried again. The
    // returned pointers stay valid as the map grows, because std::map does not move its elements.
    const auto mediaOf = [&](const fs::path& file) -> const MediaFingerprint* {
        if (auto at = media.find(file); at != media.end()) return &at->second;
        try {
            return &media.emplace(file, Ride::fingerprint(file, stop)).first->second;
        } catch (const base::CancellationError&) {
            throw;
        } catch (...) {
            return &media.emplace(file, MediaFingerprint{}).first->second;
        }
    };
    const auto named = [&](const fs::path& name) {
        std::vector<fs::path> same;
        for (const auto& file : files)
            if (!taken.contains(file) && file.filename() == name) same.push_back(file);
        return same;
    };
    for (const auto& target : search.targets) {
        base::throwIfStopped(stop);
        std::shared_ptr<KeptMedia::Located::Loaded> back;
        const auto judged = [&](const fs::path& file) {
            auto result = judge(target, file, search.analysis, stop);
            if (result.loaded && result.located.verdict == KeptMedia::Located::Verdict::back) back = result.loaded;
            return back != nullptr;
        };
        switch (target.item.kind) {
        case Kind::ride: {
            const auto urls = target.ride.urls();
            const auto& chapters = target.ride.chapters;
            // Each chapter by its own media where the entry noted them, else by its name.
            std::vector<fs::path> group;
            for (std::size_t k = 0; k < urls.size(); ++k) {
                std::optional<fs::path> chapter;
                // Null when the entry noted no media for this chapter. The name then decides
                // alone, and the search by content below is skipped.
                const MediaFingerprint* noted = chapters && k < chapters->size() && (*chapters)[k].fingerprint
                                                    ? &*(*chapters)[k].fingerprint
                                                    : nullptr;
                for (const auto& file : named(urls[k].filename()))
                    if (!noted || identityOf(*noted, *mediaOf(file)) != Identity::another) {
                        chapter = file;
                        break;
                    }
                // For a renamed chapter. Files already in `group` are passed over, so two chapters
                // with equal content don't end in the same file.
                if (!chapter && noted)
                    for (const auto& file : files)
                        if (!taken.contains(file) && isVideoFile(file) &&
                            std::find(group.begin(), group.end(), file) == group.end() &&
                            identityOf(*noted, *mediaOf(file)) == Identity::same) {
                            chapter = file;
                            break;
                        }
                if (!chapter) break;
                group.push_back(*chapter);
            }
            // A ride comes back whole or not at all. With 3 chapters noted and the second not
            // found, the loop stops at a group of 1, and the ride is listed as missing.
            if (group.size() != urls.size() || group.empty()) break;
            try {
                std::optional<fs::path> gpx;
                if (target.ride.gpx) gpx = fs::path(*target.ride.gpx);
                auto loaded = std::make_shared<KeptMedia::Located::Loaded>();
                loaded->kind = Kind::ride;
                loaded->id = target.item.id;
                loaded->index = target.item.index;
                loaded->name = target.item.name;
                loaded->ride = Ride::load(group, gpx, target.ride.gpxOffset, std::nullopt, stop);
                const auto identity = identityOf(target.ride, *loaded->ride);
                // Chapters that each passed are still compared as a ride. This break leaves the
                // switch with `back` unset, which makes the ride missing.
                if (identity == Identity::another) break;
                loaded->vouched = identity == Identity::same;
                loaded->files = group;
                loaded->share = RideItem::gpsShareOf(*loaded->ride);
                if (target.linked && (target.activityGPS || !loaded->ride->series()->isValid()))
                    loaded->onActivityGPS = withGPS(*loaded->ride, *target.linked, target.linkOffset);
                loaded->readingAside = readingLiesIn(search.analysis, urls.front().stem().string());
                back = loaded;
            } catch (const base::CancellationError&) {
                throw;
            } catch (...) {
            }
            break;
        }
        case Kind::photo:
        case Kind::activity: {
            const auto name = target.item.files.front().filename();
            bool done = false;
            // Files of the same name are tried from the nearest folder on, and the first that
            // loads and is not proven different ends the search.
            for (const auto& file : named(name))
                if ((done = judged(file))) break;
            if (done) break;
            for (const auto& file : files) {
                if (taken.contains(file) || file.filename() == name) continue;
                // A check of the file's kind first, so that a folder of videos is not loaded file
                // by file as photos or activities.
                const bool fits =
                    target.item.kind == Kind::photo ? Photo::isPhotoFile(file) : ActivityFile::isActivityFile(file);
                if (!fits) continue;
                // Elsewhere only the facts vouch: nothing to tell by is no match.
                auto result = judge(target, file, search.analysis, stop);
                if (!result.loaded || result.located.verdict != KeptMedia::Located::Verdict::back) continue;
                // judge also says `back` when it can't tell, so the identity is asked for again
                // here and only a proven match passes.
                const bool same = target.item.kind == Kind::photo
                                      ? identityOf(target.photo, *result.loaded->photo) == Identity::same
                                      : identityOf(target.activity, *result.loaded->activity) == Identity::same;
                if (!same) continue;
                back = result.loaded;
                break;
            }
            break;
        }
        case Kind::song:
            // A song has nothing noted to compare, so it is found by its file name alone, and one
            // that was renamed stays missing.
            for (const auto& file : named(target.item.files.front().filename()))
                if (MusicBed::isAudioFile(file)) {
                    back = std::make_shared<KeptMedia::Located::Loaded>();
                    back->kind = Kind::song;
                    back->id = target.item.id;
                    back->name = target.item.name;
                    back->files = {file};
                    break;
                }
            break;
        }
        if (back) {
            taken.insert(back->files.begin(), back->files.end());
            found.back.push_back(std::move(back));
        } else {
            found.missing.push_back(target.item.name);
        }
    }
    return found;
}

}  // namespace

// Searches a folder for the given item and for the kept items whose first file lay beside it, then
// lands what was found. The targets are copied before the work starts, so items set aside during
// the search are not part of it.
void KeptMedia::locateFolder(const base::Uuid& id, const fs::path& folder, std::function<void(Found)> done) {
    const auto item = keptItem(model_, id);
    if (!item || item->files.empty()) {
        if (done) done({});
        return;
    }
    FolderSearch search;
    search.folder = folder;
    search.analysis = model_.settings().projectFolder(model_.projectURL()) / "analysis";
    const auto place = standardized(item->files.front().parent_path());
    // Every kept item of that folder: a card's files were copied together.
    for (const auto& each : keptItems(model_))
        if (!each.files.empty() && standardized(each.files.front().parent_path()) == place)
            search.targets.push_back(targetOf(model_, each));
    const auto origin = WorkOrigin::of(model_);
    auto handle = std::make_shared<TaskHandle>();
    auto ticket = std::make_shared<RunningWork::Ticket>(
        RunningWork::of(model_).add(WorkKind::importLoad, [handle] { handle->cancel(); }));
    (*ticket)->reads = {folder};
    *handle = startTask(
        WorkPool::longWork, &model_, [search](std::stop_token stop) { return searchFolder(search, stop); },
        [this, ticket, origin, folder, done = std::move(done)](TaskResult<FolderFound> result) mutable {
            ticket->reset();
            Found found;
            if (!result.ok() || !origin.holds(model_)) {
                if (done) done(found);
                return;
            }
            // One step for all of them: Undo takes back what the folder brought.
            const auto bracket = UndoTracker::of(model_).openWorkStep();
            for (auto& loaded : result.value().back) {
                // An item may have been removed or located singly while the search ran. It is
                // skipped and counts as neither found nor missing.
                if (!model_.leftOutIDs().contains(loaded->id)) continue;
                // The origin is set here as in locate, since the worker doesn't know the project
                // the search began in.
                loaded->origin = origin;
                if (loaded->kind == Kind::song)
                    ProjectSession::of(model_).takeBackSong(loaded->id, loaded->files.front(), {});
                else
                    landBack(*loaded, true);
                found.back.push_back(loaded->name);
            }
            found.missing = result.value().missing;
            const std::string where = isolatedName(folder.filename().string());
            // One missing item is enough to turn the toast into an error message, whose title
            // still says how many came back. With 3 back and 1 missing, the title names 3 items
            // and the text names the one that stays kept.
            if (found.missing.empty()) {
                model_.showToast(countText(static_cast<long long>(found.back.size()), "item") + " back from \u201c" +
                                 where + "\u201d");
            } else {
                std::vector<std::string> names;
                for (const auto& name : found.missing) names.push_back("\u201c" + isolatedName(name) + "\u201d");
                model_.setError(found.back.empty() ? "Nothing found in \u201c" + where + "\u201d"
                                                   : countText(static_cast<long long>(found.back.size()), "item") +
                                                         " back from \u201c" + where + "\u201d",
                                joinedNames(names) + (names.size() == 1 ? " isn't" : " aren't") + " in " +
                                    isolatedName(homeAbbreviated(folder)) +
                                    " or the folders in it: neither by name nor by " +
                                    (names.size() == 1 ? "its" : "their") + " own pictures. " +
                                    (names.size() == 1 ? "It stays" : "They stay") + " kept.");
            }
            if (done) done(found);
        });
}

}  // namespace quarrow::app
