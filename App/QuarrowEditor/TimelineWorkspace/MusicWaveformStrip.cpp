/*
 * Maps song seconds to strip points and back on one linear scale, duration seconds over spread()
 * points, and builds the bars and the window from it. Bars come in three steps: a count for the
 * width, that many peaks from the envelope, then their places on the strip. A drag keeps one piece
 * of state, the second it started from, which must be cleared with end() before the next press.
 */
#include "TimelineWorkspace/MusicWaveformStrip.h"

#include "Platform/Foundation/CheckedCast.h"

#include <algorithm>
#include <cstdint>

namespace quarrow::app {

namespace {

constexpr double kShortestWindow = 4;
constexpr double kShortestBar = 1;
// The start is kept this far before the song's end, as the song's own start offset is.
constexpr double kEndMargin = 1;

}  // namespace

double WaveformStrip::spread() const { return std::max(width, 1.0); }

// The duration must be above 0. A start 25 s into a song of 100 s, on 200 points, gives 50.
double WaveformStrip::windowStart() const { return start / duration * spread(); }

double WaveformStrip::windowEnd() const { return std::min(spread() * (start + length) / duration, spread()); }

double WaveformStrip::time(double x) const { return duration * (x / spread()); }

WaveformWindow waveformWindow(const WaveformStrip& strip) {
    const double x0 = strip.windowStart();
    const double width = std::max(strip.windowEnd() - x0, kShortestWindow);
    // A start near the song's end on a long song leaves less than the shortest window before the edge.
    return {std::max(0.0, std::min(x0, strip.spread() - width)), width};
}

int waveformBarCount(double width) { return std::max(0, base::clampedCast<int>(width * 0.5)); }

std::vector<float> waveformPeaks(std::span<const float> envelope, int count) {
    const auto c = static_cast<std::int64_t>(envelope.size());
    if (c == 0 || count <= 0) return {};
    const std::int64_t n = count;
    std::vector<float> peaks;
    peaks.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < n; ++i) {
        // Three values under five bars are read as 0, 0, 1, 1, 2. The products are 64-bit, so c *
        // i does not overflow an int.
        const std::int64_t a = c * i / n;
        const std::int64_t b = std::min(c, std::max(a + 1, c * (i + 1) / n));
        float peak = 0;
        for (std::int64_t k = a; k < b; ++k) peak = std::max(peak, envelope[static_cast<std::size_t>(k)]);
        peaks.push_back(peak);
    }
    return peaks;
}

std::vector<WaveformBar> waveformBars(std::span<const float> peaks, const WaveformStrip& strip, double height) {
    const double x0 = strip.windowStart();
    const double x1 = strip.windowEnd();
    std::vector<WaveformBar> bars;
    bars.reserve(peaks.size());
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        WaveformBar bar;
        bar.x = kWaveformBarPitch * static_cast<double>(i);
        bar.height = std::max(height * peaks[i], kShortestBar);
        bar.y = (height - bar.height) / 2;
        // Tests the bar's left edge against the playing part itself, not against the window
        // widened to 4 points.
        bar.inWindow = x0 <= bar.x && bar.x <= x1;
        bars.push_back(bar);
    }
    return bars;
}

double WindowDrag::moved(const WaveformStrip& strip, double pressX, double translation) {
    // Set once per drag, since the translation counts from the press: adding it to a start that
    // already moved would count it twice.
    if (!origin_) {
        const double pressed = strip.time(pressX);
        const bool onWindow = strip.start <= pressed && pressed <= strip.start + strip.length;
        origin_ = onWindow ? strip.start : pressed;
    }
    const double start = *origin_ + strip.duration * (translation / strip.spread());
    return std::max(std::min(start, strip.duration - kEndMargin), 0.0);
}

}  // namespace quarrow::app
