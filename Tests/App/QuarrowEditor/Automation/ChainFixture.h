/*
 * Runs a LaunchChain in tests as if from a command line: start() takes the flags alone, and
 * finished turns true once the chain calls back.
 */
#pragma once

#include "ApplicationModel/AppSettings.h"
#include "Automation/LaunchChain.h"
#include "Support/FakeAutomationHost.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingOutput.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quarrow::app::testing {

/// A chain over a model on a manual clock, with a fake window and recorded output.
struct Chain : ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    FakeAutomationHost host{scheduler};
    RecordingOutput output;
    LaunchChain chain{model, host, scheduler, output};
    bool finished = false;

    Chain() { model.settings().setProjectsFolder(scratch / "Projects"); }

    void start(std::vector<std::string> arguments) {
        // The program's name takes the first place, as in a real argument list.
        arguments.insert(arguments.begin(), "olvara");
        // Cleared before the start, because a chain with nothing to wait for calls back inside
        // start().
        finished = false;
        chain.start(LaunchArguments(std::move(arguments)), [this] { finished = true; });
    }
    std::string abs(const std::string& relative) const { return std::filesystem::absolute(relative).string(); }
};

}  // namespace quarrow::app::testing
