/*
 * Checks the edits a rider makes to an engine reading: fixes on the timeline, pins, hidden gear
 * lines, the bike's RPM range and saving found gears to a bike. Most edits are plain functions
 * that change an engine tuning in place, judged against a reading built from sample frames and
 * gear lines. Saving gears goes further, through the model into the saved bikes, the project's
 * bike and a toast. The last tests open two editors on one settings file, where each has to
 * respect what the other wrote, and they wait for writes to finish before reading the file.
 */
#include "EngineWorkspace/EngineTabEdits.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "EngineTabSamples.h"
#include "EngineWorkspace/EngineQueue.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "Support/Fixtures.h"
#include "Support/ManualScheduler.h"
#include "Support/ModelSamples.h"
#include "Support/SettingsStore.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace quarrow::app {
namespace {

using testing::foundLine;
using testing::framesOnLine;
using testing::sampleReading;

// Ties the result of a check to a pin by the pin's id. The line is the index of the gear line the
// pin was found on, and stays empty where a test has no use for it.
GearPinCheck check(const base::Uuid& id, bool used, std::optional<int> line = std::nullopt) {
    GearPinCheck c;
    c.id = id;
    c.used = used;
    c.line = line;
    return c;
}

TEST(EngineFixRows, RowsReadAsWrittenAndRunByTimeThenKind) {
    // The first line is numbered as 1st gear and the second has no number. A fix refers to a line
    // by its RPM per speed, so 500 finds the first, 300 the second and 900 neither.
    auto reading = sampleReading({}, {foundLine(500, 1), foundLine(300)});
    EngineTuning tuning;
    // A span with neither a gear nor a ratio marks a stretch without engine.
    tuning.spans.push_back(EngineTuning::Span::make(130, 151.5, std::nullopt, std::nullopt));
    tuning.spans.push_back(EngineTuning::Span::make(42, 50, 1, 500.0));
    tuning.spans.push_back(EngineTuning::Span::make(60, 70, 9, 900.0));
    tuning.gearPins.push_back(EngineTuning::GearPin::make(42, 3, 300.0));
    tuning.gearPins.push_back(EngineTuning::GearPin::make(20, 2, 500.0));
    // Times and RPM are cut, not rounded: 83.46 seconds read 1:23.4 and 6250.9 reads 6250.
    tuning.pins.push_back(EngineTuning::Pin::make(83.46, 6250.9));
    tuning.pins.push_back(EngineTuning::Pin::make(42, 5000));
    // The pin at 42 s was left out; the one at 20 s has no check yet.
    reading.gearPins = {check(tuning.gearPins[0].id, false)};
    // Three fixes start at 42 seconds, which settles the order of kinds at one time: RPM pin, gear
    // pin, span. They were added in another order, so the sorting has to do it.
    const auto rows = fixRows(tuning, reading);
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.push_back(row.symbol + " " + row.text + (row.leftOut ? " !" : ""));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "pin 0:20.0 · 2nd gear",
                         "pin 0:42.0 · 5000 rpm",
                         "exclamationmark.triangle 0:42.0 · 3rd gear (left out) !",
                         "gearshape 0:42.0–0:50.0 · 1st gear",
                         "gearshape 1:00.0–1:10.0 · a gear line no longer found",
                         "pin 1:23.4 · 6250 rpm",
                         "speaker.slash 2:10.0–2:31.5 · no engine",
                     }));
}

// The same span on the same unnumbered line reads differently by what the other lines have. With
// no line numbered it shows its own number, gear 2; once another line has a real gear, that number
// could be mistaken for one, so the text says the line has none.
TEST(EngineFixRows, SpansOnUnnamedLinesSayWhichLine) {
    EngineTuning tuning;
    tuning.spans.push_back(EngineTuning::Span::make(1, 2, 2, 300.0));
    EXPECT_EQ(fixRows(tuning, sampleReading({}, {foundLine(500), foundLine(300)}))[0].text, "0:01.0–0:02.0 · gear 2");
    EXPECT_EQ(fixRows(tuning, sampleReading({}, {foundLine(500, 1), foundLine(300)}))[0].text,
              "0:01.0–0:02.0 · a line with no gear");
}

