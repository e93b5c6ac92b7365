/*
 * Backs the picture settings with one table that has a row per key: the field it is kept in, its
 * range, slider step, group and help text. Reading and writing by key go through that table, and
 * so do the walks over the keys that add two settings, print them or turn them to and from JSON.
 * Numbers from typed text, JSON or a map pass through `set`, which clamps them, while reads hand
 * back the field as it stands. Typed names are matched by a separate list.
 */
#include "QuarrowKit/Render/ImageAdjustments.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/CliName.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

using Key = ImageAdjustments::Key;
using Group = ImageAdjustments::Group;

struct KeyInfo {
    // A pointer to the member, so that code holding only a key can read or write the matching
    // field of any settings value.
    double ImageAdjustments::*field;
    ClosedRange range;
    double step;
    Group group;
    // True for the speed-blur sub-settings: `parent` then answers `speedBlur`, and `sliders`
    // leaves the key out.
    bool speedBlurPart;
    std::string_view help;
};

constexpr ClosedRange kPercent{0, 100};
constexpr ClosedRange kSignedPercent{-100, 100};

// In key order, so that a key's position indexes its row.
const std::array<KeyInfo, ImageAdjustments::kKeyCount> kKeys = {{
    {&ImageAdjustments::exposure, {-2, 2}, 0.05, Group::light, false, "Brighter or darker overall, in stops"},
    {&ImageAdjustments::contrast, kSignedPercent, 1, Group::light, false,
     "More or less punch between darks and lights"},
    {&ImageAdjustments::highlights, kSignedPercent, 1, Group::light, false,
     "Below zero brings back a bright sky; above zero brightens the lights"},
    {&ImageAdjustments::shadows, kSignedPercent, 1, Group::light, false,
     "Above zero lifts dark tree shade; below zero deepens it"},
    {&ImageAdjustments::temperature, kSignedPercent, 1, Group::color, false, "Warmer (yellow) or cooler (blue)"},
    {&ImageAdjustments::tint, kSignedPercent, 1, Group::color, false, "Magenta or green, for a colour cast"},
    {&ImageAdjustments::saturation, kSignedPercent, 1, Group::color, false,
     "All colours stronger or weaker; \u2212100 is black and white"},
    {&ImageAdjustments::vibrance, kSignedPercent, 1, Group::color, false,
     "Boosts dull colours and leaves strong ones alone"},
    {&ImageAdjustments::sharpness, kPercent, 1, Group::detail, false,
     "Crisper detail (brightness only, so colour noise isn't sharpened)"},
    {&ImageAdjustments::dehaze, kPercent, 1, Group::detail, false, "Cuts through trail dust and distant haze"},
    {&ImageAdjustments::vignette, kPercent, 1, Group::detail, false, "Darkens the corners"},
    {&ImageAdjustments::speedBlur, kPercent, 1, Group::detail, false,
     "Blurs the edges of the picture more the faster you go, from the GPS speed; the middle stays sharp"},
    {&ImageAdjustments::speedBlurAlways,
     {0, 1},
     1,
     Group::detail,
     true,
     "Blurs the edges all the time, at Speed blur's strength, instead of following the GPS speed"},
    {&ImageAdjustments::speedBlurMiddle, kSignedPercent, 1, Group::detail, true,
     "How much of the middle stays sharp: below zero the blur comes in closer, above zero only the very edges "
     "blur"},
    {&ImageAdjustments::speedBlurBottom,
     {0, 80},
     1,
     Group::detail,
     true,
     "Keeps the bottom of the picture sharp, for footage with the handlebars or the bike in view (they move "
     "with the camera)"},
    {&ImageAdjustments::speedBlurX, kSignedPercent, 1, Group::detail, true,
     "Where the blur streams out from, across the frame: \u2212100 at the left edge, 100 at the right"},
    {&ImageAdjustments::speedBlurY, kSignedPercent, 1, Group::detail, true,
     "Where the blur streams out from, down the frame: \u2212100 at the top edge, 100 at the bottom"},
    {&ImageAdjustments::straighten,
     {-10, 10},
     0.1,
     Group::level,
     false,
     "Turns the picture to fix a crooked mount, zooming in just enough to fill the frame"},
    {&ImageAdjustments::horizon, kPercent, 1, Group::level, false,
     "Keeps the horizon level as the camera tilts, from its gravity sensor, zooming in just enough to fill "
     "the frame"},
}};

