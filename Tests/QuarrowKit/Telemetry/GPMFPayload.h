/*
 * Wraps `GPMFEncoder` calls in short functions that return byte vectors, so that a test can nest
 * leaves in streams and streams in a device within one expression.
 */
#pragma once

// Building blocks of camera metadata payloads for tests, written with `GPMFEncoder`.

#include "QuarrowKit/Telemetry/GPMF.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarrow::testing::gpmf {

using Bytes = std::vector<std::uint8_t>;

// The left side is taken by value, so named operands stay unchanged.
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes numbers(std::string_view key, char type, int perSample, const std::vector<double>& values) {
    return GPMFEncoder::leaf(key, type, perSample, values);
}
inline Bytes text(std::string_view key, std::string_view value, char type = 'c') {
    return GPMFEncoder::string(key, value, type);
}
inline Bytes stream(const std::vector<Bytes>& records) { return GPMFEncoder::nested("STRM", records); }
inline Bytes device(const std::vector<Bytes>& records) { return GPMFEncoder::nested("DEVC", records); }

}  // namespace quarrow::testing::gpmf
