/*
 * Carries the entries of a project document that did not load through later edits, and merges them
 * back into each document that is written. The constructor gives each left-out entry a random id,
 * so the index maps cover loaded and left-out entries alike while the `left…` lists tell which
 * were left out. What is still kept is not stored here: callers pass a set of ids, and `keptOf`
 * filters the lists by it. `restored` appends the kept entries after the project's own and
 * rewrites the indexes that name them. `settingAside` takes that written document and builds a new
 * value over it, so the two must number entries alike.
 */
#include "ProjectFiles/LeftOutMedia.h"

#include "ApplicationModel/AppSettings.h"
#include "QuarrowKit/Project/MediaIdentity.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

namespace quarrow::app {

namespace {

using Index = std::optional<std::int64_t>;

/// The document indexes below `count` that `loaded` lacks, in order.
std::vector<std::size_t> leftOf(std::size_t count, const std::map<std::size_t, base::Uuid>& loaded) {
    // With a count of 4 and 0 and 2 loaded, this gives {1, 3}. The ascending order matters later,
    // as an entry's position in the list decides its new index.
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < count; ++i)
        if (!loaded.contains(i)) left.push_back(i);
    return left;
}

/// Where each left-out entry goes: after the `base` entries the document holds now.
std::map<std::size_t, std::int64_t> appendedAt(const std::vector<std::size_t>& left, std::size_t base) {
    // With `left` {1, 4} and `base` 3, old index 1 goes to 3 and old index 4 to 4. This holds only
    // if the caller appends the entries in the order of `left`.
    std::map<std::size_t, std::int64_t> at;
    for (std::size_t j = 0; j < left.size(); ++j) at.emplace(left[j], static_cast<std::int64_t>(base + j));
    return at;
}

/// What `at` holds for document index `index` (its new index, its id), when it names one.
template <typename Value>
std::optional<Value> lookUp(const std::map<std::size_t, Value>& at, Index index) {
    // The sign is tested before the cast, which would turn -1 into a huge key. No index, a
    // negative one and one not in the map give the same answer: none.
    if (!index || *index < 0) return std::nullopt;
    const auto found = at.find(static_cast<std::size_t>(*index));
    if (found == at.end()) return std::nullopt;
    return found->second;
}

/// The indexes of `left` whose ids are still `kept`, in order.
std::vector<std::size_t> keptOf(const std::vector<std::size_t>& left, const std::map<std::size_t, base::Uuid>& ids,
                                const std::set<base::Uuid>& kept) {
    // `ids.at` throws for an index without an id, so every index in a left list must have one; the
    // constructor and `renumbered` fill both together.
    std::vector<std::size_t> indexes;
    for (const auto index : left)
        if (kept.contains(ids.at(index))) indexes.push_back(index);
    return indexes;
}

/// The clips and titles of the ride, or with `photo` the photo, at `index` in every timeline of the file.
std::size_t timelineEdits(const ProjectDocument& document, std::size_t index, bool photo) {
    // Clips name their item by number and title maps by the decimal text of that number, so the
    // index is needed in both forms.
    const auto at = static_cast<std::int64_t>(index);
    const std::string key = std::to_string(index);
    std::size_t edits = 0;
    for (const auto& timeline : document.allTimelines()) {
        // A clip that names photo 2 and ride 0 counts for the photo and not for the ride, the same
        // choice `restored` makes when it puts clips back.
        edits += static_cast<std::size_t>(
            std::count_if(timeline.clips.begin(), timeline.clips.end(),
                          [&](const ClipEntry& c) { return photo ? c.photo == at : !c.photo && c.ride == at; }));
        const auto& texts = photo ? timeline.photoTexts : timeline.rideTexts;
        if (texts)
            if (const auto found = texts->find(key); found != texts->end()) edits += found->second.size();
    }
    return edits;
}

}  // namespace