TEST(EngineFixRows, RemovingTakesOnlyTheFixWithThatID) {
    EngineTuning tuning;
    tuning.pins = {EngineTuning::Pin::make(1, 3000), EngineTuning::Pin::make(2, 3000)};
    tuning.gearPins = {EngineTuning::GearPin::make(1, 2, 300.0)};
    tuning.spans = {EngineTuning::Span::make(1, 2, std::nullopt, std::nullopt)};
    // Copied before anything is removed, so that the fixes in both have the same ids and compare
    // equal. The two RPM pins share an RPM and only the first may go.
    EngineTuning expected = tuning;
    expected.pins.erase(expected.pins.begin());
    removeFix(tuning, tuning.pins[0].id);
    EXPECT_EQ(tuning, expected);
    // An id that belongs to no fix is no error and changes nothing.
    removeFix(tuning, base::Uuid::random());
    EXPECT_EQ(tuning, expected);
}

TEST(EngineFixRows, TheGearPinNoteShowsOnlyWhileThePinsAreTheStoredOnes) {
    auto reading = sampleReading({}, {foundLine(500)});
    const auto pin = EngineTuning::GearPin::make(1, 2, 500.0);
    reading.tuning.gearPins = {pin};
    reading.gearPins = {check(pin.id, false, 0)};
    ASSERT_TRUE(reading.gearPinNote()) << "a stored pin that no longer holds has its note";
    EngineTuning working = reading.tuning;
    EXPECT_TRUE(gearPinNoteShown(working, reading));
    // The stored checks say nothing about a pin added since, so one unsaved pin is enough to hide
    // the note.
    working.gearPins.push_back(EngineTuning::GearPin::make(5, 3, 300.0));
    EXPECT_FALSE(gearPinNoteShown(working, reading));
}

TEST(EngineInOut, OnlyAClipTrimmedByMoreThanASecondCarriesASpan) {
    // What counts is the sum cut from both ends. From 0.5 to 59.5 of 60 seconds cuts exactly 1
    // second, which is not enough; ending at 59.4 cuts 1.1 and is.
    EXPECT_FALSE(hasInOut(0, 59, 60));
    EXPECT_FALSE(hasInOut(0.5, 59.5, 60));
    EXPECT_TRUE(hasInOut(0.5, 59.4, 60));
    EXPECT_TRUE(hasInOut(0, 58.9, 60));
    EngineTuning tuning;
    // The ends come in reverse and are put in order. With no gear given the ratio of 400 is
    // dropped, as it would name a line for a stretch that has no engine.
    addInOutSpan(tuning, 30, 10, std::nullopt, 400.0);
    addInOutSpan(tuning, 10, 30, 2, 400.0);
    // An identical span is neither merged nor refused. It gets an id of its own, by which one of
    // the two can be removed.
    addInOutSpan(tuning, 10, 30, 2, 400.0);
    ASSERT_EQ(tuning.spans.size(), 3u);
    EXPECT_EQ(tuning.spans[0].start, 10);
    EXPECT_EQ(tuning.spans[0].end, 30);
    EXPECT_FALSE(tuning.spans[0].rpmPerMps);
    EXPECT_EQ(tuning.spans[1].rpmPerMps, 400.0);
    EXPECT_NE(tuning.spans[1].id, tuning.spans[2].id);
}

