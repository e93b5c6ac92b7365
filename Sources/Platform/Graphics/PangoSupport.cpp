/*
 * Supplies what text layout needs from Pango: a context private to the calling thread, and a font
 * description with a fallback family added. The context is only lent, so callers must not unref it
 * or keep it past the thread's end, whereas the description belongs to whoever receives it.
 */
#include "Platform/Graphics/PangoSupport.h"

#include <cmath>

namespace quarrow::gfx::detail {
namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";

struct ThreadText {
    // Declared before the context because the context is created from it; destruction then runs in
    // reverse order.
    std::unique_ptr<PangoFontMap, GObjectDeleter> fontMap;
    std::unique_ptr<PangoContext, GObjectDeleter> context;

    ThreadText() : fontMap(pango_cairo_font_map_new()), context(pango_font_map_create_context(fontMap.get())) {
        // Hinting would snap outlines and advances to whole pixels, which makes measured widths depend on
        // the size and makes text wobble as widgets scale.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context.get(), options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context.get(), FALSE);
    }
};

}  // namespace

PangoContext* threadContext() {
    thread_local ThreadText text;
    return text.context.get();
}

FontDescriptionPtr pangoDescription(const FontDescription& description) {
    FontDescriptionPtr result(pango_font_description_new());
    const std::string families = description.family + "," + kFallbackFamily;
    pango_font_description_set_family(result.get(), families.c_str());
    // An absolute size is in device units rather than points, so no resolution enters: 12.5
    // becomes 12800 Pango units.
    pango_font_description_set_absolute_size(result.get(), std::round(description.size * PANGO_SCALE));
    pango_font_description_set_weight(result.get(), static_cast<PangoWeight>(description.weight));
    return result;
}

}  // namespace quarrow::gfx::detail
