/*
 * Draws the small overlay pieces: a text label, a stat tile and a gear tile. The two tiles request
 * a face from a cache of their own, holding whatever their key fixes, and draw the changing value
 * over it. The label has no face and is drawn whole on each call, at a width measured from its
 * text. Coordinates have y growing upwards, and when a canvas or face can't be made the result is
 * a null image.
 */
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Widgets/FaceCache.h"
#include "QuarrowKit/Widgets/Paint.h"
#include "QuarrowKit/Widgets/TextKit.h"
#include "QuarrowKit/Widgets/WidgetLayers.h"

#include <algorithm>

namespace quarrow::WidgetPainter {
namespace {

using gfx::Color;

// A tile's face is 0.4 MB at 4K: room for every tile of an overlay at the preview's and the export's sizes,
// with their zone colours.
constexpr std::size_t kTileFaceBytes = 12 << 20;

// Holds what the face draws or prepares. The value and its dimming are left out, so a changing
// reading keeps the same face. The label is an owned string, so the key doesn't depend on the
// caller's text staying alive.
struct TileKey {
    double width;
    double height;
    std::string label;
    std::optional<std::string> unit;
    Color accent;
    bool operator==(const TileKey&) const = default;
};

/// The stat tile's panel, accent bar and caption, and what its value and unit are set in.
struct TileFace {
    Image background;
    std::shared_ptr<const gfx::Font> valueFont;
    std::optional<gfx::TextLine> unit;
    double textX;
    // Counts the image only; the font and the prepared unit line aren't included.
    std::size_t cost() const { return detail::cost(background); }
};

std::shared_ptr<const TileFace> makeTileFace(const TileKey& key) {
    const double h = key.height;
    // At least 2 wide, so the bar stays visible on small tiles: a height of 30 would otherwise
    // give 1.5.
    const double barWidth = std::max(0.05 * h, 2.0);
    // Left edge shared by the caption and the value: margin, bar, margin. With h = 100 that is 16
    // + 5 + 16 = 37.
    const double textX = 0.16 * h + barWidth + 0.16 * h;
    auto background = detail::drawLayer(key.width, h, [&](gfx::Canvas& canvas) {
        Paint::panelBackground(canvas, 0.22 * h);
        canvas.fill(gfx::Path().roundedRect({0.16 * h, 0.2 * h, barWidth, 0.6 * h}, barWidth / 2), key.accent);
        const auto captionFont = TextKit::font(0.17 * h, true);
        const auto caption = TextKit::line(base::uppercased(key.label), captionFont, 0.12 * captionFont->size());
        canvas.drawText(caption, {textX, TextKit::capsHangingFrom(caption, h - 0.17 * h)}, Color::white(0.62));
    });
    if (!background) return nullptr;
    std::optional<gfx::TextLine> unit;
    // The unit is laid out here but not drawn into the background, because its position depends on
    // the width of each value.
    if (key.unit) unit = TextKit::line(*key.unit, TextKit::font(0.19 * h, true), 0.01 * h);
    return std::make_shared<const TileFace>(
        TileFace{std::move(background), TextKit::font(0.42 * h, true), std::move(unit), textX});
}

struct GearKey {
    double width;
    double height;
    bool operator==(const GearKey&) const = default;
};

/// The gear tile's panel and title, and where its number goes.
struct GearFace {
    Image background;
    std::shared_ptr<const gfx::Font> numberFont;
    double numberMidY;  // between the bar's top and the title's baseline
    std::size_t cost() const { return detail::cost(background); }
};

std::shared_ptr<const GearFace> makeGearFace(const GearKey& key) {
    const double w = key.width;
    const double h = key.height;
    // Text and bar scale with the shorter side, so they fit both wide and tall tiles.
    const double m = std::min(w, h);
    const auto titleFont = TextKit::font(0.12 * m, true);
    const auto title = TextKit::line("GEAR", titleFont, 0.14 * titleFont->size());
    // Worked out before the layer is drawn because the number's position below needs it too.
    const double titleBaseline = TextKit::capsHangingFrom(title, h - 0.1 * m);
    auto background = detail::drawLayer(w, h, [&](gfx::Canvas& canvas) {
        Paint::panelBackground(canvas, 0.18 * m);
        canvas.drawText(title, {TextKit::centredOn(title, w / 2), titleBaseline}, Color::white(0.62));
    });
    if (!background) return nullptr;
    // Must match the bar that gear() draws: the same 0.09 m offset and the same height with its
    // minimum of 2. With m = 100 the bar's top is 12.5, and a title baseline at 80.5 would put the
    // number's middle at 46.5.
    const double barTop = 0.09 * m + std::max(0.035 * m, 2.0);
    return std::make_shared<const GearFace>(
        GearFace{std::move(background), TextKit::font(0.62 * m, true), (barTop + titleBaseline) / 2});
}

}  // namespace

// Has to use the same fonts and gaps as label(), which takes its canvas size from here. The title
// starts at 0.97 h there, and the fixed parts here add up to 1.25 h, leaving 0.28 h free on the
// right. A subtitle adds its own gap and width, so that margin stays the same.
base::Size labelSize(double height, std::string_view title, const std::optional<std::string>& subtitle) {
    const double h = height;
    double width = 0.5 * h + 0.3 * h + TextKit::line(title, TextKit::font(0.36 * h, true)).width() + 0.45 * h;
    if (subtitle) width += 0.25 * h + TextKit::line(*subtitle, TextKit::font(0.28 * h, false)).width();
    return {width, h};
}

Image label(double height, std::string_view title, const std::optional<std::string>& subtitle, Color color) {
    const double h = height;
    const base::Size size = labelSize(h, title, subtitle);
    auto canvas = Paint::context(size.width, size.height);
    if (!canvas) return nullptr;
    // A corner radius of half the height rounds the ends fully.
    Paint::panelBackground(*canvas, h / 2);
    canvas->fill(gfx::Path().ellipse({h / 2 - 0.17 * h, h / 2 - 0.17 * h, 0.34 * h, 0.34 * h}), color);
    const auto titleLine = TextKit::line(title, TextKit::font(0.36 * h, true));
    const double titleX = h / 2 + 0.17 * h + 0.3 * h;
    canvas->drawText(titleLine, {titleX, TextKit::capsCentredOn(titleLine, h / 2)}, Color::white());
    if (subtitle) {
        const auto subtitleLine = TextKit::line(*subtitle, TextKit::font(0.28 * h, false));
        canvas->drawText(subtitleLine,
                         {titleX + titleLine.width() + 0.25 * h, TextKit::capsCentredOn(subtitleLine, h / 2)},
                         Color::white(0.7));
    }
    // Taking the image uses up the canvas, so this has to be the last step.
    return std::move(*canvas).image();
}

Image statTile(double width, double height, std::string_view label, std::string_view value,
               const std::optional<std::string>& unit, Color accent, bool dim) {
    // Static, so the faces outlive the call and later calls can reuse them.
    static detail::FaceCache<TileKey, TileFace> faces(kTileFaceBytes);
    const TileKey key{width, height, std::string(label), unit, accent};
    const auto face = faces.face(key, [&] { return makeTileFace(key); });
    if (!face) return nullptr;
    const double h = height;
    return detail::drawOver(*face->background, [&](gfx::Canvas& canvas) {
        const auto valueLine = TextKit::line(value, face->valueFont);
        // dim fades the value alone; the unit, caption and bar keep their strength.
        canvas.drawText(valueLine, {face->textX, 0.16 * h}, Color::white(dim ? 0.55 : 1));
        if (face->unit) {
            // Follows the value's measured width on the same baseline, so the unit moves as the
            // value gets longer or shorter.
            canvas.drawText(*face->unit, {face->textX + valueLine.width() + 0.07 * h, 0.16 * h}, Color::white(0.72));
        }
    });
}

Image gear(double width, double height, std::optional<int> gear, Color accent) {
    static detail::FaceCache<GearKey, GearFace> faces(kTileFaceBytes);
    // The accent isn't part of the key because the bar is drawn on each call, not in the face.
    const GearKey key{width, height};
    const auto face = faces.face(key, [&] { return makeGearFace(key); });
    if (!face) return nullptr;
    const double m = std::min(width, height);
    return detail::drawOver(*face->background, [&](gfx::Canvas& canvas) {
        const double barHeight = std::max(0.035 * m, 2.0);
        // The bar turns grey when there is no gear. Gear 0 counts as present, so it keeps the
        // accent and prints "0".
        canvas.fill(gfx::Path().roundedRect({width / 2 - 0.16 * m, 0.09 * m, 0.32 * m, barHeight}, barHeight / 2),
                    gear ? accent : Color::white(0.2));
        const auto number = TextKit::line(gear ? std::to_string(*gear) : "\u2013", face->numberFont);
        canvas.drawText(number,
                        {TextKit::centredOn(number, width / 2), TextKit::capsCentredOn(number, face->numberMidY)},
                        Color::white(gear ? 1 : 0.45));
    });
}

}  // namespace quarrow::WidgetPainter