// `index` must lie within the document's rides; it is not checked here.
std::size_t rideEdits(const ProjectDocument& document, std::size_t index) {
    const auto& entry = document.rides[index];
    const auto at = static_cast<std::int64_t>(index);
    // Each setting counts one whatever it holds, while titles and clips count one by one. A ride
    // with a trimmed start, two titles and one clip scores 1 + 2 + 1 = 4; a clock correction of
    // zero adds nothing.
    std::size_t edits = (entry.clipStart ? 1 : 0) + (entry.clipEnd ? 1 : 0) + (entry.framings ? 1 : 0) +
                        (entry.adjust ? 1 : 0) + (entry.clockCorrection.value_or(0) != 0 ? 1 : 0) +
                        (entry.alignment ? 1 : 0) + (entry.gpx ? 1 : 0) + (entry.texts ? entry.texts->size() : 0) +
                        timelineEdits(document, index, false);
    // The two places count separately, so a ride named in both scores two.
    if (document.compare) edits += (document.compare->a == at ? 1 : 0) + (document.compare->b == at ? 1 : 0);
    return edits;
}

std::size_t photoEdits(const ProjectDocument& document, std::size_t index) {
    const auto& entry = document.photos[index];
    return (entry.duration ? 1 : 0) + (entry.slowZoom ? 1 : 0) + (entry.framings ? 1 : 0) + (entry.adjust ? 1 : 0) +
           (entry.texts ? entry.texts->size() : 0) + timelineEdits(document, index, true);
}

// A shift of zero counts as none. An unshifted activity that two rides link to scores 2.
std::size_t activityEdits(const ProjectDocument& document, std::size_t index) {
    const auto at = static_cast<std::int64_t>(index);
    return (document.activities[index].timeShift.value_or(0) != 0 ? 1 : 0) +
           static_cast<std::size_t>(std::count_if(document.rides.begin(), document.rides.end(),
                                                  [&](const auto& ride) { return ride.activity == at; }));
}

namespace {

/// The one of `indexes` with the most edits, the first on a tie; none when there are none.
template <typename Edits>
std::optional<std::size_t> mostEdited(const std::vector<std::size_t>& indexes, Edits edits) {
    // `!best` lets an entry without edits win when no other has more, and the strict comparison
    // keeps the first on a tie: counts of 0, 3 and 3 pick the second entry.
    std::optional<std::size_t> best;
    std::size_t bestEdits = 0;
    for (const auto index : indexes) {
        const auto count = edits(index);
        if (!best || count > bestEdits) {
            best = index;
            bestEdits = count;
        }
    }
    return best;
}

// The whole key has to be a number that fits: "12" gives 12, while "12a", "-1" and a number too
// large for the type give none, so such a key is skipped instead of being taken for another
// item's.
std::optional<std::size_t> keyIndex(const std::string& key) {
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    return index;
}

/// The titles `was` kept for left-out items, under their new keys, added to `now`.
void restoreTexts(std::optional<IndexTextMap>& now, const std::optional<IndexTextMap>& was,
                  const std::map<std::size_t, std::int64_t>& at) {
    // With a key "1" in `was` and old index 1 now at 3, the titles land under "3". Keys whose item
    // is not in `at` are passed over, so `now` keeps what it has for loaded items.
    if (!was) return;
    for (const auto& [key, texts] : *was) {
        const auto index = keyIndex(key);
        if (!index) continue;
        const auto found = at.find(*index);
        if (found == at.end()) continue;
        // The map is made only once there is something to put in it, so a timeline without titles
        // to restore stays without a map.
        if (!now) now.emplace();
        now->insert_or_assign(std::to_string(found->second), texts);
    }
}

}  // namespace

// `opened_` is declared first and so is initialized first; the left lists read their sizes from
// it, as `opened` has been moved from by then. They compare against the parameters, which hold
// loaded entries only.
LeftOutMedia::LeftOutMedia(ProjectDocument opened, const std::map<std::size_t, Id>& rides,
                           const std::map<std::size_t, Id>& photos, const std::map<std::size_t, Id>& activities,
                           std::set<Id> songsOf, Others others)
    : opened_(std::move(opened)),
      rides_(rides),
      photos_(photos),
      activities_(activities),
      leftRides_(leftOf(opened_.rides.size(), rides)),
      leftPhotos_(leftOf(opened_.photos.size(), photos)),
      leftActivities_(leftOf(opened_.activities.size(), activities)),
      songsOf_(std::move(songsOf)),
      others_(std::move(others)) {
    // The ids go in after the left lists are made: from here on the maps name every index and no
    // longer tell loaded entries from left-out ones.
    for (const auto index : leftRides_) rides_.insert_or_assign(index, Id::random());
    for (const auto index : leftPhotos_) photos_.insert_or_assign(index, Id::random());
    for (const auto index : leftActivities_) activities_.insert_or_assign(index, Id::random());
}

