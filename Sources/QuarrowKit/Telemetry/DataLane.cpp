/*
 * Turns a series of samples taken at a fixed rate into single values, extremes and short texts.
 * Sample k stands for the time from k / `rate` up to (k + 1) / `rate`, and a sample that is not
 * finite is a gap. Lookups at one moment go through `index`, those over a span through
 * `samplesOf`, and `summary` works on the finite samples of the whole lane. For scenes, gears and
 * sounds the sample is itself an index into `labels`.
 */
#include "QuarrowKit/Telemetry/DataLane.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/Ordinal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace quarrow {
namespace {

constexpr std::string_view kGap = "—";

bool isFinite(float value) { return std::isfinite(value); }

/// Samples `first` up to, not including, `last` of a series of `count` for the span `from` … `to`.
std::pair<std::size_t, std::size_t> samplesOf(double from, double to, double rate, std::size_t count) {
    // Rounds outwards, so that samples the span only partly covers count too: 1.25 s to 1.55 s at
    // 10 samples a second becomes 12.5 to 15.5, which takes samples 12 to 15.
    const auto start = std::max<std::int64_t>(0, base::clampedCast<std::int64_t>(std::floor(from * rate)));
    auto end = base::clampedCast<std::int64_t>(std::ceil(to * rate));
    // A span without width still gets the sample it lies in: from 2 s to 2 s at 10 a second, start
    // and end are both 20, and the end becomes 21.
    if (end < start + 1) end = start + 1;
    end = std::min(end, static_cast<std::int64_t>(count));
    if (start >= end) return {0, 0};
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

std::vector<float> finiteSamples(const std::vector<float>& values) {
    std::vector<float> finite;
    finite.reserve(values.size());
    for (const float value : values) {
        if (isFinite(value)) finite.push_back(value);
    }
    return finite;
}

std::int64_t rounded(double value) { return base::clampedRound<std::int64_t>(value); }

std::string percent(double fraction) { return std::to_string(rounded(fraction * 100)) + "%"; }

enum class ShareOrder { mostFirst, lowestValueFirst };

/// How often each value (truncated to an integer) occurs among `finite`, as "<label> <percent>%" entries
/// joined by " · ": at most `limit` values in the given order, those that round to 0 % left out.
template <class Name>
std::string shares(const std::vector<float>& finite, ShareOrder order, std::size_t limit, Name name) {
    // The map keeps the values in ascending order, so `lowestValueFirst` needs no sorting, and the
    // stable sort below leaves equally frequent values with the lower one first.
    std::map<int, std::size_t> counts;
    for (const float value : finite) ++counts[base::clampedCast<int>(value)];
    std::vector<std::pair<int, std::size_t>> entries(counts.begin(), counts.end());
    if (order == ShareOrder::mostFirst) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
    }
    std::string text;
    // The limit counts entries before the small ones are dropped: a value seen 3 times in 1000
    // samples rounds to 0 % and is left out, but still uses up its place.
    for (std::size_t k = 0; k < std::min(limit, entries.size()); ++k) {
        const auto [value, count] = entries[k];
        const auto share = rounded(static_cast<double>(count) / static_cast<double>(finite.size()) * 100);
        if (share == 0) continue;
        if (!text.empty()) text += " · ";
        text += name(value) + " " + std::to_string(share) + "%";
    }
    return text;
}

// `finite` must not be empty, as the sum is divided by its size.
double mean(const std::vector<float>& finite) {
    double sum = 0;
    for (const float value : finite) sum += value;
    return sum / static_cast<double>(finite.size());
}

}  // namespace

std::optional<std::size_t> DataLane::index(double at) const {
    const double step = std::floor(at * rate);
    // Checked while still a double, so that a time far out of range is turned away before the
    // cast. The negated test also catches a time that is not a number. At 10 samples a second,
    // 0.37 s gives step 3.
    if (!(step >= 0) || step >= static_cast<double>(count())) return std::nullopt;
    return static_cast<std::size_t>(step);
}

std::optional<float> DataLane::value(double at) const {
    const auto i = index(at);
    if (!i || !isFinite(values[*i])) return std::nullopt;
    return values[*i];
}

std::optional<std::pair<float, float>> DataLane::extent(double from, double to) const {
    const auto [first, last] = samplesOf(from, to, rate, values.size());
    std::optional<std::pair<float, float>> found;
    for (std::size_t i = first; i < last; ++i) {
        const float v = values[i];
        if (!isFinite(v)) continue;
        found = found ? std::pair(std::min(found->first, v), std::max(found->second, v)) : std::pair(v, v);
    }
    return found;
}

std::optional<float> DataLane::peak(const std::optional<std::vector<float>>& series, double from, double to) const {
    if (!series) return std::nullopt;
    // Bounded by the length of `series` itself, which need not match that of `values`; the rate is
    // shared.
    const auto [first, last] = samplesOf(from, to, rate, series->size());
    std::optional<float> found;
    for (std::size_t i = first; i < last; ++i) {
        const float v = (*series)[i];
        if (isFinite(v) && (!found || v > *found)) found = v;
    }
    return found;
}

std::string DataLane::label(float value) const {
    // The cast drops the fraction, so 2.9 picks label 2. Values outside the list, negative or too
    // large, read "?".
    const int i = base::clampedCast<int>(value);
    if (i < 0 || static_cast<std::size_t>(i) >= labels.size()) return "?";
    return labels[static_cast<std::size_t>(i)];
}