// There is no bounds check, and a row out of step with the enum would silently read and write
// another setting's field, so a new key needs its row at the same position.
const KeyInfo& info(Key key) { return kKeys[static_cast<std::size_t>(key)]; }

// An alias must stay unique across all rows, since a typed name has to lead to one key. Spellings
// with an underscore have entries of their own because `keyFromCliName` asks for underscores to be
// kept.
constexpr std::array<CliNames<Key>, ImageAdjustments::kKeyCount> kCliNames = {{
    {Key::exposure, {"exposure", "ev", "exp"}},
    {Key::contrast, {"contrast"}},
    {Key::highlights, {"highlights", "high"}},
    {Key::shadows, {"shadows", "shadow"}},
    {Key::temperature, {"temperature", "temp", "warmth"}},
    {Key::tint, {"tint"}},
    {Key::saturation, {"saturation", "sat"}},
    {Key::vibrance, {"vibrance", "vib"}},
    {Key::sharpness, {"sharpness", "sharp", "sharpen"}},
    {Key::dehaze, {"dehaze", "haze"}},
    {Key::vignette, {"vignette"}},
    {Key::speedBlur, {"speedblur", "speed-blur", "speed_blur", "blur"}},
    {Key::speedBlurAlways, {"speedblur-always", "blur-always", "always"}},
    {Key::speedBlurMiddle, {"speedblur-middle", "blur-middle", "sharp-middle", "middle"}},
    {Key::speedBlurBottom, {"speedblur-bottom", "blur-bottom", "sharp-bottom", "bottom"}},
    {Key::speedBlurX, {"speedblur-x", "blur-x", "aim-x"}},
    {Key::speedBlurY, {"speedblur-y", "blur-y", "aim-y"}},
    {Key::straighten, {"straighten", "level", "rotate"}},
    {Key::horizon, {"horizon", "horizon-lock", "horizon_lock", "lock"}},
}};

// The second argument stands in for a number that is not finite. Each key's range contains 0, so
// that fallback is both in range and neutral. An exposure of 5 comes back as 2.
double clampedFor(Key key, double value) { return info(key).range.clamped(value, 0); }

// The value of one name=value piece: "=" signs before the name are skipped, the first "=" after it cuts.
std::optional<std::pair<Key, double>> readPiece(std::string_view piece) {
    // For "==exposure=0.3" the name starts at 2 and the cut is at 10, which leaves "exposure" and
    // "0.3".
    const auto nameStart = piece.find_first_not_of('=');
    if (nameStart == std::string_view::npos) return std::nullopt;
    const auto cut = piece.find('=', nameStart);
    // A piece without a value, such as "exposure=", is refused here rather than read as 0.
    if (cut == std::string_view::npos || cut + 1 == piece.size()) return std::nullopt;
    const auto key = ImageAdjustments::keyFromCliName(piece.substr(nameStart, cut - nameStart));
    if (!key) return std::nullopt;
    std::string number(piece.substr(cut + 1));
    // Degree signs are dropped for any key and at any place in the number. The length comes from
    // the literal because the sign can take more than one byte.
    for (auto degree = number.find("\u00B0"); degree != std::string::npos; degree = number.find("\u00B0")) {
        number.erase(degree, std::string_view("\u00B0").size());
    }
    const auto value = base::parseNumber(number);
    if (!value) return std::nullopt;
    return std::pair(*key, *value);
}

