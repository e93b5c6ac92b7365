/*
 * Checks that opening a file replaces the model's project only if the file is a project and the
 * request is still the current one. The read runs on a pool and its result comes back through the
 * event loop, so the tests start it with the opener and then wait, mostly through openAndWait. The
 * refusal tests compare the model, and in one case also the files on disk, with their state before
 * the request. The last two tests call the opener directly because they need something else to
 * happen before the read is answered.
 */
#include "Shell/ProjectOpener.h"

#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileReading.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Publish/PublishLibrary.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "Shell/MainWindowRules.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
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

// The base is constructed before the members, so the model exists by the time the opener takes it.
struct Opening : ModelFixture {
    ProjectOpener opener{model};
    quarrow::testing::ScratchDirectory folder;

    // Writes straight into the scratch folder, which already exists. Tests that need deeper
    // folders create them on their own before writing.
    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        base::writeFileAtomically(path, bytes);
        return path;
    }
    /// Opens and waits for the answer.
    std::optional<bool> openAndWait(const fs::path& url) {
        // If no answer arrives in time, the result stays empty and equals neither true nor false,
        // so the caller's comparison fails too. EXPECT is used here because ASSERT can't leave a
        // function that returns a value.
        std::optional<bool> answer;
        opener.open(url, [&](bool ok) { answer = ok; });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
        return answer;
    }
};

