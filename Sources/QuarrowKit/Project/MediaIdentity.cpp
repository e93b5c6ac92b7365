#include "QuarrowKit/Project/MediaIdentity.h"

#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

// Stored lengths are the index's, which a copy keeps to the tick; this only absorbs the text of a number.
constexpr double kLengthTolerance = 1e-3;
// Dates are stored in whole seconds, cut; a second either way is the same instant of a camera's clock.
constexpr double kDateTolerance = 1;
// The years 0 to 9999, the range a stored date text can hold.
constexpr double kEarliestDate = -62'167'219'200;
constexpr double kLatestDate = 253'402'300'799;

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

/// The camera's own GPS time at the ride's start; none on a GPX track or without a fix.
std::optional<base::Date> gpsStartOf(const Ride& ride) {
    if (ride.gpxURL() || ride.telemetry().source != Telemetry::Source::gopro) return std::nullopt;
    return storable(ride.telemetry().utcAtZero);
}

ChapterFacts factsOf(const Ride::Chapter& chapter) {
    ChapterFacts facts;
    if (chapter.asset) {
        if (const auto bytes = chapter.asset->bytes()) facts.bytes = storable(*bytes);
        facts.created = storable(chapter.asset->creationDate());
    }
    const double length = chapter.statedDuration > 0 ? chapter.statedDuration : chapter.duration;
    if (length > 0 && std::isfinite(length)) facts.length = length;
    return facts;
}

/// The camera's capture time: a date the file system gave is no fact of the photo's own, which a plain copy moves.
std::optional<base::Date> capturedOf(const Photo& photo) {
    return photo.hasCameraDate() ? storable(photo.captureDate()) : std::nullopt;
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
    entry.gpsStart = gpsStartOf(ride);
}

void noteFacts(PhotoEntry& entry, const Photo& photo) {
    entry.bytes = storable(photo.bytes());
    entry.captured = capturedOf(photo);
}

void noteFacts(ActivityEntry& entry, const Activity& activity) {
    entry.bytes = activity.fileBytes ? storable(*activity.fileBytes) : std::nullopt;
    entry.start = storable(activity.start);
}

Identity identityOf(const RideEntry& entry, const Ride& ride,
                    const std::optional<std::vector<std::optional<std::size_t>>>& chapters) {
    const auto& present = ride.chapters();
    const auto storedOf = [&](std::size_t index) -> std::optional<std::size_t> {
        if (chapters) return index < chapters->size() ? (*chapters)[index] : std::nullopt;
        if (index < entry.paths.size()) return index;
        return std::nullopt;
    };
    // The GPS start is the first chapter's: it says something only where that chapter is the entry's first.
    const bool fromStart = !present.empty() && storedOf(0) == std::size_t{0};
    const auto gps = fromStart ? gpsStartOf(ride) : std::nullopt;
    if (differ(gps, entry.gpsStart)) return Identity::another;
    const bool gpsAgrees = agree(gps, entry.gpsStart);

    std::size_t vouched = 0;
    std::vector<bool> covered(entry.paths.size(), false);
    for (std::size_t i = 0; i < present.size(); ++i) {
        const auto index = storedOf(i);
        if (!index || *index >= entry.paths.size()) continue;
        covered[*index] = true;
        if (!entry.chapters || *index >= entry.chapters->size()) continue;
        const ChapterFacts& stored = (*entry.chapters)[*index];
        const ChapterFacts now = factsOf(present[i]);
        if (differ(now.created, stored.created)) return Identity::another;
        if (now.length && stored.length && !sameLength(now.length, stored.length)) return Identity::another;
        const bool lengthAgrees = sameLength(now.length, stored.length);
        bool bytesAgree = now.bytes && stored.bytes && *now.bytes == *stored.bytes;
        if (now.bytes && stored.bytes && *now.bytes != *stored.bytes) {
            // Fewer bytes and less of it held: a copy that broke off. More bytes at the same length: the copy the
            // entry was written on had broken off, and this one is whole. Where a creation time or the GPS start
            // agree, the recording is the same whatever its bytes.
            const bool cut = *now.bytes < *stored.bytes && present[i].isCutShort();
            const bool whole = *now.bytes > *stored.bytes && lengthAgrees;
            if (!cut && !whole && !agree(now.created, stored.created) && !gpsAgrees) return Identity::another;
            bytesAgree = cut;
        }
        if (bytesAgree && lengthAgrees) ++vouched;
    }
    const bool whole = present.size() == entry.paths.size() &&
                       std::all_of(covered.begin(), covered.end(), [](bool each) { return each; });
    if (whole && vouched == present.size() && vouched > 0) return Identity::same;
    return Identity::unknown;
}

Identity identityOf(const PhotoEntry& entry, const Photo& photo) {
    const auto bytes = storable(photo.bytes());
    const auto captured = capturedOf(photo);
    const bool bothBytes = bytes && entry.bytes;
    const bool bothDates = captured && entry.captured;
    if (!bothBytes && !bothDates) return Identity::unknown;
    const bool bytesDiffer = bothBytes && *bytes != *entry.bytes;
    if ((!bothBytes || bytesDiffer) && (!bothDates || differ(captured, entry.captured))) return Identity::another;
    return bothBytes && !bytesDiffer ? Identity::same : Identity::unknown;
}

Identity identityOf(const ActivityEntry& entry, const Activity& activity) {
    const auto bytes = activity.fileBytes ? storable(*activity.fileBytes) : std::nullopt;
    const auto start = storable(activity.start);
    if (bytes && entry.bytes && *bytes != *entry.bytes) return Identity::another;
    if (differ(start, entry.start)) return Identity::another;
    return bytes && entry.bytes && agree(start, entry.start) ? Identity::same : Identity::unknown;
}

}  // namespace quarrow
