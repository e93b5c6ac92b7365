/*
 * Draws two gauges as images, a lean dial and a bar-style engine dash. Each picture is built in
 * two halves. The parts fixed by a small key, such as panel, titles, ticks and scale numbers, form
 * a face requested through a cache; the parts that follow the reading are drawn over that face on
 * each call. Both halves build the same geometry struct from width and height, which keeps them
 * aligned. Coordinates have y growing upwards, and a face that can't be made gives a null image.
 */
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include "QuarrowKit/Widgets/DialScale.h"
#include "QuarrowKit/Widgets/FaceCache.h"
#include "QuarrowKit/Widgets/GroupedNumber.h"
#include "QuarrowKit/Widgets/Paint.h"
#include "QuarrowKit/Widgets/TextKit.h"
#include "QuarrowKit/Widgets/WidgetLayers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarrow::WidgetPainter {
namespace {

using gfx::Color;

constexpr double pi = std::numbers::pi;
// Per kind of gauge: a face is one layer, under 1 MB at 4K.
constexpr std::size_t kGaugeFaceBytes = 8 << 20;

// The lean face depends on size alone, so the accent and the reading stay out of the key and can
// change without needing another face.
struct SizeKey {
    double width;
    double height;
    bool operator==(const SizeKey&) const = default;
};

// Lean gauge.

struct LeanGeometry {
    double w;
    double h;
    // Must stay above centre, whose initialiser reads it, because members initialise in
    // declaration order. With w = 300 and h = 100 this is min(60, 78) = 60, so the centre is (76,
    // 16) and the dial's left edge is at x = 16.
    double radius = std::min(0.6 * h, 0.26 * w);
    base::Point centre{0.16 * h + radius, 0.16 * h};
    double arcWidth = 0.045 * h;

    /// A lean of `degrees` (positive to the right) on the half-dial: 0 straight up.
    static double angle(double degrees) { return (90 - degrees) * pi / 180; }
    // The parameter hides the member radius, so ticks and needle can pass shorter lengths. A lean
    // of 60 maps to 30 degrees counter-clockwise from the x axis, up and to the right; -60 maps to
    // 150.
    base::Point at(double radius, double degrees) const {
        return {centre.x + radius * std::cos(angle(degrees)), centre.y + radius * std::sin(angle(degrees))};
    }
};

/// The lean gauge's panel, title, track and ticks.
struct LeanFace {
    Image background;
    std::size_t cost() const { return detail::cost(background); }
};

std::shared_ptr<const LeanFace> makeLeanFace(const SizeKey& key) {
    const LeanGeometry gauge{key.width, key.height};
    const double h = gauge.h;
    auto background = detail::drawLayer(key.width, h, [&](gfx::Canvas& canvas) {
        Paint::panelBackground(canvas, 0.14 * h);
        const auto titleFont = TextKit::font(0.1 * h, true);
        const auto title = TextKit::line("LEAN", titleFont, 0.12 * titleFont->size());
        canvas.drawText(title, {0.12 * h, TextKit::capsHangingFrom(title, h - 0.1 * h)}, Color::white(0.62));
        // The end angles are leans of -60 and 60, the same limits the needle is clamped to. Going
        // clockwise takes the arc over the top.
        canvas.stroke(gfx::Path().arc(gauge.centre, gauge.radius, 5 * pi / 6, pi / 6, gfx::ArcDirection::clockwise),
                      Color::white(0.16), {.width = gauge.arcWidth, .cap = gfx::LineCap::round});
        // Nine ticks, of which the five at multiples of 30 are longer and brighter. The remainder
        // is 0 for negative multiples too, so both sides match.
        for (int degrees = -60; degrees <= 60; degrees += 15) {
            const bool major = degrees % 30 == 0;
            // Starts inside the track, which reaches half its width inwards. With h = 100 and
            // radius 60, the track ends at 57.75 and the tick's line begins at 55.95.
            const double outer = gauge.radius - 0.9 * gauge.arcWidth;
            const double inner = outer - (major ? 0.07 * h : 0.04 * h);
            canvas.stroke(gfx::Path().moveTo(gauge.at(outer, degrees)).lineTo(gauge.at(inner, degrees)),
                          Color::white(major ? 0.7 : 0.35), {.width = 0.012 * h, .cap = gfx::LineCap::round});
        }
    });
    if (!background) return nullptr;
    return std::make_shared<const LeanFace>(LeanFace{std::move(background)});
}

// Bar dash.

struct DashKey {
    double width;
    double height;
    double maxRPM;
    double redline;
    bool operator==(const DashKey&) const = default;
};

/// The bar dash's panel, scale numbers and gear box with its title.
struct DashFace {
    Image background;
    std::size_t cost() const { return detail::cost(background); }
};

struct DashGeometry {
    double w;
    double h;
    double pad = 0.11 * h;
    double segmentHeight = 0.14 * h;
    double gap = 0.025 * h;
    // The segments, with one gap fewer than there are segments, fill the width between the pads,
    // so the last one ends at w - pad. Reads pad and gap, which must therefore be declared first.
    double segmentWidth = (w - 2 * pad - (detail::kDashSegments - 1) * gap) / detail::kDashSegments;
    base::Rect box{w - pad - 0.46 * h, pad, 0.46 * h, 0.46 * h};
};

std::shared_ptr<const DashFace> makeDashFace(const DashKey& key) {
    const DashGeometry dash{key.width, key.height};
    const double w = dash.w;
    const double h = dash.h;
    const double p = dash.pad;
    auto background = detail::drawLayer(w, h, [&](gfx::Canvas& canvas) {
        Paint::panelBackground(canvas, 0.13 * h);
        const auto numberFont = TextKit::font(0.075 * h, true);
        for (const double v : detail::scaleNumbers(key.maxRPM, detail::rpmLabelStep(key.maxRPM))) {
            const auto number = TextKit::line(plainInteger(v / 1000), numberFont);
            // Linear over the span the segments fill. With w = 400 and h = 100, p is 11, so 4000
            // of 8000 rpm lands at 11 + 378 * 0.5 = 200.
            const double x = p + (w - 2 * p) * v / key.maxRPM;
            // The tolerance keeps a number equal to the redline red despite rounding. key.redline
            // is an rpm value, while the bare redline is a colour.
            canvas.drawText(number,
                            {TextKit::centredOn(number, x),
                             TextKit::capsHangingFrom(number, h - p - dash.segmentHeight - 0.035 * h)},
                            v >= key.redline - 0.000001 ? redline : Color::white(0.5));
        }
        canvas.fill(gfx::Path().roundedRect(dash.box, 0.07 * h), Color::white(0.08));
        const auto titleFont = TextKit::font(0.065 * h, true);
        const auto title = TextKit::line("GEAR", titleFont, 0.14 * titleFont->size());
        canvas.drawText(
            title,
            {TextKit::centredOn(title, dash.box.midX()), TextKit::capsHangingFrom(title, dash.box.maxY() - 0.05 * h)},
            Color::white(0.6));
    });
    if (!background) return nullptr;
    return std::make_shared<const DashFace>(DashFace{std::move(background)});
}

// Unlit segments keep a faint tint of their zone, so the zones show even without an rpm. Lit ones
// take their zone's colour until over is set; then all of them turn red, whatever their zone.
Color segmentColour(int segment, bool lit, bool over, const EngineReading& reading, Color accent) {
    const detail::DashZone zone = detail::dashZone(segment, reading.maxRPM, reading.redline);
    if (!lit) {
        switch (zone) {
        case detail::DashZone::accent:
            return Color::white(0.14);
        case detail::DashZone::amber:
            return amber.withAlpha(0.28);
        case detail::DashZone::red:
            return redline.withAlpha(0.42);
        }
    }
    // An estimated reading halves the opacity of lit segments, and blink lowers it further only
    // past the redline. Both together give 0.5 * 0.4 = 0.2.
    const double e = reading.estimated ? 0.5 : 1;
    if (over) return redline.withAlpha(e * (reading.blink ? 0.4 : 1));
    switch (zone) {
    case detail::DashZone::accent:
        return accent.withAlpha(e);
    case detail::DashZone::amber:
        return amber.withAlpha(e);
    case detail::DashZone::red:
        return redline.withAlpha(e);
    }
    // Reached only if zone holds none of the three listed values.
    return accent;
}

}  // namespace

