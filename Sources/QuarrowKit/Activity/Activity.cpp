/*
 * Turns raw samples into a time-sorted recording held as parallel columns, and answers questions
 * about it. `build` drops, sorts, trims and merges the samples, then stores times as seconds from
 * the start, so one index reaches the same sample in the times, the coordinates and each measured
 * channel. Lookups by time go through `index`, then `sampleAt`, which interpolates or holds a
 * neighbouring value. `fingerprint` and `landmarks` reduce the recording to rounded integers for
 * comparison. `PointTally` counts points separately and words the reason why they make no
 * recording.
 */
#include "QuarrowKit/Activity/Activity.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/Digest.h"
#include "QuarrowKit/Activity/DerivedChannels.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace quarrow {
namespace {

// A time closer than this to the last kept sample updates that sample instead of adding one.
constexpr double kMergeWindow = 0.001;
// How far past a sample its value still holds when there is nothing to interpolate with.
constexpr double kHoldWindow = 1.5;

// A value that is not finite stands for a missing reading; an empty vector gives false.
bool anyFinite(const std::vector<double>& values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The value of series c at time t, where i is the last sample at or before t.
std::optional<double> sampleAt(const std::vector<double>& times, const std::vector<double>& c, std::size_t i, double t,
                               double maxGap) {
    // Needs i to be valid in both vectors, with times[i] at or before t, as `index` provides.
    const double ti = times[i];
    if (i + 1 >= times.size() || i + 1 >= c.size()) {
        if (t - ti < kHoldWindow && std::isfinite(c[i])) return c[i];
        return std::nullopt;
    }
    const double tNext = times[i + 1];
    const bool here = std::isfinite(c[i]);
    const bool next = std::isfinite(c[i + 1]);
    // Take 100 at 10 s and 120 at 14 s. With a maxGap of 5, t = 11 gives 105. With a maxGap of 3
    // nothing is interpolated: t = 11 holds 100, t = 13 takes the coming 120, and t = 12 has no
    // value, being 2 s from both.
    if (here && next && tNext - ti <= maxGap) {
        const double f = ti < tNext ? (t - ti) / (tNext - ti) : 0;
        return c[i] + (c[i + 1] - c[i]) * f;
    }
    if (here && t - ti <= kHoldWindow) return c[i];
    if (next && tNext - t <= kHoldWindow) return c[i + 1];
    return std::nullopt;
}

// Keeps the samples (sorted by date) of the window of `Activity::kMaxSpan` that holds the most of them,
// the earliest such window on a tie. A well-formed recording lies inside one window whole.
void keepBusiestSpan(std::vector<Activity::Sample>& samples) {
    // Reads both ends, so the samples must not be empty; `build` returns before this call when
    // they are.
    if (samples.back().date - samples.front().date <= Activity::kMaxSpan) return;
    std::size_t bestFirst = 0;
    std::size_t bestEnd = 0;
    std::size_t end = 0;
    // Since the dates are sorted, `end` never has to move back as `first` advances, and the search
    // takes linear time.
    for (std::size_t first = 0; first < samples.size(); ++first) {
        while (end < samples.size() && samples[end].date - samples[first].date <= Activity::kMaxSpan) ++end;
        if (end - first > bestEnd - bestFirst) {
            bestFirst = first;
            bestEnd = end;
        }
    }
    // The tail goes first: erasing the front would shift the samples and make bestEnd point at the
    // wrong one.
    samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(bestEnd), samples.end());
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(bestFirst));
}

}  // namespace

