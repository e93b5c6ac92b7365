/*
 * Turns camera streams, an activity recording and an engine reading into lanes ready for charting.
 * Camera rows are first gathered into steps of a tenth of a second, then cleaned by the gap
 * filling and smoothing helpers, and where the range is not fixed a percentile of the result sets
 * it. Activity values are instead looked up once per step, and engine lanes take over the samples
 * of the reading as they come. The helpers share no state: each takes a series and returns a new
 * one, so only the order in which a builder applies them matters.
 */
#include "QuarrowKit/Telemetry/DataLanes.h"

#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Core/Ordinal.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Telemetry/SensorData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quarrow::DataLanes {
namespace {

// NaN makes every ordered comparison false and carries through arithmetic, which several tests and
// in-place loops below rely on to leave gaps alone.
constexpr float kGap = std::numeric_limits<float>::quiet_NaN();
// Counted in samples, so at 10 per second a gap is bridged for at most half a second.
constexpr int kFillLimit = 5;
constexpr float kStandardGravity = 9.80665F;
// Single-precision π as the lean angle has always been computed with, rounded toward zero.
constexpr float kPi = 3.1415925F;

// std::isfinite is overloaded and cannot be passed by name to an algorithm; this single function
// can.
bool isFinite(float value) { return std::isfinite(value); }

// The step a row at `time` falls into, or nothing outside the lane.
std::optional<std::size_t> stepOf(double time, std::size_t steps) {
    // A time of 0.27 s gives 2.7 and so step 2. The negated comparison also turns away NaN, and
    // both tests must come before the cast, which is undefined for values that do not fit.
    const double step = std::floor(time * kRate);
    if (!(step >= 0) || step >= static_cast<double>(steps)) return std::nullopt;
    return static_cast<std::size_t>(step);
}

// Gaps are taken out before a percentile because they would sort to the end and count towards the
// rank, pushing the result too high.
std::vector<float> finiteValues(const std::vector<float>& series) {
    std::vector<float> finite;
    std::copy_if(series.begin(), series.end(), std::back_inserter(finite), isFinite);
    return finite;
}

std::vector<float> magnitudes(std::vector<float> values) {
    for (float& value : values) value = std::fabs(value);
    return values;
}

// `value` rounded up to a multiple of `step`, `fallback` for none, and never below `floor`.
double roundedUp(std::optional<float> value, double step, double fallback, double floor) {
    // With step 5, fallback 30 and floor 15, a value of 32.4 gives 35, a value of 8 gives 10 and
    // is lifted to 15, and no value gives 30.
    const double top = value ? std::ceil(*value / step) * step : fallback;
    return std::max(top, floor);
}

// A camera stream with at least `columns` columns, or null.
const SensorStream* streamOf(const SensorData& sensors, std::string_view key, std::size_t columns) {
    const SensorStream* stream = sensors[key];
    return stream && stream->columns.size() >= columns ? stream : nullptr;
}

// Sets the fields common to all lanes. The engine builders overwrite the rate afterwards, since
// their samples are not spaced by kRate.
DataLane lane(DataLaneKind kind, std::vector<float> values, ClosedRange range, std::optional<double> baseline = {}) {
    DataLane result;
    result.kind = kind;
    result.rate = kRate;
    result.values = std::move(values);
    result.range = range;
    result.baseline = baseline;
    return result;
}

// Gets the sideways angle of the mean gravity vector in each step, then corrects it for the
// mounting before filling, smoothing and choosing the range. The sign flip has to precede the
// centring, because it is decided by the raw y axis and applies to the uncentred angle.
std::optional<DataLane> lean(const SensorData& sensors, std::size_t steps) {
    const SensorStream* gravity = streamOf(sensors, "GRAV", 3);
    if (!gravity) return std::nullopt;
    const auto xyz = binVectors(*gravity, {0, 1, 2}, steps);
    const auto &x = xyz[0], &y = xyz[1], &z = xyz[2];
    std::vector<float> values(steps, kGap);
    std::vector<float> ys;
    for (std::size_t k = 0; k < steps; ++k) {
        // A step without rows is a gap in all three series, so looking at x is enough to find it.
        if (!isFinite(x[k])) continue;
        // The second argument is never negative, so the angle stays within −90° to 90° and takes
        // its sign from x. For x = 4.9, y = 8.5 and z = 0 it is about 30°.
        values[k] = std::atan2(x[k], std::sqrt(y[k] * y[k] + z[k] * z[k])) * 180.0F / kPi;
        ys.push_back(y[k]);
    }
    // A camera mounted upside down sees gravity along the other half of its y axis.
    if (const auto median = percentile(ys, 0.5); median && *median < 0) {
        for (float& value : values) value = -value;
    }
    // Takes out a constant tilt of the mount: if the middle value is 3°, every sample drops by 3°.
    // This puts the lane around its 0 baseline, which the symmetric range below depends on.
    if (const auto median = percentile(finiteValues(values), 0.5)) {
        for (float& value : values) value -= *median;
    }
    // Filling comes first because smoothing skips gaps. Held samples then take part in the
    // five-sample mean instead of standing as a flat copy of a smoothed value.
    values = smooth(fillGaps(std::move(values), kFillLimit), 2);
    // The 99.5th percentile of the size of the lean, rather than its maximum, keeps a few extreme
    // samples from flattening the rest of the chart.
    const double h = roundedUp(percentile(magnitudes(finiteValues(values)), 0.995), 5, 30, 15);
    return lane(DataLaneKind::lean, std::move(values), {-h, h}, 0);
}

std::optional<DataLane> gForce(const SensorData& sensors, std::size_t steps) {
    const SensorStream* accelerometer = streamOf(sensors, "ACCL", 3);
    if (!accelerometer) return std::nullopt;
    auto xyz = binVectors(*accelerometer, {0, 1, 2}, steps);
    // Each axis is smoothed while it still has its sign, so shaking cancels: +3 and −3 average to
    // 0. Taken after the square root below, both would count as 3 and vibration would read as
    // lasting force.
    for (auto& series : xyz) series = smooth(fillGaps(std::move(series), kFillLimit), 1);
    const auto &x = xyz[0], &y = xyz[1], &z = xyz[2];
    std::vector<float> values(steps, kGap);
    for (std::size_t k = 0; k < steps; ++k) {
        if (isFinite(x[k])) values[k] = std::sqrt(x[k] * x[k] + y[k] * y[k] + z[k] * z[k]) / kStandardGravity;
    }
    // At least 2 g is shown, and more in half-g steps: 2.3 becomes 2.5.
    const double h = roundedUp(percentile(finiteValues(values), 0.999), 0.5, 2, 2);
    return lane(DataLaneKind::gForce, std::move(values), {0, h}, 1);
}

std::optional<DataLane> audio(const SensorData& sensors, std::size_t steps) {
    const SensorStream* levels = streamOf(sensors, "AALP", 1);
    if (!levels) return std::nullopt;
    // The camera writes −127 dB and below for no reading.
    const auto level = [](float v) { return v <= -127 ? std::nullopt : std::optional(v); };
    // Readings that mean nothing are dropped before averaging, not after. Rows of −20 and −127 in
    // one step give −20, where a plain mean would give −73.5.
    DataLane result = lane(DataLaneKind::audio, fillGaps(bin(*levels, 0, steps, level), kFillLimit), {-60, 0});
    if (levels->columns.size() >= 2) result.secondary = fillGaps(bin(*levels, 1, steps, level), kFillLimit);
    if (const SensorStream* wind = streamOf(sensors, "WNDM", 2)) {
        const auto detected = bin(*wind, 0, steps);
        const auto strength = bin(*wind, 1, steps);
        std::vector<float> share(steps, kGap);
        for (std::size_t k = 0; k < steps; ++k) {
            // The flag is a mean over the step's rows, so more than half must report wind: 1, 1, 0
            // gives 0.67 and passes. A gap fails both this test and the next and stays a gap,
            // which keeps "no reading" apart from "no wind".
            if (detected[k] > 0.5F) {
                share[k] = strength[k] / 100;
            } else if (isFinite(detected[k])) {
                share[k] = 0;
            }
        }
        result.marks = fillGaps(std::move(share), kFillLimit);
    }
    return result;
}

std::optional<DataLane> scene(const SensorData& sensors, std::size_t steps) {
    const SensorStream* scenes = streamOf(sensors, "SCEN", 2);
    if (!scenes) return std::nullopt;
    std::vector<float> values(steps, kGap);
    for (std::size_t row = 0; row < scenes->count(); ++row) {
        const auto step = stepOf(scenes->times[row], steps);
        if (!step) continue;
        std::optional<std::span<const double>> likeliest;
        // An entry holds a label index and its score. The highest score wins, and the first entry
        // wins a tie. When several rows fall into one step, the last one with a usable entry
        // decides.
        for (const auto entry : scenes->entries(row)) {
            if (entry.size() >= 2 && (!likeliest || entry[1] > (*likeliest)[1])) likeliest = entry;
        }
        if (likeliest) values[*step] = static_cast<float>((*likeliest)[0]);
    }
    // Label indexes cannot be averaged, as the mean of 0 and 2 would name the unrelated label 1.
    // The most frequent index among up to 15 samples is taken instead, which removes brief
    // flickers.
    DataLane result = lane(DataLaneKind::scene, modeFilter(fillGaps(std::move(values), kFillLimit), 7), {0, 1});
    result.labels = scenes->labels;
    return result;
}

std::optional<DataLane> brightness(const SensorData& sensors, std::size_t steps) {
    const SensorStream* luma = streamOf(sensors, "YAVG", 1);
    if (!luma) return std::nullopt;
    auto values = bin(*luma, 0, steps);
    // Brings the 0 to 255 scale to the chart's 0 to 1; dividing a gap leaves it a gap.
    for (float& value : values) value /= 255;
    return lane(DataLaneKind::brightness, fillGaps(std::move(values), kFillLimit), {0, 1});
}

// An activity value in the lane's units.
double converted(DataLaneKind kind, UnitSystem units, double value) {
    if (kind == DataLaneKind::elevation) return elevation(units, value);
    if (kind == DataLaneKind::temperature) return temperature(units, value);
    return value;
}

// Of the activity kinds, only gradient has no unit here.
std::optional<std::string> unitOf(DataLaneKind kind, UnitSystem units) {
    const bool imperial = units == UnitSystem::imperial;
    switch (kind) {
    case DataLaneKind::power:
        return "W";
    case DataLaneKind::heartRate:
        return "bpm";
    case DataLaneKind::cadence:
        return "rpm";
    case DataLaneKind::elevation:
        return imperial ? "ft" : "m";
    case DataLaneKind::temperature:
        return imperial ? "°F" : "°C";
    default:
        return std::nullopt;
    }
}

// The chart's range for an activity lane, from its finite values with their 0.5 and 99.5 percentiles.
ClosedRange activityRange(DataLaneKind kind, const std::vector<float>& finite, double lo, double hi) {
    // The minimum spans keep the range from collapsing when a channel hardly changes.
    switch (kind) {
    case DataLaneKind::power:
        return {0, std::max(hi * 1.1, 100.0)};
    case DataLaneKind::heartRate:
        // Values from 90 to 170 give 85 to 175. A steady 100 gives 95 to 120, because the top is
        // at least 20 above the low value.
        return {std::max(lo - 5, 0.0), std::max(lo + 20, hi + 5)};
    case DataLaneKind::cadence:
        return {0, std::max(hi, 120.0)};
    case DataLaneKind::gradient: {
        const auto steepest = percentile(magnitudes(finite), 0.99);
        // Steep stretches count alike uphill and downhill, so 0 stays in the middle of the chart;
        // the range is never narrower than −5 to 5.
        const double b = steepest ? std::max<double>(*steepest, 5) : 10;
        return {-b, b};
    }
    default: {
        // Eight percent of the spread on either side: 100 to 350 becomes 80 to 370. The minimum of
        // 1 gives a constant 20 the range 19 to 21.
        const double margin = std::max((hi - lo) * 0.08, 1.0);
        return {lo - margin, hi + margin};
    }
    }
}

// Needs at least one RPM sample, since the result of max_element is dereferenced; the caller
// checks this.
DataLane rpmLane(const EngineAnalysis& reading) {
    std::vector<float> values(reading.rpm.size(), kGap);
    std::vector<float> filled(reading.rpm.size(), 0);
    for (std::size_t i = 0; i < reading.rpm.size(); ++i) {
        // Readings below 1 stay gaps, so the chart breaks there instead of dropping to zero.
        if (reading.rpm[i] >= 1) values[i] = static_cast<float>(reading.rpm[i]);
        // The source list may be shorter than the RPM list; samples past its end count as not
        // filled in.
        if (i < reading.source.size() && reading.source[i] == static_cast<int>(EngineAnalysis::Source::filled)) {
            filled[i] = 1;
        }
    }
    const int highest = std::max(*std::max_element(reading.rpm.begin(), reading.rpm.end()), 0);
    // The top covers both the profile's limit and the highest reading, rounded up to a whole
    // thousand: 9,200 gives 10,000.
    const double top = std::ceil(std::max<double>(reading.profile.maxRPM, highest) / 1000) * 1000;
    DataLane result = lane(DataLaneKind::rpm, std::move(values), {0, top});
    result.rate = reading.rate;
    result.marks = std::move(filled);
    result.unit = "rpm";
    return result;
}

DataLane gearLane(const EngineAnalysis& reading) {
    const bool numbered = reading.gearsNamed();
    std::vector<float> values(reading.rpm.size(), kGap);
    for (std::size_t i = 0; i < values.size() && i < reading.line.size(); ++i) {
        const int line = reading.line[i];
        // A negative or out-of-range line number means no gear for the sample, which stays a gap.
        if (line < 0 || static_cast<std::size_t>(line) >= reading.lines.size()) continue;
        const auto gear = numbered ? reading.lines[static_cast<std::size_t>(line)].gear : std::optional(line + 1);
        if (gear) values[i] = static_cast<float>(*gear);
    }
    int highest = 0;
    if (numbered) {
        for (const GearLine& line : reading.lines) highest = std::max(highest, line.gear.value_or(0));
    } else {
        highest = base::clampedCast<int>(static_cast<double>(reading.lines.size()));
    }
    // At least one gear is assumed, so the range and labels are never empty even when no line was
    // found.
    if (highest < 2) highest = 1;
    DataLane result = lane(DataLaneKind::gear, std::move(values), {0, static_cast<double>(highest)});
    result.rate = reading.rate;
    // Fills index 0 so that a gear number indexes its own label directly: gear 3 reads labels[3].
    result.labels.emplace_back();
    for (int gear = 1; gear <= highest; ++gear) {
        result.labels.push_back(numbered ? ordinal(gear) : "Gear " + std::to_string(gear));
    }
    // Negative speeds count as missing, so a single reading of 0 or more is enough to say that
    // speed was available.
    const bool hasSpeed = std::any_of(reading.speed.begin(), reading.speed.end(), [](int v) { return v >= 0; });
    result.unit = hasSpeed ? "no gears found" : "needs GPS speed";
    return result;
}

DataLane soundsLane(const EngineAnalysis& reading) {
    // The order must match the labels set below, because the enum values are stored as label
    // indexes.
    enum Sound { engine, talking, wind, other };
    std::vector<float> values;
    for (const auto& second : reading.sounds) {
        Sound sound = engine;
        // Engine wins whenever it scores 35 or more, whatever else is heard. Below that, speech is
        // tried before wind: engine 20, speech 59, wind 70 gives Wind, while speech 60 would give
        // Talking.
        if (second.engine < 35) sound = second.speech > 59 ? talking : second.wind >= 50 ? wind : other;
        values.push_back(static_cast<float>(sound));
    }
    DataLane result = lane(DataLaneKind::sounds, std::move(values), {0, 3});
    // Each entry covers a whole second, unlike the RPM and gear lanes, which run at the reading's
    // own rate.
    result.rate = 1;
    result.labels = {"Engine", "Talking", "Wind", "Other"};
    return result;
}

// NaN sorts after every number, so that a gap among the values cannot break the ordering.
bool ascending(float a, float b) { return std::isnan(b) ? !std::isnan(a) : a < b; }

}  // namespace