// Tells what was left out when this value was made, not what is still kept: it stays false after
// every entry has been taken back.
bool LeftOutMedia::empty() const {
    return leftRides_.empty() && leftPhotos_.empty() && leftActivities_.empty() && songsOf_.empty();
}

std::set<LeftOutMedia::Id> LeftOutMedia::ids() const {
    std::set<Id> ids;
    for (const auto index : leftRides_) ids.insert(rides_.at(index));
    for (const auto index : leftPhotos_) ids.insert(photos_.at(index));
    for (const auto index : leftActivities_) ids.insert(activities_.at(index));
    ids.insert(songsOf_.begin(), songsOf_.end());
    return ids;
}

std::optional<LeftOutMedia::Id> LeftOutMedia::rideID(Index index) const { return lookUp(rides_, index); }
std::optional<LeftOutMedia::Id> LeftOutMedia::photoID(Index index) const { return lookUp(photos_, index); }
std::optional<LeftOutMedia::Id> LeftOutMedia::activityID(Index index) const { return lookUp(activities_, index); }

std::optional<std::size_t> LeftOutMedia::keptRide(const std::vector<Path>& files, const std::set<Id>& kept) const {
    // Both sides go through `standardized`, so that two spellings it makes equal match. One shared
    // file is enough: importing the second of three chapters finds the ride.
    std::set<Path> wanted;
    for (const auto& file : files) wanted.insert(standardized(file));
    std::vector<std::size_t> matches;
    for (const auto index : keptRides(kept)) {
        const auto urls = opened_.rides[index].urls();
        if (std::any_of(urls.begin(), urls.end(),
                        [&](const Path& path) { return wanted.contains(standardized(path)); }))
            matches.push_back(index);
    }
    return mostEdited(matches, [&](std::size_t index) { return rideEdits(opened_, index); });
}

namespace {

/// Of the kept `indexes`, those at `wanted`'s place that the facts do not tell apart from the file, the most edited
/// first; else the one whose facts vouch for it wherever it lay.
template <typename Entries, typename Loaded, typename Edits>
LeftOutMedia::Match matchOf(const Entries& entries, const std::vector<std::size_t>& indexes,
                            const std::filesystem::path& wanted, const Loaded& loaded, Edits edits) {
    // `wanted` has to be standardized already, as both callers do. The place is tried first and
    // the facts second, so an entry at the place that nothing tells apart wins over one vouched
    // for elsewhere.
    LeftOutMedia::Match match;
    std::vector<std::size_t> here;
    for (const auto index : indexes) {
        if (standardized(entries[index].url()) != wanted) continue;
        if (keptFrom(identityOf(entries[index], loaded)))
            match.another = true;
        else
            here.push_back(index);
    }
    match.index = mostEdited(here, edits);
    // Reached only when no entry at the place would do. All the kept entries are looked through
    // again, wherever their files lay.
    if (!match.index) {
        std::vector<std::size_t> vouchedFor;
        for (const auto index : indexes)
            if (vouched(identityOf(entries[index], loaded))) vouchedFor.push_back(index);
        match.index = mostEdited(vouchedFor, edits);
    }
    // `another` survives only when nothing matched. If entries 1 and 4 lie at the place and only 1
    // is told apart, the match is 4 and `another` is false.
    if (match.index) match.another = false;
    return match;
}

}  // namespace

LeftOutMedia::Match LeftOutMedia::keptPhoto(const Path& file, const Photo& photo, const std::set<Id>& kept) const {
    return matchOf(opened_.photos, keptOf(leftPhotos_, photos_, kept), standardized(file), photo,
                   [&](std::size_t index) { return photoEdits(opened_, index); });
}

