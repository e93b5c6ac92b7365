#include "QuarrowKit/Project/MediaIdentity.h"

#include "Platform/Foundation/Digest.h"
#include "QuarrowKit/Activity/Activity.h"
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
/// the first of January of some year (2000, 2015, 2016…). Every first segment of such a camera has it.
bool defaultClock(base::Date date) {
    constexpr double kDay = 86'400;
    const double seconds = std::floor(date.secondsSince1970);
    if (std::fmod(seconds, kDay) != 0) return false;
    const std::chrono::year_month_day day{
        std::chrono::sys_days{std::chrono::days{static_cast<std::int64_t>(seconds / kDay)}}};
    return day.month() == std::chrono::January && day.day() == std::chrono::day{1};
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

/// What two chapters' own media say; none where either lacks a picture to tell by.
std::optional<Identity> mediaSays(const MediaFingerprint& now, const MediaFingerprint& noted) {
    const auto matches = noted.matches(now);
    if (!matches) return std::nullopt;
    return *matches ? Identity::same : Identity::another;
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
        return mediaSays(*now.fingerprint, *stored.fingerprint).value_or(Identity::unknown);
    }
    if (differ(now.gps, stored.gps)) return Identity::another;
    // A copy keeps the length its index states; the chapters of one recording may share its ids.
    if (now.length && stored.length && !sameLength(now.length, stored.length)) return Identity::another;
    // A tool that fixes the creation time keeps the camera's ids and GPS.
    if (const auto ids = idsSay(now, stored)) return *ids;
    if (differ(now.created, stored.created) && !agree(now.gps, stored.gps)) return Identity::another;
    const bool lengthAgrees = sameLength(now.length, stored.length);
    clocked = clocked || agree(now.gps, stored.gps) || agree(now.created, stored.created);
    if (!now.bytes || !stored.bytes) return Identity::unknown;
    if (*now.bytes == *stored.bytes || clocked) return lengthAgrees ? Identity::same : Identity::unknown;
    // Without a clock, fewer bytes of a copy that broke off, or more where the entry's copy had broken off, fit
    // the recording and any other of its length alike. An entry that did not note whether its copy was whole
    // vouches for no larger file.
    const bool cutShort = *now.bytes < *stored.bytes && now.cut.value_or(false);
    const bool wholeAgain = *now.bytes > *stored.bytes && stored.cut.value_or(false) && !now.cut.value_or(false);
    return lengthAgrees && (cutShort || wholeAgain) ? Identity::unknown : Identity::another;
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
    entry.captured.reset();
}

void noteFacts(ActivityEntry& entry, const Activity& activity) {
    entry.bytes = activity.fileBytes ? storable(*activity.fileBytes) : std::nullopt;
    entry.start = storable(activity.start);
    entry.serial = activity.fileSerial;
    entry.created = storable(activity.fileCreated);
    entry.fingerprint = activity.fingerprint();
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
    entry.captured.reset();
    return entry;
}

ActivityEntry withoutFacts(ActivityEntry entry) {
    entry.bytes.reset();
    entry.start.reset();
    entry.serial.reset();
    entry.created.reset();
    entry.fingerprint.reset();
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

    std::size_t vouched = 0;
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
        case Identity::same:
            ++vouched;
            break;
        case Identity::unknown:
            break;
        }
    }
    const bool whole = present.size() == entry.paths.size() &&
                       std::all_of(covered.begin(), covered.end(), [](bool each) { return each; });
    if (whole && vouched == present.size() && vouched > 0) return Identity::same;
    return Identity::unknown;
}

Identity identityOf(const PhotoEntry& entry, const Photo& photo) {
    if (entry.fingerprint) {
        if (!photo.fingerprint()) return Identity::unknown;
        if (*photo.fingerprint() == *entry.fingerprint) return Identity::same;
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

Identity identityOf(const MediaFingerprint& noted, const MediaFingerprint& found) {
    return mediaSays(found, noted).value_or(Identity::unknown);
}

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

bool isAnother(const Ride& held, const Ride& found) {
    RideEntry entry;
    for (const auto& url : held.urls()) entry.paths.push_back(url.string());
    noteFacts(entry, held);
    return identityOf(entry, found) == Identity::another;
}

bool isAnother(const Photo& held, const Photo& found) {
    PhotoEntry entry;
    noteFacts(entry, held);
    return identityOf(entry, found) == Identity::another;
}

bool isAnother(const Activity& held, const Activity& found) {
    ActivityEntry entry;
    noteFacts(entry, held);
    return identityOf(entry, found) == Identity::another;
}

}  // namespace quarrow
