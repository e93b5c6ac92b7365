#pragma once

#include "Support/Views/Popover.h"

#include <memory>

class QPushButton;

namespace quarrow::app {

class AppModel;
class RideItem;

/// The popover of a clip's GPS badge: which GPS the clip takes, the camera's or that of the activity it is
/// lined up with, and a way on to line it up. Choosing keeps the popover open and redraws it from the clip;
/// "Line Up Data…" / "Align Data…" closes it and opens the Align Data sheet. 320 wide. GUI thread only; the
/// model must outlive it.
class GPSChooser final : public Popover {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    GPSChooser(AppModel& model, std::shared_ptr<RideItem> item, QWidget* parent = nullptr);

    const std::shared_ptr<RideItem>& item() const { return item_; }
    /// The choices and the button as shown now (null when not shown): for tests.
    QPushButton* cameraChoice() const { return camera_; }
    QPushButton* activityChoice() const { return activity_; }
    QPushButton* alignButton() const { return align_; }

private:
    void refresh();

    AppModel& model_;
    std::shared_ptr<RideItem> item_;
    QWidget* content_ = nullptr;
    QPushButton* camera_ = nullptr;
    QPushButton* activity_ = nullptr;
    QPushButton* align_ = nullptr;
};

}  // namespace quarrow::app