std::size_t steps(double seconds) {
    // 12.34 s gives 124 steps. The comparison below also sends zero, negative and NaN durations to
    // 1, so the builders never work on an empty series.
    const double count = std::ceil(seconds * kRate);
    return count >= 1 ? base::clampedCast<std::size_t>(count) : 1;
}

std::map<DataLaneKind, DataLane> make(const SensorData& sensors) {
    std::map<DataLaneKind, DataLane> lanes;
    for (const DataLaneKind kind : base::allCases<DataLaneKind>()) {
        if (auto built = make(kind, sensors)) lanes.emplace(kind, std::move(*built));
    }
    return lanes;
}

// The step count depends only on the duration, so all camera lanes are equally long and the same
// index means the same moment in each.
std::optional<DataLane> make(DataLaneKind kind, const SensorData& sensors) {
    const std::size_t count = steps(sensors.duration);
    switch (kind) {
    case DataLaneKind::lean:
        return lean(sensors, count);
    case DataLaneKind::gForce:
        return gForce(sensors, count);
    case DataLaneKind::audio:
        return audio(sensors, count);
    case DataLaneKind::scene:
        return scene(sensors, count);
    case DataLaneKind::brightness:
        return brightness(sensors, count);
    default:
        return std::nullopt;
    }
}

