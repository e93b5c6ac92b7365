#include "QuarrowKit/Project/MediaIdentity.h"

#include "Platform/Foundation/Digest.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Core/Geo.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

namespace quarrow {
namespace {

// Stored lengths are the index's, which a copy keeps to the tick; this only absorbs the text of a number.
constexpr double kLengthTolerance = 1e-3;
// Dates are stored in whole seconds, cut; a second either way is the same instant of a camera's clock.
constexpr double kDateTolerance = 1;
// The years 0 to 9999, the range a stored date text can hold.
constexpr double kEarliestDate = -62'167'219'200;
constexpr double kLatestDate = 253'402'300'799;
// A camera whose clock was never set counts from its epoch (1904 in MPEG-4 headers, 1970 elsewhere): a creation
// time before 2000, older than any recording in such a file, is no time of the recording's.
constexpr double kEarliestClock = 946'684'800;

/// Whether a creation time is where a camera without a clock battery starts its clock at each power-up: midnight on
/// the first of January of some year (2000, 2015, 2016…). Every first segment of such a camera has it. What an entry
/// leaves out and what told a recording's readings apart to earlier versions: kept as it was, so that they still do.
bool defaultClock(base::Date date) {
    constexpr double kDay = 86'400;
    const double seconds = std::floor(date.secondsSince1970);
    if (std::fmod(seconds, kDay) != 0) return false;
    const std::chrono::year_month_day day{
        std::chrono::sys_days{std::chrono::days{static_cast<std::int64_t>(seconds / kDay)}}};
    return day.month() == std::chrono::January && day.day() == std::chrono::day{1};
}

/// A creation time that can vouch for a recording: none before 2000 (a clock never set counts from 1904 or 1970),
/// and none within the first day of a year, where a camera whose clock was never set starts counting at each
/// power-up (2000, 2015, 2016…) and runs on for as long as it records: two of its recordings share such a time.
std::optional<base::Date> vouchingClock(const std::optional<base::Date>& created) {
    constexpr double kDay = 86'400;
    if (!created || !std::isfinite(created->secondsSince1970) || created->secondsSince1970 < kEarliestClock)
        return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::sys_days{
        std::chrono::days{static_cast<std::int64_t>(std::floor(created->secondsSince1970 / kDay))}}};
    if (day.month() == std::chrono::January && day.day() == std::chrono::day{1}) return std::nullopt;
    return created;
}

std::optional<base::Date> storable(std::optional<base::Date> date) {
    if (!date || !std::isfinite(date->secondsSince1970)) return std::nullopt;
    if (date->secondsSince1970 < kEarliestDate || date->secondsSince1970 > kLatestDate) return std::nullopt;
    return date;
}

std::optional<std::int64_t> storable(std::int64_t bytes) {
    if (bytes <= 0) return std::nullopt;
    return bytes;
}

/// Whether both are there and name different instants.
bool differ(const std::optional<base::Date>& a, const std::optional<base::Date>& b) {
    return a && b && std::abs(std::floor(a->secondsSince1970) - std::floor(b->secondsSince1970)) > kDateTolerance;
}

bool agree(const std::optional<base::Date>& a, const std::optional<base::Date>& b) { return a && b && !differ(a, b); }

bool sameLength(const std::optional<double>& a, const std::optional<double>& b) {
    return a && b && std::abs(*a - *b) <= kLengthTolerance;
}

/// The ride's start by the camera's own GPS on the ride's clock, as earlier versions noted it; none on a GPX track.
std::optional<base::Date> rideGPSStart(const Ride& ride) {
    if (ride.gpxURL() || ride.telemetry().source != Telemetry::Source::gopro) return std::nullopt;
    return storable(ride.telemetry().utcAtZero);
}

ChapterFacts factsOf(const Ride::Chapter& chapter) {
    ChapterFacts facts;
    if (chapter.asset) {
        if (const auto bytes = chapter.asset->bytes()) facts.bytes = storable(*bytes);
        if (const auto created = storable(chapter.asset->creationDate());
            created && created->secondsSince1970 >= kEarliestClock && !defaultClock(*created))
            facts.created = created;
    }
    const double length = chapter.statedDuration > 0 ? chapter.statedDuration : chapter.duration;
    if (length > 0 && std::isfinite(length)) facts.length = length;
    facts.gps = storable(chapter.gpsAnchor);
    facts.muid = chapter.recordingIDs.muid;
    facts.gumi = chapter.recordingIDs.gumi;
    facts.cut = chapter.isCutShort();
    if (!chapter.fingerprint.empty()) facts.fingerprint = chapter.fingerprint;
    return facts;
}

/// What two chapters' own media say.
Identity mediaSays(const MediaFingerprint& now, const MediaFingerprint& noted) {
    switch (noted.compare(now)) {
    case MediaFingerprint::Match::same:
        return Identity::same;
    case MediaFingerprint::Match::soundRemade:
        return Identity::soundRemade;
    case MediaFingerprint::Match::another:
        return Identity::another;
    case MediaFingerprint::Match::unknown:
        break;
    }
    return Identity::unknown;
}

/// What the camera's ids say: another where one both have differs, the same where those both have agree.
std::optional<Identity> idsSay(const ChapterFacts& now, const ChapterFacts& stored) {
    std::optional<Identity> said;
    for (const auto& [a, b] : {std::pair(&now.muid, &stored.muid), std::pair(&now.gumi, &stored.gumi)}) {
        if (!*a || !*b) continue;
        if (**a != **b) return Identity::another;
        said = Identity::same;
    }
    return said;
}

/// What one chapter's facts say of the file found for it. Its own media decide where the entry noted them, whatever
/// its clocks, ids, name, size or length; else the metadata an earlier version noted, where `clocked`: a clock of
/// the recording (a GPS time of the ride's, a set creation time) vouches for it.
Identity chapterSays(const ChapterFacts& now, const ChapterFacts& stored, bool clocked) {
    if (stored.fingerprint) {
        // A file whose first samples cannot be read tells nothing.
        if (!now.fingerprint) return Identity::unknown;
        return mediaSays(*now.fingerprint, *stored.fingerprint);
    }
    if (differ(now.gps, stored.gps)) return Identity::another;
    // A copy keeps the length its index states; the chapters of one recording may share its ids.
    if (now.length && stored.length && !sameLength(now.length, stored.length)) return Identity::another;
    const auto ids = idsSay(now, stored);
    if (ids == Identity::another) return Identity::another;
    const bool sameBytes = now.bytes && stored.bytes && *now.bytes == *stored.bytes;
    const bool lengthAgrees = sameLength(now.length, stored.length);
    // Some cameras write one set of ids into every recording: ids that agree vouch where the size does too (a tool
    // that fixes the creation time in place keeps both), and leave the rest in doubt.
    if (ids && sameBytes) return lengthAgrees ? Identity::same : Identity::unknown;
    const Identity unlike = ids ? Identity::doubt : Identity::another;
    const auto nowCreated = vouchingClock(now.created);
    const auto storedCreated = vouchingClock(stored.created);
    if (differ(nowCreated, storedCreated) && !agree(now.gps, stored.gps)) return unlike;
    clocked = clocked || agree(now.gps, stored.gps) || agree(nowCreated, storedCreated);
    if (!now.bytes || !stored.bytes) return Identity::unknown;
    if (sameBytes || clocked) return lengthAgrees ? Identity::same : Identity::unknown;
    // Without a clock, fewer bytes of a copy that broke off, or more where the entry's copy had broken off, fit
    // the recording and any other of its length alike. An entry that did not note whether its copy was whole
    // vouches for no larger file.
    const bool cutShort = *now.bytes < *stored.bytes && now.cut.value_or(false);
    const bool wholeAgain = *now.bytes > *stored.bytes && stored.cut.value_or(false) && !now.cut.value_or(false);
    return lengthAgrees && (cutShort || wholeAgain) ? Identity::doubt : unlike;
}

/// "2008-05-30T15:56:01" and an offset after it, apart.
std::pair<std::string_view, std::string_view> clockAndOffset(std::string_view time) {
    constexpr std::size_t kClockLength = 19;
    if (time.size() <= kClockLength) return {time, {}};
    return {time.substr(0, kClockLength), time.substr(kClockLength)};
}

bool timesDiffer(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return false;
    const auto [clockA, offsetA] = clockAndOffset(*a);
    const auto [clockB, offsetB] = clockAndOffset(*b);
    // A tool that adds the offset the camera left out changes no time.
    return clockA != clockB || (!offsetA.empty() && !offsetB.empty() && offsetA != offsetB);
}

/// Whether two camera times, as the camera wrote them, cannot be one photo's: they differ by more than a time
/// zone's whole offset explains. The same wall clock is one photo's (an offset added or fixed); where both give their
/// offsets, only the same instant is; else a difference of whole hours up to the widest two zones lie apart
/// (UTC-12:00 to UTC+14:00) is a clock set to another zone. Half an hour apart without offsets is two photos: the
/// one clock a tool moves by a zone's half hour is rarer than two frames alike taken half an hour apart.
bool apartBeyondAZone(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    constexpr double kHour = 3600;
    constexpr double kWidestApart = 26 * 3600;
    if (!a || !b) return false;
    const auto [clockA, offsetA] = clockAndOffset(*a);
    const auto [clockB, offsetB] = clockAndOffset(*b);
    const auto wallA = base::parseISO8601(std::string(clockA) + "Z");
    const auto wallB = base::parseISO8601(std::string(clockB) + "Z");
    if (!wallA || !wallB) return false;
    const double apart = wallA->secondsSince1970 - wallB->secondsSince1970;
    if (std::abs(apart) <= kDateTolerance) return false;
    const auto zoneA = offsetA.empty() ? std::nullopt : base::parseUTCOffset(offsetA);
    const auto zoneB = offsetB.empty() ? std::nullopt : base::parseUTCOffset(offsetB);
    if (zoneA && zoneB) return std::abs(apart - (*zoneA - *zoneB)) > kDateTolerance;
    const double offBy = std::abs(apart - std::round(apart / kHour) * kHour);
    return std::abs(apart) > kWidestApart + kDateTolerance || offBy > kDateTolerance;
}

/// Sub-seconds as a fraction's digits ("23" and "230" alike); none for none or all zeros, which a camera that
/// does not count them writes.
std::optional<std::string> fractionDigits(const std::optional<std::string>& subSeconds) {
    if (!subSeconds) return std::nullopt;
    const auto end = subSeconds->find_last_not_of('0');
    if (end == std::string::npos) return std::nullopt;
    return subSeconds->substr(0, end + 1);
}

/// Whether the camera wrote the same instant for both, to the sub-second: what a viewer that turns or re-saves the
/// picture keeps, and what the frames of a burst do not share.
bool sameInstant(const PhotoEntry& entry, const Photo& photo) {
    const auto a = fractionDigits(entry.subSeconds);
    const auto b = fractionDigits(photo.cameraSubSeconds());
    return entry.cameraTime && photo.cameraTime() && !timesDiffer(entry.cameraTime, photo.cameraTime()) && a && b &&
           *a == *b;
}

/// Whether an earlier version's `captured` (the camera's time read in the zone of the computer that saved it, or at
/// the offset the camera gave) cannot be `cameraTime`: the two differ by other than a whole offset of a time zone.
bool capturedElsewhen(base::Date captured, const std::string& cameraTime) {
    constexpr double kQuarterHour = 900;
    constexpr double kWidestOffset = 14 * 3600;
    const auto written = base::parseISO8601(std::string(clockAndOffset(cameraTime).first) + "Z");
    if (!written || !std::isfinite(captured.secondsSince1970)) return false;
    // Stored in whole seconds, cut.
    const double apart = std::floor(captured.secondsSince1970) - written->secondsSince1970;
    const double offBy = std::abs(apart - std::round(apart / kQuarterHour) * kQuarterHour);
    return std::abs(apart) > kWidestOffset + kDateTolerance || offBy > kDateTolerance;
}

/// What an activity's points noted say of `activity`: each that lies within its time is held against where it was
/// then. Another where one lies further than a few metres from it, or too few overlap for the same recording to be
/// told; the same where at least a few (all of a shorter list) overlap and each agrees.
Identity pointsSay(const std::vector<Activity::Landmark>& points, const Activity& activity) {
    // Far more than a re-save's rounding (six decimals are 0.1 m) and a crop's interpolation; less than two riders
    // side by side keep to all along.
    constexpr double kAgreeMetres = 5;
    // Samples further apart than this are a gap: no position in it is the recording's.
    constexpr double kLongestGap = 30;
    // A millisecond's rounding either way of a point's noted time.
    constexpr double kTimeTolerance = 0.002;
    constexpr std::size_t kFewest = 3;
    const double first = activity.start.secondsSince1970;
    std::size_t held = 0;
    for (const auto& point : points) {
        const double at = static_cast<double>(point.ms) / 1000 - first;
        if (at < -kTimeTolerance || at > activity.duration() + kTimeTolerance) continue;
        const auto there = activity.position(std::clamp(at, 0.0, activity.duration()), kLongestGap);
        if (!there) continue;
        const double metres = Geo::distance(static_cast<double>(point.lat) / 1e7, static_cast<double>(point.lon) / 1e7,
                                            there->lat, there->lon);
        if (!(metres <= kAgreeMetres)) return Identity::another;
        ++held;
    }
    return held >= std::min(kFewest, points.size()) && held > 0 ? Identity::same : Identity::another;
}

}  // namespace

