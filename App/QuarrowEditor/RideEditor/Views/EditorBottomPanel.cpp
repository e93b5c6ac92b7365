/*
 * Stacks the two bars above the trim strip and keeps the panel's height in step with all that
 * bears on it. Saved height, shown lanes, crop mode, column height, header size and a running drag
 * all lead to fit, which fixes the height and announces the strip's new share of it when that
 * changed. While the handle is dragged, the held height takes precedence over the saved one; the
 * release saves it once. Clip and timeline changes are merely announced, and the receiver then
 * fetches clipActions itself.
 */
#include "RideEditor/Views/EditorBottomPanel.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "RideEditor/ClipActions.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/TransportMath.h"
#include "RideEditor/Views/ClipBar.h"
#include "RideEditor/Views/PanelResizeHandle.h"
#include "RideEditor/Views/TransportBar.h"
#include "Support/LaunchArguments.h"

#include <QEvent>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace quarrow::app {

EditorBottomPanel::EditorBottomPanel(EditorSession& session, QWidget* strip, QWidget* parent)
    : QWidget(parent), session_(session), header_(new QWidget(this)), strip_(strip) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* headerColumn = new QVBoxLayout(header_);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(0);
    transport_ = new TransportBar(session_, header_);
    clipBar_ = new ClipBar(session_, header_);
    headerColumn->addWidget(transport_);
    headerColumn->addWidget(clipBar_);
    // The header keeps the height its bars ask for, and the strip gets the rest.
    header_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The header's height can change without the panel's size changing, as when the clip bar goes
    // to two rows, so its own resize events are watched.
    header_->installEventFilter(this);
    column->addWidget(header_);

    auto* stripBox = new QVBoxLayout;
    const int side = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    // The strip's headroom stands in for the gap above it (`panel::kGapAboveStrip`).
    stripBox->setContentsMargins(side, static_cast<int>(panel::kGapAboveStrip - strip::kHeadroom), side,
                                 static_cast<int>(panel::kGapBelowStrip));
    // The strip takes all the height the box has; a spacing beside it would come out of its budget.
    stripBox->setSpacing(0);
    if (strip_) {
        stripBox->addWidget(strip_, 1);
    } else {
        // Without a strip the stretch holds its place and the header stays at the top.
        stripBox->addStretch(1);
    }
    column->addLayout(stripBox, 1);

    AppModel& model = session_.model();
    observe(&model.settings(), {AppSettings::Field::editorPanelHeight}, this, [this] { fit(); });
    observe(&model, {AppModel::Field::visibleLanes}, this, [this] { fit(); });
    observe(&session_, {EditorSession::Field::cropping}, this, [this] { fit(); });
    observe(&model,
            {AppModel::Field::timeline, AppModel::Field::selectedClipID, AppModel::Field::timelines,
             AppModel::Field::activeTimelineID},
            this, [this] { Q_EMIT clipActionsChanged(); });
    observe(session_.item().get(), {RideItem::Field::clipStart, RideItem::Field::clipEnd}, this,
            [this] { Q_EMIT clipActionsChanged(); });
}

void EditorBottomPanel::attach(PanelResizeHandle* handle) {
    // The distance counts from the start of the drag, not from the last move, because it is taken
    // from the height held at the first move. The handle lies above the panel, so up is negative:
    // from 300, -40 gives 340, and a following -55 gives 355.
    connect(handle, &PanelResizeHandle::dragged, this, [this](double dy) {
        if (!dragStart_) dragStart_ = static_cast<double>(height());
        dragged_ = clampPanel(*dragStart_ - dy, total_);
        fit();
    });
    connect(handle, &PanelResizeHandle::released, this, [this] {
        // Copied before the drag state is cleared. The state goes first so that a fit caused by
        // saving reads the saved height. A release without a move has nothing to save.
        const auto chosen = dragged_;
        dragStart_.reset();
        dragged_.reset();
        // Written once per drag: every move would rewrite the shared preferences file.
        if (chosen) session_.model().settings().setEditorPanelHeight(*chosen);
        fit();
    });
    connect(handle, &PanelResizeHandle::reset, this, [this] {
        dragStart_.reset();
        dragged_.reset();
        // 0 means no chosen height; the panel follows its content again.
        session_.model().settings().setEditorPanelHeight(0);
        fit();
    });
}

void EditorBottomPanel::setTotalHeight(double total) {
    total_ = total;
    fit();
}

panel::Limits EditorBottomPanel::limits() const {
    return {total_, headerHeight_, session_.laneKinds(), session_.cropping()};
}

// Takes the current limits but replaces the column height with the one given, so a height can be
// tried before the column has it.
double EditorBottomPanel::clampPanel(double wanted, double total) const {
    auto bounds = limits();
    bounds.total = total;
    return panel::clampPanel(wanted, bounds);
}

double EditorBottomPanel::panelHeight(double total) const {
    auto bounds = limits();
    bounds.total = total;
    // Clamped again although the drag already did so, since column, header or lanes may have
    // changed since the last move.
    if (dragged_) return panel::clampPanel(*dragged_, bounds);
    return panel::panelHeight(session_.model().settings().editorPanelHeight(), bounds);
}

double EditorBottomPanel::stripFillHeight() const { return panel::stripFillHeight(height(), headerHeight_); }

TrimClipActions EditorBottomPanel::clipActions() const {
    // The play action keeps a plain pointer, so the session must outlive the returned actions.
    EditorSession* session = &session_;
    return clips::clipActions(session_.model(), session_.item(), [session] { session->playClip(); });
}

void EditorBottomPanel::selectText(const base::Uuid& textID) {
    clips::selectText(session_.model(), textID);
    Q_EMIT inspectorWanted();
}

void EditorBottomPanel::applyZoomOption(const LaunchArguments& arguments) {
    // Without the option the strip's zoom is left alone.
    if (const auto span = transport::zoomOption(arguments)) {
        transport::applyZoom(session_.viewport(), *span, session_.item()->clipStart(), session_.duration());
    }
}

void EditorBottomPanel::fit() {
    // Without a column to fit in, the panel takes what its layout gives it.
    if (total_ > 0) setFixedHeight(static_cast<int>(std::lround(panelHeight(total_))));
    // Computed from the actual height, which also holds when the layout decides it. Fixing the
    // height can bring resizeEvent and thus fit back in before this line; lastFill_ is stored
    // before the signal, so the same value is not sent twice. It starts at -1, so that the first
    // real height is announced.
    const double fill = stripFillHeight();
    if (fill != lastFill_) {
        lastFill_ = fill;
        Q_EMIT stripFillHeightChanged(fill);
    }
}

void EditorBottomPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // must not undo the zoom the user has set since.
    if (!event->spontaneous()) applyZoomOption(LaunchArguments::fromApplication());
}

void EditorBottomPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

bool EditorBottomPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::Resize) {
        const double measured = header_->height();
        // Width changes alone pass without a new fit, and a height of 0 never replaces the default
        // or the last measured one.
        if (measured > 0 && measured != headerHeight_) {
            headerHeight_ = measured;
            fit();
        }
    }
    // The header must still get its own event; it is watched here, not consumed.
    return QWidget::eventFilter(watched, event);
}

}  // namespace quarrow::app
