#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Core/ClosedRange.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace quarrow::app {

class AppModel;
class ClipHeader;
class RideItem;
class TrimStrip;

/// The controls of a selected timeline clip of a ride: the clip header, and under it the ride's trim strip
/// set to the clip's range on the ride, zoomed around it in a window of its own. Dragging the strip's ends
/// trims the timeline clip (not the ride's own In–Out); the clip's effects show as bars above it that select,
/// move and resize them, and the ride's titles as bars along its bottom that select and move them.
///
/// Host: `new ClipTrimmer(model, ride, clipID)`; `setPlayhead` with the ride time under the preview's
/// playhead while it lies in this clip (none elsewhere); `openInspectorRequested` asks the host to show its
/// inspector at the effect editor. The trimmer follows its clip by id; the host makes a new one when
/// another clip is selected. GUI thread only; the model and the ride must outlive it.
class ClipTrimmer final : public QWidget {
    Q_OBJECT
public:
    ClipTrimmer(AppModel& model, std::shared_ptr<RideItem> ride, base::Uuid clipID, QWidget* parent = nullptr);

    void setPlayhead(std::optional<double> rideTime);

    ClipHeader* header() const { return header_; }
    TrimStrip* strip() const { return strip_; }

Q_SIGNALS:
    /// An effect's mark on the strip was tapped: show the inspector with the effect editor in view.
    void openInspectorRequested();

private:
    void refresh();

    AppModel& model_;
    std::shared_ptr<RideItem> ride_;
    base::Uuid clipID_;
    ClipHeader* header_;
    TrimStrip* strip_;
    std::optional<ClosedRange> shownRange_;  // the clip's range the strip last heard of
};

}  // namespace quarrow::app
