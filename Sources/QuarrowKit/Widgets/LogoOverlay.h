#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/JsonFwd.h"
#include "Platform/Foundation/StoredEnum.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// The user's logo stamped over every rendered frame: which image file, in which corner, how large and how
/// opaque. Values are kept as stored; placement makes them safe (`LogoPainter`).
struct LogoOverlay {
    enum class Position { topLeft, topRight, bottomLeft, bottomRight, center };

    /// The sizes the inspector offers; placement clamps `size` into them.
    static constexpr double kMinSize = 0.05;
    static constexpr double kMaxSize = 0.6;

    std::string path;
    /// The platform's bookmark of the file, carried through unchanged. Linux has no bookmarks, so it never
    /// resolves and `path` is what is used.
    std::optional<std::vector<std::uint8_t>> bookmark;
    Position position = Position::topLeft;
    double size = 0.18;    // the long side as a fraction of the frame's shorter side
    double opacity = 1.0;  // 0 invisible … 1 opaque

    /// The file name shown in the inspector: the last component of `path`.
    std::string name() const;
    /// The file to read.
    std::filesystem::path url() const { return path; }
    /// The logo's picture for the inspector's preview (`LogoPainter::load` of `url`); null when the file
    /// cannot be read.
    std::shared_ptr<const base::Bitmap> sourceImage() const;

    /// "path" is required; "bookmark" (Base64) is written only when present; "position", "size" and
    /// "opacity" default when missing. Throws `DataError` for a wrong type or an unknown position.
    static LogoOverlay fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const LogoOverlay&) const = default;
};

constexpr std::array<base::EnumCase<LogoOverlay::Position>, 5> enumCases(LogoOverlay::Position) {
    using enum LogoOverlay::Position;
    return {{{topLeft, "topLeft", "Top left"},
             {topRight, "topRight", "Top right"},
             {bottomLeft, "bottomLeft", "Bottom left"},
             {bottomRight, "bottomRight", "Bottom right"},
             {center, "center", "Center"}}};
}

/// The position a command-line text names, in any letter case, with "_" read as "-" ("Bottom_Right", "TL",
/// "middle").
std::optional<LogoOverlay::Position> logoPositionFromCliName(std::string_view text);

}  // namespace quarrow
