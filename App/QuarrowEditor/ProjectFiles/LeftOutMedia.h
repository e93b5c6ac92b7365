#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Project/ProjectDocument.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quarrow {
struct Activity;
class Photo;
}  // namespace quarrow

namespace quarrow::app {

/// How much of the rider's work `document` holds on its ride at `index`: each edit of its own, each clip and title of
/// it in any timeline, its place in the comparison. Likewise for a photo and an activity (its shift, the rides tied
/// to it).
std::size_t rideEdits(const ProjectDocument& document, std::size_t index);
std::size_t photoEdits(const ProjectDocument& document, std::size_t index);
std::size_t activityEdits(const ProjectDocument& document, std::size_t index);

/// What an open left out of a project file because its files were missing or could not be read: rides,
/// photos, activities and songs, with their trims, framings, links, titles, comparison places and timeline
/// clips, exactly as the file held them. Every write of the project puts them back, so that a card that was not
/// there loses nothing: its media load again at the next open with it in place. Each ride, photo and activity
/// left out has an id of its own that stands for it in the model (`AppModel::leftOutIDs`, a comparison place);
/// the item that loads it again takes that id, and from then on the entry is written as that item is. A song
/// left out is kept under its timeline's id until the timeline has it again: from then on it is the rider's to
/// remove. A plain value.
class LeftOutMedia {
public:
    using Id = base::Uuid;
    using Path = std::filesystem::path;

    /// Document indexes of the entries left out because another recording, photo or activity than theirs lay at
    /// their places: the file there is not theirs.
    struct Others {
        std::set<std::size_t> rides;
        std::set<std::size_t> photos;
        std::set<std::size_t> activities;
    };

    LeftOutMedia() = default;
    /// The entries of `opened` that did not load: those missing from `rides`, `photos` and `activities`
    /// (document index → the item made of it), and the songs of the timelines in `songsOf` (by timeline id).
    LeftOutMedia(ProjectDocument opened, const std::map<std::size_t, Id>& rides,
                 const std::map<std::size_t, Id>& photos, const std::map<std::size_t, Id>& activities,
                 std::set<Id> songsOf, Others others = {});

