/*
 * Paints the round dials (speedometer, tachometer and rev dial) and picks a round top for a speed
 * scale. Their still parts are two cached layers: disc and track below, ticks, numbers and caption
 * above. A frame copies the lower layer, strokes the value arc, composites the upper one so that
 * the arc's glow stays beneath the ticks, then adds the texts and, on the tachometer, needle and
 * hub. The two RPM dials share a face maker and a cache, and differ in track width, caption and
 * what the frame draws.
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

using detail::dialAngle;
using gfx::Color;

constexpr double pi = std::numbers::pi;
// This is 225°, the lower left; the tracks run clockwise from here through the top to −45°, the
// lower right, which makes 270°.
constexpr double kSweepStart = 5 * pi / 4;
constexpr double kSweepEnd = -pi / 4;
// Per kind of dial: a face is two layers of the dial's size, 2.7 MB at 4K, so the preview's and the
// export's sizes stay.
constexpr std::size_t kDialFaceBytes = 16 << 20;

// A negative radius lands on the opposite side of the centre; the tachometer needle's tail uses
// that.
base::Point along(base::Point centre, double radius, double angle) {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

// Runs clockwise, so `from` is the larger angle: 5π/4 to π/2 goes from the lower left up to the
// top.
gfx::Path arc(base::Point centre, double radius, double from, double to) {
    return gfx::Path().arc(centre, radius, from, to, gfx::ArcDirection::clockwise);
}

/// How the ticks of a round scale are drawn: each a line along its ray from `outer` inward, its number
/// centred on the ray `numberInset` inside the tick's inner end.
struct TickStyle {
    base::Point centre;
    double outer;
    double majorLength;
    double minorLength;
    double majorWidth;
    double minorWidth;
    gfx::LineCap cap;
    std::shared_ptr<const gfx::Font> numberFont;
    double numberInset;
};

/// The ticks of a round dial of `size` whose track's inner edge is at `trackEdge`: long ticks 0.045 of the
/// size, short ones 0.022, their numbers set at `numberSize` of it, 0.05 of it inside the ticks.
TickStyle tickStyle(base::Point centre, double trackEdge, double size, gfx::LineCap cap, double numberSize) {
    // On a speedometer of size 200 the track's inner edge is 78.4 from the centre: ticks start at
    // 74.8, long ones end at 65.8, and their numbers are centred at 55.8.
    return {centre,       trackEdge - 0.018 * size,
            0.045 * size, 0.022 * size,
            0.011 * size, 0.007 * size,
            cap,          TextKit::font(numberSize * size, true),
            0.05 * size};
}

/// Draws `ticks` at `angleOf(value)`, coloured by `tickColor(tick)`, the labelled ones with `numberText(value)`
/// in `numberColor(value)`.
template <class AngleOf, class TickColor, class NumberText, class NumberColor>
void drawTicks(gfx::Canvas& canvas, const std::vector<detail::ScaleTick>& ticks, const TickStyle& style,
               const AngleOf& angleOf, const TickColor& tickColor, const NumberText& numberText,
               const NumberColor& numberColor) {
    for (const detail::ScaleTick& tick : ticks) {
        const double angle = angleOf(tick.value);
        const double inner = style.outer - (tick.major ? style.majorLength : style.minorLength);
        canvas.stroke(
            gfx::Path().moveTo(along(style.centre, style.outer, angle)).lineTo(along(style.centre, inner, angle)),
            tickColor(tick), {.width = tick.major ? style.majorWidth : style.minorWidth, .cap = style.cap});
        // A number needs a tick that is both long and labelled, so a crowded scale can keep its
        // long ticks and skip some numbers.
        if (!tick.major || !tick.labelled) continue;
        const auto number = TextKit::line(numberText(tick.value), style.numberFont);
        const base::Point at = along(style.centre, inner - style.numberInset, angle);
        canvas.drawText(number, {TextKit::centredOn(number, at.x), TextKit::capsCentredOn(number, at.y)},
                        numberColor(tick.value));
    }
}

// Speedometer.

struct SpeedometerKey {
    // The key holds what the two layers are drawn from. Neither layer contains the accent or the
    // value, so a change of those reuses the face.
    double size;
    double maxValue;
    std::string unit;
    bool operator==(const SpeedometerKey&) const = default;
};

/// The speedometer's disc and track below the value arc, its ticks, numbers and unit above it.
struct SpeedometerFace {
    Image background;
    Image scale;
    std::shared_ptr<const gfx::Font> valueFont;
    std::size_t cost() const { return detail::cost(background) + detail::cost(scale); }
};

struct SpeedometerGeometry {
    // Set `b` alone; `radius` needs `trackWidth` to be initialised before it. At 200 the track is
    // 11.6 wide with its middle at radius 84.2, so its outer edge is at 90 and a margin of 10
    // remains.
    double b;
    base::Point centre{b / 2, b / 2};
    double trackWidth = 0.058 * b;
    double radius = b / 2 - trackWidth / 2 - 0.05 * b;
};

std::shared_ptr<const SpeedometerFace> makeSpeedometerFace(const SpeedometerKey& key) {
    const SpeedometerGeometry dial{key.size};
    const double b = dial.b;
    const gfx::StrokeStyle track{.width = dial.trackWidth, .cap = gfx::LineCap::round};
    auto background = detail::drawLayer(b, b, [&](gfx::Canvas& canvas) {
        Paint::discBackground(canvas);
        canvas.stroke(arc(dial.centre, dial.radius, kSweepStart, kSweepEnd), Color::white(0.16), track);
    });
    // Long ticks and numbers are asked for at twice this step, so long and short ticks alternate.
    const double minor = detail::speedometerMinorStep(key.maxValue);
    auto scale = detail::drawLayer(b, b, [&](gfx::Canvas& canvas) {
        const TickStyle style =
            tickStyle(dial.centre, dial.radius - dial.trackWidth / 2, b, gfx::LineCap::round, 0.052);
        drawTicks(
            canvas, detail::scaleTicks(key.maxValue, minor, 2 * minor, 2 * minor), style,
            [&](double v) { return dialAngle(v, key.maxValue); },
            [](const detail::ScaleTick& tick) { return Color::white(tick.major ? 0.85 : 0.4); }, plainInteger,
            [](double) { return Color::white(0.7); });
        const auto unit = TextKit::line(key.unit, TextKit::font(0.06 * b, true), 0.006 * b);
        canvas.drawText(unit, {TextKit::centredOn(unit, b / 2), b / 2 - 0.235 * b}, Color::white(0.75));
    });
    // The painter dereferences both layers without a test, so a face must not hold a null one.
    if (!background || !scale) return nullptr;
    return std::make_shared<const SpeedometerFace>(
        SpeedometerFace{std::move(background), std::move(scale), TextKit::font(0.25 * b, true)});
}

// Tachometer and rev dial: one RPM scale.

struct RPMDialKey {
    double size;
    double maxRPM;
    // Part of the key because the red zone and the red ticks are painted into the layers.
    double redline;
    std::string caption;  // "×1000 RPM" on the tachometer, the speed unit on the rev dial
    bool operator==(const RPMDialKey&) const = default;
};

/// An RPM dial's disc, track and red zone below the value arc, and its ticks, numbers and caption above it.
struct RPMDialFace {
    Image background;
    Image scale;
    std::size_t cost() const { return detail::cost(background) + detail::cost(scale); }
};

/// The geometry shared by the tachometer (track 0.04 of the size) and the rev dial (0.05).
struct RPMDialGeometry {
    double size;
    double trackWidth;
    double radius;
    base::Point centre{size / 2, size / 2};
};

// The margin outside the track is 0.05 of the size on both dials. At 200 the tachometer has a
// track 8 wide at radius 86 and the rev dial one 10 wide at radius 85; both end at 90.
RPMDialGeometry tachometerGeometry(double c) { return {c, 0.04 * c, c / 2 - 0.04 * c / 2 - 0.05 * c}; }
RPMDialGeometry revDialGeometry(double x) { return {x, 0.05 * x, x / 2 - 0.05 * x / 2 - 0.05 * x}; }

/// The face of an RPM dial; `drawCaption` adds the dial's own caption to the scale layer.
template <class DrawCaption>
std::shared_ptr<const RPMDialFace> makeRPMDialFace(const RPMDialKey& key, const RPMDialGeometry& dial,
                                                   const DrawCaption& drawCaption) {
    const double s = dial.size;
    const gfx::StrokeStyle track{.width = dial.trackWidth, .cap = gfx::LineCap::butt};
    auto background = detail::drawLayer(s, s, [&](gfx::Canvas& canvas) {
        Paint::discBackground(canvas);
        canvas.stroke(arc(dial.centre, dial.radius, kSweepStart, kSweepEnd), Color::white(0.16), track);
        // The red zone lies over the faint track up to the end of the scale. Here `redline` is the
        // colour and `key.redline` the RPM.
        canvas.stroke(arc(dial.centre, dial.radius, dialAngle(key.redline, key.maxRPM), kSweepEnd),
                      redline.withAlpha(0.55), track);
    });
    auto scale = detail::drawLayer(s, s, [&](gfx::Canvas& canvas) {
        const TickStyle style = tickStyle(dial.centre, dial.radius - dial.trackWidth / 2, s, gfx::LineCap::butt, 0.058);
        // The small tolerance keeps a tick red when it falls a rounding error short of the
        // redline.
        const auto red = [&](double v) { return v >= key.redline - 0.000001; };
        drawTicks(
            canvas, detail::scaleTicks(key.maxRPM, 500, 1000, detail::rpmLabelStep(key.maxRPM)), style,
            [&](double v) { return dialAngle(v, key.maxRPM); },
            [&](const detail::ScaleTick& tick) {
                return red(tick.value) ? redline : Color::white(tick.major ? 0.85 : 0.4);
            },
            [](double v) { return plainInteger(v / 1000); },
            [&](double v) { return red(v) ? redline : Color::white(0.75); });
        drawCaption(canvas);
    });
    if (!background || !scale) return nullptr;
    return std::make_shared<const RPMDialFace>(RPMDialFace{std::move(background), std::move(scale)});
}

// Both dials share this cache, and the flag is part of its key: even with equal size, scale and
// caption they need different faces, as the track width and the caption's place and size differ.
std::shared_ptr<const RPMDialFace> rpmDialFace(const RPMDialKey& key, bool revDial) {
    static detail::FaceCache<std::pair<RPMDialKey, bool>, RPMDialFace> faces(kDialFaceBytes);
    return faces.face({key, revDial}, [&] {
        const double s = key.size;
        if (revDial) {
            return makeRPMDialFace(key, revDialGeometry(s), [&](gfx::Canvas& canvas) {
                const auto unit = TextKit::line(key.caption, TextKit::font(0.05 * s, true), 0.1 * 0.05 * s);
                canvas.drawText(unit, {TextKit::centredOn(unit, s / 2), s / 2 - 0.09 * s}, Color::white(0.75));
            });
        }
        return makeRPMDialFace(key, tachometerGeometry(s), [&](gfx::Canvas& canvas) {
            const auto caption = TextKit::line(key.caption, TextKit::font(0.04 * s, true), 0.08 * 0.04 * s);
            canvas.drawText(caption, {TextKit::centredOn(caption, s / 2), s / 2 - 0.155 * s}, Color::white(0.55));
        });
    });
}

/// A value that is not finite is shown as a missing one.
std::optional<double> finiteOrNothing(std::optional<double> value) {
    // An absent value stays absent; NaN and the infinities join it, so the painters have one case
    // to test.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

}  // namespace

double niceGaugeMax(double displaySpeed) {
    // A speed of 55 needs 59.4 and gets 60; 56 needs 60.48 and gets 80. The tops are in rising
    // order, so the first match is the smallest.
    const double a = 1.08 * displaySpeed;
    for (const double top : {20, 30, 40, 50, 60, 80, 100, 120, 140, 160, 200, 250, 300}) {
        if (top >= a) return top;
    }
    // A speed that is not a number gets the top of the list rather than a scale without a top.
    if (!std::isfinite(displaySpeed)) return 300;
    // Reached when 1.08 × the speed is past 300. The rounding uses the speed itself, so 290 gives
    // 300 and 310 gives 350.
    return std::ceil(displaySpeed / 50) * 50;
}

Image speedometer(double size, std::optional<double> value, double maxValue, std::string_view unit, Color accent) {
    static detail::FaceCache<SpeedometerKey, SpeedometerFace> faces(kDialFaceBytes);
    value = finiteOrNothing(value);
    const SpeedometerKey key{size, maxValue, std::string(unit)};
    // Holding the shared pointer keeps the layers alive while the frame is drawn, whatever the
    // cache drops meanwhile.
    const auto face = faces.face(key, [&] { return makeSpeedometerFace(key); });
    if (!face) return nullptr;
    const SpeedometerGeometry dial{size};
    const double b = size;
    return detail::drawOver(*face->background, [&](gfx::Canvas& canvas) {
        // A missing value counts as 0 for the arc, while the text further down shows "--".
        const double f = detail::scaleFraction(value.value_or(0), maxValue);
        // With round caps even a tiny arc would show as a dot of the track's width, so a value
        // near zero draws none.
        if (f > 0.001) {
            canvas.save();
            canvas.setShadow({{0, 0}, 0.045 * b, accent});
            // A fraction of 0.5 takes 3π/4 off the start: 5π/4 − 3π/4 = π/2, straight up.
            canvas.stroke(arc(dial.centre, dial.radius, kSweepStart, kSweepStart - f * 3 * pi / 2), accent,
                          {.width = dial.trackWidth, .cap = gfx::LineCap::round});
            // Drops the shadow, which would otherwise be applied to the scale and the text too.
            canvas.restore();
        }
        detail::composite(canvas, *face->scale);
        const auto text = TextKit::line(value ? plainInteger(*value) : "--", face->valueFont);
        canvas.drawText(text, {TextKit::centredOn(text, b / 2), TextKit::capsCentredOn(text, b / 2 + 0.01 * b)},
                        Color::white());
    });
}

Image tachometer(double size, std::optional<double> rpm, double maxRPM, double redlineRPM, std::string_view text,
                 bool estimated, Color accent) {
    rpm = finiteOrNothing(rpm);
    const auto face = rpmDialFace({size, maxRPM, redlineRPM, "\u00D71000 RPM"}, false);
    if (!face) return nullptr;
    const RPMDialGeometry dial = tachometerGeometry(size);
    const double c = size;
    const base::Point centre = dial.centre;
    // At 0 RPM, as with no reading, there is neither arc nor needle; the text and the hub are
    // still drawn.
    const bool turning = rpm && *rpm > 0;
    return detail::drawOver(*face->background, [&](gfx::Canvas& canvas) {
        if (turning) {
            const gfx::StrokeStyle style{.width = dial.trackWidth, .cap = gfx::LineCap::butt};
            canvas.save();
            if (!estimated) canvas.setShadow({{0, 0}, 0.035 * c, accent});
            // The accent part stops at the redline and a red part continues from there: at 9,500
            // RPM with a redline of 9,000 the red covers the last 500. Butt ends let the two meet
            // without overlapping, which would show as a band when they are translucent.
            canvas.stroke(arc(centre, dial.radius, kSweepStart, dialAngle(std::min(*rpm, redlineRPM), maxRPM)),
                          estimated ? accent.withAlpha(0.45) : accent, style);
            if (*rpm > redlineRPM) {
                canvas.stroke(arc(centre, dial.radius, dialAngle(redlineRPM, maxRPM), dialAngle(*rpm, maxRPM)),
                              estimated ? redline.withAlpha(0.6) : redline, style);
            }
            canvas.restore();
        }
        detail::composite(canvas, *face->scale);
        const auto reading = TextKit::line(text, TextKit::font(0.125 * c, true));
        canvas.drawText(reading, {TextKit::centredOn(reading, c / 2), c / 2 - 0.37 * c},
                        Color::white(!rpm || estimated ? 0.55 : 1));
        if (turning) {
            const double a = dialAngle(*rpm, maxRPM);
            // The needle is a triangle: at size 200 its tip is 84.4 from the centre, its base 12
            // behind the centre and 7.2 wide. (−sin a, cos a) is at right angles to the needle, so
            // the base corners lie evenly on both sides.
            const base::Point tip = along(centre, dial.radius - 0.2 * dial.trackWidth, a);
            const base::Point root = along(centre, -0.06 * c, a);
            const double across = 0.018 * c;
            const gfx::Path needle = gfx::Path()
                                         .moveTo(tip)
                                         .lineTo({root.x - across * std::sin(a), root.y + across * std::cos(a)})
                                         .lineTo({root.x + across * std::sin(a), root.y - across * std::cos(a)})
                                         .close();
            canvas.save();
            canvas.setShadow({{0, 0}, 0.02 * c, Color::black(0.6)});
            if (estimated) {
                canvas.stroke(needle, Color::white(0.75), {.width = 0.007 * c, .join = gfx::LineJoin::round});
            } else {
                canvas.fill(needle, *rpm > redlineRPM ? redline : Color::white(0.97));
            }
            canvas.restore();
        }
        // The hub comes last to cover the needle where it crosses the centre.
        canvas.fill(gfx::Path().ellipse({centre.x - 0.04 * c, centre.y - 0.04 * c, 0.08 * c, 0.08 * c}),
                    Color::white(0.95));
        canvas.fill(gfx::Path().ellipse({centre.x - 0.018 * c, centre.y - 0.018 * c, 0.036 * c, 0.036 * c}), accent);
    });
}

Image revDial(double size, const EngineReading& reading, Color accent) {
    const std::optional<double> rpm = finiteOrNothing(reading.rpm);
    const auto face = rpmDialFace({size, reading.maxRPM, reading.redline, reading.speedUnit}, true);
    if (!face) return nullptr;
    const RPMDialGeometry dial = revDialGeometry(size);
    const double x = size;
    const double h = x / 2;
    const bool over = rpm.value_or(0) > reading.redline;
    return detail::drawOver(*face->background, [&](gfx::Canvas& canvas) {
        if (rpm && *rpm > 0) {
            // Unlike the tachometer's, this whole arc changes colour past the redline, so both of
            // its parts share one stroke colour.
            const Color colour = over ? redline : accent;
            // The two factors multiply: an estimated reading in the dim blink phase has 0.45 ×
            // 0.55, about 0.25. Up to the redline `blink` has no effect.
            const Color stroke = colour.withAlpha((reading.estimated ? 0.45 : 1) * (over && reading.blink ? 0.55 : 1));
            const gfx::StrokeStyle style{.width = dial.trackWidth, .cap = gfx::LineCap::butt};
            canvas.save();
            if (!reading.estimated) canvas.setShadow({{0, 0}, 0.035 * x, colour});
            canvas.stroke(
                arc(dial.centre, dial.radius, kSweepStart, dialAngle(std::min(*rpm, reading.redline), reading.maxRPM)),
                stroke, style);
            if (over) {
                canvas.stroke(arc(dial.centre, dial.radius, dialAngle(reading.redline, reading.maxRPM),
                                  dialAngle(*rpm, reading.maxRPM)),
                              stroke, style);
            }
            canvas.restore();
        }
        detail::composite(canvas, *face->scale);
        const auto speed = TextKit::line(reading.speed, TextKit::font(0.23 * x, true));
        canvas.drawText(speed, {TextKit::centredOn(speed, h), h - 0.015 * x}, Color::white());
        const auto rpmLine = TextKit::line(reading.rpmText + " RPM", TextKit::font(0.056 * x, true));
        // `over` is tested first, so even an estimated RPM past the redline is written in full
        // red.
        const Color rpmColour = over ? redline : Color::white(!rpm || reading.estimated ? 0.5 : 0.85);
        canvas.drawText(rpmLine, {TextKit::centredOn(rpmLine, h), h - 0.175 * x}, rpmColour);

        // Centred below the middle of the dial: at size 200 the box is 34 × 29 with its lower left
        // corner at (83, 17).
        const base::Rect box{h - 0.085 * x, h - 0.415 * x, 0.17 * x, 0.145 * x};
        const gfx::Path boxPath = gfx::Path().roundedRect(box, 0.03 * x);
        const auto gearFont = TextKit::font(0.105 * x, true);
        const auto gearLine = TextKit::line(reading.gear ? std::to_string(*reading.gear) : "\u2013", gearFont);
        // A known gear fills the box in the full colour, which neither the blink nor an estimate
        // fades; without one there is just an outline around the dash.
        if (reading.gear) {
            canvas.fill(boxPath, over ? redline : accent);
        } else {
            canvas.stroke(boxPath, Color::white(0.35), {.width = 0.006 * x});
        }
        canvas.drawText(gearLine,
                        {TextKit::centredOn(gearLine, box.midX()), TextKit::capsCentredOn(gearLine, box.midY())},
                        reading.gear ? Color{0.1, 0.05, 0.02, 1} : Color::white(0.5));
    });
}

}  // namespace quarrow::WidgetPainter
