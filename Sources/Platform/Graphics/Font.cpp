#include "Platform/Graphics/Font.h"

#include "Platform/Graphics/PangoSupport.h"

#include <hb-ot.h>

#include <algorithm>
#include <cmath>

namespace quarrow::gfx {
namespace {

constexpr double kSmallestSize = 0.5;
// A glyph is rendered as one image of about its size squared; this keeps the largest near a 4K frame's
// height, far above any title, so that a stored value gone wrong cannot ask for gigabytes.
constexpr double kLargestSize = 4096;

double fromPango(int value) { return static_cast<double>(value) / PANGO_SCALE; }

/// The cap height the font states (OS/2 table), or HarfBuzz's estimate when it states none, in pixels.
double capHeightOf(PangoFont* font, double size) {
    hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(font));
    const unsigned unitsPerEm = hb_face_get_upem(face);
    if (unitsPerEm == 0) return 0;
    // A font of the face at its design scale, so that the metric comes in font units.
    hb_font_t* unscaled = hb_font_create(face);
    hb_position_t capHeight = 0;
    hb_ot_metrics_get_position_with_fallback(unscaled, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);
    hb_font_destroy(unscaled);
    return static_cast<double>(capHeight) / unitsPerEm * size;
}

}  // namespace

FontDescription Font::normalized(FontDescription description) {
    description.size =
        std::isnan(description.size) ? kSmallestSize : std::clamp(description.size, kSmallestSize, kLargestSize);
    return description;
}

std::shared_ptr<const Font> Font::make(const FontDescription& description) {
    std::shared_ptr<Font> font(new Font());
    font->description_ = normalized(description);
    const detail::FontDescriptionPtr wanted = detail::pangoDescription(font->description_);
    // The first font of the family list that fontconfig finds: the one that sets the text's letters.
    const detail::FontPtr loaded(pango_context_load_font(detail::threadContext(), wanted.get()));
    if (!loaded) return font;  // no font at all on the system: text takes no room and draws nothing

    PangoFontMetrics* metrics = pango_font_get_metrics(loaded.get(), nullptr);
    font->ascent_ = fromPango(pango_font_metrics_get_ascent(metrics));
    font->descent_ = fromPango(pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    font->capHeight_ = capHeightOf(loaded.get(), font->description_.size);

    const detail::FontDescriptionPtr used(pango_font_describe(loaded.get()));
    if (const char* family = pango_font_description_get_family(used.get())) font->resolvedFamily_ = family;
    return font;
}

}  // namespace quarrow::gfx
