#pragma once

#include <optional>
#include <span>

namespace quarrow::dsp {

namespace detail {
struct FFTPlan;
}

/// The forward FFT of real signals of one length, giving the magnitude spectra of windowed frames.
///
/// FFTW's planner is not thread-safe, so plans are made once per length for the whole process, under one
/// lock, and kept until it ends; a transform runs FFTW's new-array execution on buffers of the calling
/// thread. A `RealFFT` is a small value: copy it, share it and use it from any number of threads at once.
/// Plans are made with FFTW_ESTIMATE, never measured, so that a spectrum does not depend on the timing
/// of the run that made the plan.
class RealFFT {
public:
    /// The transform of `length` points: an even number from 2 to 2^24. Absent for any other length, or
    /// when FFTW cannot plan it.
    static std::optional<RealFFT> make(int length);

    int length() const { return length_; }
    /// How many magnitudes a transform gives: length / 2, bin j lying at j × (sample rate) / length.
    int binCount() const { return length_ / 2; }

    /// The magnitude spectrum of `samples`, multiplied point by point by `window` when one is given and
    /// zero-padded to `length()`, in the scale of the packed real FFT that the analyses were tuned on:
    /// out[0] = 0 (where the packed DC and Nyquist values sit) and out[j] = 2 |X_j| for 0 < j < length / 2,
    /// X being the plain DFT Σ x_n e^(−2πi jn / length). Throws std::invalid_argument when `samples` is
    /// longer than `length()`, `window` is neither empty nor as long as `samples`, or `out` does not
    /// hold `binCount()` values.
    void magnitudes(std::span<const float> samples, std::span<const float> window, std::span<float> out) const;

private:
    RealFFT(int length, const detail::FFTPlan* plan) : length_(length), plan_(plan) {}

    int length_;
    const detail::FFTPlan* plan_;  // owned by the process-wide plan table, which never frees it
};

}  // namespace quarrow::dsp
