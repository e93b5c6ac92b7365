#pragma once

#include <compare>
#include <memory>
#include <string>
#include <vector>

namespace quarrow::gfx {

/// How heavy the strokes of a font are (the usual 100 … 900 scale).
enum class FontWeight { regular = 400, medium = 500, semibold = 600, bold = 700 };

/// What a font is asked for by. The family is looked up through fontconfig; when it is not installed,
/// "DejaVu Sans" and then the system's sans-serif font stand in, so asking never fails.
struct FontDescription {
    /// The font of widgets and titles.
    static constexpr const char* kWidgetFamily = "Inter";

    std::string family = kWidgetFamily;
    /// The em size in pixels of the canvas it is drawn on.
    double size = 12;
    FontWeight weight = FontWeight::regular;
    /// OpenType features switched on, by tag: "tnum" for tabular (equal-width) digits, so that changing
    /// numbers do not shift.
    std::vector<std::string> features{};

    friend auto operator<=>(const FontDescription&, const FontDescription&) = default;
};

/// A font ready to set text in, with its vertical metrics, which every text placement needs (baselines
/// placed by cap height, lines stacked by ascent and descent). Immutable, shared as
/// `std::shared_ptr<const Font>` and usable from any thread: each thread sets text through its own
/// font machinery (Pango is not safe to share between threads), so no lock is taken while drawing.
class Font {
public:
    /// A font for `description`. A size that is not finite or lies outside 0.5 … 4096 px is limited to
    /// that range (not a number gives the smallest), so no stored value can ask for glyph images larger
    /// than a frame. Never fails; a missing family falls back as `FontDescription` says.
    static std::shared_ptr<const Font> make(const FontDescription& description);

    /// `description` with its size limited as `make` does.
    static FontDescription normalized(FontDescription description);

    /// The description after `normalized`.
    const FontDescription& description() const { return description_; }
    double size() const { return description_.size; }
    /// The family actually used ("Inter", or the fallback that stood in for it).
    const std::string& resolvedFamily() const { return resolvedFamily_; }
    /// Distance from the baseline up to the top of the font's line box, in pixels.
    double ascent() const { return ascent_; }
    /// Distance from the baseline down to the bottom of the line box, in pixels (positive).
    double descent() const { return descent_; }
    /// Height of capital letters above the baseline, in pixels, as the font states it.
    double capHeight() const { return capHeight_; }

private:
    Font() = default;

    FontDescription description_;
    std::string resolvedFamily_;
    double ascent_ = 0;
    double descent_ = 0;
    double capHeight_ = 0;
};

}  // namespace quarrow::gfx
