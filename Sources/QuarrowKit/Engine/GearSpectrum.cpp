/*
 * Works with RPM per m/s, a ratio that stays nearly constant while a bike holds one gear. The
 * histogram and the lookup by time both get it from `clearRatio`, so they accept frames by the
 * same rule. The other methods read the found lines and the line index stored for each frame, and
 * divide frame counts by `rate` to get seconds. Nothing here changes the analysis.
 */
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Engine/GearNumbering.h"

#include <cmath>
#include <cstdint>
#include <map>

namespace quarrow {

std::optional<double> EngineAnalysis::clearRatio(size_t frame, int minConfidence) const {
    // The four lists may differ in length, so a frame counts only where all of them reach it.
    if (frame >= speed.size() || frame >= source.size() || frame >= confidence.size() || frame >= rpm.size()) {
        return std::nullopt;
    }
    constexpr int kSlowest = 20;  // tenths of m/s: below 2 m/s the ratio says little about the gear
    if (rpm[frame] <= 0 || source[frame] != 1 || confidence[frame] < minConfidence || speed[frame] < kSlowest) {
        return std::nullopt;
    }
    // Speed is stored in tenths of m/s: 4500 RPM at 150 is 4500 / 15.0 = 300.
    return rpm[frame] / (speed[frame] / 10.0);
}

std::vector<EngineAnalysis::SpectrumBin> EngineAnalysis::gearSpectrum(double step, int minConfidence) const {
    if (!(rate > 0) || !(step > 0)) return {};
    std::map<std::int64_t, int> counts;
    for (size_t i = 0; i < rpm.size(); ++i) {
        if (const auto ratio = clearRatio(i, minConfidence)) {
            // Bins are equally wide in logarithm, not in ratio. With step 0.01 a ratio of 300 has
            // ln 5.704 and falls in bin 570, about 298.9 to 301.9. The ordered map returns bins by
            // rising ratio, and empty bins do not appear.
            ++counts[base::clampedCast<std::int64_t>(std::floor(std::log(*ratio) / step))];
        }
    }
    std::vector<SpectrumBin> bins;
    for (const auto& [k, count] : counts) {
        const double low = std::exp(step * static_cast<double>(k));
        const double high = std::exp(step * static_cast<double>(k + 1));
        // The geometric mean is the bin's middle on the log scale.
        bins.push_back({std::sqrt(low * high), low, high, count / rate});
    }
    return bins;
}

std::optional<double> EngineAnalysis::ratioAt(double t, int minConfidence) const {
    const auto frame = frameAt(t);
    if (!frame) return std::nullopt;
    return clearRatio(*frame, minConfidence);
}

std::optional<int> EngineAnalysis::foundLineNear(double ratio, double within) const {
    std::optional<int> best;
    double bestDistance = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& gearLine = lines[i];
        if (gearLine.predicted || !(gearLine.rpmPerMps > 0)) continue;
        const double distance = GearNumbering::logDistance(ratio, gearLine.rpmPerMps);
        // A NaN distance passes the first comparison, so the finite check has to reject it.
        if (distance > within || !std::isfinite(distance)) continue;
        if (!best || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

double EngineAnalysis::secondsOnLine(int index) const {
    if (!(rate > 0)) return 0;
    return static_cast<double>(std::count(line.begin(), line.end(), index)) / rate;
}

std::optional<std::pair<double, double>> EngineAnalysis::longestStretchOnLine(int index) const {
    if (!(rate > 0)) return std::nullopt;
    size_t bestStart = 0;
    size_t bestLength = 0;
    for (size_t i = 0; i < line.size();) {
        if (line[i] != index) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && line[i] == index) ++i;
        // Strictly longer, so the earliest of equal stretches wins.
        if (i - start > bestLength) {
            bestStart = start;
            bestLength = i - start;
        }
    }
    if (bestLength == 0) return std::nullopt;
    // The end is the last frame's own time: frames 20 to 29 at rate 10 give 2.0 to 2.9.
    return std::pair{static_cast<double>(bestStart) / rate, static_cast<double>(bestStart + bestLength - 1) / rate};
}

}  // namespace quarrow