LeftOutMedia::Match LeftOutMedia::keptActivity(const Path& file, const Activity& activity,
                                               const std::set<Id>& kept) const {
    return matchOf(opened_.activities, keptOf(leftActivities_, activities_, kept), standardized(file), activity,
                   [&](std::size_t index) { return activityEdits(opened_, index); });
}

std::set<LeftOutMedia::Id> LeftOutMedia::keptLinks(const std::set<Id>& kept) const {
    std::set<std::int64_t> keptActivities;
    for (const auto index : keptOf(leftActivities_, activities_, kept))
        keptActivities.insert(static_cast<std::int64_t>(index));
    std::set<Id> rides;
    // Loaded at the open or taken back since: a ride still kept is written with its link as it is.
    for (const auto& [index, id] : rides_) {
        const auto& entry = opened_.rides[index];
        // A link counts only with an alignment, as in `restored`, which gives a loaded ride no
        // link back without one. If the two tests differed, automatic linking could be held off
        // for a link that is never written, or the other way round.
        if (!kept.contains(id) && entry.activity && entry.alignment && keptActivities.contains(*entry.activity))
            rides.insert(id);
    }
    return rides;
}

// Both sets are asked: `songsOf_` says the open left the song out, `kept` that it has not been
// taken back or removed since.
std::optional<MusicEntry> LeftOutMedia::keptSong(const Id& timelineID, const std::set<Id>& kept) const {
    if (!songsOf_.contains(timelineID) || !kept.contains(timelineID)) return std::nullopt;
    for (const auto& timeline : opened_.allTimelines())
        if (timeline.id == timelineID) return timeline.music;
    return std::nullopt;
}

std::vector<std::size_t> LeftOutMedia::keptRides(const std::set<Id>& kept) const {
    return keptOf(leftRides_, rides_, kept);
}

std::vector<LeftOutMedia::Path> LeftOutMedia::files(const std::set<Id>& kept) const {
    std::vector<Path> files;
    for (const auto index : keptRides(kept)) {
        // The entry is passed over whole, its GPX track along with its chapters.
        if (others_.rides.contains(index)) continue;
        const auto& entry = opened_.rides[index];
        for (auto& url : entry.urls()) files.push_back(std::move(url));
        if (entry.gpx) files.emplace_back(*entry.gpx);
    }
    for (const auto index : keptOf(leftPhotos_, photos_, kept))
        if (!others_.photos.contains(index)) files.push_back(opened_.photos[index].url());
    for (const auto index : keptOf(leftActivities_, activities_, kept))
        if (!others_.activities.contains(index)) files.push_back(opened_.activities[index].url());
    return files;
}

LeftOutMedia LeftOutMedia::relocating(const std::map<std::string, std::string>& moves) const {
    // Everything is re-pointed first and the entries in `others_` are then put back from the
    // document as it was. This relies on `relocating` leaving each entry at its index.
    LeftOutMedia moved = *this;
    moved.opened_ = opened_.relocating(moves);
    for (const auto index : others_.rides) moved.opened_.rides[index] = opened_.rides[index];
    for (const auto index : others_.photos) moved.opened_.photos[index] = opened_.photos[index];
    for (const auto index : others_.activities) moved.opened_.activities[index] = opened_.activities[index];
    return moved;
}

std::vector<std::pair<LeftOutMedia::Id, LeftOutMedia::Path>> LeftOutMedia::songs(const std::set<Id>& kept) const {
    std::vector<std::pair<Id, Path>> songs;
    for (const auto& timeline : opened_.allTimelines())
        if (timeline.music && songsOf_.contains(timeline.id) && kept.contains(timeline.id))
            songs.emplace_back(timeline.id, timeline.music->url());
    return songs;
}

std::vector<std::size_t> LeftOutMedia::keptPhotos(const std::set<Id>& kept) const {
    return keptOf(leftPhotos_, photos_, kept);
}

std::vector<std::size_t> LeftOutMedia::keptActivities(const std::set<Id>& kept) const {
    return keptOf(leftActivities_, activities_, kept);
}