void noteFacts(RideEntry& entry, const Ride& ride) {
    std::vector<ChapterFacts> chapters;
    bool any = false;
    for (const auto& chapter : ride.chapters()) {
        chapters.push_back(factsOf(chapter));
        any = any || chapters.back() != ChapterFacts{};
    }
    entry.chapters = any ? std::optional(std::move(chapters)) : std::nullopt;
    entry.gpsStart.reset();
}

void noteFacts(PhotoEntry& entry, const Photo& photo) {
    entry.bytes = storable(photo.bytes());
    entry.cameraTime = photo.cameraTime();
    entry.imageID = photo.uniqueID();
    entry.subSeconds = photo.cameraSubSeconds();
    entry.fingerprint = photo.fingerprint();
    entry.layout = photo.layout();
    entry.captured.reset();
}

void noteFacts(ActivityEntry& entry, const Activity& activity) {
    entry.bytes = activity.fileBytes ? storable(*activity.fileBytes) : std::nullopt;
    entry.start = storable(activity.start);
    entry.serial = activity.fileSerial;
    entry.created = storable(activity.fileCreated);
    entry.fingerprint = activity.fingerprint();
    auto points = activity.landmarks();
    entry.points = points.empty() ? std::nullopt : std::optional(std::move(points));
}

RideEntry withoutFacts(RideEntry entry) {
    entry.chapters.reset();
    entry.gpsStart.reset();
    return entry;
}

