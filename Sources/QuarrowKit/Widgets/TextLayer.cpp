/*
 * Turns the titles of each span into rendered, placed and timed items, then serves them by
 * composition time. `update` clips each title to its span's source range, maps what is left to
 * composition time, and swaps the finished list in under the lock. Readers take the list or the
 * solid id under the same lock, and the solid id overrides an item's own fades.
 */
#include "QuarrowKit/Widgets/TextLayer.h"

#include "QuarrowKit/Widgets/TextPainter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

namespace quarrow {
namespace {

// Titles shorter than these, in source and in composition seconds, would only flash.
constexpr double kShortestSource = 0.1;
constexpr double kShortestShown = 0.05;
// A title visible to within this of its piece's end runs to the end of the piece.
constexpr double kEndSlack = 0.000000001;

}  // namespace

double PlacedText::opacity(double at) const {
    if (!contains(at)) return 0;
    // A title of 0.6 s fades for 0.2 s at each end; from 1.05 s on the fade stays at 0.35 s.
    const double fade = std::min(0.35, (until - from) / 3);
    if (!(fade > 0)) return 1;
    return std::min({1.0, (at - from) / fade, (until - at) / fade});
}

TextLayer::Range TextLayer::Span::source() const {
    if (map) {
        const auto [first, last] = map->sourceBounds();
        return {first, std::max(first, last)};
    }
    return {sourceStart, sourceStart + (comp.upper - comp.lower)};
}

// The unit follows the frame's area, so 1080 × 1920 also gives 1 and 3840 × 2160 gives 2. The list
// starts empty rather than null because readers dereference it unchecked.
TextLayer::TextLayer(base::Size renderSize, base::Rect area, std::vector<Span> spans, gfx::Color accent)
    : renderSize_(renderSize),
      area_(area),
      spans_(std::move(spans)),
      u_(std::sqrt(renderSize.width * renderSize.height / 2073600)),
      accent_(accent),
      items_(std::make_shared<const std::vector<PlacedText>>()) {}

void TextLayer::update(const TitleProvider& provider) {
    auto placed = std::make_shared<std::vector<PlacedText>>();
    std::unordered_map<base::Uuid, std::shared_ptr<const base::Bitmap>> images;
    const base::Rect frame{0, 0, renderSize_.width, renderSize_.height};
    for (const Span& span : spans_) {
        const auto [lo, hi] = span.source();
        for (const TextOverlay& title : provider(span.key)) {
            const double s = std::max(title.start, lo);
            const double e = std::min(title.end, hi);
            // Negated so that a NaN time is dropped too, along with titles that lie outside the
            // span.
            if (!(e - s >= kShortestSource)) continue;
            // The first title with an id makes the picture for later ones with that id; a failed
            // one stays null and is tried again.
            auto& image = images[title.id];
            if (!image) image = TextPainter::image(title, u_, accent_);
            if (!image) continue;
            const base::Rect rect = title.placement.rect(
                {static_cast<double>(image->width()), static_cast<double>(image->height())}, area_, frame);
            // Taking the piece's own end avoids a rounded time just short of it, which could leave
            // the last frame without the title.
            const bool toTheEnd = e >= hi - kEndSlack;
            double from = 0;
            double until = 0;
            if (span.map) {
                from = span.map->composition(s);
                until = toTheEnd ? span.comp.upper : span.map->composition(e);
            } else {
                // For a piece at 10 to 14 s with `sourceStart` 3, a title at 4 to 5 s shows from
                // 11 to 12 s.
                from = span.comp.lower + (s - span.sourceStart);
                until = toTheEnd ? span.comp.upper : span.comp.lower + (e - span.sourceStart);
            }
            // Checked again because a speed change can shrink a title: 0.1 source seconds at four
            // times the speed last only 0.025 s.
            if (until - from >= kShortestShown) placed->push_back({title.id, image, rect, from, until});
        }
    }
    const std::lock_guard lock(mutex_);
    items_ = std::move(placed);
}

std::vector<PlacedText> TextLayer::items() const {
    const std::lock_guard lock(mutex_);
    return *items_;
}

std::vector<PlacedText> TextLayer::items(double at) const {
    std::shared_ptr<const std::vector<PlacedText>> all;
    {
        const std::lock_guard lock(mutex_);
        // Holding the pointer keeps this list alive if `update` swaps in another, so the filtering
        // needs no lock.
        all = items_;
    }
    std::vector<PlacedText> showing;
    std::copy_if(all->begin(), all->end(), std::back_inserter(showing),
                 [&](const PlacedText& item) { return item.contains(at); });
    return showing;
}

double TextLayer::opacity(const PlacedText& item, double at) const {
    // `solid` takes the lock itself, so this must not run with `mutex_` held.
    if (solid() == item.id && item.contains(at)) return 1;
    return item.opacity(at);
}

std::optional<base::Uuid> TextLayer::solid() const {
    const std::lock_guard lock(mutex_);
    return solid_;
}

void TextLayer::setSolid(std::optional<base::Uuid> id) {
    const std::lock_guard lock(mutex_);
    solid_ = id;
}

std::optional<base::Size> TextLayer::size(const TextOverlay& title) const { return TextPainter::size(title, u_); }

}  // namespace quarrow