Image leanGauge(double width, double height, std::optional<double> degrees, Color accent) {
    static detail::FaceCache<SizeKey, LeanFace> faces(kGaugeFaceBytes);
    const SizeKey key{width, height};
    const auto face = faces.face(key, [&] { return makeLeanFace(key); });
    if (!face) return nullptr;
    // A NaN or infinite lean counts as no reading, which leaves the dial without a needle and the
    // readout at "--".
    if (degrees && !std::isfinite(*degrees)) degrees.reset();
    const LeanGeometry gauge{width, height};
    const double h = height;
    return detail::drawOver(*face->background, [&](gfx::Canvas& canvas) {
        if (degrees) {
            // Only the drawing is limited; the readout uses the unclamped lean. At 75 the needle
            // rests at 60 while the text shows 75.
            const double m = std::clamp(*degrees, -60.0, 60.0);
            if (std::abs(*degrees) > 0.5) {
                // Saving and restoring confines the glow to the arc; otherwise the needle, hub and
                // text would cast it too.
                canvas.save();
                canvas.setShadow({{0, 0}, 0.04 * h, accent});
                // Starts at the top and sweeps towards the lean. A lean of 30 runs clockwise from
                // 90 to 60 degrees, and -30 runs counter-clockwise to 120.
                canvas.stroke(
                    gfx::Path().arc(gauge.centre, gauge.radius, pi / 2, LeanGeometry::angle(m),
                                    m > 0 ? gfx::ArcDirection::clockwise : gfx::ArcDirection::counterClockwise),
                    accent, {.width = gauge.arcWidth, .cap = gfx::LineCap::round});
                canvas.restore();
            }
            canvas.stroke(gfx::Path().moveTo(gauge.centre).lineTo(gauge.at(gauge.radius - 1.4 * gauge.arcWidth, m)),
                          Color::white(0.95), {.width = 0.022 * h, .cap = gfx::LineCap::round});
        }
        canvas.fill(gfx::Path().ellipse({gauge.centre.x - 0.03 * h, gauge.centre.y - 0.03 * h, 0.06 * h, 0.06 * h}),
                    Color::white(0.95));

        // Midway between the dial's right edge and the panel's, shifted right by 0.04 h. With
        // width 300 and height 100, that is 4 + (300 + 136) / 2 = 222.
        const double readoutX = 0.04 * h + (width + gauge.centre.x + gauge.radius) / 2;
        const auto value =
            TextKit::line(degrees ? plainInteger(std::abs(*degrees)) + "\u00B0" : "--", TextKit::font(0.3 * h, true));
        canvas.drawText(value, {TextKit::centredOn(value, readoutX), 0.42 * h}, Color::white());
        if (!degrees) return;
        // The limit for "LEVEL" is wider than the arc's 0.5, so a lean of 0.7 draws a short arc
        // and still reads "LEVEL".
        const char* side = std::abs(*degrees) < 1 ? "LEVEL" : *degrees > 0 ? "RIGHT" : "LEFT";
        const auto sideFont = TextKit::font(0.1 * h, true);
        const auto sideLine = TextKit::line(side, sideFont, 0.12 * sideFont->size());
        canvas.drawText(sideLine, {TextKit::centredOn(sideLine, readoutX), 0.42 * h - 0.18 * h}, Color::white(0.7));
    });
}