PhotoEntry withoutFacts(PhotoEntry entry) {
    entry.bytes.reset();
    entry.cameraTime.reset();
    entry.imageID.reset();
    entry.subSeconds.reset();
    entry.fingerprint.reset();
    entry.layout.reset();
    entry.captured.reset();
    return entry;
}

ActivityEntry withoutFacts(ActivityEntry entry) {
    entry.bytes.reset();
    entry.start.reset();
    entry.serial.reset();
    entry.created.reset();
    entry.fingerprint.reset();
    entry.points.reset();
    return entry;
}

Identity identityOf(const RideEntry& entry, const Ride& ride,
                    const std::optional<std::vector<std::optional<std::size_t>>>& chapters) {
    const auto& present = ride.chapters();
    const auto storedOf = [&](std::size_t index) -> std::optional<std::size_t> {
        if (chapters) return index < chapters->size() ? (*chapters)[index] : std::nullopt;
        if (index < entry.paths.size()) return index;
        return std::nullopt;
    };
    const auto storedFacts = [&](std::size_t index) -> const ChapterFacts* {
        const auto at = storedOf(index);
        if (!at || !entry.chapters || *at >= entry.chapters->size()) return nullptr;
        return &(*entry.chapters)[*at];
    };
    // A GPS time that agrees vouches for the whole recording. An earlier version's start on the ride's clock moves
    // with a chapter cut short before the fix, so it agrees or tells nothing; it is the first chapter's only where
    // that chapter is the entry's first.
    bool clocked = !present.empty() && storedOf(0) == std::size_t{0} && agree(rideGPSStart(ride), entry.gpsStart);
    for (std::size_t i = 0; i < present.size(); ++i)
        if (const auto* stored = storedFacts(i)) clocked = clocked || agree(present[i].gpsAnchor, stored->gps);

    std::size_t vouchedFor = 0;
    bool remade = false;
    bool inDoubt = false;
    std::vector<bool> covered(entry.paths.size(), false);
    for (std::size_t i = 0; i < present.size(); ++i) {
        const auto index = storedOf(i);
        if (!index || *index >= entry.paths.size()) continue;
        covered[*index] = true;
        const auto* stored = storedFacts(i);
        if (!stored) continue;
        switch (chapterSays(factsOf(present[i]), *stored, clocked)) {
        case Identity::another:
            return Identity::another;
        case Identity::soundRemade:
            remade = true;
            [[fallthrough]];
        case Identity::same:
            ++vouchedFor;
            break;
        case Identity::doubt:
            inDoubt = true;
            break;
        case Identity::unknown:
            break;
        }
    }
    if (inDoubt) return Identity::doubt;
    const bool whole = present.size() == entry.paths.size() &&
                       std::all_of(covered.begin(), covered.end(), [](bool each) { return each; });
    if (whole && vouchedFor == present.size() && vouchedFor > 0) return remade ? Identity::soundRemade : Identity::same;
    return Identity::unknown;
}

