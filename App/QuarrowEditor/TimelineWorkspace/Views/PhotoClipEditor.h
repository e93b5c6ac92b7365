#pragma once

#include "Platform/Foundation/Uuid.h"

#include <QWidget>

#include <memory>

namespace quarrow::app {

class AppModel;
class ClipHeader;
class PhotoItem;
class PhotoTimingControls;

/// The controls of a selected timeline clip of a photo: the clip header, and under it how long the clip
/// shows the photo and whether it slowly zooms, written to the timeline clip at once (a new show time makes
/// the clip run from 0 to it).
///
/// Host: `new PhotoClipEditor(model, photo, clipID)`; it follows its clip by id, and the host makes a new
/// one when another clip is selected. GUI thread only; the model and the photo must outlive it.
class PhotoClipEditor final : public QWidget {
    Q_OBJECT
public:
    PhotoClipEditor(AppModel& model, std::shared_ptr<PhotoItem> photo, base::Uuid clipID, QWidget* parent = nullptr);

    ClipHeader* header() const { return header_; }
    PhotoTimingControls* timing() const { return timing_; }

private:
    void refresh();

    AppModel& model_;
    std::shared_ptr<PhotoItem> photo_;
    base::Uuid clipID_;
    ClipHeader* header_;
    PhotoTimingControls* timing_;
};

}  // namespace quarrow::app
