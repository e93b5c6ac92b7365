#pragma once

#include <vector>

namespace quarrow {
namespace media {
class AudioMixInputParameters;
}

/// The loudness of one audio track over a montage: (time, gain) points joined by straight lines. Two points
/// at one time make a jump. A plain value, read from any thread.
struct GainCurve {
    struct Point {
        double t = 0;  // seconds of montage time
        double g = 1;  // linear gain: 1 unchanged, 0 silent

        friend bool operator==(const Point&, const Point&) = default;
    };

    /// In ascending time; not sorted here, makers hand them in order.
    std::vector<Point> points;

    /// The gain at `at`: the first or last gain outside the points, 1 for an empty curve; exactly at a
    /// jump, the gain the curve reaches it with.
    double value(double at) const;

    /// The product of both curves at every time either has a point. Where either jumps, the product jumps
    /// too: it gets the products of the gains before and after the jump at that time.
    GainCurve multiplied(const GainCurve& other) const;

    /// Writes the curve into a track's mix parameters: the first gain at time zero, a ramp between
    /// neighbouring points more than 0.1 ms apart, and a jump to the later gain between closer ones. An
    /// empty curve writes nothing (the track keeps the volume 1).
    void apply(media::AudioMixInputParameters& parameters) const;

    friend bool operator==(const GainCurve&, const GainCurve&) = default;

private:
    // The gain just after `at`: the gain the curve leaves a jump with.
    double valueAfter(double at) const;
};

}  // namespace quarrow
