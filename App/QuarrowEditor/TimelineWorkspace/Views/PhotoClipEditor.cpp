/*
 * Connects the timing controls of one photo clip to the timeline. An edit is written to the model
 * under the clip's id, and a change of the timeline or the photos runs refresh, which shows the
 * clip's present values in the header and the controls.
 */
#include "TimelineWorkspace/Views/PhotoClipEditor.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "Inspectors/Views/PhotoTimingControls.h"
#include "Support/Observable.h"
#include "TimelineWorkspace/ClipControlRules.h"
#include "TimelineWorkspace/TimelineMapping.h"
#include "TimelineWorkspace/Views/ClipHeader.h"

#include <QStyle>
#include <QVBoxLayout>

namespace quarrow::app {

PhotoClipEditor::PhotoClipEditor(AppModel& model, std::shared_ptr<PhotoItem> photo, base::Uuid clipID, QWidget* parent)
    : QWidget(parent), model_(model), photo_(std::move(photo)), clipID_(clipID) {
    header_ = new ClipHeader(model_, clipID_, this);
    timing_ = new PhotoTimingControls(this);
    connect(timing_, &PhotoTimingControls::durationChanged, this,
            [this](double seconds) { clipcontrols::setPhotoClipDuration(model_, clipID_, seconds); });
    connect(timing_, &PhotoTimingControls::slowZoomChanged, this,
            [this](bool on) { clipcontrols::setSlowZoom(model_, clipID_, on); });

    auto* column = new QVBoxLayout(this);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    column->setContentsMargins(margin, 4, margin, 16);
    column->setSpacing(12);
    column->addWidget(header_);
    column->addWidget(timing_);

    observe(&model_, {AppModel::Field::timeline, AppModel::Field::photos}, this, [this] { refresh(); });
    refresh();
}

void PhotoClipEditor::refresh() {
    // The index is looked up by id each time, since clips can move within the timeline. If the
    // clip is gone, the controls keep their last values.
    const auto index = timeline::clipIndex(model_, clipID_);
    if (!index) return;
    const TimelineClip& clip = model_.timeline()[*index];
    header_->setDetail(QString::fromStdString(clipcontrols::photoDetail(model_, clip)));
    // The show time is the length of the clip's range, so a clip from 0 to 5 shows 5 seconds.
    timing_->setDuration(clip.end - clip.start);
    timing_->setSlowZoom(clip.slowZoom);
}

}  // namespace quarrow::app
