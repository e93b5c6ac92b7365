/*
 * Turns the content of a widget face into either its list of texts or its picture. `texts` and
 * `image` each visit the same variant with one lambda per alternative, so a new alternative
 * doesn't compile until both handle it. Most strings arrive already formatted and go to the
 * painter unchanged, but the speedometer, gear and lean texts are worked out here from numbers.
 * What `texts` reports for those has to be kept in step with what their painters draw.
 */
#include "QuarrowKit/Widgets/WidgetFace.h"

#include "QuarrowKit/Widgets/GroupedNumber.h"
#include "QuarrowKit/Widgets/MapWidget.h"
#include "QuarrowKit/Widgets/Paint.h"
#include "QuarrowKit/Widgets/TextKit.h"

#include <cmath>

namespace quarrow {
namespace {

// Inherits the call operators of all the lambdas passed in. The using declaration puts them into
// one overload set; without it a call would be ambiguous between the bases.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Clang does not deduce an aggregate's template arguments yet.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Stands in for a missing speed or lean angle; a missing gear shows an en dash instead.
const std::string kNone = "--";

std::string gearText(std::optional<int> gear) { return gear ? std::to_string(*gear) : "\u2013"; }

/// The time gap's panel: a caption line above a large value, both centred.
WidgetPainter::Image gapImage(const WidgetFace::Gap& gap, double width, double height) {
    // Without a canvas the null image is passed on through `WidgetFace::image`.
    auto canvas = Paint::context(width, height);
    if (!canvas) return nullptr;
    Paint::panelBackground(*canvas, 0.26 * height);
    // Sizes and positions are fractions of the height, so the panel scales as a whole: at a height
    // of 100 the caption font is 17 and the value font 40. The caption, at 0.82 of the height,
    // sits above the value, at 0.17, so y runs upward here, unlike in the face's `rect`.
    const auto labelFont = TextKit::font(0.17 * height, true);
    const auto label = TextKit::line(gap.label, labelFont, 0.12 * labelFont->size());
    canvas->drawText(label, {TextKit::centredOn(label, width / 2), TextKit::capsHangingFrom(label, 0.82 * height)},
                     gap.labelColor);
    const auto value = TextKit::line(gap.value, TextKit::font(0.4 * height, true));
    canvas->drawText(value, {TextKit::centredOn(value, width / 2), 0.17 * height}, gap.valueColor);
    // The canvas gives up its contents here and must not be drawn on afterwards.
    return std::move(*canvas).image();
}

}  // namespace

std::vector<std::string> WidgetFace::texts() const {
    // `std::visit` needs the same return type from every lambda, which is why each one builds a
    // vector of strings explicitly, even when it is empty.
    return std::visit(
        Overloaded{
            [](const Tile& tile) {
                std::vector<std::string> texts{tile.value, tile.label};
                if (tile.unit) texts.push_back(*tile.unit);
                return texts;
            },
            [](const Speedometer& dial) {
                return std::vector<std::string>{dial.value ? plainInteger(*dial.value) : kNone, dial.unit};
            },
            [](const Tachometer& dial) {
                return std::vector<std::string>{dial.text, "RPM"};
            },
            [](const Engine& engine) {
                const auto& reading = engine.reading;
                return std::vector<std::string>{reading.speed, reading.speedUnit, reading.rpmText, "RPM",
                                                gearText(reading.gear)};
            },
            [](const Lean& lean) {
                // Without an angle there is no side to name, so the placeholder stands alone.
                if (!lean.degrees) return std::vector<std::string>{kNone};
                const double degrees = *lean.degrees;
                // The level test comes before the sign: 0.6 gives "LEVEL", 12 gives "RIGHT" and
                // -12 gives "12°" with "LEFT".
                return std::vector<std::string>{plainInteger(std::abs(degrees)) + "\u00B0", std::abs(degrees) < 1
                                                                                                ? "LEVEL"
                                                                                            : degrees > 0 ? "RIGHT"
                                                                                                          : "LEFT"};
            },
            [](const Gear& gear) { return std::vector<std::string>{gearText(gear.gear)}; },
            [](const Elevation& strip) {
                std::vector<std::string> texts{strip.value, strip.unit};
                if (strip.gain) texts.push_back(*strip.gain);
                return texts;
            },
            [](const Trace& strip) {
                std::vector<std::string> texts{strip.value, strip.unit, strip.title};
                // The minimum is optional and the maximum is always listed, so the position of a
                // text in the list isn't fixed.
                if (strip.low) texts.push_back("MIN " + *strip.low);
                texts.push_back("MAX " + strip.high);
                return texts;
            },
            [](const Map&) { return std::vector<std::string>{}; },
            [](const Picture&) { return std::vector<std::string>{}; },
            [](const Gap& gap) {
                return std::vector<std::string>{gap.value, gap.label};
            },
        },
        content);
}

WidgetPainter::Image WidgetFace::image() const {
    const double w = rect.width;
    const double h = rect.height;
    // The speedometer, tachometer and rev dial are given only the width, so the rectangle's height
    // doesn't affect them. A map or a prepared picture gets neither measure and comes back at its
    // own size.
    return std::visit(
        Overloaded{
            [&](const Tile& tile) {
                return WidgetPainter::statTile(w, h, tile.label, tile.value, tile.unit, tile.accent, tile.dim);
            },
            [&](const Speedometer& dial) {
                return WidgetPainter::speedometer(w, dial.value, dial.maxValue, dial.unit, dial.accent);
            },
            [&](const Tachometer& dial) {
                return WidgetPainter::tachometer(w, dial.rpm, dial.maxRPM, dial.redline, dial.text, dial.estimated,
                                                 dial.accent);
            },
            [&](const Engine& engine) {
                // Two widgets share the `Engine` content, so `kind` decides between them, and any
                // kind other than `revDial` is drawn as the bar dash.
                return kind == WidgetKind::revDial ? WidgetPainter::revDial(w, engine.reading, engine.accent)
                                                   : WidgetPainter::barDash(w, h, engine.reading, engine.accent);
            },
            [&](const Lean& lean) { return WidgetPainter::leanGauge(w, h, lean.degrees, lean.accent); },
            [&](const Gear& gear) { return WidgetPainter::gear(w, h, gear.gear, gear.accent); },
            [&](const Elevation& strip) {
                // The profile is dereferenced unchecked, as are the trace and the map below, so a
                // face must have these pointers set before it is drawn.
                return WidgetPainter::elevationProfile(w, h, *strip.profile, strip.position, strip.value, strip.gain,
                                                       strip.unit, strip.accent);
            },
            [&](const Trace& strip) {
                // The curve, its marked extreme and the baseline come from the shared trace, while
                // the position, texts and current point belong to this instant.
                return WidgetPainter::trace(w, h, strip.title, strip.trace->points, strip.position, strip.value,
                                            strip.unit, strip.low, strip.high, strip.now, strip.trace->highPoint,
                                            strip.trace->baseline(), strip.accent);
            },
            [&](const Map& map) { return map.map->render(map.at); },
            [&](const Picture& picture) { return picture.image; },
            [&](const Gap& gap) { return gapImage(gap, w, h); },
        },
        content);
}

}  // namespace quarrow