std::vector<LeftOutMedia::KeptClip> LeftOutMedia::keptClips(const Id& timelineID, std::size_t present,
                                                            const std::set<Id>& kept) const {
    std::vector<KeptClip> clips;
    for (const auto& timeline : opened_.allTimelines()) {
        if (timeline.id != timelineID) continue;
        // As `restored` puts them back: a photo a clip names decides, else its ride.
        std::size_t before = 0;
        // With the file's clips A, K, B, L, of which K and L are kept, and two clips present, K
        // comes after 1 and L after 2. With only one present both come after 1, as the count stops
        // at `present` and so never points past the timeline's end.
        for (const auto& clip : timeline.clips) {
            const auto id = clip.photo ? photoID(clip.photo) : rideID(clip.ride);
            if (id && kept.contains(*id))
                clips.push_back({before, clip, *id});
            else if (before < present)
                ++before;
        }
        break;
    }
    return clips;
}

LeftOutMedia LeftOutMedia::withOthers(const Others& found) const {
    LeftOutMedia marked = *this;
    marked.others_.rides.insert(found.rides.begin(), found.rides.end());
    marked.others_.photos.insert(found.photos.begin(), found.photos.end());
    marked.others_.activities.insert(found.activities.begin(), found.activities.end());
    return marked;
}

// Only left-out rides are searched, so the id of a ride loaded at the open gives none. A ride
// taken back since is still found, as the left list does not shrink.
std::optional<std::size_t> LeftOutMedia::rideIndex(const Id& id) const {
    for (const auto index : leftRides_)
        if (rides_.at(index) == id) return index;
    return std::nullopt;
}

namespace {

/// Where `restored` writes every entry: the `present` items first, in order, under their ids, then the `kept` ones
/// left out, under the ids that stand for them. The indexes of the present items in `aside`, and of the kept ones,
/// are those left out from now on.
struct Renumbered {
    std::map<std::size_t, base::Uuid> ids;
    std::vector<std::size_t> left;
    std::map<std::size_t, std::size_t> fromKept;  // new index of each kept entry, by its former one
};

// Lays entries out as `restored` does, present ones first and kept ones from `present.size()` on.
// With 3 present and {1, 4} kept, old 1 becomes 3 and old 4 becomes 4; setting the first present
// item aside makes `left` {0, 3, 4}, still ascending.
Renumbered renumbered(const std::vector<base::Uuid>& present, const std::vector<std::size_t>& kept,
                      const std::map<std::size_t, base::Uuid>& keptIDs, const std::set<base::Uuid>& aside) {
    Renumbered result;
    for (std::size_t i = 0; i < present.size(); ++i) {
        result.ids.emplace(i, present[i]);
        if (aside.contains(present[i])) result.left.push_back(i);
    }
    for (std::size_t j = 0; j < kept.size(); ++j) {
        const std::size_t index = present.size() + j;
        result.ids.emplace(index, keptIDs.at(kept[j]));
        result.left.push_back(index);
        result.fromKept.emplace(kept[j], index);
    }
    return result;
}

/// `others` (former indexes) where `moved` puts them, with the present items of `aside` added.
std::set<std::size_t> othersAfter(const std::set<std::size_t>& others, const Renumbered& moved,
                                  const std::vector<base::Uuid>& present, const std::set<base::Uuid>& aside) {
    // An entry that is no longer kept has no new index, so its mark is dropped here instead of
    // sticking to whatever now has its number.
    std::set<std::size_t> result;
    for (const auto index : others)
        if (const auto found = moved.fromKept.find(index); found != moved.fromKept.end()) result.insert(found->second);
    for (std::size_t i = 0; i < present.size(); ++i)
        if (aside.contains(present[i])) result.insert(i);
    return result;
}

}  // namespace

