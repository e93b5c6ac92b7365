#include "TimelineWorkspace/Views/ClipTrimmer.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "RideEditor/Views/TrimStrip.h"
#include "Support/Observable.h"
#include "TimelineWorkspace/ClipControlRules.h"
#include "TimelineWorkspace/TimelineMapping.h"
#include "TimelineWorkspace/Views/ClipHeader.h"

#include <QStyle>
#include <QVBoxLayout>

namespace quarrow::app {

ClipTrimmer::ClipTrimmer(AppModel& model, std::shared_ptr<RideItem> ride, base::Uuid clipID, QWidget* parent)
    : QWidget(parent), model_(model), ride_(std::move(ride)), clipID_(clipID) {
    header_ = new ClipHeader(model_, clipID_, this);
    strip_ = new TrimStrip(ride_, nullptr, this);
    strip_->setStartZoomed(true);
    strip_->setTrimOnShow(false);
    strip_->setRangeBinding(
        [this] {
            const auto index = timeline::clipIndex(model_, clipID_);
            // A clip deleted under the strip shows its ride's start until the host takes the trimmer away.
            return index ? model_.timeline()[*index].range() : ClosedRange{0, 0.5};
        },
        [this](ClosedRange range) { clipcontrols::setClipRange(model_, clipID_, range); });
    strip_->setTexts(ride_->texts());
    strip_->setSelectedText(model_.selectedTextID());
    strip_->setOnTextSelect([this](const base::Uuid& id) { model_.setSelectedTextID(id); });
    strip_->setOnTextRange(
        [this](const base::Uuid& id, ClosedRange range) { clipcontrols::setTextRange(*ride_, id, range); });
    strip_->setSelectedEffect(model_.selectedEffectID());
    strip_->setOnEffectSelect([this](const base::Uuid& id) { model_.setSelectedEffectID(id); });
    strip_->setOnEffectRange(
        [this](const base::Uuid& id, ClosedRange range) { clipcontrols::moveEffect(model_, clipID_, id, range); });
    // Whichever effect was tapped: the inspector shows the selected one, which the tap has just set.
    strip_->setOnEffectTap([this](const base::Uuid&) { Q_EMIT openInspectorRequested(); });

    auto* column = new QVBoxLayout(this);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    column->setContentsMargins(margin, 0, margin, 12);
    column->setSpacing(6);
    column->addWidget(header_);
    column->addSpacing(14 - 6);
    column->addWidget(strip_);

    observe(&model_, {AppModel::Field::timeline}, this, [this] { refresh(); });
    observe(&model_, {AppModel::Field::selectedTextID}, this,
            [this] { strip_->setSelectedText(model_.selectedTextID()); });
    observe(&model_, {AppModel::Field::selectedEffectID}, this,
            [this] { strip_->setSelectedEffect(model_.selectedEffectID()); });
    observe(ride_.get(), {RideItem::Field::texts}, this, [this] { strip_->setTexts(ride_->texts()); });
    observe(ride_.get(), {RideItem::Field::ride}, this, [this] { refresh(); });
    refresh();
}

void ClipTrimmer::setPlayhead(std::optional<double> rideTime) { strip_->setPlayhead(rideTime); }

void ClipTrimmer::refresh() {
    // Every edit of the timeline lands here: an effect dragged along the strip, a song moved, another clip
    // trimmed. Redrawing the strip's filmstrip row for each costs milliseconds a step, so the strip hears only
    // what changed of this clip.
    if (const ClosedRange range = strip_->range(); range != shownRange_) {
        shownRange_ = range;
        strip_->rangeChanged();
    }
    const auto index = timeline::clipIndex(model_, clipID_);
    if (!index) return;
    const TimelineClip& clip = model_.timeline()[*index];
    header_->setDetail(QString::fromStdString(clipcontrols::rideDetail(model_, clip)));
    auto effects = clipcontrols::effectMarks(clip);
    if (effects != strip_->effects()) strip_->setEffects(std::move(effects));
}

}  // namespace quarrow::app
