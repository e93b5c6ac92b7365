// The overlay, lane, look and selection options of a run, checked where they last: the copy of the project
// that "--save-as" writes, the preferences file and the "GPS " report; also on a desktop whose numbers
// take a decimal comma.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "App/EndToEnd/PostRuns.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/ImageLook.h"
#include "QuarrowKit/Rides/Analysis/EngineSound.h"
#include "QuarrowKit/Widgets/WidgetKind.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <locale.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool localeInstalled(const char* name) {
    const locale_t locale = newlocale(LC_NUMERIC_MASK, name, nullptr);
    if (!locale) return false;
    freelocale(locale);
    return true;
}

/// The "GPS " line the library's own reading of the camera file calls for: its name, its good-GPS share and
/// whether its series holds a fix, with no activity anywhere.
std::string expectedGPSLine(const fs::path& file) {
    const auto ride = Ride::load({file});
    const int percent = base::clampedRound<int>(EngineSound::goodGPSShare(*ride) * 100);
    return "GPS " + ride->name() + ": camera good " + std::to_string(percent) +
           "% fix=" + (ride->series()->isValid() ? "true" : "false") +
           " linked=false chosen=false uses=camera plays=" + std::string(base::storedText(ride->telemetry().source));
}

/// One run with every option of the kind, `numeric` its LC_NUMERIC (none: the harness's C.UTF-8).
void expectOptionsKept(const char* numeric) {
    const fs::path camera = sharedFixture("camera/max-heromode.mp4");
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    if (numeric) editor.setEnvironment("LC_NUMERIC", numeric);
    const fs::path copy = scratch / "copy.json";

    // The ride has no title, so "--select-text" clears; the before/after and inspector options show only in
    // the window: the run must take them and go on.
    const EditorExit exit = editor.run(
        {"--import",           camera.string(),  "--logo",      "logo.png",    "--sport",       "motorcycling",
         "--ftp=250.5",        "--max-hr",       "182.5",       "--lanes",     "lean,,gForce",  "--look",
         "Dust cut",           "--before-after", "--inspector", "text",        "--select-ride", "max-heromode",
         "--select-text",      "--print-gps",    "--save-as",   copy.string(), "--snapshot",    "s.png",
         "--snapshot-delay=0", "--quit"},
        kRunTimeout);

    expectCleanExit(exit);
    EXPECT_THAT(linesWith(exit, "GPS "), ElementsAre(expectedGPSLine(camera)));

    ASSERT_TRUE(fs::exists(copy)) << ::testing::PrintToString(exit.lines);
    const std::string text = textOf(copy);
    // Numbers are written with a point whatever the desktop's locale.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"("ftp"\s*:\s*250\.5[,\s}])"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"("maxHeartRate"\s*:\s*182\.5[,\s}])"))) << text;
    const ProjectDocument document = ProjectDocument::fromJson(base::parseJson(text));
    ASSERT_EQ(document.rides.size(), 1u);
    EXPECT_THAT(document.rides[0].paths, ElementsAre(camera.string()));
    EXPECT_EQ(document.overlay.ftp, 250.5);
    EXPECT_EQ(document.overlay.maxHeartRate, 182.5);
    EXPECT_EQ(document.overlay.widgets, widgets(WidgetPreset::motorcycling));
    ASSERT_TRUE(document.overlay.logo);
    EXPECT_EQ(document.overlay.logo->path, "logo.png");  // as written, not made absolute
    ASSERT_TRUE(document.look);
    EXPECT_EQ(*document.look, ImageLook::named("dust-cut")->adjustments);

    // The lanes outlast the run; the logo of this overlay is not remembered for new projects.
    const base::Json settings = base::parseJson(textOf(editor.settingsFolder() / "settings.json"));
    EXPECT_EQ(settings.at("visibleLanes"), base::Json::parse(R"(["gForce", "lean"])"));
    EXPECT_FALSE(settings.contains("logo")) << settings.dump();
}