std::map<DataLaneKind, DataLane> make(const Activity& activity, double offset, double duration, UnitSystem units) {
    std::map<DataLaneKind, DataLane> lanes;
    const std::size_t count = steps(duration);
    for (const DataLaneKind kind : base::allCases<DataLaneKind>()) {
        const auto channel = metric(kind);
        if (!fromActivity(kind) || !channel || !activity.has(*channel)) continue;
        std::vector<float> values(count, kGap);
        for (std::size_t k = 0; k < count; ++k) {
            // Each step is looked up at its start: with an offset of 30 s, step 25 reads the
            // activity at 32.5 s.
            const auto value = activity.value(*channel, offset + static_cast<double>(k) / kRate, 10);
            if (value) values[k] = static_cast<float>(converted(kind, units, *value));
        }
        const auto finite = finiteValues(values);
        // A channel can exist and still have no values during the ride. Leaving here also
        // guarantees that the two percentiles below have a result to dereference.
        if (finite.empty()) continue;
        const double lo = *percentile(finite, 0.005);
        const double hi = *percentile(finite, 0.995);
        // The range is worked out from values already converted, so it is in the same units as the
        // samples.
        DataLane result = lane(kind, std::move(values), activityRange(kind, finite, lo, hi),
                               kind == DataLaneKind::gradient ? std::optional(0.0) : std::nullopt);
        result.unit = unitOf(kind, units);
        lanes.emplace(kind, std::move(result));
    }
    return lanes;
}

