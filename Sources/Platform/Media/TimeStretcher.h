#pragma once

// Internal to Platform/Media.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace quarrow::media::detail {

/// Changes the speed of 48 kHz stereo float sound without changing its pitch, through libavfilter's
/// `atempo` (chained where the speed lies outside the filter's range of 0.5 to 100). Sound goes in with
/// `push`, comes out with `pull`, about 1/speed times as much; `finish` lets the last of it out. Not
/// thread-safe.
class TimeStretcher {
public:
    /// `speed` > 0: 2 plays twice as fast, 0.5 at half speed. Throws std::runtime_error when libavfilter
    /// refuses the filter.
    explicit TimeStretcher(double speed);
    ~TimeStretcher();
    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    /// Interleaved left, right samples.
    void push(std::span<const float> samples);
    /// No more sound comes.
    void finish();
    bool isFinished() const;
    /// Copies up to out.size() / 2 frames of stretched sound into `out`; the number of frames copied.
    std::size_t pull(std::span<float> out);

private:
    struct Graph;
    void drain();

    std::unique_ptr<Graph> graph_;
    std::vector<float> ready_;  // stretched, not yet pulled
    std::size_t readyOffset_ = 0;
};

}  // namespace quarrow::media::detail