Identity identityOf(const PhotoEntry& entry, const Photo& photo) {
    if (entry.fingerprint) {
        if (!photo.fingerprint()) return Identity::unknown;
        const bool sameLayout = !entry.layout || !photo.layout() || *entry.layout == *photo.layout();
        if (*photo.fingerprint() == *entry.fingerprint && sameLayout) {
            // Two pictures may begin alike (a black frame, a scanner's border): their cameras' times tell them apart
            // where their own ids do not both agree.
            const bool sameID = photo.uniqueID() && entry.imageID && *photo.uniqueID() == *entry.imageID;
            return !sameID && apartBeyondAZone(entry.cameraTime, photo.cameraTime()) ? Identity::another
                                                                                     : Identity::same;
        }
        // Another picture, unless a viewer turned or re-saved this one: that tells nothing, so it keeps its edits
        // only at its place, and no picture but its own takes it back elsewhere.
        return sameInstant(entry, photo) ? Identity::unknown : Identity::another;
    }
    if (photo.uniqueID() && entry.imageID)
        return *photo.uniqueID() == *entry.imageID ? Identity::same : Identity::another;
    if (timesDiffer(photo.cameraTime(), entry.cameraTime)) return Identity::another;
    const auto bytes = storable(photo.bytes());
    if (bytes && entry.bytes && *bytes == *entry.bytes) return Identity::same;
    if (bytes && entry.bytes && !entry.cameraTime && entry.captured && photo.cameraTime() &&
        capturedElsewhen(*entry.captured, *photo.cameraTime()))
        return Identity::another;
    return Identity::unknown;
}

