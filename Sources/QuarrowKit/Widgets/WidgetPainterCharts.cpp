/*
 * Paints the two strip charts, the elevation profile and the data trace, as header texts above a
 * curve. A painter looks up a cached face by a key of what the still layers depend on; if it has
 * to be made, the curve is drawn in white on the panel and again in the accent on a second layer.
 * A frame copies the background, writes the value, reveals the accent layer through a clip ending
 * at the position, and draws its markers last. If a layer cannot be made there is no face, and the
 * painter returns null.
 */
#include "QuarrowKit/Widgets/WidgetPainter.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Widgets/FaceCache.h"
#include "QuarrowKit/Widgets/Paint.h"
#include "QuarrowKit/Widgets/TextKit.h"
#include "QuarrowKit/Widgets/WidgetLayers.h"

#include <algorithm>
#include <cmath>

namespace quarrow::WidgetPainter {
namespace {

using gfx::Color;

// Per kind of strip: a face is two layers, 2 MB at 4K, so the preview's and the export's sizes stay.
constexpr std::size_t kChartFaceBytes = 12 << 20;

/// The frame shared by the elevation profile and the data trace: a header line of texts above a plot.
struct Strip {
    // Callers set just `w` and `h`; the other members are computed from those above them, so their
    // order matters. For 400 × 100 the pad is 14, `top` is 88.8, the plot starts at (14, 9.8) and
    // measures 372 × 50, and the strip is titled because 400 is at least 360.
    double w;
    double h;
    double pad = 0.14 * h;
    double top = h - 0.8 * pad;  // the header's texts hang from here
    base::Rect plot{pad, 0.7 * pad, w - 2 * pad, 0.5 * h};
    bool titled = w >= 3.6 * h;  // narrow strips have no title and shorter range texts

    base::Point map(base::Point normalised) const {
        return {plot.minX() + normalised.x * plot.width, plot.minY() + normalised.y * plot.height};
    }
    /// The x of `position` (0 … 1 of the plot, limited to it).
    double progressX(double position) const {
        // NaN is caught first because `std::clamp` would pass it through. On a 400 × 100 strip a
        // position of 0.25 gives 14 + 0.25 × 372 = 107, and 1.7 gives the right edge, 386.
        return plot.minX() + (std::isnan(position) ? 0 : std::clamp(position, 0.0, 1.0)) * plot.width;
    }
    std::shared_ptr<const gfx::Font> smallFont() const { return TextKit::font(0.13 * h, true); }

