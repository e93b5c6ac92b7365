#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Graphics/Color.h"
#include "QuarrowKit/Align/TimeMap.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quarrow {

/// One title rendered and placed in the output frame for the stretch of composition time it shows in.
struct PlacedText {
    base::Uuid id;                              // the title it was rendered from
    std::shared_ptr<const base::Bitmap> image;  // shared by the items of one title
    base::Rect rect;                            // output pixels, origin top left; the image's size
    double from = 0;                            // composition seconds at which it starts to show
    double until = 0;                           // composition seconds at which it is gone (excluded)

    bool contains(double at) const { return from <= at && at < until; }
    /// The opacity at composition time `at`: a linear fade in and out over a third of its length, at
    /// most 0.35 s; 0 outside it.
    double opacity(double at) const;
};

/// The text titles of a built composition: each title rendered once, placed in the frame and timed in
/// composition time, then looked up for every frame. The composition builder fills it once; while the user
/// edits titles, the editors update it with the live titles and mark the one being edited as solid (shown
/// without fades), so that edits show on the paused frame without a rebuild.
///
/// Thread-safe: the GUI thread updates it while the compositor's threads read it for every frame. The
/// placed items and the solid title are guarded by one lock, held only to swap or read them; titles are
/// rendered outside it, and readers see the whole old list or the whole new one.
class TextLayer {
public:
    /// A half-open interval of seconds.
    struct Range {
        double lower = 0;
        double upper = 0;
        bool operator==(const Range&) const = default;
    };

    /// One piece of the composition that shows one list of titles (a montage clip, or the single clip).
    struct Span {
        std::optional<base::Uuid> key;  // the piece's title list, handed to the provider
        Range comp;                     // where the piece lies in composition time
        double sourceStart = 0;         // the source time shown at `comp.lower`
        std::optional<TimeMap> map;     // composition to source time when the speed varies

        /// The piece in source time: the map's bounds (never reversed), or `sourceStart` on for the
        /// length of `comp`.
        Range source() const;
    };

    /// The titles of a span's key, in drawing order.
    using TitleProvider = std::function<std::vector<TextOverlay>(const std::optional<base::Uuid>& key)>;

    /// A layer for frames of `renderSize` whose titles are placed within `area` (output pixels, origin top
    /// left), drawn with the overlay's `accent`. It holds no titles until `update`.
    TextLayer(base::Size renderSize, base::Rect area, std::vector<Span> spans, gfx::Color accent);

    base::Size renderSize() const { return renderSize_; }
    const base::Rect& area() const { return area_; }
    const std::vector<Span>& spans() const { return spans_; }
    /// The size unit: 1 for a 1920 × 1080 frame.
    double u() const { return u_; }
    gfx::Color accent() const { return accent_; }

    /// Renders and places the titles that `provider` gives for each span (asked once per span, in order),
    /// and puts them in place of the old ones. A title whose id comes up in several spans is rendered once.
    void update(const TitleProvider& provider);

    /// The placed titles, in drawing order (later ones on top).
    std::vector<PlacedText> items() const;
    /// The placed titles that show at composition time `at`, in drawing order.
    std::vector<PlacedText> items(double at) const;
    /// The opacity to draw `item` with at `at`: 1 for the solid title while it shows, else its fades.
    double opacity(const PlacedText& item, double at) const;

    /// The title shown without fades (the one selected for editing), if any.
    std::optional<base::Uuid> solid() const;
    void setSolid(std::optional<base::Uuid> id);

    /// The pixel size of the picture this layer makes of `title`; nothing when it makes none.
    std::optional<base::Size> size(const TextOverlay& title) const;

private:
    const base::Size renderSize_;
    const base::Rect area_;
    const std::vector<Span> spans_;
    const double u_;
    const gfx::Color accent_;

    mutable std::mutex mutex_;
    std::shared_ptr<const std::vector<PlacedText>> items_;  // guarded by mutex_; never null
    std::optional<base::Uuid> solid_;                       // guarded by mutex_
};

}  // namespace quarrow