std::string badPieceMessage(std::string_view piece) {
    std::string names;
    for (const Key key : ImageAdjustments::allKeys()) {
        if (!names.empty()) names += ", ";
        names += base::storedText(key);
    }
    return "bad adjustment '" + std::string(piece) + "': expected name=value, e.g. exposure=0.3 (names: " + names + ")";
}

}  // namespace

const std::array<Key, ImageAdjustments::kKeyCount>& ImageAdjustments::allKeys() {
    // Built once, on the first call, so the returned reference stays valid. The cast relies on the
    // enum counting up from 0 without gaps.
    static const auto keys = [] {
        std::array<Key, kKeyCount> all{};
        for (std::size_t i = 0; i < kKeyCount; ++i) all[i] = static_cast<Key>(i);
        return all;
    }();
    return keys;
}

ImageAdjustments ImageAdjustments::fromKeys(const std::map<Key, double>& values) {
    ImageAdjustments adjustments;
    for (const auto& [key, value] : values) adjustments.set(key, value);
    return adjustments;
}

// Not clamped: a field assigned directly comes back as given, even out of range.
double ImageAdjustments::operator[](Key key) const { return this->*info(key).field; }

void ImageAdjustments::set(Key key, double value) { this->*info(key).field = clampedFor(key, value); }

// An exact comparison of all fields, so a sub-setting such as `speedBlurMiddle` counts even while
// `speedBlur` is 0 and nothing is blurred.
bool ImageAdjustments::isIdentity() const { return *this == ImageAdjustments{}; }

bool ImageAdjustments::isFootageKey(Key key) {
    return std::find(kFootageKeys.begin(), kFootageKeys.end(), key) != kFootageKeys.end();
}

bool ImageAdjustments::changesColor() const {
    for (const Key key : allKeys()) {
        if (!isFootageKey(key) && (*this)[key] != 0) return true;
    }
    return false;
}

ImageAdjustments ImageAdjustments::colorOnly() const {
    ImageAdjustments copy = *this;
    // Written straight to the field, as 0 needs no clamping; the look fields keep whatever they
    // held.
    for (const Key key : kFootageKeys) copy.*info(key).field = 0;
    return copy;
}

ImageAdjustments ImageAdjustments::keepingFootage(const ImageAdjustments& footage) const {
    ImageAdjustments result = colorOnly();
    // `set` clamps the footage values taken over; the look values were copied as they stand.
    for (const Key key : kFootageKeys) result.set(key, footage[key]);
    return result;
}

// The sub-settings don't count, as they have no effect without `speedBlur`. With `speedBlurAlways`
// on the answer is still true, though the strength then ignores the speed.
bool ImageAdjustments::followsRide() const { return horizon > 0 || speedBlur > 0; }

ImageAdjustments ImageAdjustments::combined(const ImageAdjustments& other) const {
    ImageAdjustments sum;
    // Exposures of 1.5 and 1 give 2, not 2.5. Because each sum is clamped, combining three
    // settings can depend on the grouping: adding -1 afterwards gives 1, while adding 1 and -1
    // first leaves 1.5.
    for (const Key key : allKeys()) sum.set(key, (*this)[key] + other[key]);
    return sum;
}

ImageAdjustments ImageAdjustments::withStraighten(double degrees) const {
    ImageAdjustments copy = *this;
    // Bypasses `set`, so the angle may lie beyond ±10. `apply` holds it to the range when drawing,
    // but a direct call of `level` uses it as given.
    copy.straighten = degrees;
    return copy;
}

std::string ImageAdjustments::summary() const {
    std::string text;
    for (const Key key : allKeys()) {
        const double value = (*this)[key];
        if (value == 0) continue;
        if (!text.empty()) text += ", ";
        text += std::string(base::storedText(key)) + " " + format(key, value);
    }
    return text.empty() ? "none" : text;
}