std::map<DataLaneKind, DataLane> make(const EngineAnalysis& reading) {
    std::map<DataLaneKind, DataLane> lanes;
    // Without RPM samples even the sounds lane is left out, and rpmLane relies on this check.
    if (reading.rpm.empty()) return lanes;
    lanes.emplace(DataLaneKind::rpm, rpmLane(reading));
    lanes.emplace(DataLaneKind::gear, gearLane(reading));
    if (!reading.sounds.empty()) lanes.emplace(DataLaneKind::sounds, soundsLane(reading));
    return lanes;
}

// Rows need not be in time order, since each finds its own step. The transform sees only finite
// values, and a row it drops counts in neither the sum nor the number of rows.
std::vector<float> bin(const SensorStream& stream, std::size_t column, std::size_t steps,
                       const std::function<std::optional<float>(float)>& transform) {
    std::vector<double> sums(steps, 0);
    std::vector<std::size_t> counts(steps, 0);
    for (std::size_t row = 0; row < stream.count(); ++row) {
        const auto step = stepOf(stream.times[row], steps);
        if (!step) continue;
        float v = static_cast<float>(stream.value(row, column));
        if (!isFinite(v)) continue;
        if (transform) {
            const auto changed = transform(v);
            if (!changed) continue;
            v = *changed;
        }
        sums[*step] += v;
        ++counts[*step];
    }
    std::vector<float> means(steps, kGap);
    for (std::size_t k = 0; k < steps; ++k) {
        if (counts[k] > 0) means[k] = static_cast<float>(sums[k] / static_cast<double>(counts[k]));
    }
    return means;
}

