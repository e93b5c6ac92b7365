#include "ProjectFiles/MediaLibrary.h"

#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Media/Thumbnailer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarrow::app {

namespace {

/// Thumbnails are small everywhere: the sidebar, clip cards and inspector panels.
constexpr int kThumbnailSide = 320;

}  // namespace

void MediaLibrary::loadThumbnail(const std::shared_ptr<PhotoItem>& photo) {
    startTask(
        WorkPool::interactiveWork, photo.get(),
        [picture = photo->photo()](std::stop_token) { return Image(picture->image(kThumbnailSide)); },
        [item = photo.get()](TaskResult<Image> result) {
            if (result.ok()) item->setThumbnail(result.value());
        });
}

void MediaLibrary::loadThumbnail(const std::shared_ptr<RideItem>& ride) {
    const auto& camera = ride->cameraRide();
    thumbnail(camera, std::min(camera->duration() / 2, 3.0), ride.get(),
              [item = ride.get()](Image image) { item->setThumbnail(std::move(image)); });
}

Image MediaLibrary::rideFrame(const Ride& ride, double at) {
    const auto& chapters = ride.chapters();
    if (chapters.empty()) return nullptr;
    // The last chapter that starts at or before the time; the first for a time before them all.
    std::size_t index = 0;
    for (std::size_t i = chapters.size(); i-- > 0;) {
        if (chapters[i].start <= at) {
            index = i;
            break;
        }
    }
    const auto& chapter = chapters[index];
    if (!chapter.asset) return nullptr;
    double time = std::min(at - chapter.start, chapter.duration - 0.1);
    time = std::isfinite(time) ? std::max(time, 0.0) : 0.0;
    time = std::round(time * 600) / 600;
    try {
        // One decoder thread: frame threads each take a picture of their own before the first comes out,
        // which makes a lone picture several times slower, and many of these run side by side.
        media::Thumbnailer thumbnailer(chapter.asset, {kThumbnailSide, kThumbnailSide}, 1);
        return imageOf(*thumbnailer.image(time));
    } catch (const std::exception&) {
        return nullptr;  // a frame that cannot be made leaves the picture empty
    }
}

void MediaLibrary::thumbnail(std::shared_ptr<const Ride> ride, double at, const QObject* guard,
                             std::function<void(Image)> done) {
    startTask(
        WorkPool::interactiveWork, guard,
        [ride = std::move(ride), at](std::stop_token) { return rideFrame(*ride, at); },
        [done = std::move(done)](TaskResult<Image> result) { done(result.ok() ? result.value() : nullptr); });
}

}  // namespace quarrow::app