ImageAdjustments ImageAdjustments::parse(std::string_view text) {
    ImageAdjustments adjustments;
    std::size_t begin = 0;
    // "Less or equal" gives empty text, or the end after a trailing comma, one more pass, whose
    // empty piece is skipped.
    while (begin <= text.size()) {
        // Without a further comma the piece runs to the end of the text, and `begin` then lands
        // one past the size, which ends the loop.
        const auto comma = std::min(text.find(',', begin), text.size());
        const auto piece = base::trimmingSpaces(text.substr(begin, comma - begin));
        // Must come before the `continue` below, or an empty piece would loop forever.
        begin = comma + 1;
        if (piece.empty()) continue;
        const auto pair = readPiece(piece);
        if (!pair) throw QuarrowError::exportFailed(badPieceMessage(piece));
        adjustments.set(pair->first, pair->second);
    }
    return adjustments;
}

std::optional<Key> ImageAdjustments::keyFromCliName(std::string_view name) {
    return fromCliName(name, kCliNames, Underscores::kept);
}

ImageAdjustments ImageAdjustments::fromJson(const base::Json& object) {
    ImageAdjustments adjustments;
    // Walks the keys rather than the object's members, which is why unknown names are ignored.
    for (const Key key : allKeys()) {
        if (const auto value = base::json::optional<double>(object, base::storedText(key))) {
            adjustments.set(key, *value);
        }
    }
    return adjustments;
}

base::Json ImageAdjustments::toJson() const {
    base::Json object = base::Json::object();
    for (const Key key : allKeys()) {
        const double value = (*this)[key];
        // Leaving out zeros loses nothing, since `fromJson` starts from zeros. Other values are
        // written unclamped and limited on reading.
        if (value != 0) base::json::put(object, std::string(base::storedText(key)), value);
    }
    return object;
}

std::string_view help(Key key) { return info(key).help; }

ClosedRange range(Key key) { return info(key).range; }

// Only a hint for the slider: `set` doesn't snap values to it.
double step(Key key) { return info(key).step; }

Group group(Key key) { return info(key).group; }

std::optional<Key> parent(Key key) {
    if (info(key).speedBlurPart) return Key::speedBlur;
    return std::nullopt;
}

std::string format(Key key, double value) {
    // The sign is made apart from the digits, so that a true minus sign is used instead of a
    // hyphen. Values within 0.0001 of zero get none, so -0.00005 doesn't show as a negative zero.
    const std::string sign = value < -0.0001 ? "\u2212" : value > 0.0001 ? "+" : "";
    const double magnitude = std::abs(value);
    switch (key) {
    case Key::exposure:
        return sign + base::formatted("%.2f", magnitude);
    case Key::speedBlurAlways:
        // The same threshold as in `speedBlurAmount`, so the text agrees with what is drawn.
        return value < 0.5 ? "off" : "on";
    case Key::speedBlurBottom:
        if (value <= 0.0001) return "off";
        // Rounded first because "%.0f" alone usually takes halves to the even number: 2.5 shows as
        // 3% rather than 2%.
        return base::formatted("%.0f%%", std::round(value));
    case Key::straighten:
        return sign + base::formatted("%.1f\u00B0", magnitude);
    default:
        return sign + base::formatted("%.0f", std::round(magnitude));
    }
}

std::vector<Key> keys(Group group) {
    std::vector<Key> found;
    for (const Key key : ImageAdjustments::allKeys()) {
        if (info(key).group == group) found.push_back(key);
    }
    return found;
}

std::vector<Key> sliders(Group group) {
    std::vector<Key> found;
    // Filters the result of `keys`, so key order is kept. The detail group's nine keys come down
    // to four: sharpness, dehaze, vignette and speed blur.
    for (const Key key : keys(group)) {
        if (!info(key).speedBlurPart) found.push_back(key);
    }
    return found;
}

}  // namespace quarrow
