/*
 * Calls the engine analysis step directly, without the rest of the chain, and looks at which job
 * it leaves in the engine queue. Each case sets up a fresh model with one ride, optionally selects
 * it and saves a bike, then runs the step with its arguments. The bike comes from the file named
 * by the option, else from the saved ones. Without a selected ride or without a bike nothing is
 * queued.
 */
#include "Automation/LaunchEngineSteps.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "EngineWorkspace/EngineQueue.h"
#include "QuarrowEditor/EngineWorkspace/ScriptedEngineReader.h"
#include "Support/BackgroundTask.h"
#include "Support/LaunchArguments.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::ModelFixture;
using testing::ScriptedEngineReader;
using testing::testBike;

TEST(LaunchEngineSteps, AnalyzingReadsTheSelectedRideWithTheFilesBikeElseTheFirstChoice) {
    const quarrow::testing::ScratchDirectory scratch;
    const EngineProfile fromFile = testBike("From the file");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a case reads it.
    std::ofstream(scratch / "bike.json") << fromFile.toJson().dump();
    // Cut off before its closing brace, and with a number where a name belongs: the file exists
    // but cannot give a bike.
    std::ofstream(scratch / "broken.json") << "{\"name\": 3";
    const EngineProfile saved = testBike("Saved");
    const std::string bike = (scratch / "bike.json").string();

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool selected;
        bool savedBike;
        std::optional<std::string> reads;  // the bike the ride is queued with, none when nothing is queued
    };
    // An unreadable file falls back to the saved bike instead of failing the step. The option
    // matches by its beginning, so "--analyze-engineering" counts, while the shorter "--analyze"
    // does not.
    const std::vector<Case> cases = {
        {"the file's bike", {"--analyze-engine=" + bike}, true, true, "From the file"},
        {"the file as the next argument", {"--analyze-engine", bike}, true, true, "From the file"},
        {"a missing file", {"--analyze-engine=" + (scratch / "missing.json").string()}, true, true, "Saved"},
        {"a file that is no bike", {"--analyze-engine=" + (scratch / "broken.json").string()}, true, true, "Saved"},
        {"no value", {"--analyze-engine"}, true, true, "Saved"},
        {"a longer option counts, without a value", {"--analyze-engineering"}, true, true, "Saved"},
        {"no bike anywhere", {"--analyze-engine=" + (scratch / "missing.json").string()}, true, false, std::nullopt},
        {"no ride selected", {"--analyze-engine=" + bike}, false, true, std::nullopt},
        {"not asked", {"--analyze"}, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f;
        ScriptedEngineReader script;
        script.script("ride", ScriptedEngineReader::Script::holding());
        // Set before the step runs, so that a queued ride goes to the scripted reader and not to a
        // real one.
        EngineQueue::of(f.model).setReader(script.reader());
        const auto ride = f.addRide();
        if (c.selected) f.model.setSelectedRideID(ride->id());
        if (c.savedBike) f.model.settings().setBikes({saved});
        // The list has the shape of a process's arguments, with the program's name first.
        std::vector<std::string> all = {"olvara"};
        all.insert(all.end(), c.arguments.begin(), c.arguments.end());

        analyzeEngineStep(f.model, LaunchArguments(all));
        if (c.reads) {
            ASSERT_EQ(f.model.engineJobs().size(), 1u);
            EXPECT_EQ(f.model.engineJobs().front().id, ride->id());
            EXPECT_EQ(f.model.engineJobs().front().bike.name, *c.reads);
        } else {
            EXPECT_TRUE(f.model.engineJobs().empty());
        }
        // The queue is stopped and the workers are drained before this pass's script and model are
        // destroyed, so no work outlives what it uses or leaks into the next case.
        EngineQueue::of(f.model).stop();
        testing::waitFor([] { return WorkPools::runningCount() == 0; });
    }
}

}  // namespace
}  // namespace quarrow::app
