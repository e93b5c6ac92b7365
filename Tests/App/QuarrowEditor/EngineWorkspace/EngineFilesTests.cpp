/*
 * Checks where the model puts each ride's engine reading on disk and what saving does when there
 * is nothing to write, when it works and when the write fails. Small dummy files in a scratch
 * directory act as recordings, since naming depends on the chapter files' names and sizes and not
 * on their content as video.
 */
#include "ApplicationModel/AppModel.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Support/ModelSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::ModelFixture;

/// A ride whose chapters are the given files (their bytes never read as video).
std::shared_ptr<const Ride> rideOf(const std::vector<fs::path>& files, std::string name = "ride") {
    std::vector<Ride::Chapter> chapters;
    double start = 0;
    // Chapters are laid end to end, 10 s each, so the second starts at 10 s. An empty list gives a
    // ride with no chapters, which is named by its title.
    for (const auto& file : files) {
        chapters.push_back({file, nullptr, start, 10, {}, std::nullopt});
        start += 10;
    }
    return std::make_shared<const Ride>(std::move(name), std::move(chapters), base::Size{1920, 1080},
                                        media::Transform{}, 30, std::nullopt, Telemetry{}, std::nullopt, 0,
                                        RideExtras{});
}

void writeBytes(const fs::path& file, std::size_t count) {
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of the statement, so the file has its full size
    // before a ride is built on it.
    std::ofstream(file) << std::string(count, 'x');
}

TEST(EngineFiles, RidesWhoseFirstChaptersShareANameKeepFilesOfTheirOwn) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    // Cards A and C hold files of the same name and size, B one of another size. That makes A and
    // C count as the same recording and B as a different one.
    writeBytes(scratch / "cardA" / "GX010045.MP4", 100);
    writeBytes(scratch / "cardB" / "GX010045.MP4", 200);
    writeBytes(scratch / "cardC" / "GX010045.MP4", 100);
    const auto a = f.addRide(rideOf({scratch / "cardA" / "GX010045.MP4"}));
    const auto b = f.addRide(rideOf({scratch / "cardB" / "GX010045.MP4"}));
    const auto moved = f.addRide(rideOf({scratch / "cardC" / "GX010045.MP4"}));
    // Shares its first chapter with ride A, so only the second chapter can set their file names
    // apart.
    const auto twoChapters =
        f.addRide(rideOf({scratch / "cardA" / "GX010045.MP4", scratch / "cardA" / "GX020045.MP4"}));
    const auto noChapters = f.addRide(rideOf({}, "Sunday loop"));

    EXPECT_FALSE(f.model.engineFile(*a)) << "a project never saved has no reading files";
    f.model.setProjectURL(scratch / "Trip" / "Trip.json");
    const auto analysis = scratch / "Trip" / "analysis";
    const auto fileA = f.model.engineFile(*a);
    ASSERT_TRUE(fileA);
    EXPECT_EQ(fileA->parent_path(), analysis);
    EXPECT_THAT(fileA->filename().string(), ::testing::MatchesRegex("GX010045-[0-9a-f]{8}\\.engine\\.json"));
    EXPECT_NE(f.model.engineFile(*b), fileA);
    EXPECT_NE(f.model.engineFile(*twoChapters), fileA);
    // The same card's files copied elsewhere (same names, same size) keep their file.
    EXPECT_EQ(f.model.engineFile(*moved), fileA);
    // Without chapters there is nothing to make the eight hex digits from, so the ride's name is
    // used alone.
    EXPECT_EQ(f.model.engineFile(*noChapters), analysis / "Sunday loop.engine.json");
    EXPECT_EQ(f.model.legacyEngineFile(*a), analysis / "GX010045.engine.json");
}

TEST(EngineFiles, SavingWritesTheReadingAndAFailedWriteSaysSo) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    writeBytes(scratch / "card" / "GX010045.MP4", 100);
    const auto ride = f.addRide(rideOf({scratch / "card" / "GX010045.MP4"}));
    f.model.saveEngine(*ride);  // no project file, no reading: nothing
    f.model.setProjectURL(scratch / "Trip" / "Trip.json");
    f.model.saveEngine(*ride);
    // The ride still has no reading, so saving must not even create the folder.
    EXPECT_FALSE(fs::exists(scratch / "Trip" / "analysis"));

    ride->setEngine(std::make_shared<const EngineAnalysis>());
    f.model.saveEngine(*ride);
    EXPECT_EQ(base::readFile(*f.model.engineFile(*ride)), ride->engine()->encoded());
    EXPECT_FALSE(f.model.errorMessage());

    // "analysis" taken by a file: the write fails and the alert says so.
    fs::remove_all(scratch / "Trip" / "analysis");
    writeBytes(scratch / "Trip" / "analysis", 1);
    f.model.saveEngine(*ride);
    ASSERT_TRUE(f.model.errorMessage());
    EXPECT_THAT(*f.model.errorMessage(), ::testing::StartsWith("Couldn't save the engine reading: "));
}

}  // namespace
}  // namespace quarrow::app