    /// Draws the upper-cased title at the left pad; where the value starts.
    double drawTitle(gfx::Canvas& canvas, std::string_view title) const {
        if (!titled) return pad;
        const auto font = smallFont();
        const auto line = TextKit::line(base::uppercased(title), font, 0.12 * font->size());
        canvas.drawText(line, {pad, TextKit::capsHangingFrom(line, top)}, Color::white(0.62));
        return pad + line.width() + 0.15 * h;
    }
    /// Draws the value and, when not empty, its unit, from `x`.
    void drawValue(gfx::Canvas& canvas, double x, std::string_view value, std::string_view unit) const {
        const auto valueLine = TextKit::line(value, TextKit::font(0.24 * h, true));
        // The unit reuses this baseline, so the smaller text stands on the same line as the value
        // instead of hanging from `top` by itself.
        const double baseline = TextKit::capsHangingFrom(valueLine, top);
        canvas.drawText(valueLine, {x, baseline}, Color::white());
        if (unit.empty()) return;
        const auto unitLine = TextKit::line(unit, TextKit::font(0.12 * h, true));
        canvas.drawText(unitLine, {x + valueLine.width() + 0.05 * h, baseline}, Color::white(0.72));
    }
    /// Draws `line` in the header, ending at the right pad.
    void drawRight(gfx::Canvas& canvas, const gfx::TextLine& line) const {
        canvas.drawText(line, {w - pad - line.width(), TextKit::capsHangingFrom(line, top)}, Color::white(0.72));
    }
    /// The current sample: an accent dot ringed in white.
    void drawMarker(gfx::Canvas& canvas, base::Point at, Color accent) const {
        const double r = 0.045 * h;
        const gfx::Path dot = gfx::Path().ellipse({at.x - r, at.y - r, 2 * r, 2 * r});
        canvas.fill(dot, accent);
        canvas.stroke(dot, Color::white(0.95), {.width = 0.015 * h});
    }
};

/// A strip's fixed parts, and the curve filled in the accent that a frame reveals up to its position.
struct ChartFace {
    Image background;
    Image progress;  // null without a curve
    double valueX;
    // Left empty by the trace, whose marker comes from the `now` argument instead of the curve.
    std::vector<base::Point> curve;  // the profile's points on the canvas
    std::size_t cost() const { return detail::cost(background) + detail::cost(progress); }
};

/// The curve, its area down to `floor`, and both drawn: white into the background, accent into the
/// progress layer.
struct Curve {
    gfx::Path line;
    gfx::Path area;
};

Image drawProgress(const Strip& strip, const Curve& curve, Color accent) {
    return detail::drawLayer(strip.w, strip.h, [&](gfx::Canvas& canvas) {
        canvas.fill(curve.area, accent.withAlpha(0.28));
        canvas.stroke(curve.line, accent, {.width = std::max(0.025 * strip.h, 1.5)});
    });
}

// Elevation profile.

struct ProfileKey {
    double width;
    double height;
    std::vector<double> x;
    std::vector<double> y;
    // The accent belongs to the key because the progress layer is painted in it; position, value
    // and gain change with the frame and stay out.
    Color accent;
    bool operator==(const ProfileKey&) const = default;
};

std::shared_ptr<const ChartFace> makeProfileFace(const ProfileKey& key) {
    const Strip strip{key.width, key.height};
    // If the lists differ in length, the surplus is ignored. Fewer than two points make no curve,
    // and the face is then just the panel and its title.
    const std::size_t count = std::min(key.x.size(), key.y.size());
    std::vector<base::Point> points;
    for (std::size_t i = 0; i < count; ++i) points.push_back(strip.map({key.x[i], key.y[i]}));
    Curve curve;
    if (count >= 2) {
        curve.line.lines(points);
        curve.area.lines(points)
            .lineTo({points.back().x, strip.plot.minY()})
            .lineTo({points.front().x, strip.plot.minY()})
            .close();
    }
    // Assigned inside the drawing callback, which `drawLayer` runs before it returns, so the value
    // is ready when the face is built.
    double valueX = strip.pad;
    auto background = detail::drawLayer(strip.w, strip.h, [&](gfx::Canvas& canvas) {
        Paint::panelBackground(canvas, 0.2 * strip.h);
        valueX = strip.drawTitle(canvas, "Elevation");
        if (count < 2) return;
        canvas.fill(curve.area, Color::white(0.14));
        canvas.stroke(curve.line, Color::white(0.45), {.width = std::max(0.015 * strip.h, 1.0)});
    });
    if (!background) return nullptr;
    Image progress = count >= 2 ? drawProgress(strip, curve, key.accent) : nullptr;
    // A failed progress layer gives up the whole face; otherwise a null `progress` would read as a
    // profile without a curve.
    if (count >= 2 && !progress) return nullptr;
    return std::make_shared<const ChartFace>(
        ChartFace{std::move(background), std::move(progress), valueX, std::move(points)});
}

/// The curve's height at `x`, between the points around it; the plot's floor past its end.
double heightAt(const std::vector<base::Point>& curve, double x, double floor) {
    for (std::size_t i = 1; i < curve.size(); ++i) {
        // Stops at the first point at or right of `x`, which relies on the points running left to
        // right. Between (14, 20) and (24, 40), an `x` of 19 gives 20 + 5 / 10 × 20 = 30.
        if (curve[i].x < x) continue;
        const base::Point& a = curve[i - 1];
        const base::Point& b = curve[i];
        // Two points at the same x would divide by zero below.
        if (b.x == a.x) return a.y;
        return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
    }
    return floor;
}

// Data trace.

struct TraceKey {
    double width;
    double height;
    std::string title;
    std::vector<std::optional<base::Point>> points;
    std::string range;
    double baseline;
    Color accent;
    bool operator==(const TraceKey&) const = default;
};

std::shared_ptr<const ChartFace> makeTraceFace(const TraceKey& key) {
    const Strip strip{key.width, key.height};
    // The height the area is filled to: a baseline of 0.5 on a strip 100 high gives 9.8 + 25 =
    // 34.8, and points below the baseline fill upward to it.
    const double floor = strip.plot.minY() + key.baseline * strip.plot.height;
    Curve curve;
    bool drawn = false;
    std::vector<base::Point> run;
    const auto closeRun = [&] {
        // A run is a stretch without missing points. It becomes its own closed area, so gaps stay
        // empty; a lone point makes no line and is dropped.
        if (run.size() >= 2) {
            curve.line.lines(run);
            curve.area.moveTo({run.front().x, floor}).lineTo(run.front());
            for (std::size_t i = 1; i < run.size(); ++i) curve.area.lineTo(run[i]);
            curve.area.lineTo({run.back().x, floor}).close();
            drawn = true;
        }
        run.clear();
    };
    for (const auto& point : key.points) {
        if (point) {
            run.push_back(strip.map(*point));
        } else {
            closeRun();
        }
    }
    // The last run may have no missing point after it to close it.
    closeRun();

    double valueX = strip.pad;
    auto background = detail::drawLayer(strip.w, strip.h, [&](gfx::Canvas& canvas) {
        Paint::panelBackground(canvas, 0.2 * strip.h);
        valueX = strip.drawTitle(canvas, key.title);
        const auto font = strip.smallFont();
        strip.drawRight(canvas, TextKit::line(key.range, font, 0.06 * font->size()));
        // A baseline at or near 0 lies on the plot's bottom edge and gets no line.
        if (key.baseline > 0.01) {
            canvas.stroke(gfx::Path().moveTo({strip.plot.minX(), floor}).lineTo({strip.plot.maxX(), floor}),
                          Color::white(0.18), {.width = 1});
        }
        if (!drawn) return;
        canvas.fill(curve.area, Color::white(0.12));
        canvas.stroke(curve.line, Color::white(0.42),
                      {.width = std::max(0.015 * strip.h, 1.0), .join = gfx::LineJoin::round});
    });
    if (!background) return nullptr;
    Image progress = drawn ? drawProgress(strip, curve, key.accent) : nullptr;
    if (drawn && !progress) return nullptr;
    return std::make_shared<const ChartFace>(ChartFace{std::move(background), std::move(progress), valueX, {}});
}

}  // namespace

Image elevationProfile(double width, double height, const ElevationProfile& profile, double position,
                       std::string_view value, const std::optional<std::string>& gain, std::string_view unit,
                       Color accent) {
    static detail::FaceCache<ProfileKey, ChartFace> faces(kChartFaceBytes);
    const ProfileKey key{width, height, profile.x, profile.y, accent};
    const auto face = faces.face(key, [&] { return makeProfileFace(key); });
    if (!face) return nullptr;
    const Strip strip{width, height};
    return detail::drawOver(*face->background, [&](gfx::Canvas& canvas) {
        strip.drawValue(canvas, face->valueX, value, unit);
        if (gain) {
            strip.drawRight(canvas, TextKit::line(*gain + " " + std::string(unit), strip.smallFont()));
        }
        if (!face->progress) return;
        const double x = strip.progressX(position);
        canvas.save();
        // Starts 2 pixels left of the plot so that the stroke's edge at the first point is kept;
        // the right edge is still exactly `x`, as the width adds the same 2.
        canvas.clip(base::Rect{strip.plot.minX() - 2, 0, x - strip.plot.minX() + 2, strip.h});
        detail::composite(canvas, *face->progress);
        canvas.restore();
        // Drawn after `restore`, since the clip would cut off the marker's right half.
        strip.drawMarker(canvas, {x, heightAt(face->curve, x, strip.plot.minY())}, accent);
    });
}

Image trace(double width, double height, std::string_view title, const std::vector<std::optional<base::Point>>& points,
            double position, std::string_view value, std::string_view unit, const std::optional<std::string>& low,
            std::string_view high, std::optional<base::Point> now, std::optional<base::Point> highPoint,
            double baseline, Color accent) {
    static detail::FaceCache<TraceKey, ChartFace> faces(kChartFaceBytes);
    const Strip strip{width, height};
    // The range goes into the key because it is painted into the background. `low` is read just
    // when it is present and the strip is wide enough for a title.
    const std::string range =
        !strip.titled || !low ? "MAX " + std::string(high) : "MIN " + *low + "  \u00B7  MAX " + std::string(high);
    const TraceKey key{width, height, std::string(title), points, range, baseline, accent};
    const auto face = faces.face(key, [&] { return makeTraceFace(key); });
    if (!face) return nullptr;
    return detail::drawOver(*face->background, [&](gfx::Canvas& canvas) {
        strip.drawValue(canvas, face->valueX, value, unit);
        if (face->progress) {
            canvas.save();
            canvas.clip(base::Rect{0, 0, strip.progressX(position), strip.h});
            detail::composite(canvas, *face->progress);
            canvas.restore();
        }
        if (highPoint) {
            const base::Point at = strip.map(*highPoint);
            const double r = 0.035 * strip.h;
            canvas.stroke(gfx::Path().ellipse({at.x - r, at.y - r, 2 * r, 2 * r}), Color::white(0.85),
                          {.width = std::max(0.012 * strip.h, 1.0)});
        }
        // Comes last, so the current sample covers the high point's ring when the two coincide.
        if (now) strip.drawMarker(canvas, strip.map(*now), accent);
    });
}

}  // namespace quarrow::WidgetPainter
