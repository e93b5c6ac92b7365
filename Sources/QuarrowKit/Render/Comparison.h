#pragma once

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Render/CompareMode.h"

#include <array>
#include <cstddef>
#include <optional>

namespace quarrow::CompositionFactory {

/// The two lanes of a comparison, A first, and the line drawn between them; output pixels, origin at the
/// top left.
struct CompareLanes {
    std::array<base::Rect, 2> lanes;
    base::Rect divider;
};

/// Splits the output frame in two halves of whole pixels (on an odd size lane A gets the extra pixel),
/// with a divider of max(width / 640, 2) pixels, rounded, centred on the split. The application draws its
/// crop frames over the preview by these rectangles.
CompareLanes compareLanes(base::Size renderSize, CompareLayout layout);

/// The maps from comparison time to each ride's time. A race plays both rides in real time from their
/// aligned starts for as long as both have footage; position-locked plays A in real time and keeps B at
/// A's place on the route, sampled every 0.5 s. `maxDuration` (negative counts as 0) cuts both: B then
/// ends at its last point not later than A's end, keeping at least two points. The comparison lasts as
/// long as map A.
RideAlignment::TimeMaps compareMaps(const RideAlignment& alignment, CompareMode mode,
                                    std::optional<double> maxDuration);

/// Whose camera sound a comparison plays: 0 for ride A, 1 for ride B, none for silence. A position-locked
/// comparison never plays B's warped sound: it plays A's unless the sound is off.
std::optional<std::size_t> compareSound(CompareMode mode, CompareAudio audio);

}  // namespace quarrow::CompositionFactory
