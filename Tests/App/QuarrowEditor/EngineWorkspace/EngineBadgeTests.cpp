/*
 * Checks the text and tooltip the badge gives for an engine reading, and what opening a ride from
 * the badge does to the model. The text cases run on small hand-built readings; the opening test
 * counts observer calls on a fixture model, so it catches needless writes as well as a wrong final
 * state.
 */
#include "EngineWorkspace/EngineBadge.h"

#include "ApplicationModel/AppModel.h"
#include "QuarrowKit/Engine/EngineReadingSupport.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quarrow::app {
namespace {

using quarrow::testing::gearLine;

/// A reading whose frames ride on the given line indexes (-1: none), with or without road speed.
EngineAnalysis readingOn(std::vector<GearLine> lines, const std::vector<int>& frames, bool speed) {
    EngineAnalysis analysis = quarrow::testing::reading(frames.size());
    analysis.lines = std::move(lines);
    analysis.line = frames;
    // Each frame gets the same speed, 12 for a known one or -1 for none. This alone separates
    // "RPM" from "RPM · no GPS" when no line was found.
    analysis.speed.assign(frames.size(), speed ? 12 : -1);
    return analysis;
}

TEST(EngineBadge, SaysRPMAndTheGearsFound) {
    struct Case {
        const char* name;
        EngineAnalysis reading;
        std::string text;
    };
    // The range runs from the lowest to the highest numbered line that has frames. With frames {1,
    // 1, 2}, the line at index 0 (gear 1) is unused, which leaves gears 2 and 5; the gap between
    // them is not shown.
    const std::vector<Case> cases = {
        {"numbered gears", readingOn({gearLine(80, 2), gearLine(60, 3), gearLine(45, 4)}, {0, 1, 2, 2, -1}, true),
         "RPM \u00b7 gears 2\u20134"},
        {"one numbered gear", readingOn({gearLine(80, 2), gearLine(60, 3)}, {1, 1}, true), "RPM \u00b7 gears 3\u20133"},
        {"a numbered line without frames is not counted",
         readingOn({gearLine(80, 1), gearLine(60, 2), gearLine(45, 5)}, {1, 1, 2}, true), "RPM \u00b7 gears 2\u20135"},
        {"one unnumbered line", readingOn({gearLine(80, std::nullopt)}, {0, 0}, true), "RPM \u00b7 1 gear"},
        {"four unnumbered lines",
         readingOn({gearLine(80, std::nullopt), gearLine(60, std::nullopt), gearLine(45, std::nullopt),
                    gearLine(35, std::nullopt)},
                   {0, 1, 2, 3}, true),
         "RPM \u00b7 4 gears"},
        {"speed but no gear line", readingOn({}, {-1, -1}, true), "RPM"},
        {"no speed", readingOn({}, {-1, -1}, false), "RPM \u00b7 no GPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EngineBadge::text(c.reading), c.text);
    }
    EXPECT_EQ(EngineBadge::help(cases.front().reading), "Engine sound read for KTM 350. Click to tune it.");
}

TEST(EngineBadge, OpensTheRideOnTheEngineTabWritingOnlyWhatDiffers) {
    testing::ModelFixture f;
    const auto ride = f.addRide();
    const auto other = f.addRide();
    f.model.setSelectedRideID(other->id());
    f.model.setMode(WorkspaceMode::timeline);
    int writes = 0;
    // Another ride and another mode were set beforehand, so the first open has to change all three
    // observed fields and count 3. The second finds them at their targets and must not notify
    // again.
    observe(&f.model, {AppModel::Field::mode, AppModel::Field::editorInspectorTab, AppModel::Field::selectedRideID},
            &f.model, [&] { ++writes; });

    EngineBadge::open(f.model, ride->id());
    EXPECT_EQ(f.model.selectedRideID(), ride->id());
    EXPECT_EQ(f.model.mode(), WorkspaceMode::edit);
    EXPECT_EQ(f.model.editorInspectorTab(), EditorInspectorTab::engine);
    EXPECT_EQ(writes, 3);
    EngineBadge::open(f.model, ride->id());
    EXPECT_EQ(writes, 3) << "a second click changes nothing";
}

}  // namespace
}  // namespace quarrow::app