std::string DataLane::text(double at) const {
    const auto i = index(at);
    if (!i || !isFinite(values[*i])) return std::string(kGap);
    const float sample = values[*i];
    const double v = sample;
    // The marks are single precision like the samples, so their thresholds are too: a wind share stored as
    // 0.05 is not above 0.05.
    const auto mark = [&]() -> std::optional<float> {
        if (!marks || *i >= marks->size()) return std::nullopt;
        return (*marks)[*i];
    }();
    switch (kind) {
    case DataLaneKind::lean: {
        // Rounding comes before the side is chosen, so -0.4 reads "0°" with no side, while -12.6
        // reads "13° left".
        const auto degrees = rounded(std::abs(v));
        if (degrees == 0) return "0°";
        return std::to_string(degrees) + "° " + (v > 0 ? "right" : "left");
    }
    case DataLaneKind::gForce:
        return base::formatted("%.2f g", v);
    case DataLaneKind::audio: {
        std::string text = base::formatted("%.0f dB", v);
        if (mark && isFinite(*mark) && *mark > 0.05f) {
            text += " · wind " + std::to_string(rounded(*mark * 100.0f)) + "%";
        }
        return text;
    }
    case DataLaneKind::scene:
        return sceneName(label(sample));
    case DataLaneKind::brightness:
        return percent(v);
    case DataLaneKind::gradient:
        return base::formatted("%.1f %%", v);
    case DataLaneKind::rpm:
        // A mark that is not a number fails the comparison and adds nothing.
        return number(v) + " rpm" + (mark && *mark > 0.5f ? " (from gear)" : "");
    case DataLaneKind::gear:
    case DataLaneKind::sounds:
        return label(sample);
    case DataLaneKind::power:
    case DataLaneKind::heartRate:
    case DataLaneKind::cadence:
    case DataLaneKind::elevation:
    case DataLaneKind::temperature:
        return number(v) + " " + unit.value_or("");
    }
    return std::string(kGap);
}

std::string DataLane::summary() const {
    const auto finite = finiteSamples(values);
    if (finite.empty()) {
        // An empty gear lane shows its unit as the whole summary, in place of "no data".
        if (kind == DataLaneKind::gear && unit) return *unit;
        return "no data";
    }
    const auto [low, high] = std::minmax_element(finite.begin(), finite.end());
    const double min = *low;
    const double max = *high;
    const std::string unitText = unit.value_or("");
    const auto labelled = [this](int value) { return label(static_cast<float>(value)); };
    switch (kind) {
    case DataLaneKind::lean:
        return std::to_string(rounded(std::abs(min))) + "° left … " + std::to_string(rounded(max)) + "° right";
    case DataLaneKind::gForce:
        return base::formatted("peak %.1f g", max);
    case DataLaneKind::audio: {
        // The peak comes from the secondary series when that has a finite sample, otherwise from
        // the lane's own values.
        const auto peaks = secondary ? finiteSamples(*secondary) : std::vector<float>();
        return base::formatted("peak %.0f dB", peaks.empty() ? max : *std::max_element(peaks.begin(), peaks.end()));
    }
    case DataLaneKind::scene:
        return shares(finite, ShareOrder::mostFirst, 3, [&](int value) { return sceneName(labelled(value)); });
    case DataLaneKind::brightness:
        return "average " + percent(mean(finite));
    case DataLaneKind::power:
    case DataLaneKind::heartRate:
    case DataLaneKind::cadence:
        return "avg " + number(mean(finite)) + " · max " + number(max) + " " + unitText;
    case DataLaneKind::elevation:
    case DataLaneKind::temperature:
        return number(min) + " – " + number(max) + " " + unitText;
    case DataLaneKind::gradient:
        return base::formatted("%.0f %% … %.0f %%", min, max);
    case DataLaneKind::rpm: {
        auto sorted = finite;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        // Leaves out roughly the highest half percent, so that a few stray spikes do not set the
        // top: of 300 samples, 298.5 gives index 298, one below the highest. With 100 samples,
        // 99.5 gives index 99, the highest itself. The median of an even count is the upper of the
        // two middle samples.
        const auto top = std::min(n - 1, static_cast<std::size_t>(std::floor(static_cast<double>(n) * 0.995)));
        return "median " + number(sorted[n / 2]) + " · top " + number(sorted[top]) + " rpm";
    }
    case DataLaneKind::gear:
        return shares(finite, ShareOrder::lowestValueFirst, 4, labelled);
    case DataLaneKind::sounds:
        return shares(finite, ShareOrder::mostFirst, 4, labelled);
    }
    return "no data";
}

std::string DataLane::sceneName(std::string_view code) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"VEGE", "Vegetation"}, {"URBA", "Urban"}, {"WATR", "Water"},
        {"SNOW", "Snow"},       {"BEAC", "Beach"}, {"INDO", "Indoor"},
    };
    for (const auto& [known, name] : kNames) {
        if (known == code) return std::string(name);
    }
    // A code without a name is shown as it is, and so is the "?" that `label` gives.
    return std::string(code);
}

// The namespace is needed: a bare `ordinal` would find this method and call itself without end.
std::string DataLane::ordinal(int number) { return quarrow::ordinal(number); }

std::string DataLane::number(double value) {
    // Adding 0 turns a rounded -0 into 0, which would otherwise read "-0".
    const double whole = std::round(value) + 0.0;
    std::string text = base::groupedInteger(whole);
    // Plain digits without grouping, for when `groupedInteger` gives no text.
    if (text.empty()) text = std::to_string(base::clampedCast<std::int64_t>(whole));
    return text;
}

}  // namespace quarrow
