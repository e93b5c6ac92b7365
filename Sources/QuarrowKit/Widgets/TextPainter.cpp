/*
 * Draws a title as a picture sized to its lines, margins and background. `layoutOf` trims the
 * text, fixes the scale, measures the lines and sets their baselines; `image` then paints the
 * background and the lines from that layout. `size` uses the same layout without painting, so the
 * two agree on dimensions. Both give nothing for an empty title or a canvas that cannot be made.
 */
#include "QuarrowKit/Widgets/TextPainter.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Widgets/Paint.h"
#include "QuarrowKit/Widgets/TextKit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quarrow::TextPainter {
namespace {

using gfx::Color;

/// One line of a title and where its baseline starts on the title's canvas (origin at the bottom left).
struct PlacedLine {
    gfx::TextLine line;
    base::Point at;
    Color color;
};

/// Everything a title's picture is drawn from: its size, its background, its lines.
struct Layout {
    base::Size size;
    TextOverlay::Style style;
    double k;
    std::vector<PlacedLine> lines;
};

/// A present line set in its font, or nothing for an empty text.
std::optional<gfx::TextLine> lineOf(const std::string& text, double fontSize, bool bold, double kern = 0) {
    if (text.empty()) return std::nullopt;
    return TextKit::line(text, TextKit::font(fontSize, bold), kern);
}

// An absent line measures 0, so the layouts can add up both lines without checking for them.
double heightOf(const std::optional<gfx::TextLine>& line) { return line ? line->ascent() + line->descent() : 0; }
double widthOf(const std::optional<gfx::TextLine>& line) { return line ? line->width() : 0; }

/// Stacks the title over the subtitle, `gap` apart when both are there, their block's top edge at `top`;
/// each line starts at `left` plus its share `align` of the block's spare width.
void stack(Layout& layout, std::optional<gfx::TextLine> title, Color titleColor, std::optional<gfx::TextLine> subtitle,
           Color subtitleColor, double left, double top, double gap, double align) {
    // In a block 200 wide, a line of 120 with `align` 0.5 starts 40 to the right of `left`.
    const double block = std::max(widthOf(title), widthOf(subtitle));
    double next = top;
    if (title) {
        const double baseline = next - title->ascent();
        layout.lines.push_back({*title, {left + align * (block - title->width()), baseline}, titleColor});
        // With y growing upward, moving down subtracts. `next` moves only when there is a title,
        // so a lone subtitle hangs from `top` itself.
        next = baseline - title->descent() - gap;
    }
    if (subtitle) {
        layout.lines.push_back(
            {*subtitle, {left + align * (block - subtitle->width()), next - subtitle->ascent()}, subtitleColor});
    }
}

std::optional<Layout> layoutOf(const TextOverlay& overlay, double u, Color accent) {
    if (overlay.isEmpty()) return std::nullopt;
    const std::string text(base::trimmed(overlay.text, base::Blanks::spacesAndTabs));
    const std::string subtitle(base::trimmed(overlay.subtitle, base::Blanks::spacesAndTabs));
    // A size of 3 is drawn at 2, and a NaN fails the comparison and is drawn at 0.5.
    const double z = overlay.size >= 0.5 ? std::min(overlay.size, 2.0) : 0.5;
    const double k = u * z;
    const Color tint = overlay.tint == TextOverlay::Tint::accent ? accent : Color::white();
    // The placement's horizontal anchor also aligns the two lines with each other, which shows
    // when their widths differ.
    const double align = overlay.placement.anchorX;
    const bool both = !text.empty() && !subtitle.empty();

    Layout layout{{}, overlay.style, k, {}};
    switch (overlay.style) {
    case TextOverlay::Style::title:
    case TextOverlay::Style::plain: {
        const bool big = overlay.style == TextOverlay::Style::title;
        const auto titleLine = lineOf(text, (big ? 76 : 46) * k, true);
        const auto subtitleLine = lineOf(subtitle, (big ? 32 : 27) * k, true);
        const double margin = 14 * k;
        const double block = std::max(widthOf(titleLine), widthOf(subtitleLine));
        // The canvas is exactly this large, so the margin is all the room the shadow set in
        // `image` has around the text.
        layout.size = {std::ceil(2 * margin + block),
                       std::ceil(2 * margin + heightOf(titleLine) + heightOf(subtitleLine) + (both ? 4 * k : 0))};
        stack(layout, titleLine, tint, subtitleLine, Color::white(0.9), margin, layout.size.height - margin, 4 * k,
              align);
        break;
    }
    case TextOverlay::Style::panel: {
        const auto titleLine = lineOf(text, 40 * k, true);
        const auto subtitleLine = lineOf(subtitle, 24 * k, false);
        const double block = std::max(widthOf(titleLine), widthOf(subtitleLine));
        // From left to right: padding, accent bar, space, text, padding. The text therefore starts
        // at 24 + 5 + 16 = 45 k, and a block of 200 at k = 1 makes a panel 269 wide. `image` draws
        // the bar from the same numbers, so they must change together.
        layout.size = {std::ceil(24 * k + 5 * k + 16 * k + block + 24 * k),
                       std::ceil(2 * 16 * k + heightOf(titleLine) + heightOf(subtitleLine) + (both ? 6 * k : 0))};
        stack(layout, titleLine, tint, subtitleLine, Color::white(0.75), 45 * k, layout.size.height - 16 * k, 6 * k,
              align);
        break;
    }
    case TextOverlay::Style::tag: {
        // The lines stay dark whatever the tint, because a tag's tint colours its fill in `image`
        // instead.
        constexpr Color ink{0.08, 0.06, 0.05, 1};
        const auto titleLine = lineOf(text, 28 * k, true);
        // The dot separates two lines, so a subtitle on its own goes without it.
        const auto subtitleLine =
            lineOf(subtitle.empty() || text.empty() ? subtitle : "\u00B7  " + subtitle, 28 * k, false);
        const double content =
            both ? titleLine->width() + 10 * k + subtitleLine->width() : widthOf(titleLine) + widthOf(subtitleLine);
        // Both lines share one baseline, so the tag takes the larger ascent and the larger
        // descent; the bold and regular fonts may differ in either.
        double ascent = 0;
        double descent = 0;
        for (const auto& line : {titleLine, subtitleLine}) {
            if (!line) continue;
            ascent = std::max(ascent, line->ascent());
            descent = std::max(descent, line->descent());
        }
        const double height = std::ceil(22 * k + ascent + descent);
        // The extra width of one height leaves half a height at each side, which is the radius of
        // the rounded ends. Content of 180 in a tag 56 high gives a width of 236, with the text
        // starting at 28.
        layout.size = {std::ceil(content + height), height};
        const double baseline = 11 * k + descent;
        if (titleLine) layout.lines.push_back({*titleLine, {height / 2, baseline}, ink});
        if (subtitleLine) {
            const double x = height / 2 + (titleLine ? titleLine->width() + 10 * k : 0);
            layout.lines.push_back({*subtitleLine, {x, baseline}, ink.withAlpha(0.75)});
        }
        break;
    }
    }
    return layout;
}

}  // namespace

