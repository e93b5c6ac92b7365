/*
 * Checks which single note is shown about the engine readings of the given rides: progress of a
 * running job, rides without a reading, or gears that have no real numbers yet. Small builders
 * make readings, rides and jobs, and a table passes them to make(), which returns the kind, the
 * text, the missing rides and the progress. Jobs are tied to rides by id, so one belonging to a
 * ride outside the list must not affect the note.
 */
#include "Inspectors/EngineReadingNoteContent.h"

#include "ApplicationModel/RideItem.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using Kind = EngineReadingNoteContent::Kind;

// Only the second of the two lines ever gets a gear. That one is enough for the reading to count
// as named.
std::shared_ptr<const EngineAnalysis> reading(bool gearsNamed) {
    EngineAnalysis analysis;
    analysis.lines.resize(2);
    analysis.lines[0].rpmPerMps = 40;
    analysis.lines[1].rpmPerMps = 60;
    if (gearsNamed) analysis.lines[1].gear = 2;
    return std::make_shared<const EngineAnalysis>(std::move(analysis));
}

// Without an argument the ride has no engine reading set, which is what the table treats as
// missing. An empty but present analysis is a different case.
std::shared_ptr<RideItem> ride(std::shared_ptr<const EngineAnalysis> engine = nullptr) {
    auto item = std::make_shared<RideItem>(testing::rideWithGPS(10));
    if (engine) item->setEngine(std::move(engine));
    return item;
}

EngineJob job(const RideItem& item, std::string name, double progress) {
    EngineJob j;
    j.id = item.id();
    j.name = std::move(name);
    j.progress = progress;
    return j;
}

const char* const kGearsNote =
    "Gears are numbered in the order they were found (1 = lowest used). Say which gear you were in somewhere (Engine "
    "tab ▸ Gear Here Is), or add the bike's gearing in Settings ▸ Bikes and analyze again, to show its real gears.";

// The order of precedence is progress, then missing, then unnamed gears. One unnamed reading among
// the rides is enough for the gears note, and an empty ride list gives no note even when a job is
// running.
TEST(EngineReadingNoteContent, ShowsTheFirstThatAppliesOfRunningMissingAndUnnamedGears) {
    const auto named = reading(true);
    const auto unnamed = reading(false);
    const auto a = ride(named);
    const auto b = ride();
    const auto c = ride();
    const auto stranger = ride();
    const auto plain = ride(named);
    const auto bare = ride(std::make_shared<const EngineAnalysis>());  // no gear lines at all

    struct Row {
        const char* name;
        std::vector<std::shared_ptr<RideItem>> rides;
        std::vector<EngineJob> jobs;
        Kind kind;
        std::string text;
        std::vector<std::shared_ptr<RideItem>> missing;
    };
    // With several jobs, their own order decides and not that of the rides: the rides are b then
    // c, yet c's job comes first after the stranger's, so Col is shown.
    const std::vector<Row> rows = {
        {"no rides", {}, {job(*a, "A", 0.5)}, Kind::none, "", {}},
        {"one ride, missing", {b}, {}, Kind::missing, "This ride has no engine reading yet.", {b}},
        {"two of three missing", {b, a, c}, {}, Kind::missing, "2 of 3 rides have no engine reading yet.", {b, c}},
        {"a running job wins over missing rides",
         {b, a, c},
         {job(*c, "Col", 0.125)},
         Kind::progress,
         "Reading the engine sound of Col… 13%",
         {}},
        {"the first job of the rides is shown",
         {b, c},
         {job(*stranger, "Other", 0.9), job(*c, "Col", 0.994), job(*b, "Bay", 0.2)},
         Kind::progress,
         "Reading the engine sound of Col… 99%",
         {}},
        {"a job of another ride is ignored",
         {b},
         {job(*stranger, "Other", 0.5)},
         Kind::missing,
         "This ride has no engine reading yet.",
         {b}},
        {"every ride read, gears named", {a, plain}, {}, Kind::none, "", {}},
        {"a reading with unnamed gears", {a, ride(unnamed)}, {}, Kind::gearsUnnamed, kGearsNote, {}},
        {"a reading without gear lines", {bare}, {}, Kind::gearsUnnamed, kGearsNote, {}},
        {"missing wins over unnamed gears",
         {ride(unnamed), b},
         {},
         Kind::missing,
         "1 of 2 rides has no engine reading yet.",
         {b}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto note = EngineReadingNoteContent::make(row.rides, row.jobs);
        EXPECT_EQ(note.kind, row.kind);
        EXPECT_EQ(note.text, row.text);
        // Shared pointers compare by identity, so the note must hand back the very same rides, in
        // the order they were given.
        EXPECT_EQ(note.missing, row.missing);
    }
}

// Values are held to 0 to 100 after scaling: 0.125 is 12.5 and becomes 13, 1.7 becomes 100, and a
// NaN gives 0.
TEST(EngineReadingNoteContent, ProgressIsAWholePercentRoundedHalvesUp) {
    const std::vector<std::pair<double, int>> rows = {
        {0, 0},      {0.004, 0}, {0.005, 1}, {0.125, 13}, {0.5, 50},
        {0.994, 99}, {1, 100},   {-0.2, 0},  {1.7, 100},  {std::nan(""), 0},
    };
    for (const auto& [progress, percent] : rows) {
        SCOPED_TRACE(progress);
        EXPECT_EQ(progressPercent(progress), percent);
    }
    // The note keeps the exact fraction beside its rounded text, so 0.125 stays 0.125 although the
    // text says 13%.
    const auto r = ride();
    const auto note = EngineReadingNoteContent::make({r}, {job(*r, "R", 0.125)});
    EXPECT_DOUBLE_EQ(note.progress, 0.125);
}

}  // namespace
}  // namespace quarrow::app
