#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "Support/Observable.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// One photo of the project with what the user decided about it. Held by `std::shared_ptr` without a
/// parent (undo snapshots keep removed items alive); GUI thread only. Every field notifies on change.
class PhotoItem final : public QObject, public Observable<PhotoItem> {
    Q_OBJECT
public:
    enum class Field { thumbnail, duration, slowZoom, framings, adjust, texts };

    /// A new id (or the one that stood for the photo while the project kept it without loading it), no
    /// thumbnail, 4 s on screen, a slow zoom, no framing, identity adjustments, no titles. Starts nothing: the
    /// caller asks for the thumbnail. `stamp`: the file as it was on disk when the photo was read.
    explicit PhotoItem(std::shared_ptr<const Photo> photo, base::Uuid id = base::Uuid::random(),
                       std::optional<base::FileStamp> stamp = std::nullopt);

    const base::Uuid& id() const { return id_; }
    const std::shared_ptr<const Photo>& photo() const { return photo_; }
    /// The photo's file as the open or import found it before reading it; none where that was not noted. What
    /// reads the picture goes through the photo's own gate (`Photo::gate`).
    const std::optional<base::FileStamp>& fileStamp() const { return stamp_; }

    const Image& thumbnail() const { return thumbnail_; }
    void setThumbnail(Image image);
    /// Seconds the photo stays on screen when added to a timeline.
    double duration() const { return duration_; }
    void setDuration(double seconds) { set(Field::duration, duration_, seconds); }
    bool slowZoom() const { return slowZoom_; }
    void setSlowZoom(bool value) { set(Field::slowZoom, slowZoom_, value); }
    const FramingSet& framings() const { return framings_; }
    void setFramings(FramingSet value) { set(Field::framings, framings_, std::move(value)); }
    const ImageAdjustments& adjust() const { return adjust_; }
    void setAdjust(ImageAdjustments value) { set(Field::adjust, adjust_, std::move(value)); }
    /// Titles over the photo on the active timeline.
    const std::vector<TextOverlay>& texts() const { return texts_; }
    void setTexts(std::vector<TextOverlay> value) { set(Field::texts, texts_, std::move(value)); }

    /// The capture date in the user's locale (abbreviated date, short time); empty without one.
    std::string dateText() const;
    /// "4032×3024", and " · " with the camera's name when the photo names one.
    std::string summary() const;

Q_SIGNALS:
    void changed(PhotoItem::Field field);

private:
    base::Uuid id_;
    std::shared_ptr<const Photo> photo_;
    std::optional<base::FileStamp> stamp_;
    Image thumbnail_;
    double duration_ = 4.0;
    bool slowZoom_ = true;
    FramingSet framings_;
    ImageAdjustments adjust_;
    std::vector<TextOverlay> texts_;
};

}  // namespace quarrow::app