TEST(ProjectOpener, FilesThatAreNoProjectLeaveTheModelAsItWasWithAMessageByKind) {
    // The messages wrap the file name in Unicode isolate marks, which keep the name's writing
    // direction from disturbing the sentence around it. They belong to the text and have to match
    // as well.
    const std::string name = "\u2068Trip.json\u2069";
    struct Row {
        const char* name;
        std::function<fs::path(Opening&)> make;
        std::string start;
        std::string end;  // the whole message ends so, with the reason between; empty: `start` is all of it
    };
    // Returns a maker that writes the given bytes when its row runs. It keeps only the pointer,
    // which suits the string literals passed here.
    const auto writing = [](const char* bytes) { return [bytes](Opening& f) { return f.file("Trip.json", bytes); }; };
    // The kind of failure picks the wording: valid JSON that is no object isn't a project, whereas
    // text that doesn't parse, or a known key holding the wrong type, counts as a damaged one.
    const std::vector<Row> rows = {
        {"JSON but no object", writing("[]"), name + " isn't an Olvara project: ", "."},
        {"not JSON", writing("GX010001.MP4"), name + " is damaged: ", ". The file was left as it was."},
        {"a key of the wrong type", writing(R"({"rides": 3})"),
         name + " is damaged: ", ". The file was left as it was."},
        {"missing", [](Opening& f) { return f.folder / "Trip.json"; }, name + " isn't there: no file is at ", "."},
        {"a folder",
         [](Opening& f) {
             // The path exists here but is a folder, which must be told apart from a missing file.
             fs::create_directory(f.folder / "Trip.json");
             return f.folder / "Trip.json";
         },
         name + " isn't a regular file.", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Opening f;
        const auto ride = f.addRide();
        // Opening a project switches to the edit or timeline workspace, as later tests show, so
        // finding compare still set means nothing was applied.
        f.model.setMode(WorkspaceMode::compare);
        const fs::path url = row.make(f);
        EXPECT_EQ(f.openAndWait(url), false);
        const std::string message = f.model.errorMessage().value_or("");
        EXPECT_THAT(message, StartsWith(row.start));
        EXPECT_THAT(message, EndsWith(row.end));
        // The start and the end could both match with nothing between them. The greater length
        // proves that a reason was put in.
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

/// Every file under `folder` with its bytes.
std::map<fs::path, std::string> filesUnder(const fs::path& folder) {
    // Keyed by path and holding the bytes, so two snapshots differ when a file was added, removed,
    // moved or changed. Folders get no entry of their own.
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.emplace(entry.path(), base::readFile(entry.path()));
    return files;
}

// Open Project offers every JSON file, and a project's folder holds the editor's own: a post's post.json opened as a
// project became an empty project named after it, which the next Save wrote into a new folder beside it, putting the
// post in the Trash. A file that is no project is refused by what it is, and nothing is written or moved.
TEST(ProjectOpener, AFileThatIsNoProjectIsRefusedByWhatItIsAndNothingIsWrittenOrMoved) {
    struct Row {
        const char* name;
        std::function<fs::path(const fs::path& trip)> make;  // given the project's folder
        // The exact message, which names the project as well when the file lies in a project's
        // folder.
        std::string said;
    };
    const std::vector<Row> rows = {
        {"a post of the project",
         [](const fs::path& trip) {
             // Lies inside the project's folder, which is what lets the message name the project.
             // The loose post below has the same kind of content but sits beside the folder, so
             // its message names none.
             const fs::path folder = trip / "Publish" / "Coast";
             fs::create_directories(folder);
             PublishPost("Coast", PublishPlatform::youtube, PublishPost::Source::timeline())
                 .writeFiles(folder, "Coast");
             return folder / "post.json";
         },
         "\u2068post.json\u2069 is a post of the project \u201cTrip\u201d, not a project."},
        {"an engine reading of the project",
         [](const fs::path& trip) {
             // The reading is encoded by the real type, so the file has the content the editor
             // itself would write.
             const fs::path file = trip / "analysis" / "GX010045-0123456789abcdef.engine.json";
             fs::create_directories(file.parent_path());
             EngineAnalysis reading;
             reading.analyzedAt = base::Date{1'700'000'000};
             base::writeFileAtomically(file, reading.encoded());
             return file;
         },
         "\u2068GX010045-0123456789abcdef.engine.json\u2069 is an engine reading of the project \u201cTrip\u201d, "
         "not a project."},
        {"a post copied out of its project",
         [](const fs::path& trip) {
             const fs::path folder = trip.parent_path() / "Loose post";
             fs::create_directories(folder);
             PublishPost("Ridge", PublishPlatform::strava, PublishPost::Source::timeline()).writeFiles(folder, "Ridge");
             return folder / "post.json";
         },
         "\u2068post.json\u2069 is a post, not a project."},
        {"the settings",
         [](const fs::path& trip) {
             const fs::path file = trip.parent_path() / "settings.json";
             base::writeFileAtomically(
                 file, R"({"recentProjectPaths":["/rides/Trip/Trip.json"],"importCopy":"never","bikes":[]})");
             return file;
         },
         "\u2068settings.json\u2069 is Olvara's settings, not a project."},
        {"the hashtag sets and links",
         [](const fs::path& trip) {
             const fs::path file = trip.parent_path() / std::string(PublishLibrary::kFileName);
             base::writeFileAtomically(file, PublishLibrary().encoded());
             return file;
         },
         "\u2068Publish Library.json\u2069 is the hashtag sets and links of every project, not a project."},
        {"any other JSON object",
         [](const fs::path& trip) {
             // An object whose keys are all foreign to a project is refused, unlike the empty
             // object in the next test, which opens as an empty project.
             const fs::path file = trip.parent_path() / "package.json";
             base::writeFileAtomically(file, R"({"name":"olvara-tools","version":"1.0.0"})");
             return file;
         },
         "\u2068package.json\u2069 isn't an Olvara project: holds none of a project's parts."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Opening f;
        const auto ride = f.addRide();
        const fs::path trip = f.folder / "Rides" / "Trip";
        // Saving first creates the folder the row's file is placed in or next to, and gives the
        // model an open project that the refusal has to leave alone.
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(trip / "Trip.json"));
        const fs::path url = row.make(trip);
        // Taken after the row's file is written, so that the file itself is part of the expected
        // state.
        const auto before = filesUnder(f.folder.path());

        EXPECT_EQ(f.openAndWait(url), false);
        EXPECT_EQ(f.model.errorTitle(), "Couldn't open");
        EXPECT_EQ(f.model.errorMessage(), row.said);
        EXPECT_EQ(f.model.projectURL(), trip / "Trip.json") << "the project stays the one open";
        ASSERT_EQ(f.model.rides().size(), 1u);
        EXPECT_EQ(f.model.rides()[0], ride);
        // A save after the refusal must still go to the open project and change no bytes. The
        // pools have to be idle before the second snapshot, or a write still underway could be
        // missed.
        ProjectSession::of(f.model).saveCurrent();
        ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
        EXPECT_EQ(filesUnder(f.folder.path()), before);
    }
}

TEST(ProjectOpener, AnEmptyObjectOpensAnEmptyProjectInTheEditWorkspace) {
    Opening f;
    // A ride and another workspace are set up first, so the empty list and the edit workspace
    // below can only come from the opening.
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
    // Starting a new project drops the clip from the model, so the one found afterwards must have
    // been read from the file.
    ProjectSession::of(f.model).newProject();
    EXPECT_EQ(f.openAndWait(f.folder / "Shots" / "Shots.json"), true);
    EXPECT_EQ(f.model.timeline().size(), 1u);
    EXPECT_EQ(f.model.mode(), WorkspaceMode::timeline);
}

// The order in which the two reads finish is up to the pool, so a single pass could succeed by
// luck. Twenty rounds make it likelier that both orders occur.
TEST(ProjectOpener, TheLatestRequestWinsOverAnEarlierReadStillUnderway) {
    // Two reads on the pool may come back in either order; the first must never apply.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Opening f;
        const fs::path first = f.file("First.json", "{}");
        const fs::path second = f.file("Second.json", "{}");
        int firstAnswers = 0;
        std::optional<bool> secondAnswer;
        // Nothing is waited for between the two calls, so the second request overtakes the first.
        // The callback of an overtaken request isn't called at all, not even with false, hence the
        // count of 0.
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
    // Waiting for the callback would be pointless, as it must not come. The idle pools show
    // instead that the read is over, and its result must then leave the new project without a
    // file.
    ASSERT_TRUE(waitFor([] { return WorkPools::runningCount() == 0; }));
    EXPECT_FALSE(answered);
    EXPECT_FALSE(f.model.projectURL());
}

}  // namespace
}  // namespace quarrow::app
