/*
 * Puts a row of tabs over a stack of panels for one ride and keeps the two in step through the
 * model. Choosing a tab only writes the model's `editorInspectorTab`; the observer of that field
 * then runs `refresh()`, which sets both the picker and the stack, so a change made elsewhere
 * takes the same path. The panels are made once, in the constructor. The text and adjustment
 * panels reach the ride through closures, and observers tell them when the ride or the playhead
 * has moved on.
 */
#include "RideEditor/Views/EditorInspector.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/Views/EnginePanel.h"
#include "Inspectors/Views/AdjustPanel.h"
#include "Inspectors/Views/OverlayInspector.h"
#include "Inspectors/Views/TextPanel.h"
#include "ProjectFiles/MediaLibrary.h"
#include "RideEditor/ClipAutoAdjust.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/SensorInspector.h"
#include "Support/Views/Colors.h"
#include "Support/Views/SegmentedPicker.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quarrow::app {

// `sensors_` takes `panels_` as its parent, so `panels_` must stay declared before it in the
// class: members are initialised in declaration order, whatever the order of this list.
EditorInspector::EditorInspector(EditorSession& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      tabs_(new SegmentedPicker<EditorInspectorTab>(
          QStringLiteral("Inspector"), base::allCases<EditorInspectorTab>(),
          [](const EditorInspectorTab& tab) {
              // A string view need not end in a null character, so its length is passed along with
              // the data.
              const std::string_view title = base::title(tab);
              return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
          },
          this)),
      panels_(new QStackedWidget(this)),
      sensors_(new SensorInspector(session, panels_)) {
    setObjectName(QStringLiteral("EditorInspector"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_->titleLabel()->hide();
    auto* tabRow = new QVBoxLayout;
    tabRow->setContentsMargins(12, 10, 12, 0);
    tabRow->addWidget(tabs_);
    column->addLayout(tabRow);
    column->addWidget(panels_, 1);

    // In the order of the tabs.
    panels_->addWidget(new OverlayInspector(session_.model(), false, {session_.item()}, panels_));
    panels_->addWidget(makeTextPanel());
    panels_->addWidget(makeAdjustPanel());
    panels_->addWidget(makeEnginePanel());
    panels_->addWidget(sensors_);

    tabs_->onChoose([this](const EditorInspectorTab& tab) { session_.model().setEditorInspectorTab(tab); });
    observe(&session_.model(), {AppModel::Field::editorInspectorTab}, this, [this] { refresh(); });
    // Shows the tab the model already holds, which may have been chosen while an earlier ride was
    // open.
    refresh();
}

// The tab's integer value is its index in the stack, here and in `refresh()`. A new tab therefore
// needs its panel added at the same position in the constructor; for an index outside the stack Qt
// returns null.
QWidget* EditorInspector::panel(EditorInspectorTab tab) const { return panels_->widget(static_cast<int>(tab)); }

QWidget* EditorInspector::currentPanel() const { return panels_->currentWidget(); }

QWidget* EditorInspector::makeTextPanel() {
    // Capturing `item` by value below copies the shared pointer, not the reference, so the
    // closures share ownership of the ride.
    const std::shared_ptr<RideItem>& item = session_.item();
    // The editor's playhead is always on this ride, in its own seconds.
    const auto footage = [this] {
        // Reads everything anew on each call, so the observers below can share this closure
        // whichever of the values has changed.
        const RideItem& ride = *session_.item();
        return TextFootage{{ride.clipStart(), ride.clipEnd()}, session_.playhead(), session_.duration()};
    };
    auto* panel = new TextPanel(
        session_.model(),
        {[item] { return item->texts(); },
         [item](std::vector<TextOverlay> texts) { item->setTexts(std::move(texts)); }},
        footage(), [this](const TextOverlay& title) { session_.goTo(textShowTime(title)); }, panels_);
    observe(item.get(), {RideItem::Field::texts}, panel, [panel] { panel->refresh(); });
    observe(item.get(), {RideItem::Field::clipStart, RideItem::Field::clipEnd, RideItem::Field::ride}, panel,
            [panel, footage] { panel->setFootage(footage()); });
    observe(&session_, {EditorSession::Field::playhead}, panel, [panel, footage] { panel->setFootage(footage()); });
    return panel;
}

QWidget* EditorInspector::makeEnginePanel() {
    EnginePanel::Context context;
    // The context asks for the playhead when it needs it; the observer below only says that it
    // moved.
    context.playhead = [this] { return session_.playhead(); };
    context.seek = [this](double seconds) { session_.goTo(seconds); };
    auto* panel = new EnginePanel(session_.model(), session_.item(), std::move(context), panels_);
    observe(&session_, {EditorSession::Field::playhead}, panel, [panel] { panel->playheadMoved(); });
    return panel;
}

QWidget* EditorInspector::makeAdjustPanel() {
    const std::shared_ptr<RideItem>& item = session_.item();
    AdjustPanel::Inputs inputs;
    inputs.own = {[item] { return item->adjust(); },
                  [item](ImageAdjustments adjust) { item->setAdjust(std::move(adjust)); }};
    inputs.noun = QStringLiteral("clip");
    inputs.sourceID = item->id();
    // The clip's middle as it is when the inspector is made.
    const double middle = (item->clipStart() + item->clipEnd()) / 2;
    // The time is captured as a number, so trimming later does not change the picture: a clip from
    // 10 to 30 s when the panel is made keeps its frame from 20 s.
    inputs.poster = [ride = item->ride(), middle](std::stop_token) { return MediaLibrary::rideFrame(*ride, middle); };
    inputs.autoAdjust = [item](std::function<void(std::optional<ImageAdjustments>)> done) {
        autoAdjust(item, std::move(done));
    };
    inputs.footage = footageData(*item);
    auto* panel = new AdjustPanel(session_.model(), std::move(inputs), panels_);
    observe(item.get(), {RideItem::Field::adjust}, panel, [panel] { panel->refresh(); });
    // The footage is a value worked out from the whole item, so a change to one of these fields
    // makes it again in full.
    observe(item.get(),
            {RideItem::Field::sensors, RideItem::Field::horizon, RideItem::Field::ride, RideItem::Field::clipStart,
             RideItem::Field::clipEnd},
            panel, [panel, item] { panel->setFootage(footageData(*item)); });
    return panel;
}

void EditorInspector::refresh() {
    const EditorInspectorTab tab = session_.model().editorInspectorTab();
    tabs_->setValue(tab);
    panels_->setCurrentIndex(static_cast<int>(tab));
}

}  // namespace quarrow::app
