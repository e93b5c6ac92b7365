#pragma once

#include "QuarrowKit/Core/ClosedRange.h"

#include <optional>
#include <vector>

namespace quarrow {

struct SensorData;

/// How far the picture is rolled against the true horizon over a ride: at each of `times` (seconds on the
/// ride's clock, non-decreasing) the smoothed roll in `degrees`, 0 when level. The two lists are equally
/// long. A plain value made once per ride from its gravity stream; the compositor's horizon lock reads it.
struct HorizonTrack {
    std::vector<double> times;
    std::vector<double> degrees;

    /// The track of a recording's gravity stream ("GRAV", turned by the image orientation "IORI" where the
    /// camera records one for every gravity row); nothing without at least two usable gravity rows. A
    /// camera mounted upside down gives the same sign as one mounted upright.
    static std::optional<HorizonTrack> make(const SensorData& sensors);

    /// The angles to expect between two ride times, without the extreme 2 % at either end; a span holding
    /// no sample takes the sample nearest its start. Nothing for an empty track.
    std::optional<ClosedRange> range(ClosedRange in) const;
    /// The angle at a ride time, interpolated between samples and held beyond the ends; nothing for an
    /// empty track.
    std::optional<double> tilt(double at) const;

    bool operator==(const HorizonTrack&) const = default;
};

}  // namespace quarrow