std::shared_ptr<const base::Bitmap> image(const TextOverlay& title, double u, Color accent) {
    const auto layout = layoutOf(title, u, accent);
    if (!layout) return nullptr;
    auto canvas = Paint::context(layout->size.width, layout->size.height);
    if (!canvas) return nullptr;
    const double k = layout->k;
    const double height = layout->size.height;
    switch (layout->style) {
    case TextOverlay::Style::title:
    case TextOverlay::Style::plain:
        // Set before the lines are drawn so that it applies to them; these styles have no
        // background behind the text.
        canvas->setShadow({{0, -2 * k}, 9 * k, Color::black(0.75)});
        break;
    case TextOverlay::Style::panel:
        // The corner is limited by the height: at k = 1 a panel 80 high gets 17.6 rather than 20.
        Paint::panelBackground(*canvas, std::min(20 * k, 0.22 * height));
        // The bar keeps the accent colour even when the title's tint is white, and its radius of
        // half its width rounds its ends.
        canvas->fill(gfx::Path().roundedRect({24 * k, 16 * k, 5 * k, height - 32 * k}, 2.5 * k), accent);
        break;
    case TextOverlay::Style::tag:
        canvas->fill(gfx::Path().roundedRect({0, 0, layout->size.width, height}, height / 2),
                     title.tint == TextOverlay::Tint::accent ? accent : Color::white(0.95));
        break;
    }
    for (const PlacedLine& line : layout->lines) canvas->drawText(line.line, line.at, line.color);
    return std::move(*canvas).image();
}

std::optional<base::Size> size(const TextOverlay& title, double u) {
    // The accent changes colours only, never a size.
    const auto layout = layoutOf(title, u, Color::white());
    // The canvas is made only to learn whether `image` could get one, so that no size is reported
    // for a title too large to draw.
    if (!layout || !gfx::Canvas::make(layout->size.width, layout->size.height, gfx::Origin::bottomLeft)) {
        return std::nullopt;
    }
    return layout->size;
}

}  // namespace quarrow::TextPainter