std::vector<std::vector<float>> binVectors(const SensorStream& stream, const std::vector<std::size_t>& columns,
                                           std::size_t steps) {
    std::vector<std::vector<double>> sums(columns.size(), std::vector<double>(steps, 0));
    // One count serves all columns because a row adds to every one of them or to none, so the
    // means of a step describe the same rows and still form one vector.
    std::vector<std::size_t> counts(steps, 0);
    const std::size_t highest = columns.empty() ? 0 : *std::max_element(columns.begin(), columns.end());
    for (std::size_t row = 0; row < stream.count(); ++row) {
        const auto step = stepOf(stream.times[row], steps);
        const auto cells = stream.row(row);
        // Rows too short to hold the highest requested column are skipped before any cell is read.
        if (!step || cells.size() <= highest) continue;
        for (std::size_t c = 0; c < columns.size(); ++c) sums[c][*step] += cells[columns[c]];
        ++counts[*step];
    }
    std::vector<std::vector<float>> means(columns.size(), std::vector<float>(steps, kGap));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (std::size_t k = 0; k < steps; ++k) {
            if (counts[k] > 0) means[c][k] = static_cast<float>(sums[c][k] / static_cast<double>(counts[k]));
        }
    }
    return means;
}

// With a limit of 2, the series gap, 3, gap, gap, gap, 5 becomes gap, 3, 3, 3, gap, 5. The
// allowance starts afresh at each finite value.
std::vector<float> fillGaps(std::vector<float> series, int limit) {
    std::optional<float> last;
    int filled = 0;
    for (float& value : series) {
        if (isFinite(value)) {
            last = value;
            filled = 0;
        } else if (last && filled < limit) {
            value = *last;
            ++filled;
        }
    }
    return series;
}

