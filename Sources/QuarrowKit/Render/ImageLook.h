#pragma once

#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Render/ImageAdjustments.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

/// A named set of colour settings: one of the built-in looks or one the user saved (kept in the
/// preferences as a JSON list).
struct ImageLook {
    std::string id;
    std::string name;  // shown to the user
    ImageAdjustments adjustments;

    ImageLook() = default;
    /// Keeps only the look keys of `adjustments`: a look never carries levelling or speed blur.
    ImageLook(std::string id, std::string name, const ImageAdjustments& adjustments);

    /// The six built-in looks, in the order they are offered.
    static const std::vector<ImageLook>& builtIn();
    /// The built-in look whose id or name, lower-cased with spaces as "-", equals the text treated the same
    /// way ("Dust cut", "DUST CUT", "dust-cut"); nothing otherwise.
    static std::optional<ImageLook> named(std::string_view text);

    /// "id", "name" and "adjustments" are all required; the adjustments are read as stored.
    static ImageLook fromJson(const base::Json& object);
    base::Json toJson() const;

    friend bool operator==(const ImageLook&, const ImageLook&) = default;
};

}  // namespace quarrow
