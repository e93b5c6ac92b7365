/*
 * Hosts one ride's engine sections in a scroll area and decides when they are redrawn. The
 * constructor fills in missing callbacks, makes the tab state, the sections and the developer run,
 * then ties changes in the state, the ride and the model to a refresh. Showing the tab starts the
 * state and hiding it stops it. Refreshes asked for within one turn of the event loop are merged,
 * except that the reading settings follow tuning and profile changes at once.
 */
#include "EngineWorkspace/Views/EnginePanel.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineDevRun.h"
#include "EngineWorkspace/EngineQueue.h"
#include "EngineWorkspace/Views/EngineSections.h"
#include "Support/Output.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quarrow::app {

EnginePanel::EnginePanel(AppModel& model, std::shared_ptr<RideItem> item, Context context, QWidget* parent)
    : QScrollArea(parent), model_(model), item_(std::move(item)), context_(std::move(context)) {
    setObjectName(QStringLiteral("EnginePanel"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // These defaults must be in place before the sections copy the callbacks below. The playhead
    // and seek callbacks get no default, so they may stay empty and code that calls the playhead
    // tests it first.
    if (!context_.bikeChoices) context_.bikeChoices = [&model] { return bikeChoices(model); };
    if (!context_.askToAnalyze) {
        context_.askToAnalyze = [&model](const std::vector<std::shared_ptr<RideItem>>& rides) {
            askToAnalyzeEngine(model, rides);
        };
    }
    state_ = new EngineTabState(model_, item_,
                                context_.services ? *context_.services : EngineTabState::modelServices(model_), this);
    Output* output = context_.output;
    if (!output) {
        // Kept in a member because the developer run is handed a reference to it and outlives this
        // constructor.
        ownOutput_ = std::make_unique<StandardOutput>();
        output = ownOutput_.get();
    }

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(16);
    EngineSectionContext sections{state_, context_.playhead, context_.seek, context_.bikeChoices,
                                  context_.askToAnalyze};
    notRead_ = new EngineNotReadSection(sections, content);
    header_ = new EngineHeaderSection(sections, content);
    gears_ = new EngineGearsSection(sections, content);
    settings_ = new EngineSettingsSection(sections, content);
    fixes_ = new EngineFixesSection(sections, content);
    // The casts give the list one element type; the order here is the order down the tab.
    for (QWidget* section :
         {static_cast<QWidget*>(notRead_), static_cast<QWidget*>(header_), static_cast<QWidget*>(gears_),
          static_cast<QWidget*>(settings_), static_cast<QWidget*>(fixes_)}) {
        column->addWidget(section);
    }
    column->addStretch(1);
    setWidget(content);

    EngineDevRun::Hooks hooks;
    hooks.showFixes = [this] { ensureWidgetVisible(fixes_, 0, 0); };
    hooks.bikeChoices = context_.bikeChoices;
    devRun_ = new EngineDevRun(*state_, *output,
                               context_.arguments ? *context_.arguments : LaunchArguments::fromApplication(),
                               std::move(hooks), this);

    // Many fields change together (a re-tune sets the reading, then working): one refresh per turn.
    const auto later = [this] {
        // With three changes in one turn, the first starts the timer, the other two return here,
        // and one refresh runs.
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before refreshing, so a change made during the refresh queues another one
            // instead of being lost.
            refreshQueued_ = false;
            refresh();
        });
    };
    connect(state_, &EngineTabState::changed, this, [this, later](EngineTabState::Field field) {
        if (field == EngineTabState::Field::ready) devRun_->run();
        // The settings follow the copy at once, so a dragged slider and its value never disagree.
        if (field == EngineTabState::Field::tuning || field == EngineTabState::Field::profile) {
            if (const auto& engine = item_->engine()) settings_->refresh(*engine);
        }
        later();
    });
    observe(item_.get(),
            {RideItem::Field::engine, RideItem::Field::link, RideItem::Field::activityGPS, RideItem::Field::clipStart,
             RideItem::Field::clipEnd},
            this, later);
    observe(&model_,
            {AppModel::Field::engineJobs, AppModel::Field::evidenceLoading, AppModel::Field::overlay,
             AppModel::Field::activities},
            this, later);
    refresh();
}

// The run is a child object, deleted by the base class after this class's members, the panel's own
// output among them, are gone. Cancelling here stops it while what it was handed still exists.
EnginePanel::~EnginePanel() { devRun_->cancel(); }

// Updates only the parts that depend on the playhead. Moves are ignored while the tab is hidden,
// and the refresh on showing catches up with them.
void EnginePanel::playheadMoved() {
    if (!isVisible() || !item_->engine()) return;
    gears_->setPlayhead(context_.playhead ? context_.playhead() : 0);
    fixes_->refresh(item_->engine());
}

void EnginePanel::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The options run when the tab is shown and again at every change of `ready`, which the load may make
    // at once: they run first, while the tab is not ready yet.
    devRun_->run();
    state_->start();
    refresh();
}

void EnginePanel::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    // Hidden as the window closes or the tab switches: the working copy goes with it.
    if (!isVisibleTo(window()) || !window()->isVisible()) {
        // A minimised window still counts as visible, so minimising does not get here and the
        // working copy stays. The run is cancelled before the state it works on is stopped.
        devRun_->cancel();
        state_->stop();
    }
}

// Shows either the offer to analyze or the four sections of a reading, never both. The sections
// below need an analysis, hence the early return.
void EnginePanel::refresh() {
    const auto engine = item_->engine();
    notRead_->setVisible(!engine);
    header_->setVisible(engine != nullptr);
    gears_->setVisible(engine != nullptr);
    settings_->setVisible(engine != nullptr);
    fixes_->setVisible(engine != nullptr);
    if (!engine) {
        notRead_->refresh();
        return;
    }
    // The stored reading is drawn even when the state is not ready, but settings and fixes are
    // then disabled; the gears section checks readiness for its own controls.
    const bool ready = state_->ready();
    header_->refresh(*engine);
    gears_->refresh(engine);
    settings_->refresh(*engine);
    settings_->setEnabled(ready);
    fixes_->refresh(engine);
    fixes_->setEnabled(ready);
}

}  // namespace quarrow::app