std::vector<float> smooth(const std::vector<float>& series, int radius) {
    if (radius <= 0 || series.size() < 2) return series;
    const auto r = static_cast<std::size_t>(radius);
    // Results go to a separate series so that each mean is taken from original values, not from
    // neighbours already smoothed. With radius 1, the series 1, gap, 4, 7 becomes 1, gap, 5.5,
    // 5.5.
    std::vector<float> smoothed(series.size(), kGap);
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (!isFinite(series[i])) continue;
        double sum = 0;
        std::size_t count = 0;
        // The window is cut off at both ends. The test before subtracting matters because the
        // index is unsigned and would wrap below 0.
        for (std::size_t j = i > r ? i - r : 0; j <= std::min(i + r, series.size() - 1); ++j) {
            if (!isFinite(series[j])) continue;
            sum += series[j];
            ++count;
        }
        smoothed[i] = static_cast<float>(sum / static_cast<double>(count));
    }
    return smoothed;
}

std::vector<float> modeFilter(const std::vector<float>& series, int radius) {
    const auto r = static_cast<std::size_t>(std::max(radius, 0));
    const std::size_t n = series.size();
    std::vector<float> filtered(n, kGap);
    // How often each finite value occurs in the window around sample i, slid along the series.
    std::map<float, std::size_t> counts;
    const auto add = [&](std::size_t j) {
        if (isFinite(series[j])) ++counts[series[j]];
    };
    const auto remove = [&](std::size_t j) {
        if (!isFinite(series[j])) return;
        // Values that have left the window are erased, so the search for the mode goes through
        // only those still in it. The lookup always succeeds because a sample is added before it
        // is removed.
        if (const auto found = counts.find(series[j]); --found->second == 0) counts.erase(found);
    };
    // Loads all but the last sample of the first window; the loop then adds the one entering on
    // the right and removes the one leaving on the left, so the window spans i − r to i + r.
    for (std::size_t j = 0; j < std::min(r, n); ++j) add(j);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + r < n) add(i + r);
        if (i > r) remove(i - r - 1);
        const float own = series[i];
        // Skipping a gap only after the window has moved keeps the counts right for the samples
        // that follow.
        if (!isFinite(own)) continue;
        float mode = own;
        std::size_t most = counts[own];
        for (const auto& [value, count] : counts) {
            // The strict comparison lets the sample's own value win a tie. Among other values tied
            // for most frequent, the smallest wins, as the map runs in ascending order.
            if (count > most) {
                mode = value;
                most = count;
            }
        }
        filtered[i] = mode;
    }
    return filtered;
}

// Takes its own copy because the selection below reorders the values.
std::optional<float> percentile(std::vector<float> values, double p) {
    if (values.empty()) return std::nullopt;
    const auto last = static_cast<std::int64_t>(values.size() - 1);
    // For 200 values and p = 0.995 the position is 198.005, so index 198 is used and only the
    // largest value lies above it. The clamp keeps the index valid for a p outside 0 to 1.
    const auto index = static_cast<std::size_t>(
        std::clamp(base::clampedRound<std::int64_t>(p * static_cast<double>(last)), std::int64_t{0}, last));
    // Only the element at this index has to be in its sorted place, so a full sort is not needed.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end(), ascending);
    return values[index];
}

}  // namespace quarrow::DataLanes