std::optional<Activity> Activity::build(std::string name, std::vector<Sample> samples,
                                        const std::vector<base::Date>& laps, std::optional<std::string> device,
                                        std::optional<std::string> sport) {
    // A NaN date has no order, which sorting relies on, and an infinite one would spoil the span
    // arithmetic.
    std::erase_if(samples, [](const Sample& s) { return !std::isfinite(s.date.secondsSince1970); });
    const auto byDate = [](const Sample& a, const Sample& b) { return a.date < b.date; };
    if (!std::is_sorted(samples.begin(), samples.end(), byDate)) {
        // Stable, because samples with equal dates are merged below and the later one in the input
        // must stay later to win.
        std::stable_sort(samples.begin(), samples.end(), byDate);
    }
    if (samples.empty()) return std::nullopt;
    keepBusiestSpan(samples);

    // The first date is read after trimming, so stray points dropped ahead of the kept window do
    // not set the start.
    Activity activity(std::move(name), samples.front().date);
    activity.device = std::move(device);
    activity.sport = std::move(sport);
    std::array<std::vector<double>, kActivityMetricCount> columns;
    activity.times.reserve(samples.size());
    activity.lat.reserve(samples.size());
    activity.lon.reserve(samples.size());
    for (auto& column : columns) column.reserve(samples.size());

    for (const Sample& sample : samples) {
        const double t = sample.date - activity.start;
        // The distance is to the kept sample's own time, which merging leaves alone, so a dense
        // run cannot collapse into one sample: of 0, 0.0006 and 0.0012 s, the second merges into
        // the first and the third is added.
        if (!activity.times.empty() && std::abs(t - activity.times.back()) < kMergeWindow) {
            // Latitude and longitude are replaced together, so a position is never mixed from two
            // samples.
            if (std::isfinite(sample.lat)) {
                activity.lat.back() = sample.lat;
                activity.lon.back() = sample.lon;
            }
            for (std::size_t m = 0; m < kActivityMetricCount; ++m) {
                // Missing readings do not overwrite: two records of one instant, one with a
                // position and one with a metric, add up to a full sample.
                if (std::isfinite(sample.values[m])) columns[m].back() = sample.values[m];
            }
            continue;
        }
        activity.times.push_back(t);
        activity.lat.push_back(sample.lat);
        activity.lon.push_back(sample.lon);
        // Every column gets an entry, even a missing one, to stay aligned with the times.
        for (std::size_t m = 0; m < kActivityMetricCount; ++m) columns[m].push_back(sample.values[m]);
    }
    for (std::size_t m = 0; m < kActivityMetricCount; ++m) {
        if (anyFinite(columns[m])) activity.channels.emplace(static_cast<ActivityMetric>(m), std::move(columns[m]));
    }

    for (const base::Date lap : laps) {
        const double seconds = lap - activity.start;
        // Drops marks before the start or within its first second; a NaN fails the comparison too,
        // so the sort below never meets one.
        if (seconds > 1) activity.laps.push_back(seconds);
    }
    std::sort(activity.laps.begin(), activity.laps.end());

    // Comes last because it is handed the activity with its times, positions and recorded channels
    // in place.
    detail::fillDerivedChannels(activity);
    return activity;
}

bool Activity::hasPosition() const { return anyFinite(lat); }

bool Activity::has(ActivityMetric metric) const {
    const auto found = channels.find(metric);
    return found != channels.end() && anyFinite(found->second);
}

std::vector<ActivityMetric> Activity::metrics() const {
    std::vector<ActivityMetric> present;
    for (const ActivityMetric metric : base::allCases<ActivityMetric>()) {
        if (has(metric)) present.push_back(metric);
    }
    return present;
}

std::optional<double> Activity::totalDistance() const {
    const auto found = channels.find(ActivityMetric::distance);
    if (found == channels.end()) return std::nullopt;
    const auto& distance = found->second;
    // Searches from the back, as the recording may end in missing readings: 0, 500, NaN gives 500.
    const auto last = std::find_if(distance.rbegin(), distance.rend(), [](double v) { return std::isfinite(v); });
    if (last == distance.rend()) return std::nullopt;
    return *last;
}

Activity Activity::shifted(double seconds) const {
    Activity copy = *this;
    // Times and laps count from the start, so moving it alone moves them all.
    copy.start = start + seconds;
    return copy;
}