    bool empty() const;
    /// The ids that stand for the rides, photos and activities left out, and those of the timelines whose songs
    /// were left out.
    std::set<Id> ids() const;
    /// The document as the open read it.
    const ProjectDocument& opened() const { return opened_; }
    /// The id of the item made of the document's ride at `index`, or of the one that stands for it when it was
    /// left out; none for an index the document does not have. Likewise for photos and activities.
    std::optional<Id> rideID(std::optional<std::int64_t> index) const;
    std::optional<Id> photoID(std::optional<std::int64_t> index) const;
    std::optional<Id> activityID(std::optional<std::int64_t> index) const;
    /// The document index of the ride left out and still `kept` (by its id) whose chapters include one of
    /// `files`, by standardized path: an import of any of its chapters loads it again. Where the file named one
    /// recording more than once, the entry that holds the most of the rider's edits (trims, framings,
    /// adjustments, link, clips, titles, comparison place), the first on a tie. None when none does.
    std::optional<std::size_t> keptRide(const std::vector<Path>& files, const std::set<Id>& kept) const;
    /// The kept entry that a photo or activity read from `file` brings back, and whether an entry kept at that
    /// place was written for another one than the file holds: by path as `keptRide`, passing over the entries whose
    /// facts tell another, else the entry whose facts vouch for the file wherever it lay then (copied, moved,
    /// renamed).
    struct Match {
        std::optional<std::size_t> index;  // in the document as opened
        bool another = false;              // the entries at the file's place hold another, and none came back
    };
    Match keptPhoto(const Path& file, const Photo& photo, const std::set<Id>& kept) const;
    Match keptActivity(const Path& file, const Activity& activity, const std::set<Id>& kept) const;
    /// The rides in the project (loaded at the open, or taken back since) whose link, as the file held it, names
    /// an activity left out and still `kept`: the project writes that link back, so no pass of automatic linking
    /// may give them another.
    std::set<Id> keptLinks(const std::set<Id>& kept) const;
    /// The song the open left out of the timeline `timelineID` and still `kept`, as the file held it; none when
    /// it left none.
    std::optional<MusicEntry> keptSong(const Id& timelineID, const std::set<Id>& kept) const;
    /// The document indexes of the rides left out and still `kept`, in order.
    std::vector<std::size_t> keptRides(const std::set<Id>& kept) const;
    /// The files of what is still `kept`: each ride's chapters and GPX track, then photos, then activities. Not
    /// those of the entries another file lay in the place of: what lies there is not the project's.
    std::vector<Path> files(const std::set<Id>& kept) const;
    /// The same, with the files the project's media were copied to (`moves`, by path) in place of theirs; those of
    /// the entries another file lay in the place of keep naming their places, as the copy made is not theirs.
    LeftOutMedia relocating(const std::map<std::string, std::string>& moves) const;
    /// The songs left out and still `kept`, with the ids of their timelines.
    std::vector<std::pair<Id, Path>> songs(const std::set<Id>& kept) const;
    /// The document index of the ride left out that `id` stands for; none when it stands for none.
    std::optional<std::size_t> rideIndex(const Id& id) const;
    /// The document indexes of the photos and of the activities left out and still `kept`, in order.
    std::vector<std::size_t> keptPhotos(const std::set<Id>& kept) const;
    std::vector<std::size_t> keptActivities(const std::set<Id>& kept) const;
    /// A clip of something still kept, where every write puts it back on its timeline: after `after` of the clips the
    /// timeline holds now.
    struct KeptClip {
        std::size_t after = 0;
        ClipEntry clip;  // as the file held it
        Id id;           // of the ride or photo it shows
    };
    /// The clips of what is still `kept` on the timeline `timelineID`, which holds `present` clips now, in order.
    std::vector<KeptClip> keptClips(const Id& timelineID, std::size_t present, const std::set<Id>& kept) const;
    /// The entries another file lay in the place of.
    const Others& others() const { return others_; }
    /// The same, with the entries of `found` kept from now on as entries another file lies in the place of: nothing
    /// is copied for them, and no copy re-points them.
    LeftOutMedia withOthers(const Others& found) const;

    /// What of the project as it is now decides what is written back.
    struct Present {
        std::vector<Id> rides;       // the project's rides, in order
        std::vector<Id> photos;      // photos
        std::vector<Id> activities;  // and activities
        std::set<Id> kept;           // `AppModel::leftOutIDs`
        std::optional<Id> compareA;  // the comparison's places
        std::optional<Id> compareB;
    };
    /// `document`, made from the project as `present` says it is, with what is still kept added back after its
    /// own items and every index renumbered; an entry loaded again is the item that took its id. An entry still
    /// kept is written also where an item holds its files (a file that named them twice): only the rider takes
    /// an entry out of the project. The kept items' links to loaded activities
    /// follow them, and loaded rides keep their links to kept activities; a kept clip goes back among its
    /// timeline's clips where it stood, and a kept song back to its timeline unless that timeline has another
    /// now. A comparison place that holds a kept ride's id names that ride. What the project no longer holds (a
    /// timeline, an activity) takes nothing back with it.
    ProjectDocument restored(ProjectDocument document, const Present& present) const;
    /// The same project left out of afresh: `document` is the project as written now (`restored` of `present`),
    /// and the loaded rides and photos `aside` (by id) are kept from now on under their ids as the entries another
    /// file lay in the place of, as that document holds them, beside what was kept already. The ids that stand for
    /// what was kept stay, so the model's lists of them and its comparison places hold.
    LeftOutMedia settingAside(ProjectDocument document, const Present& present, const std::set<Id>& aside) const;

private:
    ProjectDocument opened_;
    // Every entry by document index: the item made of it, or the id that stands for it when it was left out.
    std::map<std::size_t, Id> rides_;
    std::map<std::size_t, Id> photos_;
    std::map<std::size_t, Id> activities_;
    std::vector<std::size_t> leftRides_;  // document indexes, in order
    std::vector<std::size_t> leftPhotos_;
    std::vector<std::size_t> leftActivities_;
    std::set<Id> songsOf_;
    Others others_;
};

}  // namespace quarrow::app
