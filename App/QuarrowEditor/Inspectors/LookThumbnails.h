#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/ImageLook.h"
#include "Support/KeyedTask.h"

#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

class QObject;

namespace quarrow::app {

class Scheduler;

/// One picture of the shown source for the look thumbnails (the ride editor's frame at the middle of the
/// In–Out clip, the photo itself); null when the source gives none. Runs on a pool thread.
using LookPoster = std::function<std::shared_ptr<const base::Bitmap>(std::stop_token)>;

/// The thumbnails by key: `kOriginalThumb` for the unadjusted picture, a look's id for that look's.
using LookThumbs = std::map<std::string, std::shared_ptr<const base::Bitmap>>;

/// Everything the thumbnails depend on: the source and the ids of the gallery's looks in order. A save or a
/// delete changes the ids and so rebuilds them; a slider does not.
struct LookThumbKey {
    base::Uuid source;
    std::vector<std::string> looks;
    friend bool operator==(const LookThumbKey&, const LookThumbKey&) = default;
};

/// The longest side of a thumbnail's picture, in pixels: every look is drawn on one copy this small, so the
/// whole gallery costs one small render per look.
inline constexpr int kLookThumbMaxSide = 180;

struct ThumbSize {
    int width;
    int height;
    friend bool operator==(const ThumbSize&, const ThumbSize&) = default;
};

/// The size of a `width` × `height` picture scaled to at most `maxSide` on its longest side, never enlarged:
/// each side scaled and cut to a whole number, at least 1 (1920 × 1080 at 180 gives 180 × 101).
ThumbSize thumbSize(int width, int height, int maxSide);

/// The picture at `thumbSize`, averaged over the source pixels each one covers, made opaque (what was
/// transparent shows as black). Throws as `base::Bitmap::make` does.
std::shared_ptr<const base::Bitmap> downscaledPoster(const base::Bitmap& picture, int maxSide);

/// The thumbnails of `looks` on `poster`: the poster scaled to `kLookThumbMaxSide` under `kOriginalThumb`,
/// and each look drawn over that copy under its id, with no motion and a render context of its own (the
/// adjustments' blurs repeat the edge pixels, and the result keeps the copy's size). A look whose drawing
/// fails gets no entry; a copy that cannot be made gives no entries at all. Throws
/// `base::CancellationError` once `stop` is requested. Any thread.
LookThumbs renderLookThumbs(const base::Bitmap& poster, const std::vector<ImageLook>& looks, std::stop_token stop);

/// The gallery's thumbnail job on `interactiveWork`, keyed by `LookThumbKey`: an equal key does nothing, a
/// new one stops the run in progress and its result is dropped. The job awaits the poster and then draws
/// every look; a poster that is missing, or fails, leaves the thumbnails as they were (nothing is
/// delivered), a finished job hands the new map whole to `delivered`. Ends with its owner. GUI thread only.
class LookThumbnailer {
public:
    using Delivery = std::function<void(LookThumbs)>;

    LookThumbnailer(Scheduler& scheduler, const QObject* owner, Delivery delivered);

    /// Builds the thumbnails of `looks` for `source` from `poster`, unless the last request had the same
    /// source and look ids.
    void request(const base::Uuid& source, std::vector<ImageLook> looks, LookPoster poster);
    bool isRunning() const { return task_.isRunning(); }

private:
    KeyedTask<LookThumbKey> task_;
    Delivery delivered_;
};

}  // namespace quarrow::app