LeftOutMedia LeftOutMedia::settingAside(ProjectDocument document, const Present& present,
                                        const std::set<Id>& aside) const {
    // `document` must already have been through `restored` with this same `present`. Otherwise the
    // new indexes would not name the entries they were worked out for.
    const auto rides = renumbered(present.rides, keptOf(leftRides_, rides_, present.kept), rides_, aside);
    const auto photos = renumbered(present.photos, keptOf(leftPhotos_, photos_, present.kept), photos_, aside);
    // The empty set means no loaded activity is set aside; only those already kept stay left out.
    const auto activities =
        renumbered(present.activities, keptOf(leftActivities_, activities_, present.kept), activities_, {});
    LeftOutMedia next;
    // A song still kept stays what the file held, even where its timeline has another now and the document that one.
    for (const auto& id : songsOf_) {
        if (!present.kept.contains(id) || !document.timelines) continue;
        next.songsOf_.insert(id);
        for (auto& timeline : *document.timelines)
            if (timeline.id == id) timeline.music = keptSong(id, present.kept);
    }
    // Follows the song changes, so that `showing` is given the first timeline as it now stands.
    // The test for an empty list guards `front`.
    if (document.timelines && !document.timelines->empty()) document = document.showing(document.timelines->front());
    next.opened_ = std::move(document);
    next.rides_ = rides.ids;
    next.photos_ = photos.ids;
    next.activities_ = activities.ids;
    next.leftRides_ = rides.left;
    next.leftPhotos_ = photos.left;
    next.leftActivities_ = activities.left;
    next.others_.rides = othersAfter(others_.rides, rides, present.rides, aside);
    next.others_.photos = othersAfter(others_.photos, photos, present.photos, aside);
    next.others_.activities = othersAfter(others_.activities, activities, present.activities, {});
    return next;
}