Identity identityOf(const ActivityEntry& entry, const Activity& activity) {
    if (entry.points && !entry.points->empty()) return pointsSay(*entry.points, activity);
    if (entry.fingerprint) {
        const auto now = activity.fingerprint();
        if (!now) return Identity::unknown;
        return *now == *entry.fingerprint ? Identity::same : Identity::another;
    }
    if (activity.fileSerial && entry.serial && *activity.fileSerial != *entry.serial) return Identity::another;
    // A tool that re-saves a FIT file may write a new creation time, never another start.
    const auto created = storable(activity.fileCreated);
    if (created && entry.created && !differ(created, entry.created)) return Identity::same;
    const auto start = storable(activity.start);
    if (differ(start, entry.start)) return Identity::another;
    const auto bytes = activity.fileBytes ? storable(*activity.fileBytes) : std::nullopt;
    return bytes && entry.bytes && *bytes == *entry.bytes && agree(start, entry.start) ? Identity::same
                                                                                       : Identity::unknown;
}

std::optional<std::string> recordingKey(const Ride& ride) {
    if (ride.chapters().empty()) return std::nullopt;
    const ChapterFacts facts = factsOf(ride.chapters().front());
    std::vector<std::string> parts;
    if (facts.created) parts.push_back("created " + base::formatISO8601(*facts.created));
    if (facts.gps) parts.push_back("gps " + base::formatISO8601(*facts.gps));
    if (facts.muid) parts.push_back("muid " + *facts.muid);
    if (facts.gumi) parts.push_back("gumi " + *facts.gumi);
    if (parts.empty()) return std::nullopt;
    return fmt::format("{}", fmt::join(parts, ", "));
}

