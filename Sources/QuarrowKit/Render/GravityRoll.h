#pragma once

#include <cstddef>
#include <optional>

namespace quarrow {

struct SensorData;
struct SensorStream;

/// How far a camera is rolled, row by row of its gravity stream: what the horizon track and the mount
/// tilt read. Refers to the streams of a `SensorData` that must outlive it.
class GravityRoll {
public:
    /// The roll of one gravity row in degrees (positive: the picture's right side down), with the row's
    /// gravity y, whose sign tells a camera mounted upside down.
    struct Reading {
        double degrees;
        double y;
    };

    /// The gravity stream ("GRAV": at least three columns and a row) with the image orientation ("IORI")
    /// where it has at least four columns and exactly as many rows; nothing without a usable gravity stream.
    static std::optional<GravityRoll> of(const SensorData& sensors);

    std::size_t count() const;
    /// The time of a row, seconds on the ride's clock.
    double time(std::size_t row) const;
    /// The row's gravity (x, y, z), turned by the row's orientation quaternion (w, x, y, z) where all four
    /// are numbers; nothing where the vector is not three numbers (missing cells count as not numbers).
    std::optional<Reading> at(std::size_t row) const;

private:
    GravityRoll(const SensorStream& gravity, const SensorStream* orientation)
        : gravity_(&gravity), orientation_(orientation) {}

    const SensorStream* gravity_;
    const SensorStream* orientation_;
};

}  // namespace quarrow