TEST(EnginePins, RPMPinsNeedAFiniteRPMOfAtLeast300AndAreNeverReplaced) {
    EngineTuning tuning;
    EXPECT_FALSE(addRPMPin(tuning, 5, 250));
    EXPECT_FALSE(addRPMPin(tuning, 5, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(addRPMPin(tuning, 5, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(addRPMPin(tuning, std::numeric_limits<double>::infinity(), 3000));
    EXPECT_TRUE(tuning.pins.empty());
    EXPECT_TRUE(addRPMPin(tuning, 5, 300));
    // At the very time of the pin before, and still both are kept; gear pins are handled
    // otherwise, as tested below.
    EXPECT_TRUE(addRPMPin(tuning, 5, 4000));
    EXPECT_EQ(tuning.pins.size(), 2u);
}

TEST(EnginePins, ThePinEditorOpensAtTheReadingElseHalfTheTopElse4000) {
    // Sample frames lie 0.1 seconds apart, so 0.2 seconds is the third frame, at 6250. The frame
    // at 0.0 holds 0 RPM, which counts as no reading: with a bike the editor opens at half its top
    // RPM, 6000 here, and without one at 4000.
    const auto reading = sampleReading({{0}, {6249}, {6250}});
    EXPECT_EQ(pinEditorStart(reading, 0.2, std::nullopt), 6250);
    EXPECT_EQ(pinEditorStart(reading, 0.0, reading.profile), 6000);
    EXPECT_EQ(pinEditorStart(reading, 0.0, std::nullopt), 4000);
}

TEST(EnginePins, GearPinsWithinHalfASecondGiveWay) {
    EngineTuning tuning;
    const GearLine line = foundLine(300);
    addGearPin(tuning, 10, 2, line);
    // Only 0.4 seconds after the first pin, so it takes the first one's place. The pin at 10.9
    // below is 0.5 seconds from this one, which is just far enough for both to stay.
    addGearPin(tuning, 10.4, 3, line);
    ASSERT_EQ(tuning.gearPins.size(), 1u);
    EXPECT_EQ(tuning.gearPins[0].gear, 3);
    addGearPin(tuning, 10.9, 4, line);
    EXPECT_EQ(tuning.gearPins.size(), 2u);
    // The pin takes over the line's ratio, which ties it to the line later on.
    EXPECT_EQ(tuning.gearPins[1].rpmPerMps, 300.0);
}

TEST(EnginePins, GearChoicesFollowTheBikeAndTheNumberedLines) {
    struct Row {
        const char* name;
        std::optional<int> gearCount;
        std::optional<int> emptyGearing;
        std::vector<GearLine> lines;
        int choices;
    };
    // The count comes from the bike, is kept between 1 and 10, and is raised to the highest
    // numbered line: five gears with a line numbered 6 offer 6 choices. A bike that says nothing
    // about its gears offers 6 as well.
    const Row rows[] = {
        {"unknown bike", std::nullopt, std::nullopt, {foundLine(300)}, 6},
        {"twelve gears", 12, std::nullopt, {}, 10},
        {"a line past the bike's five", 5, std::nullopt, {foundLine(300, 6)}, 6},
        {"a gearing with no gears", std::nullopt, 0, {}, 1},
        {"a gear count of zero", 0, std::nullopt, {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto reading = sampleReading({}, row.lines);
        reading.profile.gearCount = row.gearCount;
        // Only the presence of a value matters here; the gearing put in has no gears at all,
        // unlike a bike with no gearing.
        if (row.emptyGearing) reading.profile.gearing = EngineProfile::Gearing{};
        EXPECT_EQ(gearChoices(reading), row.choices);
    }
}

TEST(EnginePins, ASpectrumPinReplacesThePinsOnItsLineAtItsLongestStretch) {
    // Line 0 from 0.0 to 0.4 s, then line 1 for 0.2 s, then line 0 from 0.7 to 1.5 s: the longest stretch.
    auto frames = framesOnLine(5, 0, 300);
    for (const auto& f : framesOnLine(2, 1, 500)) frames.push_back(f);
    for (const auto& f : framesOnLine(9, 0, 300)) frames.push_back(f);
    auto reading = sampleReading(frames, {foundLine(300), foundLine(500), foundLine(200)});
    EngineTuning tuning;
    const auto onLine = EngineTuning::GearPin::make(0.1, 2, 300.0);
    const auto elsewhere = EngineTuning::GearPin::make(0.5, 1, 500.0);
    tuning.gearPins = {onLine, elsewhere};
    reading.gearPins = {check(onLine.id, true, 0), check(elsewhere.id, true, 1)};
    EngineTuning before = tuning;
    // The lines have the indexes 0 to 2, so 3 and -1 lie outside. A refused pin must leave the
    // tuning as it was, which the comparison with the earlier copy shows.
    EXPECT_FALSE(addSpectrumPin(tuning, reading, 3, 4));
    EXPECT_FALSE(addSpectrumPin(tuning, reading, -1, 4));
    EXPECT_FALSE(addSpectrumPin(tuning, reading, 2, 4));  // no frames on it
    EXPECT_EQ(tuning, before);
    ASSERT_TRUE(addSpectrumPin(tuning, reading, 0, 3));
    ASSERT_EQ(tuning.gearPins.size(), 2u);
    EXPECT_EQ(tuning.gearPins[0], elsewhere);
    // The new pin sits in the middle of the longest stretch, at 1.1 seconds, and comes after the
    // pins that were kept.
    EXPECT_DOUBLE_EQ(tuning.gearPins[1].time, (0.7 + 1.5) / 2);
    EXPECT_EQ(tuning.gearPins[1].gear, 3);
    EXPECT_EQ(tuning.gearPins[1].rpmPerMps, 300.0);
}

TEST(EngineHiddenLines, LinesWithin2PercentTurnOffAndOnTogether) {
    EngineTuning tuning;
    setHidden(tuning, 300, true);
    // 304.5 is 1.5 percent from 300 and so counts as the same line: the new value replaces the old
    // one instead of joining it.
    setHidden(tuning, 300 * 1.015, true);
    EXPECT_EQ(tuning.hiddenLines, (std::vector<double>{300 * 1.015}));
    EXPECT_TRUE(tuning.isHidden(300));
    setHidden(tuning, 500, true);
    // Turning on 300 removes the stored 304.5, within the same 2 percent, and leaves 500 hidden.
    setHidden(tuning, 300, false);
    EXPECT_EQ(tuning.hiddenLines, (std::vector<double>{500}));
}

TEST(EngineSettings, TheRangeKeepsTheTopAboveTwiceTheIdle) {
    EngineProfile bike;
    bike.idleRPM = 1500;
    bike.maxRPM = 12000;
    struct Row {
        RangeEnd end;
        double value;
        bool taken;
    };
    // The top must lie strictly above twice the idle. An idle of 6000 needs more than the 12000
    // the bike has and is refused, while 5999 needs more than 11998 and is taken; in the same way
    // a top of 3000 fails against an idle of 1500 and 3001 passes.
    const Row rows[] = {
        {RangeEnd::idle, 6000, false},
        {RangeEnd::idle, 5999, true},
        {RangeEnd::top, 3000, false},
        {RangeEnd::top, 3001, true},
        {RangeEnd::idle, 0, false},
        {RangeEnd::top, -100, false},
        {RangeEnd::top, std::numeric_limits<double>::infinity(), false},
        {RangeEnd::idle, std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // Gives a changed copy or nothing and leaves its argument alone, so each row starts from
        // the same range.
        const auto result = withRange(bike, row.end, row.value);
        EXPECT_EQ(result.has_value(), row.taken);
        if (result) {
            EXPECT_EQ(row.end == RangeEnd::idle ? result->idleRPM : result->maxRPM, row.value);
        }
    }
}

TEST(EngineSettings, RestoreDefaultsKeepsTheFixesAndTakesTheSavedBikesRange) {
    EngineProfile saved;
    saved.id = base::Uuid::random();
    saved.idleRPM = 1500;
    saved.maxRPM = 12000;
    std::optional<EngineProfile> working = saved;
    working->idleRPM = 1800;
    working->maxRPM = 10000;
    EngineTuning tuning;
    tuning.smoothing = 0.9;
    tuning.leaveOutTalking = false;
    tuning.pins = {EngineTuning::Pin::make(1, 3000)};
    tuning.hiddenLines = {300};
    // Hidden lines count among the fixes: they and the pins stay, while smoothing and leaving out
    // talk go back to the defaults.
    EngineTuning expected = EngineTuning{};
    expected.pins = tuning.pins;
    expected.hiddenLines = tuning.hiddenLines;

    auto elsewhere = working;
    auto elsewhereTuning = tuning;
    // With no saved bike to take a range from, the tuning is still restored but the working bike
    // keeps its own 10000.
    restoreDefaults(elsewhereTuning, elsewhere, {});
    EXPECT_EQ(elsewhereTuning, expected);
    EXPECT_EQ(elsewhere->maxRPM, 10000);

    restoreDefaults(tuning, working, {saved});
    EXPECT_EQ(tuning, expected);
    EXPECT_EQ(working, saved);
    // Pins and hidden lines do not count as settings, so the answer is yes although both are
    // present.
    EXPECT_TRUE(tuning.hasDefaultSettings());
}

TEST(EngineSaveGears, ABikeNotYetSavedIsAddedWithOneRideAndSavingAgainReplacesIt) {
    testing::ModelFixture fixture;
    auto reading = sampleReading(framesOnLine(10, 0, 300), {foundLine(300, 2)});
    reading.profile.id = base::Uuid::random();
    std::optional<EngineProfile> working = reading.profile;
    // Called with an empty list of saved bikes, so the bike is added; the working copy receives
    // the same learned gears, as checked below.
    ASSERT_TRUE(saveGearsToBike(fixture.model, reading, {}, working));
    ASSERT_EQ(fixture.model.settings().bikes().size(), 1u);
    const EngineProfile& bike = fixture.model.settings().bikes()[0];
    EXPECT_EQ(bike.id, reading.profile.id);
    ASSERT_TRUE(bike.learned);
    EXPECT_EQ(bike.learned->rides.size(), 1u);
    EXPECT_EQ(working->learned, bike.learned);
    EXPECT_EQ(fixture.model.toast(),
              "Saved 2nd to Trail (1 ride). Set its number of gears in Settings ▸ Bikes to guess the rest.");
    // The same reading again takes the place of its earlier entry, so the bike still counts one
    // ride and not two.
    ASSERT_TRUE(saveGearsToBike(fixture.model, reading, fixture.model.settings().bikes(), working));
    EXPECT_EQ(fixture.model.settings().bikes().size(), 1u);
    EXPECT_EQ(fixture.model.settings().bikes()[0].learned->rides.size(), 1u);
    EXPECT_EQ(fixture.model.toast(),
              "Saved 2nd to Trail (1 ride). Set its number of gears in Settings ▸ Bikes to guess the rest.");
    EXPECT_FALSE(fixture.model.projectBike());
}

TEST(EngineSaveGears, TheProjectsBikeFollowsAndUnnumberedReadingsSaveNothing) {
    testing::ModelFixture fixture;
    auto reading = sampleReading(framesOnLine(10, 0, 300), {foundLine(300, 2)});
    reading.profile.id = base::Uuid::random();
    // With the number of gears known, the toast leaves out the advice to set it that the test
    // above expects.
    reading.profile.gearCount = 5;
    fixture.model.setProjectBike(reading.profile);
    std::optional<EngineProfile> working;
    ASSERT_TRUE(saveGearsToBike(fixture.model, reading, {reading.profile}, working));
    // Saving fills in a working bike that is there but does not create one.
    EXPECT_FALSE(working);
    ASSERT_TRUE(fixture.model.projectBike());
    EXPECT_TRUE(fixture.model.projectBike()->learned);
    EXPECT_EQ(fixture.model.toast(), "Saved 2nd to Trail (1 ride)");

    // The only line has no gear number, so there is nothing to learn: the call returns false and
    // the saved bikes stay as they were.
    const auto unnumbered = sampleReading(framesOnLine(10, 0, 300), {foundLine(300)});
    const auto bikes = fixture.model.settings().bikes();
    EXPECT_FALSE(saveGearsToBike(fixture.model, unnumbered, bikes, working));
    EXPECT_EQ(fixture.model.settings().bikes(), bikes);
}

/// An editor of its own over a settings file that another editor shares.
struct Editor {
    testing::ManualScheduler scheduler;
    FileSettingsStore store;
    // Built from the scheduler and the store, which is why both are declared before it: members
    // are initialized in the order of declaration.
    AppModel model{scheduler, store};
    explicit Editor(const std::filesystem::path& file) : store(file) {}
    const EngineProfile& bike() const { return model.settings().bikes().at(0); }
};

// Reads the file itself and not an editor's settings, so a test sees what was really stored,
// whichever editor wrote it.
std::vector<EngineProfile> storedBikes(const std::filesystem::path& file) {
    std::vector<EngineProfile> bikes;
    const auto stored = base::parseJson(base::readFile(file));
    for (const auto& entry : stored.at("bikes")) bikes.push_back(EngineProfile::fromJson(entry));
    return bikes;
}

/// A reading with a numbered gear, whose bike the settings `file` holds alone.
EngineAnalysis readingOfTheSavedBike(const std::filesystem::path& file) {
    auto reading = sampleReading(framesOnLine(10, 0, 300), {foundLine(300, 2)});
    reading.profile.id = base::Uuid::random();
    // Has to be written before an editor is made on the file if that editor is to start with this
    // bike.
    base::writeFileAtomically(file, base::Json{{"bikes", {reading.profile.toJson()}}}.dump());
    return reading;
}

TEST(EngineSaveGears, AnotherEditorsChangesToTheBikeStayAndABikeItRemovedStaysRemoved) {
    const quarrow::testing::ScratchDirectory scratch;
    const auto file = scratch / "settings.json";
    const auto reading = readingOfTheSavedBike(file);
    Editor first(file);
    Editor second(file);

    // The bike editor of the first: a name and an RPM range. Save Gears to Bike in the second, which read the
    // bike before that.
    auto renamed = first.bike();
    renamed.name = "Trail 300";
    renamed.maxRPM = 11000;
    first.model.settings().saveBike(renamed);
    // The write happens in the background; without the wait the second editor could save first,
    // and the test would not show the order it is about.
    first.store.waitUntilWrittenForTesting();
    std::optional<EngineProfile> working = second.bike();
    ASSERT_TRUE(saveGearsToBike(second.model, reading, second.model.settings().bikes(), working));
    second.store.waitUntilWrittenForTesting();
    auto stored = storedBikes(file);
    ASSERT_EQ(stored.size(), 1u);
    // Saving gears adds only what was learned to the stored bike. Had the second written its whole
    // copy, the name and the range set by the first would be lost.
    EXPECT_EQ(stored[0].name, "Trail 300");
    EXPECT_EQ(stored[0].maxRPM, 11000);
    ASSERT_TRUE(stored[0].learned);
    EXPECT_EQ(stored[0].learned->rides.size(), 1u);

    // The other way round: the first's bike editor, which never saw the learned gears, keeps them.
    renamed.name = "Trail 250";
    first.model.settings().saveBike(renamed);
    first.store.waitUntilWrittenForTesting();
    stored = storedBikes(file);
    EXPECT_EQ(stored.at(0).name, "Trail 250");
    EXPECT_TRUE(stored.at(0).learned);

    // Removed in the first, the bike does not come back when the second saves gears to it: it asks.
    first.model.settings().removeBike(reading.profile);
    first.store.waitUntilWrittenForTesting();
    // Reports success although the file stays without the bike; the second editor keeps the
    // removed bike aside for the question.
    ASSERT_TRUE(saveGearsToBike(second.model, reading, bikeChoices(second.model), working));
    second.store.waitUntilWrittenForTesting();
    EXPECT_TRUE(storedBikes(file).empty());
    EXPECT_TRUE(testing::waitFor([&] { return second.model.settings().removedBike().has_value(); }));
}

TEST(EngineSaveGears, AReadingInAnotherEditorTakesTheRPMRangeThisOneSaved) {
    const quarrow::testing::ScratchDirectory scratch;
    const auto file = scratch / "settings.json";
    // Only the file it writes is needed here, so the reading is not kept.
    readingOfTheSavedBike(file);
    Editor first(file);
    Editor second(file);
    auto ranged = first.bike();
    ranged.idleRPM = 1700;
    ranged.maxRPM = 12500;
    // Passes the bike before and after the change, from which the two changed values, idle and
    // top, can be told from the rest.
    first.model.settings().saveBikeChanges(first.bike(), ranged);
    // Offered, and so read with, as the first stored it, with no restart and nothing written in the second.
    ASSERT_TRUE(testing::waitFor([&] { return bikeChoices(second.model).at(0) == ranged; }));
}

}  // namespace
}  // namespace quarrow::app
