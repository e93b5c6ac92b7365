#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Graphics/Color.h"

#include <optional>
#include <string_view>

namespace quarrow {

/// An sRGB colour with alpha, each component meant to lie in 0 … 1 and kept as given (never clamped).
struct OverlayColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    static const OverlayColor orange;
    static const OverlayColor cyan;
    static const OverlayColor white;

    /// A six-digit hexadecimal colour ("#FF7A1A", "ff7a1a", with spaces or tabs around it); alpha 1.
    static std::optional<OverlayColor> fromHex(std::string_view text);

    /// This colour with another alpha.
    OverlayColor alpha(double alpha) const { return {r, g, b, alpha}; }

    /// The colour to draw with: the four components as stored (drawing limits them to 0 … 1).
    gfx::Color cgColor() const { return {r, g, b, a}; }

    /// The four keys "r", "g", "b", "a", all written and all required.
    static OverlayColor fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const OverlayColor&) const = default;
};

inline constexpr OverlayColor OverlayColor::orange{1.0, 0.478, 0.102, 1.0};
inline constexpr OverlayColor OverlayColor::cyan{0.133, 0.827, 0.933, 1.0};
inline constexpr OverlayColor OverlayColor::white{1.0, 1.0, 1.0, 1.0};

}  // namespace quarrow
