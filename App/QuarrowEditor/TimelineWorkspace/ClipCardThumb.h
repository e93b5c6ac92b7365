#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "TimelineWorkspace/ClipCardRules.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quarrow {
class Photo;
class Ride;
}  // namespace quarrow

namespace quarrow::app {

class AppModel;

/// The thumbnail of one clip card: loaded again whenever the card's `ThumbKey` changes, the last picture
/// kept on screen until the new one arrives. Loads run in the background and may finish in any order, so
/// each carries the card's load count when it started and only the newest one is stored: a slow decode of
/// an old in-point never replaces the picture of the new one.
///
/// Owned by its card; GUI thread only. Deliveries after the object is gone are dropped (it is the loads'
/// guard).
class ClipCardThumb final : public QObject {
    Q_OBJECT
public:
    /// What to decode: a ride at a time, or a photo (exactly one is set).
    struct Source {
        std::shared_ptr<const Ride> ride;
        double at = 0;
        std::shared_ptr<const Photo> photo;
    };
    /// Decodes `source` off the GUI thread and calls `done` on it while `guard` lives.
    using Loader = std::function<void(const Source& source, const QObject* guard, std::function<void(Image)> done)>;

    /// Rides through `MediaLibrary::thumbnail`, photos at most 320 pixels on `interactiveWork`.
    static Loader backgroundLoader();

    explicit ClipCardThumb(Loader loader = backgroundLoader(), QObject* parent = nullptr);
    ~ClipCardThumb() override;

    /// Starts a load for the clip when its key differs from the last one asked. A clip whose source is gone
    /// loads nothing and keeps the picture it has.
    void update(const AppModel& model, const TimelineClip& clip);

    /// The picture shown; null until a load stored one.
    const Image& image() const { return image_; }

Q_SIGNALS:
    /// A load stored its picture (null when it could not be made).
    void imageChanged();

private:
    void store(std::uint64_t load, Image image);

    Loader loader_;
    std::optional<clipcard::ThumbKey> key_;
    std::uint64_t loads_ = 0;  // loads started; a delivery of any but the last is stale
    Image image_;
};

}  // namespace quarrow::app
