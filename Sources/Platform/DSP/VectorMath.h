#pragma once

#include <span>
#include <vector>

namespace quarrow::dsp {

// The vector arithmetic of the engine, sound and music analyses. Sums run in single precision over several
// lanes at once, as the vector library the analyses were tuned on does. Pure functions, safe from any
// thread.

/// Mean of the squares; 0 for no samples.
float meanSquare(std::span<const float> samples);

/// Root mean square; 0 for no samples.
float rms(std::span<const float> samples);

/// Σ a[i] × b[i]. Throws std::invalid_argument when the two differ in length.
float dot(std::span<const float> a, std::span<const float> b);

/// The decimating FIR filter: out[k] = Σ over j < taps of input[k × factor + j] × taps[j] (the taps are
/// not reversed), for every k whose taps lie wholly inside the input: (input − taps) / factor + 1 values,
/// none when the input is shorter than the taps. A factor of 1 filters without decimating. Throws
/// std::invalid_argument for a factor below 1 or no taps.
std::vector<float> decimate(std::span<const float> input, int factor, std::span<const float> taps);

}  // namespace quarrow::dsp
