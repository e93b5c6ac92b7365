/*
 * Converts sample rates over a stream cut into blocks. The constructor fixes the ratio, the filter
 * and which of two paths `push` takes; `history_` and `phase_` then carry unread input and the
 * read position from one call to the next, so block boundaries leave no seam. `flush` is a last
 * `push` of zeros.
 */
#include "Platform/DSP/Resampler.h"

#include "Platform/DSP/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quarrow::dsp {

Resampler::Resampler(double fromRate, double toRate) {
    if (!std::isfinite(fromRate) || !std::isfinite(toRate) || fromRate <= 0) {
        throw std::invalid_argument("a sample rate that is not a positive number");
    }
    ratio_ = fromRate / std::max(toRate, 1.0);
    if (ratio_ > 1000) throw std::invalid_argument("a rate conversion beyond 1000 to 1");
    // For 48000 to 16000 Hz the ratio is 3, so half is 18, the filter has 37 taps and the cutoff
    // is 0.15.
    const int half = static_cast<int>(std::ceil(std::max(ratio_, 1.0) * 6));
    taps_ = lowpass(std::min(0.45 / ratio_, 0.45), 2 * half + 1);
    history_.assign(static_cast<std::size_t>(half), 0.0f);
    const double whole = std::round(ratio_);
    factor_ = std::abs(ratio_ - whole) < 1e-6 ? std::max(static_cast<int>(whole), 1) : 0;
}

std::vector<float> Resampler::push(std::span<const float> input) {
    history_.insert(history_.end(), input.begin(), input.end());
    if (history_.size() < taps_.size()) return {};
    if (factor_ > 0) {
        std::vector<float> out = decimate(history_, factor_, taps_);
        // Only the inputs that outputs have stepped past go; the rest overlap the next output.
        // With factor 3, 37 taps and 40 samples, 2 outputs drop 6 samples and keep 34.
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(out.size()) * factor_);
        return out;
    }
    const std::vector<float> filtered = decimate(history_, 1, taps_);
    const double last = static_cast<double>(filtered.size());
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(last / ratio_) + 1);
    double position = phase_;
    // Interpolation reads filtered[i + 1], so a position without a right-hand neighbour waits for
    // the next block.
    while (position + 1 < last) {
        const auto i = static_cast<std::size_t>(position);
        const auto fraction = static_cast<float>(position - static_cast<double>(i));
        out.push_back((1 - fraction) * filtered[i] + fraction * filtered[i + 1]);
        position += ratio_;
    }
    // Whole samples leave the history and the fraction stays in `phase_`: ratio 1.5 over 5
    // filtered values reads at 0, 1.5 and 3, stops at 4.5, drops 4 and keeps 0.5.
    const std::size_t drop = std::min(history_.size(), static_cast<std::size_t>(position));
    history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop));
    phase_ = position - static_cast<double>(drop);
    return out;
}

std::vector<float> Resampler::flush() {
    const std::vector<float> zeros(taps_.size() / 2 + static_cast<std::size_t>(std::ceil(ratio_)), 0.0f);
    return push(zeros);
}

std::vector<float> Resampler::lowpass(double cutoff, int count) {
    if (count <= 0) return {};
    const int middle = count / 2;
    std::vector<float> taps(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int d = i - middle;
        // At the centre the sinc is 0 / 0, so its limit is used.
        const double ideal = d == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * d) / (std::numbers::pi * d);
        const double window = count > 1 ? 0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (count - 1)) : 1.0;
        taps[i] = static_cast<float>(ideal * window);
    }
    float sum = 0;
    for (const float tap : taps) sum += tap;
    for (float& tap : taps) tap /= sum;
    return taps;
}

}  // namespace quarrow::dsp
