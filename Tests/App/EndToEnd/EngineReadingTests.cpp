// The "engine reading" scenario: the camera file with its sound replaced by a synthetic engine on a known
// RPM curve, read through the launch options; the reading file it leaves is checked against the curve.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Sound/SyntheticSound.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "Support/Command.h"
#include "Support/FixtureCache.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;

/// The camera file: any action camera's clip with a GPMF track, with sound or without, whatever the order of
/// its streams.
fs::path cameraFile() { return sharedFixture("camera/max-heromode.mp4"); }

/// What ffprobe prints of a file's entries, one line per stream or for the container.
std::string probe(const fs::path& file, const std::string& entries) {
    return runCommand("ffprobe -v error -show_entries " + entries + " -of csv=p=0 '" + file.string() + "'");
}

/// The index of the file's GPMF track, which its handler names whatever its place among the streams.
int gpmfStream(const fs::path& file) {
    std::istringstream lines(probe(file, "stream=index:stream_tags=handler_name"));
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        // The camera writes the name as a counted string padded with spaces: its count byte comes first.
        std::string handler = line.substr(comma + 1);
        const auto printable = [](char c) { return static_cast<unsigned char>(c) > ' '; };
        handler.erase(std::find_if(handler.rbegin(), handler.rend(), printable).base(), handler.end());
        handler.erase(handler.begin(), std::find_if(handler.begin(), handler.end(), printable));
        if (handler == "GoPro MET") return std::stoi(line.substr(0, comma));
    }
    throw std::runtime_error(file.string() + " has no GPMF track");
}

/// The camera file's length in seconds.
double cameraSeconds() { return std::stod(probe(cameraFile(), "format=duration")); }

/// The engine's true speed at `t` in a clip of `seconds`: a two-stroke single pulling from 4000 to 8000 RPM
/// with a slow swell.
double trueRPM(double t, double seconds) { return 4000 + 4000 * t / seconds + 300 * std::sin(t); }

EngineProfile engineBike() {
    EngineProfile bike;
    bike.id = *base::Uuid::parse("6F1C0E8A-4B0D-4E55-9C3A-2D7B1E4F9A10");
    bike.name = "Test two-stroke";
    bike.cycle = EngineProfile::Cycle::twoStroke;
    bike.cylinders = 1;
    bike.idleRPM = 1500;
    bike.maxRPM = 12000;
    return bike;
}

/// The camera file with its video and GPMF tracks copied and its sound, if any, replaced by the synthetic
/// engine, under `target` (the ride is named after the file).
fs::path engineClip(const fs::path& target) {
    const double seconds = cameraSeconds();
    const auto sound = sound::testing::syntheticEngine(
        seconds, 1, [seconds](double t) { return trueRPM(t, seconds); }, 11);
    const fs::path raw = target.parent_path() / "engine.f32";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(sound.data()), static_cast<std::streamsize>(sound.size() * 4));
    return copyCachedFile(target,
                          "ffmpeg -nostdin -v error -y -i \"$in1\" -f f32le -ar 16000 -ac 1 -i \"$in2\" -map 0:v "
                          "-map 0:" +
                              std::to_string(gpmfStream(cameraFile())) +
                              " -map 1:a -c:v copy -c:d copy -c:a aac -ar 48000 -map_metadata 0 -copy_unknown \"$out\"",
                          {cameraFile(), raw});
}

std::vector<fs::path> readingFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().string().ends_with(".engine.json")) found.push_back(entry.path());
    return found;
}

