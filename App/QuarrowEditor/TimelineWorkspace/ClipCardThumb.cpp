/*
 * Keeps one card's picture in step with its clip. An update compares the clip's key with the last
 * one, numbers the new load and hands the source to the loader; the result comes back through a
 * callback that stores it only if its number is still the latest. The loader is passed in, so the
 * decoding can be replaced without touching this bookkeeping.
 */
#include "TimelineWorkspace/ClipCardThumb.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ProjectFiles/MediaLibrary.h"
#include "QuarrowKit/Project/Photo.h"
#include "Support/BackgroundTask.h"

#include <utility>

namespace quarrow::app {

namespace {

/// Photo thumbnails are decoded no larger than a card needs.
constexpr int kPhotoSide = 320;

}  // namespace

// A photo task that ends without a value still calls done, with a null image, so the old picture
// is cleared rather than kept.
ClipCardThumb::Loader ClipCardThumb::backgroundLoader() {
    return [](const Source& source, const QObject* guard, std::function<void(Image)> done) {
        if (source.photo) {
            startTask(
                WorkPool::interactiveWork, guard,
                [photo = source.photo](std::stop_token) { return Image(photo->image(kPhotoSide)); },
                [done = std::move(done)](TaskResult<Image> result) { done(result.ok() ? result.value() : nullptr); });
        } else if (source.ride) {
            MediaLibrary::thumbnail(source.ride, source.at, guard, std::move(done));
        }
    };
}

ClipCardThumb::ClipCardThumb(Loader loader, QObject* parent) : QObject(parent), loader_(std::move(loader)) {}

ClipCardThumb::~ClipCardThumb() = default;

void ClipCardThumb::update(const AppModel& model, const TimelineClip& clip) {
    const auto key = clipcard::thumbKey(clip);
    // Before the first update key_ is empty and equals no key, so the first clip gets past this
    // check.
    if (key_ == key) return;
    key_ = key;
    // Counted before the source is looked up, so a clip without a source also makes running loads
    // stale.
    const std::uint64_t load = ++loads_;
    Source source;
    if (const auto photo = model.photo(clip.sourceID)) {
        source.photo = photo->photo();
    } else if (const auto ride = model.item(clip.sourceID)) {
        source.ride = ride->ride();
        source.at = clipcard::thumbTime(clip);
    } else {
        return;
    }
    // The callback holds a bare this; passing this as the guard as well is what keeps it from
    // running after destruction.
    loader_(source, this, [this, load](Image image) { store(load, std::move(image)); });
}

void ClipCardThumb::store(std::uint64_t load, Image image) {
    if (load != loads_) return;
    image_ = std::move(image);
    Q_EMIT imageChanged();
}

}  // namespace quarrow::app