ProjectDocument LeftOutMedia::restored(ProjectDocument document, const Present& present) const {
    // Nothing was left out, so the document is returned untouched.
    if (empty()) return document;
    const auto leftRides = keptOf(leftRides_, rides_, present.kept);
    const auto leftPhotos = keptOf(leftPhotos_, photos_, present.kept);
    const auto leftActivities = keptOf(leftActivities_, activities_, present.kept);

    // The sizes are read before anything is appended, since they are where the kept entries will
    // start: with 2 rides in the document, the first kept one goes to index 2.
    const auto rideAt = appendedAt(leftRides, document.rides.size());
    const auto photoAt = appendedAt(leftPhotos, document.photos.size());
    // Starts with the kept activities and is widened below with the loaded ones the project still
    // holds, so that it turns any old activity index into its new one, or into none when that
    // activity is gone.
    auto activityAt = appendedAt(leftActivities, document.activities.size());
    const auto positionOf = [](const std::vector<Id>& ids, const Id& id) -> Index {
        const auto found = std::find(ids.begin(), ids.end(), id);
        if (found == ids.end()) return std::nullopt;
        return static_cast<std::int64_t>(found - ids.begin());
    };
    // The other activities are where the project holds them now; one it no longer holds takes no link back.
    for (const auto& [index, id] : activities_)
        if (!activityAt.contains(index))
            if (const auto now = positionOf(present.activities, id)) activityAt.emplace(index, *now);

    for (const auto index : leftActivities) document.activities.push_back(opened_.activities[index]);
    // Loaded rides keep their links to activities still kept: the project could not make them.
    const std::set<std::size_t> keptActivities(leftActivities.begin(), leftActivities.end());
    for (const auto& [index, id] : rides_) {
        if (rideAt.contains(index)) continue;
        const auto now = positionOf(present.rides, id);
        const auto& was = opened_.rides[index];
        // A ride the project no longer holds, or whose position is past the document's rides,
        // takes no link.
        if (!now || static_cast<std::size_t>(*now) >= document.rides.size()) continue;
        auto& entry = document.rides[static_cast<std::size_t>(*now)];
        // A link the ride has now is left alone. The sign is tested here because the next line
        // casts the old index.
        if (entry.activity || !was.activity || !was.alignment || *was.activity < 0) continue;
        // Only links to kept activities are put back. A link to a loaded activity stays as the
        // document has it, so one that was taken off does not return.
        if (!keptActivities.contains(static_cast<std::size_t>(*was.activity))) continue;
        entry.activity = lookUp(activityAt, was.activity);
        entry.alignment = was.alignment;
        entry.activityGPS = was.activityGPS;
    }
    // Kept rides are appended after the loop above, whose bounds test compares against the number
    // of the document's own rides.
    for (const auto index : leftRides) {
        auto entry = opened_.rides[index];
        // The old index is translated, and where the activity is gone the alignment and GPS choice
        // go with the link, so that neither stays behind without an activity.
        entry.activity = lookUp(activityAt, entry.activity);
        if (!entry.activity) {
            entry.alignment.reset();
            entry.activityGPS.reset();
        }
        document.rides.push_back(std::move(entry));
    }
    for (const auto index : leftPhotos) document.photos.push_back(opened_.photos[index]);

    if (document.compare) {
        auto& compare = *document.compare;
        // A place that holds a kept ride's id names it where it is written.
        const auto place = [&](const std::optional<Id>& id) -> Index {
            if (!id) return std::nullopt;
            for (const auto index : leftRides)
                if (rides_.at(index) == *id) return rideAt.at(index);
            return std::nullopt;
        };
        // A place that is already filled is not touched. `place` gives none for a ride that is not
        // kept, so the gap then stays open.
        if (!compare.a) compare.a = place(present.compareA);
        // The second place is filled only if that does not name the ride in the first, which would
        // compare a ride with itself.
        if (const auto b = place(present.compareB); !compare.b && b && b != compare.a) compare.b = b;
    }

    // A clip was left out when the item it names was: a photo it names decides, else its ride.
    const auto leftOutClip = [&](ClipEntry clip) -> std::optional<ClipEntry> {
        // A clip whose photo is not kept is not left out even if it also names a kept ride. The
        // ride index is cleared because it still follows the file's old numbering and could name
        // another ride now.
        if (clip.photo) {
            const auto at = lookUp(photoAt, clip.photo);
            if (!at) return std::nullopt;
            clip.photo = at;
            clip.ride.reset();
            return clip;
        }
        const auto at = lookUp(rideAt, clip.ride);
        if (!at) return std::nullopt;
        clip.ride = at;
        return clip;
    };
    // Without timelines there is nowhere to put clips, titles or songs, so only the entries, links
    // and comparison are restored.
    if (!document.timelines) return document;
    // Held in a local for the whole loop, as `was` points into it.
    const auto openedTimelines = opened_.allTimelines();
    for (auto& timeline : *document.timelines) {
        const auto was = std::find_if(openedTimelines.begin(), openedTimelines.end(),
                                      [&](const TimelineEntry& entry) { return entry.id == timeline.id; });
        // A timeline the opened document did not have has nothing to take back.
        if (was == openedTimelines.end()) continue;
        // Each left-out clip goes back after as many of the timeline's clips as stood before it in the file.
        std::vector<ClipEntry> clips;
        std::size_t kept = 0;
        // Clips are matched by count, not by identity. With A, K, B in the file, K kept, and A, C,
        // B on the timeline now, the walk takes A, puts K back and takes C in B's turn; the last B
        // is added after the loop, giving A, K, C, B. Each present clip comes out once and in its
        // present order, even when there are fewer or more than before.
        for (const auto& clip : was->clips) {
            if (auto left = leftOutClip(clip))
                clips.push_back(std::move(*left));
            else if (kept < timeline.clips.size())
                clips.push_back(timeline.clips[kept++]);
        }
        // Adds the present clips the walk did not reach, without which a timeline that has grown
        // would lose its end.
        clips.insert(clips.end(), timeline.clips.begin() + static_cast<std::ptrdiff_t>(kept), timeline.clips.end());
        timeline.clips = std::move(clips);
        // `rideAt` and `photoAt` hold kept items only, so titles of loaded items are not brought
        // back from the file.
        restoreTexts(timeline.rideTexts, was->rideTexts, rideAt);
        restoreTexts(timeline.photoTexts, was->photoTexts, photoAt);
        // A song the timeline has now wins over the kept one.
        if (!timeline.music && was->music && songsOf_.contains(timeline.id) && present.kept.contains(timeline.id))
            timeline.music = was->music;
    }
    // Comes last, once the first timeline has its clips, titles and song back, so that `showing`
    // is given the finished one.
    if (!document.timelines->empty()) document = document.showing(document.timelines->front());
    return document;
}

}  // namespace quarrow::app