// The "ride with overlay" scenario. First a new project with the camera file as a motorcycle ride, its GPS
// reported as the library reads it and saved in the projects folder; then a YouTube post of it rendered; then
// the check of renders finds that video up to date.
TEST(EndToEnd, ANewMotorcycleRideIsReportedSavedAndRenderedForAPostThatChecksUpToDate) {
    const fs::path camera = sharedFixture("camera/max-heromode.mp4");
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path saved = editor.projectsFolder() / "Ride" / "Ride.json";

    const EditorExit exit = editor.run(
        {"--new-project", "Ride", "--import", camera.string(), "--sport", "motorcycling", "--print-gps", "--dump-rides",
         "--save-as", saved.string(), "--snapshot", "s1.png", "--snapshot-delay=0", "--quit"},
        kRunTimeout);

    expectCleanExit(exit);
    EXPECT_THAT(linesWith(exit, "GPS "), ElementsAre(expectedGPSLine(camera)));
    // The ride dump: the clip without activity, and the motorcycling widgets by their stored names, sorted.
    const auto rides = linesWith(exit, "RIDE ");
    ASSERT_EQ(rides.size(), 1u) << ::testing::PrintToString(exit.lines);
    EXPECT_THAT(rides[0],
                ::testing::StartsWith("RIDE " + Ride::load({camera})->name() + " activity=none offset=0.0 motion=["));
    EXPECT_THAT(rides[0], ::testing::EndsWith("] metrics=[]"));
    std::vector<std::string> names;
    for (const auto kind : widgets(WidgetPreset::motorcycling)) names.emplace_back(base::storedText(kind));
    std::sort(names.begin(), names.end());
    std::string list;
    for (const auto& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
    EXPECT_THAT(linesWith(exit, "WIDGETS "), ElementsAre("WIDGETS [" + list + "] ftp=0.0"));
    ASSERT_TRUE(fs::exists(saved)) << ::testing::PrintToString(exit.lines);
    const ProjectDocument document = ProjectDocument::fromJson(base::parseJson(textOf(saved)));
    ASSERT_EQ(document.rides.size(), 1u);
    EXPECT_THAT(document.rides[0].paths, ElementsAre(camera.string()));
    EXPECT_EQ(document.overlay.widgets, widgets(WidgetPreset::motorcycling));

    // Run 2: the post made and rendered; the run is ended once the post records its video.
    const fs::path folder = saved.parent_path();
    const RenderRun render = renderPostRun(
        editor, {"--open", saved.string(), "--new-posts", "youtube", "--render-post", "--quit"}, folder, {});
    ASSERT_EQ(render, RenderRun::rendered);
    const fs::path post = postFolders(folder).front();
    const base::Json record = *postRecord(post);
    EXPECT_EQ(record.at("platform"), "youtube");
    const auto preset = ExportPreset::named(record.at("presetID").get<std::string>());
    ASSERT_TRUE(preset);
    const fs::path video = post / "video.mp4";
    const auto picture = probeStream(video, "v:0");
    EXPECT_EQ(picture.at("codec_name"), "h264");
    EXPECT_EQ(picture.at("width"), std::to_string(preset->width));
    EXPECT_EQ(picture.at("height"), std::to_string(preset->height));
    // Sound where the camera recorded some, and none made up where it did not.
    const bool sound = probeStream(camera, "a:0").contains("codec_name");
    EXPECT_EQ(probeStream(video, "a:0")["codec_name"], sound ? "aac" : "");
    const double clip =
        document.rides[0].clipEnd.value_or(Ride::load({camera})->duration()) - document.rides[0].clipStart.value_or(0);
    EXPECT_NEAR(std::stod(picture.at("duration")), clip, 1 / frameRate(picture.at("avg_frame_rate")));
    EXPECT_THAT(partFilesIn(post), ::testing::IsEmpty());

    // Run 3: the check of renders reads the post back; nothing changed since the render.
    const EditorExit check =
        editor.run({"--open", saved.string(), "--check-renders", "--snapshot", "s.png", "--snapshot-delay=3", "--quit"},
                   kRunTimeout);
    expectCleanExit(check);
    const auto lines = linesWith(check, "POST ");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(check.lines);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[0], parts,
                                 std::regex("POST youtube \u201cRide\u201d timeline=Main rendered=([0-9a-f]{24}) "
                                            "now=([0-9a-f]{24})")))
        << lines[0];
    EXPECT_EQ(parts[1], parts[2]) << "the video is out of date";
}

TEST(EndToEnd, OverlayLanesAndLookOptionsReachTheSavedProjectAndThePreferences) { expectOptionsKept(nullptr); }

TEST(EndToEnd, OverlayNumbersReadAndWriteWithAPointOnADesktopWithADecimalComma) {
    if (!localeInstalled("de_DE.UTF-8")) GTEST_FAIL() << "no de_DE.UTF-8 locale on this system (scripts/deps makes it)";
    expectOptionsKept("de_DE.UTF-8");
}

}  // namespace
}  // namespace quarrow::testing
