#pragma once

#include "Platform/Foundation/JsonFwd.h"

namespace quarrow {

/// The margins of an output frame kept free of widgets and the logo, each a fraction of the frame: `top`
/// and `bottom` of its height, `left` and `right` of its width.
struct Insets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    static constexpr Insets zero() { return {}; }
    /// The margin for the platforms' vertical full-screen players, whose captions and buttons sit at the
    /// bottom and right.
    static constexpr Insets verticalSocial() { return {0.11, 0.04, 0.20, 0.13}; }

    /// All four keys are written and all four are required.
    static Insets fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const Insets&, const Insets&) = default;
};

}  // namespace quarrow
