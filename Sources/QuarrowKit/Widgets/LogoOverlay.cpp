#include "QuarrowKit/Widgets/LogoOverlay.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Core/CliName.h"
#include "QuarrowKit/Widgets/LogoPainter.h"

namespace quarrow {

namespace json = base::json;

std::string LogoOverlay::name() const {
    std::string_view text = path;
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    const auto slash = text.find_last_of('/');
    if (slash == std::string_view::npos || text.size() == 1) return std::string(text);
    return std::string(text.substr(slash + 1));
}

std::shared_ptr<const base::Bitmap> LogoOverlay::sourceImage() const { return LogoPainter::load(url()); }

LogoOverlay LogoOverlay::fromJson(const base::Json& object) {
    LogoOverlay logo;
    logo.path = json::required<std::string>(object, "path");
    logo.bookmark = json::optionalBytes(object, "bookmark");
    logo.position = json::value(object, "position", logo.position);
    logo.size = json::value(object, "size", logo.size);
    logo.opacity = json::value(object, "opacity", logo.opacity);
    return logo;
}

base::Json LogoOverlay::toJson() const {
    base::Json object = {{"path", path}, {"position", json::toJson(position)}, {"size", size}, {"opacity", opacity}};
    if (bookmark) object["bookmark"] = base::base64Encoded(*bookmark);
    return object;
}

std::optional<LogoOverlay::Position> logoPositionFromCliName(std::string_view text) {
    using enum LogoOverlay::Position;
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
