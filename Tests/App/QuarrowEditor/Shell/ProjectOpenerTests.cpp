#include "Shell/ProjectOpener.h"

#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/MainWindowRules.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace quarrow::app {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using testing::ModelFixture;
using ::testing::Not;
using ::testing::StartsWith;
using testing::waitFor;
namespace fs = std::filesystem;

struct Opening : ModelFixture {
    ProjectOpener opener{model};
    quarrow::testing::ScratchDirectory folder;

    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        base::writeFileAtomically(path, bytes);
        return path;
    }
    /// Opens and waits for the answer.
    std::optional<bool> openAndWait(const fs::path& url) {
        std::optional<bool> answer;
        opener.open(url, [&](bool ok) { answer = ok; });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
        return answer;
    }
};

TEST(ProjectOpener, FilesThatAreNoProjectLeaveTheModelAsItWasWithAMessageByKind) {
    const std::string name = "\u2068Trip.json\u2069";
    struct Row {
        const char* name;
        std::function<fs::path(Opening&)> make;
        std::string start;
        std::string end;  // the whole message ends so, with the reason between; empty: `start` is all of it
    };
    const auto writing = [](const char* bytes) { return [bytes](Opening& f) { return f.file("Trip.json", bytes); }; };
    const std::vector<Row> rows = {
        {"JSON but no object", writing("[]"), name + " isn't an Olvara project: ", "."},
        {"not JSON", writing("GX010001.MP4"), name + " is damaged: ", ". The file was left as it was."},
        {"a key of the wrong type", writing(R"({"rides": 3})"),
         name + " is damaged: ", ". The file was left as it was."},
        {"missing", [](Opening& f) { return f.folder / "Trip.json"; }, name + " isn't there: no file is at ", "."},
        {"a folder",
         [](Opening& f) {
             fs::create_directory(f.folder / "Trip.json");
             return f.folder / "Trip.json";
         },
         name + " isn't a regular file.", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Opening f;
        const auto ride = f.addRide();
        f.model.setMode(WorkspaceMode::compare);
        const fs::path url = row.make(f);
        EXPECT_EQ(f.openAndWait(url), false);
        const std::string message = f.model.errorMessage().value_or("");
        EXPECT_THAT(message, StartsWith(row.start));
        EXPECT_THAT(message, EndsWith(row.end));
        if (!row.end.empty()) {
            EXPECT_GT(message.size(), row.start.size() + row.end.size()) << "the reason follows";
        }
        EXPECT_THAT(message, Not(HasSubstr("SD card")));
        ASSERT_EQ(f.model.rides().size(), 1u);
        EXPECT_EQ(f.model.rides()[0], ride);
        EXPECT_FALSE(f.model.projectURL());
        EXPECT_EQ(f.model.mode(), WorkspaceMode::compare);
    }
}

TEST(ProjectOpener, AnEmptyObjectOpensAnEmptyProjectInTheEditWorkspace) {
    Opening f;
    f.addRide();
    f.model.setMode(WorkspaceMode::timeline);
    const fs::path url = f.file("Empty.json", "{}");
    EXPECT_EQ(f.openAndWait(url), true);
    EXPECT_TRUE(f.model.rides().empty());
    EXPECT_EQ(f.model.projectURL(), url);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::edit);
    EXPECT_FALSE(f.model.errorMessage());
}

TEST(ProjectOpener, AProjectWithClipsOpensInTheTimelineWorkspace) {
    Opening f;
    TimelineSet::of(f.model).addToTimeline(f.addPhoto());
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(f.folder / "Shots" / "Shots.json"));
    ProjectSession::of(f.model).newProject();
    EXPECT_EQ(f.openAndWait(f.folder / "Shots" / "Shots.json"), true);
    EXPECT_EQ(f.model.timeline().size(), 1u);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::timeline);
}

TEST(ProjectOpener, TheLatestRequestWinsOverAnEarlierReadStillUnderway) {
    // Two reads on the pool may come back in either order; the first must never apply.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Opening f;
        const fs::path first = f.file("First.json", "{}");
        const fs::path second = f.file("Second.json", "{}");
        int firstAnswers = 0;
        std::optional<bool> secondAnswer;
        f.opener.open(first, [&](bool) { ++firstAnswers; });
        f.opener.open(second, [&](bool ok) { secondAnswer = ok; });
        ASSERT_TRUE(waitFor([&] { return secondAnswer.has_value(); }));
        EXPECT_EQ(f.model.projectURL(), second);
        EXPECT_EQ(firstAnswers, 0);
    }
}

TEST(ProjectOpener, ANewProjectMadeWhileTheFileIsReadIsNotReplacedByIt) {
    Opening f;
    const fs::path url = f.file("Late.json", "{}");
    bool answered = false;
    f.opener.open(url, [&](bool) { answered = true; });
    ProjectSession::of(f.model)
        .newProject();  // the read cannot have come back: its result is delivered by the event loop
    ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
    EXPECT_FALSE(answered);
    EXPECT_FALSE(f.model.projectURL());
}

}  // namespace
}  // namespace quarrow::app
