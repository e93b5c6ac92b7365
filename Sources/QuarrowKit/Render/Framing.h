#pragma once

#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Core/ClosedRange.h"

#include <map>
#include <string>

namespace quarrow {

/// Which part of a source fills a picture area of another shape: a pan and a zoom over the smallest
/// enlargement that covers the area. Stored values are kept as they are; the operations limit the pans
/// to −1 … 1 and the zoom to `zoomRange` where they use them.
struct Framing {
    double x = 0;     // −1 shows the source's left edge, 0 centres, 1 its right edge
    double y = 0;     // −1 shows the source's top edge, 0 centres, 1 its bottom edge
    double zoom = 1;  // enlargement over the fill size

    static constexpr ClosedRange zoomRange{1, 4};
    static constexpr Framing centered() { return {}; }

    bool isCentered() const;

    /// The part of a `source`-sized picture that a `frame`-sized area shows, in source pixels from its
    /// top-left corner; the whole source when either size is not positive.
    base::Rect visibleRect(base::Size source, base::Size frame) const;
    /// The framing after the picture was dragged by `by` (in the units of `frame`): the picture follows
    /// the pointer, and one full slack of movement spans the whole pan range. An axis without slack keeps
    /// its pan.
    Framing dragged(base::Size by, base::Size source, base::Size frame) const;
    /// The same pan with the zoom limited to `zoomRange`.
    Framing zoomed(double to) const;

    /// "x", "y" and "zoom" are always written and all required; they are read as stored.
    static Framing fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const Framing&, const Framing&) = default;
};

/// A clip's framing per output shape, so that one clip can be exported in several shapes. A shape without
/// an entry is shown centred, and a centred framing is never stored.
struct FramingSet {
    std::map<std::string, Framing> byShape;  // by `key`

    /// The shape of an output size: width over height with two decimals ("1.78", "0.56"); "1.00" when the
    /// height is not positive.
    static std::string key(base::Size output);

    /// The framing stored for the shape of `output`, or `Framing::centered()`.
    Framing operator[](base::Size output) const;
    /// Stores the framing for the shape of `output`, or removes the shape's entry when it is centred.
    void set(base::Size output, const Framing& framing);

    /// The one key "byShape" is always written and required.
    static FramingSet fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const FramingSet&, const FramingSet&) = default;
};

}  // namespace quarrow
