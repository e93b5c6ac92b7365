#pragma once

#include "EngineWorkspace/EngineTabState.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "Support/LaunchArguments.h"

#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace quarrow::app {

class AppModel;
class EngineDevRun;
class EngineFixesSection;
class EngineGearsSection;
class EngineHeaderSection;
class EngineNotReadSection;
class EngineSettingsSection;
class Output;
class RideItem;

/// The ride editor's Engine tab for one ride: the stored engine reading with its bike, shares, gear
/// lines and charts, the reading settings and the fixes, all editing the tab's working copy
/// (`EngineTabState`), which the model re-tunes from the ride's cached sound evidence. The copy lives while
/// the tab is shown: hiding the tab forgets it, showing it loads again. Runs the developer options each
/// time the tab becomes ready or not. GUI thread only.
class EnginePanel final : public QScrollArea {
    Q_OBJECT
public:
    /// What the host and the rest of the program hand the tab. Left empty, the model's own calls, the
    /// process's arguments and standard output are used.
    struct Context {
        std::function<double()> playhead;
        std::function<void(double)> seek;
        std::optional<EngineTabState::Services> services;
        std::function<std::vector<EngineProfile>()> bikeChoices;
        std::function<void(const std::vector<std::shared_ptr<RideItem>>&)> askToAnalyze;
        std::optional<LaunchArguments> arguments;
        Output* output = nullptr;
    };

    EnginePanel(AppModel& model, std::shared_ptr<RideItem> item, Context context, QWidget* parent = nullptr);
    ~EnginePanel() override;

    EngineTabState& state() const { return *state_; }
    /// The host's playhead moved.
    void playheadMoved();

    EngineNotReadSection* notReadSection() const { return notRead_; }
    EngineHeaderSection* headerSection() const { return header_; }
    EngineGearsSection* gearsSection() const { return gears_; }
    EngineSettingsSection* settingsSection() const { return settings_; }
    EngineFixesSection* fixesSection() const { return fixes_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    std::shared_ptr<RideItem> item_;
    Context context_;
    std::unique_ptr<Output> ownOutput_;
    EngineTabState* state_;
    EngineDevRun* devRun_;
    EngineNotReadSection* notRead_;
    EngineHeaderSection* header_;
    EngineGearsSection* gears_;
    EngineSettingsSection* settings_;
    EngineFixesSection* fixes_;
    bool refreshQueued_ = false;
};

}  // namespace quarrow::app
