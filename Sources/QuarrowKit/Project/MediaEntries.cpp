/*
 * Converts the media entries of a project to and from JSON. Each entry type has one constant table
 * that pairs a JSON key with a member, and the type's `fromJson` and `toJson` both go through it,
 * so a field added to the table is read and written alike. The table also settles how a field
 * behaves when its key is missing or its value is malformed. Only an activity's points need a
 * converter of their own, which stores them as compact rows of integers. `clipRange` checks the
 * stored clip points on use, since reading accepts them one by one.
 */
#include "QuarrowKit/Project/MediaEntries.h"

#include "QuarrowKit/Core/RecordFields.h"

#include <cmath>
#include <concepts>
#include <cstdint>

namespace quarrow {
namespace {

/// An activity's points, each as a list of its time and position: a few hundred bytes for the whole recording.
struct LandmarkRows {
    // `T` is the type of the member being read; the assertion stops the build if a table applies
    // these rows to a member of another type.
    template <class T>
    static T read(const base::Json& value) {
        static_assert(std::same_as<T, std::vector<Activity::Landmark>>, "LandmarkRows stores an activity's points");
        T points;
        // Coordinates stay integers in both directions, so no rounding can make a stored point
        // differ from the one it was written from.
        for (const auto& row : base::json::as<std::vector<std::vector<std::int64_t>>>(value)) {
            // The row length is checked before indexing, and one bad row rejects the whole list.
            // As the `points` field is lenient, the activity then reads without points and does
            // not fail the file.
            if (row.size() != 3) base::json::fail("a time, a latitude and a longitude", value);
            points.push_back({row[0], row[1], row[2]});
        }
        return points;
    }
    static base::Json write(const std::vector<Activity::Landmark>& points) {
        // Starts as an explicit array, so that a list without points is written as an empty array
        // and not as null.
        base::Json rows = base::Json::array();
        // The order must match the indices in `read`. A point at 48.85837 north, 2.2945 east is
        // stored as its milliseconds, then 488583700, then 22945000.
        for (const auto& point : points) rows.push_back(base::Json::array({point.ms, point.lat, point.lon}));
        return rows;
    }
};

// The facts of what a file was: reading without them loses nothing of the rider's, failing the file would.
constexpr auto kChapterFields = record::Fields<ChapterFacts>()
                                    .optional("bytes", &ChapterFacts::bytes, record::lenient)
                                    .optional("length", &ChapterFacts::length, record::lenient)
                                    .optional("created", &ChapterFacts::created, record::lenient)
                                    .optional("gps", &ChapterFacts::gps, record::lenient)
                                    .optional("muid", &ChapterFacts::muid, record::lenient)
                                    .optional("gumi", &ChapterFacts::gumi, record::lenient)
                                    .optional("cut", &ChapterFacts::cut, record::lenient)
                                    .optional("fingerprint", &ChapterFacts::fingerprint, record::lenient);
// The rider's edits, such as `framings`, `adjust` and the clip points, are not lenient: a
// malformed one fails the read, where leniency would drop it and the next save would lose it for
// good. `chapters` can be lenient because it only holds facts about files. Leniency works at two
// levels there: a bad value inside one chapter costs that fact alone, while a `chapters` value
// that is no list costs them all.
constexpr auto kRideFields = record::Fields<RideEntry>()
                                 .required("paths", &RideEntry::paths)
                                 .optional<record::Base64>("bookmarks", &RideEntry::bookmarks)
                                 .optional("gpx", &RideEntry::gpx)
                                 .defaulted("gpxOffset", &RideEntry::gpxOffset)
                                 .optional("clipStart", &RideEntry::clipStart)
                                 .optional("clipEnd", &RideEntry::clipEnd)
                                 .optional("framings", &RideEntry::framings)
                                 .optional("activity", &RideEntry::activity)
                                 .optional("alignment", &RideEntry::alignment)
                                 .optional("clockCorrection", &RideEntry::clockCorrection)
                                 .optional("activityGPS", &RideEntry::activityGPS)
                                 .optional("adjust", &RideEntry::adjust)
                                 // Titles of the older single-timeline form: losing them must not cost the
                                 // user the project.
                                 .optional("texts", &RideEntry::texts, record::lenient)
                                 .optional("chapters", &RideEntry::chapters, record::lenient)
                                 .optional("gpsStart", &RideEntry::gpsStart, record::lenient);
// Fields down to `texts` are the photo's location and the user's edits, and a malformed one fails
// the read. Those from `bytes` on describe the file and are lenient. A new field belongs with one
// group or the other by whether losing it would lose the user's work.
constexpr auto kPhotoFields = record::Fields<PhotoEntry>()
                                  .required("path", &PhotoEntry::path)
                                  .optional<record::Base64>("bookmark", &PhotoEntry::bookmark)
                                  .optional("duration", &PhotoEntry::duration)
                                  .optional("slowZoom", &PhotoEntry::slowZoom)
                                  .optional("framings", &PhotoEntry::framings)
                                  .optional("adjust", &PhotoEntry::adjust)
                                  .optional("texts", &PhotoEntry::texts)
                                  .optional("bytes", &PhotoEntry::bytes, record::lenient)
                                  .optional("cameraTime", &PhotoEntry::cameraTime, record::lenient)
                                  .optional("imageID", &PhotoEntry::imageID, record::lenient)
                                  .optional("subSeconds", &PhotoEntry::subSeconds, record::lenient)
                                  .optional("fingerprint", &PhotoEntry::fingerprint, record::lenient)
                                  .optional("layout", &PhotoEntry::layout, record::lenient)
                                  .optional("captured", &PhotoEntry::captured, record::lenient);
// `timeShift` is strict, as it moves the activity against the ride and a silent loss would
// misplace it. `points` names `LandmarkRows` as its converter, because its elements are stored as
// bare rows and not as objects.
constexpr auto kActivityFields = record::Fields<ActivityEntry>()
                                     .required("path", &ActivityEntry::path)
                                     .optional<record::Base64>("bookmark", &ActivityEntry::bookmark)
                                     .optional("timeShift", &ActivityEntry::timeShift)
                                     .optional("bytes", &ActivityEntry::bytes, record::lenient)
                                     .optional("start", &ActivityEntry::start, record::lenient)
                                     .optional("serial", &ActivityEntry::serial, record::lenient)
                                     .optional("created", &ActivityEntry::created, record::lenient)
                                     .optional("fingerprint", &ActivityEntry::fingerprint, record::lenient)
                                     .optional<LandmarkRows>("points", &ActivityEntry::points, record::lenient);
// `settings` is defaulted, not optional, so an entry without the key still gets usable settings,
// and writing puts them in the file.
constexpr auto kMusicFields = record::Fields<MusicEntry>()
                                  .required("path", &MusicEntry::path)
                                  .optional<record::Base64>("bookmark", &MusicEntry::bookmark)
                                  .defaulted("settings", &MusicEntry::settings);

}  // namespace

// The keys in the tables are the stored format. Renaming one makes values in existing files
// unreadable: a required key then fails the read, and an optional one reads as absent.
ChapterFacts ChapterFacts::fromJson(const base::Json& object) { return kChapterFields.read(object); }

base::Json ChapterFacts::toJson() const { return kChapterFields.write(*this); }

// Keeps the order and number of `paths`, so an index into `chapters` fits the result too.
std::vector<std::filesystem::path> RideEntry::urls() const { return {paths.begin(), paths.end()}; }

std::optional<ClosedRange> RideEntry::clipRange() const {
    // The finite check must come first: a comparison with NaN is false, so a NaN point would pass
    // the order test below.
    if (!clipStart || !clipEnd || !std::isfinite(*clipStart) || !std::isfinite(*clipEnd)) return std::nullopt;
    // Equal points are kept: 12.5 to 12.5 is a range of zero length, while 30 to 10 gives nothing.
    if (*clipEnd < *clipStart) return std::nullopt;
    return ClosedRange{*clipStart, *clipEnd};
}

RideEntry RideEntry::fromJson(const base::Json& object) { return kRideFields.read(object); }

base::Json RideEntry::toJson() const { return kRideFields.write(*this); }

PhotoEntry PhotoEntry::fromJson(const base::Json& object) { return kPhotoFields.read(object); }

base::Json PhotoEntry::toJson() const { return kPhotoFields.write(*this); }

ActivityEntry ActivityEntry::fromJson(const base::Json& object) { return kActivityFields.read(object); }

base::Json ActivityEntry::toJson() const { return kActivityFields.write(*this); }

MusicEntry MusicEntry::fromJson(const base::Json& object) { return kMusicFields.read(object); }

base::Json MusicEntry::toJson() const { return kMusicFields.write(*this); }

}  // namespace quarrow
