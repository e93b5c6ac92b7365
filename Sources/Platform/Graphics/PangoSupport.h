#pragma once

// Internal to Platform/Graphics: only this folder's .cpp files include this header, so that no Cairo or
// Pango type reaches a header that other code includes.

#include "Platform/Graphics/Font.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace quarrow::gfx::detail {

struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
struct AttributeListDeleter {
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
struct ScaledFontDeleter {
    void operator()(cairo_scaled_font_t* font) const { cairo_scaled_font_destroy(font); }
};

using LayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;
using FontPtr = std::unique_ptr<PangoFont, GObjectDeleter>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;
using AttributeListPtr = std::unique_ptr<PangoAttrList, AttributeListDeleter>;
/// Cairo's scaled fonts are reference counted and safe to draw with from several threads at once, which
/// is why a laid-out line keeps them rather than Pango's fonts.
using ScaledFontPtr = std::shared_ptr<cairo_scaled_font_t>;

/// The calling thread's own Pango context over its own font map, made on first use and released when
/// the thread ends. Pango's font maps cache fonts without locks, so no two threads share one; fonts are
/// set unhinted with fractional glyph positions, so widths measure the same at every size and place.
PangoContext* threadContext();

/// The Pango form of `description` (already normalized), its family followed by the fallback family.
FontDescriptionPtr pangoDescription(const FontDescription& description);

}  // namespace quarrow::gfx::detail
