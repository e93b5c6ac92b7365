/*
 * Shapes a string once, in the constructor, and keeps only the result. The text is cleaned to a
 * single line and laid out by Pango with the font's features and spacing; then the extents and the
 * glyphs of each run are copied into a `ShapedText` in pixels. The layout and the thread's Pango
 * context are used only during construction, and the accessors just read the stored numbers.
 */
#include "Platform/Graphics/TextLine.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Graphics/PangoSupport.h"
#include "Platform/Graphics/ShapedText.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace quarrow::gfx {
namespace {

// Dividing as a double keeps the fraction: 1536 units are 1.5 pixels.
double fromPango(int value) { return static_cast<double>(value) / PANGO_SCALE; }

/// Valid UTF-8 with every character that would start a new line (the line-break class BK, CR, LF
/// and NL characters) turned into a space.
std::string singleLine(std::string_view text) {
    // Repair comes first because the byte tests below rely on valid UTF-8, where 0xC2 and 0xE2
    // occur only as the first byte of a character.
    std::string line = base::repairedUtf8(text);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f') {
            line[i] = ' ';
        } else if (byte == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0x85) {
            // The string shrinks by one byte and `i` stays on the new space, so the next pass
            // reads the character that followed.
            line.replace(i, 2, " ");  // U+0085 next line
        } else if (byte == 0xE2 && i + 2 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(line[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(line[i + 2]) == 0xA9)) {
            line.replace(i, 3, " ");  // U+2028 line and U+2029 paragraph separators
        }
    }
    return line;
}

detail::AttributeListPtr attributes(const FontDescription& description, double letterSpacing) {
    detail::AttributeListPtr list(pango_attr_list_new());
    if (!description.features.empty()) {
        std::string features;
        for (const std::string& tag : description.features) {
            if (!features.empty()) features += ',';
            // Tags "tnum" and "zero" give "tnum=1,zero=1".
            features += tag + "=1";
        }
        // The list takes ownership of the attribute, which by default covers the whole text.
        pango_attr_list_insert(list.get(), pango_attr_font_features_new(features.c_str()));
    }
    const int spacing = std::isfinite(letterSpacing) ? base::clampedRound<int>(letterSpacing * PANGO_SCALE) : 0;
    if (spacing != 0) pango_attr_list_insert(list.get(), pango_attr_letter_spacing_new(spacing));
    return list;
}

/// The drawable glyphs of one run, placed from `x`; Pango's placeholders for letters no font has
/// (drawn as boxes of hex digits by Pango itself) and empty glyphs are left out.
detail::GlyphRun glyphRun(PangoGlyphItem* item, double x, cairo_scaled_font_t* font) {
    detail::GlyphRun run;
    // The font passed in is borrowed from Pango, so the run takes its own reference to outlive the
    // layout.
    run.font = detail::ScaledFontPtr(cairo_scaled_font_reference(font), detail::ScaledFontDeleter());
    const PangoGlyphString* glyphs = item->glyphs;
    run.glyphs.reserve(static_cast<std::size_t>(glyphs->num_glyphs));
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& info = glyphs->glyphs[i];
        if (info.glyph != PANGO_GLYPH_EMPTY && (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0) {
            run.glyphs.push_back(
                {info.glyph, x + fromPango(info.geometry.x_offset), fromPango(info.geometry.y_offset)});
        }
        // Glyphs left out above still advance `x`, so the ones after them keep their places. The
        // offsets move only their own glyph, not the pen.
        x += fromPango(info.geometry.width);
    }
    return run;
}

}  // namespace

TextLine::TextLine(std::string_view text, std::shared_ptr<const Font> font, double letterSpacing) {
    if (!font) throw std::invalid_argument("a text line needs a font");
    auto shaped = std::make_shared<detail::ShapedText>();
    shaped->font = std::move(font);

    const detail::LayoutPtr layout(pango_layout_new(detail::threadContext()));
    const detail::FontDescriptionPtr description = detail::pangoDescription(shaped->font->description());
    pango_layout_set_font_description(layout.get(), description.get());
    const detail::AttributeListPtr attributeList = attributes(shaped->font->description(), letterSpacing);
    pango_layout_set_attributes(layout.get(), attributeList.get());
    const std::string line = singleLine(text);
    pango_layout_set_text(layout.get(), line.c_str(), -1);

    PangoLayoutLine* laidOut = pango_layout_get_line_readonly(layout.get(), 0);
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_line_get_extents(laidOut, &ink, &logical);
    shaped->width = fromPango(logical.width);
    // Pango measures from the baseline with y downward, so the top is negative: y = -15360 and
    // height = 20480 give an ascent of 15 and a descent of 5.
    shaped->ascent = -fromPango(logical.y);
    shaped->descent = fromPango(logical.y + logical.height);
    shaped->ink = {fromPango(ink.x), fromPango(ink.y), fromPango(ink.width), fromPango(ink.height)};

    double x = 0;
    for (GSList* node = laidOut->runs; node != nullptr; node = node->next) {
        auto* item = static_cast<PangoGlyphItem*>(node->data);
        cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->item->analysis.font));
        if (font != nullptr && cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS) {
            shaped->runs.push_back(glyphRun(item, x, font));
        }
        // Advances even when the run was skipped for lack of a usable font, so later runs stay
        // aligned with the measured width.
        x += fromPango(pango_glyph_string_get_width(item->glyphs));
    }
    // From here on the data is reachable only through a pointer to const, which lets copies share
    // it.
    shaped_ = std::move(shaped);
}

double TextLine::width() const { return shaped_->width; }
double TextLine::ascent() const { return shaped_->ascent; }
double TextLine::descent() const { return shaped_->descent; }
const std::shared_ptr<const Font>& TextLine::font() const { return shaped_->font; }

}  // namespace quarrow::gfx
