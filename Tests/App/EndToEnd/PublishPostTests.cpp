// Posts made from the command line: the folders they are kept in and the check of their renders.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "App/EndToEnd/PostRuns.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"

#include <QImage>
#include <QString>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

/// "p.json" in `project`: the camera clip as one ride, seconds 1 to 6 of it on the timeline.
fs::path writeRideProject(const fs::path& project) {
    fs::create_directories(project);
    ProjectDocument document;
    RideEntry ride;
    ride.paths = {sharedFixture("camera/max-heromode.mp4").string()};
    document.rides.push_back(ride);
    document.timeline = {ClipEntry::forRide(0, 1, 6)};
    const fs::path file = project / "p.json";
    document.write(file);
    return file;
}

// A list naming YouTube twice ("YouTube" is no platform's stored text) and Strava makes two posts on the active
// timeline, and the check prints them in platform order, never rendered.
TEST(EndToEnd, NewPostsAreWrittenToTheirFoldersAndCheckedInPlatformOrder) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    // The folder carries the file's base name, so it is the project folder and holds "Publish".
    const fs::path project = scratch / "p";
    const fs::path file = writeRideProject(project);

    const EditorExit exit =
        editor.run({"--open", file.string(), "--new-posts", "youtube,strava,YouTube", "--check-renders", "--publish",
                    "--snapshot", "s.png", "--snapshot-delay=2", "--quit"},
                   kRunTimeout, scratch.path());

    expectCleanExit(exit);
    const auto folders = postFolders(project);
    ASSERT_EQ(folders.size(), 2u) << ::testing::PrintToString(exit.lines);
    std::vector<std::string> platforms;
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.string());
        const auto record = postRecord(folder);
        ASSERT_TRUE(record);
        platforms.push_back(record->at("platform").get<std::string>());
        EXPECT_EQ(record->at("timelineID").get<std::string>(), ProjectDocument::firstTimelineID().text());
        EXPECT_TRUE(fs::is_regular_file(folder / "post.txt"));
        EXPECT_FALSE(fs::exists(folder / "video.mp4"));
    }
    std::sort(platforms.begin(), platforms.end());
    EXPECT_THAT(platforms, ElementsAre("strava", "youtube"));

    const auto lines = linesWith(exit, "POST ");
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(exit.lines);
    const std::regex line("POST (youtube|strava) \u201cp\u201d timeline=Main rendered=- now=[0-9a-f]{24}");
    EXPECT_TRUE(std::regex_match(lines[0], line) && lines[0].starts_with("POST youtube ")) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], line) && lines[1].starts_with("POST strava ")) << lines[1];

    const fs::path png = scratch / "s.png";
    EXPECT_THAT(linesWith(exit, "snapshot: "), ElementsAre("snapshot: wrote " + png.string() + " 1280x760"));
    EXPECT_FALSE(QImage(QString::fromStdString(png.string())).isNull());
}

// A rider makes a post of a clip on the card, saves, and copies the card into the project before ejecting
// it: the post follows its ride into the project's folder and its video renders.
TEST(EndToEnd, AClipPostRendersAfterItsCardIsCopiedIntoTheProject) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path card = scratch / "card" / "GX010045.MP4";
    fs::create_directories(card.parent_path());
    fs::copy_file(sharedFixture("camera/max-heromode.mp4"), card);
    const fs::path project = editor.projectsFolder() / "Trip";
    const fs::path file = project / "Trip.json";

    const EditorExit made =
        editor.run({"--new-project", "Trip", "--import", card.string(), "--new-posts", "youtube", "--save-as",
                    file.string(), "--snapshot", "s.png", "--snapshot-delay=0", "--quit"},
                   kRunTimeout, scratch.path());
    expectCleanExit(made);
    const auto folders = postFolders(project);
    ASSERT_EQ(folders.size(), 1u) << ::testing::PrintToString(made.lines);
    const auto before = postRecord(folders[0]);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->at("source").at("clip").at("path").get<std::string>(), card.string())
        << "a post of the card's clip";

    ASSERT_EQ(
        renderPostRun(editor, {"--open", file.string(), "--copy-media", "--render-post", "--check-renders", "--quit"},
                      project, scratch.path()),
        RenderRun::rendered);
    const auto after = postRecord(folders[0]);
    ASSERT_TRUE(after);
    const auto& clip = after->at("source").at("clip");
    const fs::path copy = clip.at("path").get<std::string>();
    EXPECT_EQ(copy.parent_path().parent_path(), project) << copy;
    EXPECT_TRUE(fs::is_regular_file(copy));
    const ProjectDocument saved = ProjectDocument::read(file);
    ASSERT_EQ(saved.rides.size(), 1u);
    EXPECT_EQ(saved.rides[0].paths, std::vector<std::string>{copy.string()}) << "the post names the project's ride";

    const auto video = probeStream(folders[0] / "video.mp4", "v:0");
    ASSERT_EQ(video.count("duration"), 1u);
    const double length = clip.at("end").get<double>() - clip.at("start").get<double>();
    EXPECT_NEAR(std::stod(video.at("duration")), length, 0.05);
    EXPECT_TRUE(fs::is_regular_file(card)) << "the card keeps its file";
}

// The editor killed, as a crash or a power cut ends it, while a post's render fills its part file: the next
// start that opens the project leaves nothing of that render in the post's folder.
TEST(EndToEnd, ARenderKilledMidwayLeavesNothingOnceTheProjectOpensAgain) {
    using namespace std::chrono_literals;
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path project = scratch / "p";
    const fs::path file = writeRideProject(project);

    editor.start({"--open", file.string(), "--new-posts", "youtube", "--render-post"}, scratch.path());
    // The video's part file, not the post record's own, which the post writes just before its render starts.
    const auto videoParts = [](const fs::path& folder) {
        auto parts = partFilesIn(folder);
        std::erase_if(parts, [](const fs::path& part) { return !part.filename().string().starts_with("video."); });
        return parts;
    };
    const auto rendering = [&] {
        const auto folders = postFolders(project);
        return folders.size() == 1 && postRecord(folders.front()) && !videoParts(folders.front()).empty();
    };
    ASSERT_TRUE(editor.waitUntil(rendering, kRunTimeout, 20ms));
    editor.signal(SIGKILL);
    EXPECT_TRUE(editor.finish(kRunTimeout).crashed);
    const fs::path post = postFolders(project).front();
    ASSERT_THAT(videoParts(post), ::testing::Not(::testing::IsEmpty())) << "the render's part file is left";

    const EditorExit opened = editor.run(
        {"--open", file.string(), "--snapshot", "s.png", "--snapshot-delay=0", "--quit"}, kRunTimeout, scratch.path());
    expectCleanExit(opened);
    EXPECT_THAT(partFilesIn(post), ::testing::IsEmpty());
    EXPECT_FALSE(fs::exists(post / "video.part.mp4"));
    EXPECT_FALSE(fs::exists(post / "video.mp4"));
    EXPECT_TRUE(postRecord(post)) << "the post stays";
}

}  // namespace
}  // namespace quarrow::testing