std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Run 1: a new project reads the clip's engine sound with the bike of a profile file; the reading lands in
// the project's analysis folder, names the clip, follows the curve, and the RPM and gear lanes are shown.
TEST(EndToEnd, AnalyzingTheEngineOfANewProjectWritesAReadingThatFollowsTheEngine) {
    const ScratchDirectory scratch;
    fs::create_directories(scratch / "media");
    const fs::path clip = engineClip(scratch / "media" / "engine-heromode.mp4");
    const fs::path bikeFile = scratch / "bike.json";
    std::ofstream(bikeFile) << engineBike().toJson().dump();
    EditorRun editor(scratch / "home");
    const fs::path analysis = editor.projectsFolder() / "E" / "analysis";

    editor.start({"--new-project", "E", "--import", clip.string(), "--analyze-engine=" + bikeFile.string(), "--save-as",
                  (editor.projectsFolder() / "E" / "E.json").string(), "--quit"});
    ASSERT_TRUE(
        editor.waitUntil([&] { return !readingFiles(analysis).empty(); }, kRunTimeout, std::chrono::milliseconds(100)))
        << ::testing::PrintToString(editor.lines());
    editor.signal(SIGTERM);
    expectCleanExit(editor.finish(kRunTimeout));

    const auto files = readingFiles(analysis);
    ASSERT_EQ(files.size(), 1u);
    const EngineAnalysis reading = EngineAnalysis::read(files.front());
    EXPECT_EQ(reading.profile.id, engineBike().id);
    ASSERT_TRUE(reading.clip);
    EXPECT_EQ(reading.clip->names, std::vector<std::string>{"engine-heromode.mp4"});
    const double seconds = cameraSeconds();
    std::size_t heard = 0;
    std::size_t close = 0;
    for (std::size_t i = 0; i < reading.rpm.size(); ++i) {
        if (reading.source[i] != static_cast<int>(EngineAnalysis::Source::heard)) continue;
        ++heard;
        const double truth = trueRPM(static_cast<double>(i) / reading.rate, seconds);
        if (std::abs(reading.rpm[i] - truth) <= 0.03 * truth) ++close;
    }
    EXPECT_GT(heard, reading.rpm.size() / 2) << "the engine is heard through most of the clip";
    EXPECT_GE(static_cast<double>(close), 0.9 * static_cast<double>(heard)) << close << " of " << heard;

    const base::Json settings = base::parseJson(textOf(editor.settingsFolder() / "settings.json"));
    const auto lanes = settings.at("visibleLanes");
    EXPECT_NE(std::find(lanes.begin(), lanes.end(), "rpm"), lanes.end()) << settings.dump();
    EXPECT_NE(std::find(lanes.begin(), lanes.end(), "gear"), lanes.end()) << settings.dump();
}

// Run 2: the saved project opened again on the Engine tab, with a gear pin asked for at 0:05 and the reading
// printed once the tab's evidence is ready. The clip moves at walking pace, so it has no gear line at 0:05:
// the pin is reported as such, and the reading line follows with the clip's name and speed source.
TEST(EndToEnd, TheEngineTabOfAnOpenedProjectReportsThePinAndTheReading) {
    const ScratchDirectory scratch;
    fs::create_directories(scratch / "media");
    const fs::path clip = engineClip(scratch / "media" / "engine-heromode.mp4");
    const fs::path bikeFile = scratch / "bike.json";
    std::ofstream(bikeFile) << engineBike().toJson().dump();
    const fs::path home = scratch / "home";
    fs::path project;
    {
        EditorRun first(home);
        project = first.projectsFolder() / "E" / "E.json";
        first.start({"--new-project", "E", "--import", clip.string(), "--analyze-engine=" + bikeFile.string(),
                     "--save-as", project.string(), "--quit"});
        ASSERT_TRUE(first.waitUntil([&] { return !readingFiles(project.parent_path() / "analysis").empty(); },
                                    kRunTimeout, std::chrono::milliseconds(100)));
        first.signal(SIGTERM);
        expectCleanExit(first.finish(kRunTimeout));
    }

    EditorRun editor(home);
    editor.start(
        {"--open", project.string(), "--inspector", "engine", "--pin-gear=0:05=2", "--print-engine", "--quit"});
    const auto reading = [&] {
        for (const auto& line : editor.lines())
            if (line.starts_with("ENGINE engine-heromode speed=")) return true;
        return false;
    };
    ASSERT_TRUE(editor.waitUntil(reading, kRunTimeout, std::chrono::milliseconds(100)))
        << ::testing::PrintToString(editor.lines());
    editor.signal(SIGTERM);
    expectCleanExit(editor.finish(kRunTimeout));

    std::vector<std::string> engineLines;
    for (const auto& line : editor.lines())
        if (line.starts_with("ENGINE ")) engineLines.push_back(line);
    ASSERT_EQ(engineLines.size(), 3u) << ::testing::PrintToString(engineLines);
    EXPECT_EQ(engineLines[0], "ENGINE no gear line for 0:05=2");
    // The summary after the (absent) pin: no gear lines, no note, and no pins to look the lane up at.
    EXPECT_EQ(engineLines[1], "ENGINE  | note: none | lane at pins: ");
    EXPECT_TRUE(engineLines[2].starts_with("ENGINE engine-heromode speed=camera lines:")) << engineLines[2];
    EXPECT_NE(engineLines[2].find(" | pins:  | peaks: "), std::string::npos) << engineLines[2];
}

}  // namespace
}  // namespace quarrow::testing
