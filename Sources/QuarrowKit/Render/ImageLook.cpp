/*
 * Holds the built-in looks and turns looks into and out of JSON. Text lookup folds case and spaces
 * with one helper and scans the built-in list, so a look the user saved is not found that way.
 * Reading and writing share a single field table, which keeps the two directions in step.
 */
#include "QuarrowKit/Render/ImageLook.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/RecordFields.h"

#include <algorithm>
#include <utility>

namespace quarrow {
namespace {

// Only spaces become hyphens, one for one: "Dust cut" gives "dust-cut", while two spaces give two
// hyphens.
std::string lookKey(std::string_view text) {
    std::string key = base::lowercased(text);
    std::replace(key.begin(), key.end(), ' ', '-');
    return key;
}

constexpr auto kFields = record::Fields<ImageLook>()
                             .required("id", &ImageLook::id)
                             .required("name", &ImageLook::name)
                             .required("adjustments", &ImageLook::adjustments);

}  // namespace

// Inside the initialisers `adjustments` means the parameter, so the member receives the filtered
// copy.
ImageLook::ImageLook(std::string id, std::string name, const ImageAdjustments& adjustments)
    : id(std::move(id)), name(std::move(name)), adjustments(adjustments.colorOnly()) {}

const std::vector<ImageLook>& ImageLook::builtIn() {
    using Key = ImageAdjustments::Key;
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<ImageLook> looks = {
        {"natural", "Natural",
         ImageAdjustments::fromKeys({{Key::exposure, 0.1}, {Key::contrast, 8}, {Key::vibrance, 12}, {Key::dehaze, 8}})},
        {"vivid", "Vivid",
         ImageAdjustments::fromKeys({{Key::contrast, 22},
                                     {Key::saturation, 15},
                                     {Key::vibrance, 30},
                                     {Key::sharpness, 20},
                                     {Key::dehaze, 15}})},
        {"dust-cut", "Dust cut",
         ImageAdjustments::fromKeys({{Key::contrast, 14},
                                     {Key::shadows, 12},
                                     {Key::highlights, -15},
                                     {Key::vibrance, 18},
                                     {Key::dehaze, 45},
                                     {Key::temperature, -8}})},
        {"warm", "Warm",
         ImageAdjustments::fromKeys({{Key::temperature, 30}, {Key::contrast, 10}, {Key::vibrance, 10}})},
        {"cool", "Cool", ImageAdjustments::fromKeys({{Key::temperature, -28}, {Key::contrast, 10}, {Key::tint, -4}})},
        {"mono", "Mono", ImageAdjustments::fromKeys({{Key::saturation, -100}, {Key::contrast, 30}, {Key::dehaze, 15}})},
    };
    return looks;
}

std::optional<ImageLook> ImageLook::named(std::string_view text) {
    const std::string wanted = lookKey(text);
    for (const auto& look : builtIn()) {
        // The id is compared without folding, so a built-in id must itself be lower case with
        // hyphens or it can't be matched. The returned look is a copy.
        if (look.id == wanted || lookKey(look.name) == wanted) return look;
    }
    return std::nullopt;
}

ImageLook ImageLook::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json ImageLook::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