Identity identityOf(const MediaFingerprint& noted, const MediaFingerprint& found) { return mediaSays(found, noted); }

std::vector<MediaFingerprint> rideMedia(const Ride& ride) {
    std::vector<MediaFingerprint> media;
    for (const auto& chapter : ride.chapters()) media.push_back(chapter.fingerprint);
    return media;
}

std::optional<std::string> rideFingerprint(const Ride& ride) {
    if (ride.chapters().empty()) return std::nullopt;
    std::string media;
    for (const auto& chapter : ride.chapters()) {
        const auto& fingerprint = chapter.fingerprint;
        if (!fingerprint.picture) return std::nullopt;
        media += *fingerprint.picture + "|" + fingerprint.sound.value_or("") + "|" +
                 fingerprint.telemetry.value_or("") + "\n";
    }
    return base::digestHex(std::span(reinterpret_cast<const std::uint8_t*>(media.data()), media.size()));
}

Identity identityOf(const Ride& held, const Ride& found) {
    RideEntry entry;
    for (const auto& url : held.urls()) entry.paths.push_back(url.string());
    noteFacts(entry, held);
    return identityOf(entry, found);
}

Identity identityOf(const Photo& held, const Photo& found) {
    PhotoEntry entry;
    noteFacts(entry, held);
    return identityOf(entry, found);
}

Identity identityOf(const Activity& held, const Activity& found) {
    ActivityEntry entry;
    noteFacts(entry, held);
    return identityOf(entry, found);
}

bool isAnother(const Ride& held, const Ride& found) { return keptFrom(identityOf(held, found)); }

bool isAnother(const Photo& held, const Photo& found) { return keptFrom(identityOf(held, found)); }

bool isAnother(const Activity& held, const Activity& found) { return keptFrom(identityOf(held, found)); }

}  // namespace quarrow