std::optional<std::string> Activity::fingerprint() const {
    if (times.empty()) return std::nullopt;
    // One line a sample, "<ms since 1970> <latitude> <longitude>" with the degrees in units of 1e-7 and "-" where
    // the sample has no position. Text in a fixed form, so that the same points give the same bytes on every
    // machine; the rounding keeps a re-save's last bits of floating point out of it.
    const auto degrees = [](double value) {
        return std::isnan(value) ? std::string("-") : fmt::format("{}", base::clampedRound<std::int64_t>(value * 1e7));
    };
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    std::string text;
    // Samples past the first kFingerprintSamples have no influence, nor do the name, the laps or
    // the channels.
    for (std::size_t i = 0; i < std::min(times.size(), kFingerprintSamples); ++i) {
        const std::int64_t ms = base::clampedRound<std::int64_t>((start.secondsSince1970 + times[i]) * 1000);
        text += fmt::format("{} {} {}\n", ms, degrees(i < lat.size() ? lat[i] : kNone),
                            degrees(i < lon.size() ? lon[i] : kNone));
    }
    // The digest covers the exact text, so any change to the line format gives the same points a
    // different fingerprint.
    return base::digestHex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::vector<Activity::Landmark> Activity::landmarks() const {
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < times.size() && i < lat.size() && i < lon.size(); ++i)
        if (std::isfinite(lat[i]) && std::isfinite(lon[i])) placed.push_back(i);
    std::vector<Landmark> points;
    if (placed.empty()) return points;
    const std::size_t count = std::min(placed.size(), kLandmarks);
    // Adding half the divisor rounds to the nearest rank: 11 placed samples and a count of 4 give
    // ranks 0, 3, 7 and 10. A count of 1 is set apart to avoid dividing by zero, and as count
    // never exceeds the placed samples, no rank repeats.
    for (std::size_t k = 0; k < count; ++k) {
        // The first and the last, and those between spread evenly by their order.
        const std::size_t at = count == 1 ? 0 : (k * (placed.size() - 1) + (count - 1) / 2) / (count - 1);
        const std::size_t i = placed[at];
        points.push_back({base::clampedRound<std::int64_t>((start.secondsSince1970 + times[i]) * 1000),
                          base::clampedRound<std::int64_t>(lat[i] * 1e7),
                          base::clampedRound<std::int64_t>(lon[i] * 1e7)});
    }
    return points;
}

std::optional<std::size_t> Activity::index(double atOrBefore) const {
    // NaN needs its own test, as it would pass the comparison with the front. Refusing times
    // before the front also keeps the subtraction below from wrapping around.
    if (times.empty() || std::isnan(atOrBefore) || atOrBefore < times.front()) return std::nullopt;
    // For times 0, 1, 2, asking for 1 or 1.5 gives index 1. A time long past the end still gives
    // the last index; `sampleAt` limits how long that value holds.
    const auto after = std::upper_bound(times.begin(), times.end(), atOrBefore);
    return static_cast<std::size_t>(after - times.begin()) - 1;
}

std::optional<double> Activity::value(ActivityMetric metric, double at, double maxGap) const {
    const auto found = channels.find(metric);
    if (found == channels.end()) return std::nullopt;
    const auto i = index(at);
    if (!i || *i >= found->second.size()) return std::nullopt;
    return sampleAt(times, found->second, *i, at, maxGap);
}

std::optional<Activity::Position> Activity::position(double at, double maxGap) const {
    const auto i = index(at);
    if (!i || *i >= lat.size() || *i >= lon.size()) return std::nullopt;
    const auto latitude = sampleAt(times, lat, *i, at, maxGap);
    const auto longitude = sampleAt(times, lon, *i, at, maxGap);
    // The coordinates are looked up separately, and one without the other is no position.
    if (!latitude || !longitude) return std::nullopt;
    return Position{*latitude, *longitude};
}

PointTally PointTally::of(const std::vector<Activity::Sample>& timed, std::size_t untimed) {
    PointTally tally;
    tally.points = timed.size() + untimed;
    for (const Activity::Sample& sample : timed) {
        // Such a sample still counts among the points: five samples, one with an unreadable date,
        // plus two untimed give 7 points, 4 of them timed.
        if (!std::isfinite(sample.date.secondsSince1970)) continue;
        ++tally.timed;
        if (!tally.earliest || sample.date < *tally.earliest) tally.earliest = sample.date;
        if (!tally.latest || *tally.latest < sample.date) tally.latest = sample.date;
    }
    return tally;
}

// Meant for points already turned down: the final sentence is reached by elimination, without
// checking the span. The counts of 0 and 1 are handled first, so `earliest` and `latest` are set
// wherever they are dereferenced.
std::string PointTally::refusal() const {
    if (points == 0) return "it holds no recorded points";
    const std::string its = points == 1 ? "its one point" : fmt::format("its {} points", points);
    if (timed == 0) return its + (points == 1 ? " carries no time" : " carry no times") + " that can be read";
    if (timed == 1) {
        return points == 1 ? "it holds only one point" : fmt::format("only one of its {} points has a time", points);
    }
    // A device whose clock was never set may write one time on every point.
    if (*latest - *earliest < kMergeWindow) {
        const std::string which = timed == points ? "all" : fmt::format("the {} that have one", timed);
        return fmt::format("{} carry no usable times: {} carry the same time, {}", its, which,
                           base::formatISO8601(*earliest));
    }
    return fmt::format("{} carry times too far apart to be one recording, from {} to {}", its,
                       base::formatISO8601(*earliest), base::formatISO8601(*latest));
}

}  // namespace quarrow
