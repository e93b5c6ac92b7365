#pragma once

// The music section's waveform strip without its pixels: the loudness bars drawn from a song's envelope,
// the window over the part of the song that plays, and the drag that moves it.

#include <optional>
#include <span>
#include <vector>

namespace quarrow::app {

/// The strip as laid out: its width in points and the part of the song that plays, in song seconds.
struct WaveformStrip {
    double width = 0;
    double duration = 0;  // the song's length; above 1 s for a loaded song
    double start = 0;     // where the part that plays begins
    double length = 0;    // how much of the song plays

    /// The width the times are spread over: at least 1, so a strip not laid out yet divides by nothing.
    double spread() const;
    /// Where the part that plays begins and ends on the strip; the end never past the strip's right edge.
    double windowStart() const;
    double windowEnd() const;
    /// The song second under `x`.
    double time(double x) const;
};

/// The outlined window: at least 4 points wide, so a short part stays visible and can be grabbed, and
/// moved left where needed to stay within the strip.
struct WaveformWindow {
    double x = 0;
    double width = 0;
    friend bool operator==(const WaveformWindow&, const WaveformWindow&) = default;
};
WaveformWindow waveformWindow(const WaveformStrip& strip);

/// One bar every 2 points, 1.5 points wide.
inline constexpr double kWaveformBarPitch = 2;
inline constexpr double kWaveformBarWidth = 1.5;
/// How many bars a strip of `width` points holds: half its width, whole bars only.
int waveformBarCount(double width);

/// The loudest envelope value under each of `count` bars. The envelope is spread over the bars in whole
/// values: bar i takes values c·i/count up to c·(i+1)/count, and at least one, so with fewer values than
/// bars neighbouring bars repeat a value. Empty for an empty envelope or no bars.
std::vector<float> waveformPeaks(std::span<const float> envelope, int count);

/// A bar as drawn: centred vertically, at least 1 point high, in the accent colour inside the window.
struct WaveformBar {
    double x = 0;
    double y = 0;
    double height = 0;
    bool inWindow = false;
    friend bool operator==(const WaveformBar&, const WaveformBar&) = default;
};
/// The bars of `peaks` (from `waveformPeaks`) on `strip`, `height` points high.
std::vector<WaveformBar> waveformBars(std::span<const float> peaks, const WaveformStrip& strip, double height);

/// One drag on the strip, from press to release; a press without movement counts as a drag too. A press on
/// the window moves the window with the pointer; a press beside it first puts the window's start under the
/// pointer. The start never goes past one second before the song's end, nor before its beginning.
class WindowDrag {
public:
    /// The start asked for when the pointer, pressed at `pressX`, has moved `translation` points across.
    double moved(const WaveformStrip& strip, double pressX, double translation);
    void end() { origin_.reset(); }
    /// The song second the running drag started from; none between drags.
    const std::optional<double>& origin() const { return origin_; }

private:
    std::optional<double> origin_;
};

}  // namespace quarrow::app
