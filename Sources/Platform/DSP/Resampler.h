#pragma once

#include <span>
#include <vector>

namespace quarrow::dsp {

/// Converts a stream of samples from one rate to another, block by block: a low-pass FIR filter, then
/// keeping every `factor`-th output when the rates are a whole multiple apart, else linear interpolation
/// between filtered samples at the fractional read position. Output sample k is centred on input
/// position k × `ratio()`. A value type used by one thread at a time; copies are independent.
class Resampler {
public:
    /// A converter from `fromRate` to `toRate` (Hz; a target below 1 counts as 1). Throws
    /// std::invalid_argument when a rate is not a finite number, the source rate is not above 0, or the
    /// source is more than 1000 times the target (a filter of over 12,000 taps).
    Resampler(double fromRate, double toRate);

    /// fromRate / toRate.
    double ratio() const { return ratio_; }
    /// The whole decimation factor when the ratio is within 1e-6 of a whole number (at least 1); 0 when the
    /// converter interpolates.
    int factor() const { return factor_; }
    /// The low-pass filter: 2h + 1 taps, h = ceil(max(ratio, 1) × 6), cut off at min(0.45 / ratio, 0.45)
    /// of the input rate.
    const std::vector<float>& taps() const { return taps_; }

    /// Takes the next block of input and returns the output it completes (possibly none).
    std::vector<float> push(std::span<const float> input);

    /// Ends the stream: pushes taps / 2 + ceil(ratio) zeros, so that the tail of the signal comes
    /// through the filter, and returns what that completes.
    std::vector<float> flush();

    /// A Hamming-windowed sinc low-pass filter of `count` taps cut off at `cutoff` cycles per input
    /// sample, scaled to a gain of 1 at 0 Hz: tap i = h(i − m) × (0.54 − 0.46 cos(2π i / (count − 1))),
    /// m = count / 2, h(0) = 2 cutoff and h(d) = sin(2π cutoff d) / (π d), computed in double precision.
    static std::vector<float> lowpass(double cutoff, int count);

private:
    int factor_ = 0;
    double ratio_ = 1;
    std::vector<float> taps_;
    std::vector<float> history_;  // input not yet consumed; starts as h zeros to centre the filter
    double phase_ = 0;            // read position into history_ on the interpolating path
};

}  // namespace quarrow::dsp