Image barDash(double width, double height, const EngineReading& reading, Color accent) {
    static detail::FaceCache<DashKey, DashFace> faces(kGaugeFaceBytes);
    const DashKey key{width, height, reading.maxRPM, reading.redline};
    const auto face = faces.face(key, [&] { return makeDashFace(key); });
    if (!face) return nullptr;
    std::optional<double> rpm = reading.rpm;
    // From here on, an rpm that isn't finite is handled like a missing one.
    if (rpm && !std::isfinite(*rpm)) rpm.reset();
    const DashGeometry dash{width, height};
    const double w = width;
    const double h = height;
    const double p = dash.pad;
    // Strictly above, so an engine exactly at the redline isn't over. A missing rpm compares as 0.
    const bool over = rpm.value_or(0) > reading.redline;
    return detail::drawOver(*face->background, [&](gfx::Canvas& canvas) {
        const int lit = detail::litSegments(rpm, reading.maxRPM);
        for (int i = 0; i < detail::kDashSegments; ++i) {
            const base::Rect segment{p + i * (dash.segmentWidth + dash.gap), h - p - dash.segmentHeight,
                                     dash.segmentWidth, dash.segmentHeight};
            canvas.fill(gfx::Path().roundedRect(segment, 0.015 * h), segmentColour(i, i < lit, over, reading, accent));
        }

        // The half-unit inset keeps the one-unit stroke inside the box. The frame turns red only
        // when a gear is known as well.
        canvas.stroke(gfx::Path().roundedRect(dash.box.insetBy(0.5, 0.5), 0.07 * h),
                      reading.gear && over ? redline : Color::white(0.15), {.width = 1});
        // Tests whether a gear is present, not its value, so gear 0 prints "0" and only a missing
        // gear prints the dash.
        const auto gearLine =
            TextKit::line(reading.gear ? std::to_string(*reading.gear) : "\u2013", TextKit::font(0.28 * h, true));
        canvas.drawText(gearLine, {TextKit::centredOn(gearLine, dash.box.midX()), dash.box.minY() + 0.065 * h},
                        Color::white(reading.gear ? 1 : 0.45));

        const auto speed = TextKit::line(reading.speed, TextKit::font(0.42 * h, true));
        canvas.drawText(speed, {p, p}, Color::white());
        const auto unitFont = TextKit::font(0.1 * h, true);
        const auto unit = TextKit::line(reading.speedUnit, unitFont, 0.08 * unitFont->size());
        const double unitX = p + speed.width() + 0.05 * h;
        canvas.drawText(unit, {unitX, p}, Color::white(0.72));

        // Centres the rpm between the speed text and the gear box. The 0.36 w floor stops it
        // shifting while the speed is short: with w = 400 and h = 100 it stays at (343 + 144) / 2
        // = 243.5 until the unit ends beyond 144.
        const double column = (dash.box.minX() + std::max(unitX + unit.width(), 0.36 * w)) / 2;
        const auto rpmLine = TextKit::line(reading.rpmText, TextKit::font(0.2 * h, true));
        // Red past the redline wins over the fading used for a missing or estimated rpm.
        const Color rpmColour = over ? redline : Color::white(!rpm || reading.estimated ? 0.5 : 1);
        canvas.drawText(rpmLine, {TextKit::centredOn(rpmLine, column), p + 0.15 * h}, rpmColour);
        const auto captionFont = TextKit::font(0.065 * h, true);
        const auto caption = TextKit::line("RPM", captionFont, 0.14 * captionFont->size());
        canvas.drawText(caption, {TextKit::centredOn(caption, column), p + 0.02 * h}, Color::white(0.6));
    });
}

}  // namespace quarrow::WidgetPainter
