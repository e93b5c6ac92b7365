/*
 * Converts the logo settings to and from JSON and derives the display name, preview image and
 * command-line position from them. Reading and writing share one field table, so both directions
 * use the same keys.
 */
#include "QuarrowKit/Widgets/LogoOverlay.h"

#include "QuarrowKit/Core/CliName.h"
#include "QuarrowKit/Core/RecordFields.h"
#include "QuarrowKit/Widgets/LogoPainter.h"

namespace quarrow {

namespace {

// These keys are the stored format: renaming one makes existing data lose that setting, or fail to
// load in the case of "path".
constexpr auto kFields = record::Fields<LogoOverlay>()
                             .required("path", &LogoOverlay::path)
                             .optional<record::Base64>("bookmark", &LogoOverlay::bookmark)
                             .defaulted("position", &LogoOverlay::position)
                             .defaulted("size", &LogoOverlay::size)
                             .defaulted("opacity", &LogoOverlay::opacity);

}  // namespace

// Trailing slashes are removed first, so "/pics/logo.png/" gives "logo.png". The path "/" stays
// "/", and an empty path gives an empty name.
std::string LogoOverlay::name() const {
    std::string_view text = path;
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    const auto slash = text.find_last_of('/');
    if (slash == std::string_view::npos || text.size() == 1) return std::string(text);
    return std::string(text.substr(slash + 1));
}

std::shared_ptr<const base::Bitmap> LogoOverlay::sourceImage() const { return LogoPainter::load(url()); }

LogoOverlay LogoOverlay::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json LogoOverlay::toJson() const { return kFields.write(*this); }

std::optional<LogoOverlay::Position> logoPositionFromCliName(std::string_view text) {
    using enum LogoOverlay::Position;
    // These spellings are separate from the stored names in enumCases, so changing them does not
    // affect saved JSON.
    static constexpr std::array<CliNames<LogoOverlay::Position>, 5> kNames = {{
        {topLeft, {"top-left", "tl", "topleft"}},
        {topRight, {"top-right", "tr", "topright"}},
        {bottomLeft, {"bottom-left", "bl", "bottomleft"}},
        {bottomRight, {"bottom-right", "br", "bottomright"}},
        {center, {"center", "centre", "middle"}},
    }};
    return fromCliName(text, kNames, Underscores::asDashes);
}

}  // namespace quarrow
