/*
 * Drives the editor's bike sheets the way a rider would, with typed keys, clicks and direct calls,
 * and checks what comes out of them. The sheets that edit or add one bike hand it to a callback,
 * which the tests collect in a vector, so an empty vector means nothing was handed over. The
 * engine sheet and the bike list work on a model instead, so their tests read the saved bikes and
 * the project's bike after each step. Widgets are shown before keys are sent, because Return and
 * Escape act on the open sheet.
 */
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineJob.h"
#include "EngineWorkspace/BikeListing.h"
#include "EngineWorkspace/EngineQueue.h"
#include "EngineWorkspace/Views/AddBikeSheet.h"
#include "EngineWorkspace/Views/BikeEditor.h"
#include "EngineWorkspace/Views/BikesSection.h"
#include "EngineWorkspace/Views/EngineSheet.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "Support/Fixtures.h"
#include "Support/LaunchArguments.h"
#include "Support/ManualScheduler.h"
#include "Support/MemorySettingsStore.h"
#include "Support/ModelSamples.h"
#include "Support/SettingsStore.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::ElementsAre;

// Gives the profile a fresh random id on each call, so two bikes made with the same name are still
// different bikes. A test that needs the same bike twice has to keep the value. The default top of
// 9000 is also what the editor test expects to find after refused input.
EngineProfile bike(const std::string& name, double idle = 1500, double top = 9000) {
    EngineProfile profile;
    profile.id = base::Uuid::random();
    profile.name = name;
    profile.idleRPM = idle;
    profile.maxRPM = top;
    return profile;
}

// Keeps the order of the list and any repeated names, so comparing with ElementsAre checks where a
// bike stands as well as whether it is there.
std::vector<std::string> names(const std::vector<EngineProfile>& bikes) {
    std::vector<std::string> result;
    for (const auto& profile : bikes) result.push_back(profile.name);
    return result;
}

// Holds the program name alone, so no option fills the search or opens an editor by itself.
const LaunchArguments kNoArguments({"olvara"});

// The third constructor argument decides the wording of the confirm button: true gives "Add Bike",
// false gives "Save". The callback must run on confirming only, so both halves count what it
// received.
TEST(BikeEditorSheet, ReturnSavesTheTrimmedBikeOnceANameIsTypedAndEscapeHandsBackNothing) {
    std::vector<EngineProfile> saved;
    BikeEditorSheet sheet(
        bike(""), UnitSystem::metric, true, [&](EngineProfile b) { saved.push_back(std::move(b)); }, nullptr);
    sheet.show();
    EXPECT_EQ(sheet.confirmButton()->text(), "Add Bike");
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    // Return goes to the sheet while the name is still empty. The key must respect the disabled
    // button, or a nameless bike would be saved.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(saved.empty());

    sheet.editor()->nameField()->setFocus();
    QTest::keyClicks(sheet.editor()->nameField(), "  Husky 300 ");
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
    // An idle of 199 holds Save back whatever the name.
    sheet.editor()->idleField()->selectAll();
    // The field already holds the idle of 1500, so its text is selected first. Otherwise the typed
    // digits would join the old ones instead of replacing them.
    QTest::keyClicks(sheet.editor()->idleField(), "199");
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    sheet.editor()->idleField()->selectAll();
    // Together with the 199 above this fixes the limit from both sides: 199 disables the button
    // and 200 enables it again.
    QTest::keyClicks(sheet.editor()->idleField(), "200");
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
    // Numbers that are not finite are not taken: the top stays as it was.
    for (const char* typed : {"inf", "nan", "-inf"}) {
        SCOPED_TRACE(typed);
        sheet.editor()->maxField()->selectAll();
        QTest::keyClicks(sheet.editor()->maxField(), typed);
        EXPECT_EQ(sheet.editor()->bike().maxRPM, 9000);
    }
    // Return is pressed inside a field this time, so it has to save from there as well as from the
    // sheet itself. The saved name has lost the two blanks before and the one after "Husky 300".
    QTest::keyClick(sheet.editor()->nameField(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Husky 300");
    EXPECT_EQ(saved[0].idleRPM, 200);

    // The name is changed before Escape, so a sheet that handed on its working copy when closing
    // would be caught here.
    std::vector<EngineProfile> cancelled;
    BikeEditorSheet other(
        bike("Beta"), UnitSystem::metric, false, [&](EngineProfile b) { cancelled.push_back(std::move(b)); }, nullptr);
    other.show();
    EXPECT_EQ(other.confirmButton()->text(), "Save");
    QTest::keyClicks(other.editor()->nameField(), " 2");
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_TRUE(cancelled.empty());
    EXPECT_FALSE(other.isVisible());
}

TEST(BikeEditor, TypedGearingReachesTheBikeAndAFieldThatDoesNotReadTurnsThePreviewOrange) {
    BikeEditor editor(bike("Husky"), UnitSystem::imperial);
    editor.show();
    EXPECT_FALSE(editor.gearsField()->isVisible());
    // QTest clicks the middle of a widget by default, and the middle of a check box stretched by
    // its layout can lie beyond the part that takes clicks. Four pixels from the left edge, at
    // half height, is on the box itself.
    QTest::mouseClick(editor.knowsGearingSwitch(), Qt::LeftButton, {},
                      QPoint(4, editor.knowsGearingSwitch()->height() / 2));
    ASSERT_TRUE(editor.knowsGearingSwitch()->isChecked());
    EXPECT_TRUE(editor.gearsField()->isVisible());
    QTest::keyClicks(editor.gearsField(), "13:33, 16:30, 18:26, 22:26, 23:23, 26:22");
    QTest::keyClicks(editor.primaryField(), "26:72");
    QTest::keyClicks(editor.finalField(), "13:45");
    QTest::keyClicks(editor.tireField(), "140/80-18");
    // The gearing appears only now that gears, primary, final drive and tire all read. First gear
    // as an example: 33/13 x 72/26 x 45/13 is about 24.33 engine turns per wheel turn. A 140/80-18
    // tire is 681.2 mm high, so about 2.14 m around. That makes about 682 rpm per m/s, and times
    // 0.44704 it is 305 rpm per mph.
    ASSERT_TRUE(editor.bike().gearing);
    EXPECT_EQ(editor.preview()->text().toStdString(),
              "RPM per mph: 1st 305 \u00B7 2nd 225 \u00B7 3rd 174 \u00B7 4th 142 \u00B7 5th 120 \u00B7 6th 102");
    editor.tireField()->selectAll();
    QTest::keyClicks(editor.tireField(), "4");  // four metres around is no tire
    // One field that does not read takes the whole gearing off the bike. The last good one is not
    // kept, although the other three fields are still filled in.
    EXPECT_FALSE(editor.bike().gearing);
    EXPECT_TRUE(editor.preview()->text().startsWith("Fill in every field"));
    EXPECT_EQ(editor.preview()->palette().color(QPalette::WindowText), Colors::orange());
}

TEST(AddBikeSheet, LaunchOptionsOpenTheEditorAndBackShowsTheListAsTheSearchLeftIt) {
    std::vector<EngineProfile> added;
    // Both options act together: the search text is set for the list, while the editor opens at
    // once on the listed bike with that catalog id. Going back must therefore reveal a list that
    // is already filtered.
    AddBikeSheet sheet(
        UnitSystem::metric, [&](EngineProfile b) { added.push_back(std::move(b)); },
        LaunchArguments({"olvara", "--bike-search=beta", "--add-bike=beta-300-rr-2024"}), nullptr);
    sheet.show();
    ASSERT_NE(sheet.editor(), nullptr);
    EXPECT_EQ(sheet.editor()->bike().name, "Beta 300 RR");
    sheet.back();
    EXPECT_EQ(sheet.editor(), nullptr);
    EXPECT_EQ(sheet.searchField()->text(), "beta");
    const auto* rows = sheet.list()->model();
    // The list is a tree whose top rows are makes, with the bikes below them. The one row counted
    // here is the make "Beta", not a single matching bike.
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data().toString(), "Beta");
    // Although a bike was just open in the editor, Next has nothing to take after going back until
    // a row is selected.
    EXPECT_FALSE(sheet.nextButton()->isEnabled());

    // The selection outlives a search that hides its row; Next still takes it.
    sheet.select("beta-430-rr-2024");
    EXPECT_TRUE(sheet.nextButton()->isEnabled());
    sheet.searchField()->setText("no such bike");
    EXPECT_TRUE(sheet.emptyText()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.emptyText()->text(), "No listed bike matches \u201Cno such bike\u201D.");
    EXPECT_EQ(sheet.selection(), "beta-430-rr-2024");
    // Return does what Next would do, and it takes the remembered selection rather than a visible
    // row. The editor opens on the 430 although the list is empty at this moment.
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_NE(sheet.editor(), nullptr);
    EXPECT_EQ(sheet.editor()->bike().catalogID, "beta-430-rr-2024");
    // The name field starts with the listed name, and the typed text lands behind it. Trimming
    // removes the blank at the end but keeps the one before the bracket, giving "Beta 430 RR
    // (mine)".
    QTest::keyClicks(sheet.editor()->nameField(), " (mine) ");
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name, "Beta 430 RR (mine)");
}

TEST(AddBikeSheet, DoubleClickTakesARowAndByHandWaitsForAName) {
    std::vector<EngineProfile> added;
    AddBikeSheet sheet(
        UnitSystem::metric, [&](EngineProfile b) { added.push_back(std::move(b)); }, kNoArguments, nullptr);
    sheet.show();
    EXPECT_FALSE(sheet.emptyText()->isVisibleTo(&sheet));
    QTreeView* list = sheet.list();
    // Takes the first child of the first top row, because the top rows are makes and only the rows
    // below them are bikes.
    const QModelIndex first = list->model()->index(0, 0, list->model()->index(0, 0));
    ASSERT_TRUE(first.isValid());
    const QRect row = list->visualRect(first);
    // A single click comes first because Qt's item views treat a double click as a plain press
    // unless the same row was pressed before it. Both go to the viewport, which is the widget that
    // receives a scroll area's mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_NE(sheet.editor(), nullptr);
    EXPECT_TRUE(sheet.editor()->bike().catalogID);
    sheet.back();
    // Setting up by hand starts from a nameless bike, unlike taking a row, so Add stays disabled
    // and Return does nothing until a name is typed.
    sheet.setUpByHand();
    ASSERT_NE(sheet.editor(), nullptr);
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(added.empty());
    QTest::keyClicks(sheet.editor()->nameField(), "Old Husky");
    EXPECT_TRUE(sheet.addButton()->isEnabled());
    // By now the bike could be added, so an empty vector afterwards shows that Escape drops even a
    // complete entry.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(added.empty());
}

// A model with an engine sheet on top, where pressing Analyze is only recorded as the rides and
// the bike handed over. The sheet's callbacks point back into the fixture, so the fixture has to
// outlive every sheet it makes; the tests declare it first for that reason.
struct Fixture : testing::ModelFixture {
    std::vector<std::pair<std::vector<base::Uuid>, EngineProfile>> started;

    std::unique_ptr<EngineSheet> sheet(EngineSheetRequest request, const LaunchArguments& arguments = kNoArguments) {
        // The bikes are passed as a function that reads the settings on each call, not as a list
        // copied now. That lets a bike saved while the sheet is open turn up in it.
        auto made = std::make_unique<EngineSheet>(
            model, std::move(request), [this] { return model.settings().bikes(); },
            [this](const std::vector<base::Uuid>& rides, const EngineProfile& chosen) {
                started.emplace_back(rides, chosen);
            },
            arguments, nullptr);
        made->show();
        return made;
    }
};

TEST(EngineSheet, WithoutBikesOffersAddBikeAndTheAddedBikeIsSavedAndChosen) {
    Fixture f;
    const auto ride = f.addRide(600);
    EngineSheetRequest request;
    request.rides = {ride->id()};
    auto sheet = f.sheet(request);
    EXPECT_FALSE(sheet->bikePicker()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->analyzeButton()->isEnabled());
    EXPECT_THAT(sheet->estimateLabel()->text().toStdString(), ::testing::StartsWith("Takes about 4 seconds."));
    // Follows the whole path of a first bike: the engine sheet opens the add sheet, the add sheet
    // hands back a bike, and that bike is saved in the settings and becomes the engine sheet's
    // choice. Only then do the picker and grid appear and Analyze become available.
    sheet->addBike();
    ASSERT_NE(sheet->addSheet(), nullptr);
    sheet->addSheet()->setUpByHand();
    QTest::keyClicks(sheet->addSheet()->editor()->nameField(), "Husky");
    sheet->addSheet()->add();
    EXPECT_THAT(names(f.model.settings().bikes()), ElementsAre("Husky"));
    EXPECT_EQ(sheet->bikeID(), f.model.settings().bikes()[0].id);
    EXPECT_TRUE(sheet->bikePicker()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(sheet->bikeGrid()->isVisibleTo(sheet.get()));
    EXPECT_TRUE(sheet->analyzeButton()->isEnabled());
}

TEST(EngineSheet, AnalyzeHandsOnEveryRequestedRideAndEditingTheProjectsBikeUpdatesIt) {
    Fixture f;
    const auto a = bike("A");
    const auto b = bike("B");
    f.model.settings().saveBike(a);
    f.model.settings().saveBike(b);
    // The project's bike is the second one saved, so the sheet cannot pass by simply choosing the
    // first in the list.
    f.model.setProjectBike(b);
    const auto ride = f.addRide(120);
    EngineSheetRequest request;
    // This id belongs to no ride in the model. The label describes just the ride that can be
    // found, yet the id must still be in the list that Analyze hands on, in its original place.
    const auto gone = base::Uuid::random();
    request.rides = {gone, ride->id()};
    auto sheet = f.sheet(request, LaunchArguments({"olvara", "--edit-bike=B"}));
    EXPECT_EQ(sheet->bikeID(), b.id);
    EXPECT_EQ(sheet->ridesLabel()->text().toStdString(), "ride \u00B7 2:00");

    // The launch option opens the editor once the sheet is up.
    EXPECT_EQ(sheet->editorSheet(), nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(sheet->editorSheet(), nullptr);
    sheet->editorSheet()->editor()->idleField()->selectAll();
    QTest::keyClicks(sheet->editorSheet()->editor()->idleField(), "1400");
    sheet->editorSheet()->confirm();
    ASSERT_TRUE(f.model.projectBike());
    // One edit has to reach two places: the project's own copy of the bike and the entry in the
    // settings, which keeps its second position.
    EXPECT_EQ(f.model.projectBike()->idleRPM, 1400);
    EXPECT_EQ(f.model.settings().bikes()[1].idleRPM, 1400);

    // Confirming the editor for A also makes A the chosen bike, though the sheet began on B. The
    // Return below therefore analyzes with A.
    sheet->editBike(a);
    sheet->editorSheet()->confirm();
    EXPECT_EQ(f.model.projectBike()->idleRPM, 1400);  // another bike leaves the project's alone
    EXPECT_EQ(sheet->bikeID(), a.id);

    QTest::keyClick(sheet.get(), Qt::Key_Return);
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_THAT(f.started[0].first, ElementsAre(gone, ride->id()));
    EXPECT_EQ(f.started[0].second.id, a.id);
    EXPECT_FALSE(sheet->isVisible());
}

TEST(EngineSheet, ABikeNoLongerOfferedLeavesNothingChosen) {
    Fixture f;
    const auto kept = bike("Kept");
    f.model.settings().saveBike(kept);
    const auto ride = f.addRide(60);
    // The ride's reading was made with a bike that is not among the saved ones. The sheet takes
    // its first choice from that reading, so it starts on an id the picker cannot show.
    EngineAnalysis reading;
    reading.profile = bike("Sold");
    ride->setEngine(std::make_shared<const EngineAnalysis>(reading));
    EngineSheetRequest request;
    request.rides = {ride->id()};
    auto sheet = f.sheet(request);
    EXPECT_EQ(sheet->bikeID(), reading.profile.id);
    // An index of -1 is how a combo box says that no entry is current. An id is still set at this
    // point, so the buttons have to depend on the bike being offered, not on an id being present.
    EXPECT_EQ(sheet->bikePicker()->currentIndex(), -1);
    EXPECT_FALSE(sheet->bikeGrid()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->editButton()->isEnabled());
    EXPECT_FALSE(sheet->analyzeButton()->isEnabled());
    sheet->choose(kept.id);
    EXPECT_TRUE(sheet->analyzeButton()->isEnabled());
}

// A ride filmed without sound let the rider add a bike and press Analyze, to be told only then, in an alert,
// that it had no audio. The sheet says it first, asks for no bike when nothing can be read, and hands on only
// the rides it can read.
TEST(EngineSheet, RidesFilmedWithoutSoundAreNamedBeforeAnyBikeAndLeftOut) {
    struct Row {
        const char* name;
        std::vector<bool> sounds;  // one ride each, with a sound track or without
        // Without a value the label must be hidden and carry no text.
        std::optional<std::string> note;
        // True when at least one ride has sound. The sheet then shows Add Bike if no bike is
        // saved, or the picker if one is; when false it shows neither.
        bool asksForABike;
    };
    const std::vector<Row> rows = {
        {"one silent ride",
         {false},
         "This ride's video has no sound track, so there is no engine sound to read.",
         false},
        {"silent rides only",
         {false, false},
         "These rides' videos have no sound track, so there is no engine sound to read.",
         false},
        {"one of two silent", {true, false}, "1 of these 2 rides has no sound track and is left out.", true},
        {"two of three silent", {false, true, false}, "2 of these 3 rides have no sound track and are left out.", true},
        {"every ride with sound", {true, true}, std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row runs with and without a saved bike, since a saved bike must not make silent
        // rides readable. The fixture is built anew inside the loop so that no bike or started
        // reading carries over.
        for (const bool withBike : {false, true}) {
            SCOPED_TRACE(withBike ? "a bike saved" : "no bike yet");
            Fixture f;
            const auto husky = bike("Husky");
            if (withBike) f.model.settings().saveBike(husky);
            EngineSheetRequest request;
            // Collects the rides Analyze should hand on, in the order requested. For the sounds
            // false, true, false that is the second ride alone.
            std::vector<base::Uuid> sounding;
            for (std::size_t i = 0; i < row.sounds.size(); ++i) {
                const auto ride = f.addRide(testing::filmedRide("ride " + std::to_string(i), row.sounds[i]));
                request.rides.push_back(ride->id());
                if (row.sounds[i]) sounding.push_back(ride->id());
            }
            auto sheet = f.sheet(request);
            // The label and the button below are looked up by object name, so renaming either in
            // the sheet stops this test at the null checks.
            auto* note = sheet->findChild<QLabel*>("EngineSheetNoSound");
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->isVisibleTo(sheet.get()), row.note.has_value());
            EXPECT_EQ(note->text().toStdString(), row.note.value_or(""));
            auto* addBike = sheet->findChild<QPushButton*>("AddBikeButton");
            ASSERT_NE(addBike, nullptr);
            EXPECT_EQ(addBike->isVisibleTo(sheet.get()), row.asksForABike && !withBike);
            EXPECT_EQ(sheet->bikePicker()->isVisibleTo(sheet.get()), row.asksForABike && withBike);
            EXPECT_EQ(sheet->analyzeButton()->isEnabled(), row.asksForABike && withBike);

            // Return is pressed in every case, including those where Analyze is disabled, where it
            // must start nothing.
            QTest::keyClick(sheet.get(), Qt::Key_Return);
            if (row.asksForABike && withBike) {
                ASSERT_EQ(f.started.size(), 1u);
                EXPECT_EQ(f.started[0].first, sounding);
            } else {
                EXPECT_TRUE(f.started.empty());
            }
        }
    }
}

TEST(BikesSection, SavesInPlaceRemovesAtOnceAndAddsLast) {
    testing::ModelFixture f;
    const auto a = bike("A");
    const auto b = bike("B");
    f.model.settings().saveBike(a);
    f.model.settings().saveBike(b);
    f.model.setProjectBike(a);
    BikesSection section(f.model, nullptr);
    section.show();
    EXPECT_EQ(section.findChildren<QLabel*>(QStringLiteral("BikeName")).size(), 2);

    section.edit(0);
    ASSERT_NE(section.editorSheet(), nullptr);
    // The text is typed behind the existing name, so "A" becomes "A 300". The project uses the
    // same bike, and its copy must change along with the list.
    QTest::keyClicks(section.editorSheet()->editor()->nameField(), " 300");
    section.editorSheet()->confirm();
    EXPECT_THAT(names(f.model.settings().bikes()), ElementsAre("A 300", "B"));
    EXPECT_EQ(f.model.projectBike()->name, "A 300");

    section.edit(1);
    // Would turn "B" into "Beta" if it were saved; Escape has to leave the stored name alone.
    QTest::keyClicks(section.editorSheet()->editor()->nameField(), "eta");
    QTest::keyClick(section.editorSheet(), Qt::Key_Escape);
    EXPECT_THAT(names(f.model.settings().bikes()), ElementsAre("A 300", "B"));

    section.addBike();
    ASSERT_NE(section.addSheet(), nullptr);
    section.addSheet()->select("beta-300-rr-2024");
    section.addSheet()->takeSelected();
    section.addSheet()->add();
    EXPECT_THAT(names(f.model.settings().bikes()), ElementsAre("A 300", "B", "Beta 300 RR"));

    section.remove(0);
    ASSERT_NE(section.removeQuestion(), nullptr);
    // Answers are pressed by position: 0 is Cancel and 1 is Remove.
    section.removeQuestion()->press(1);
    EXPECT_THAT(names(f.model.settings().bikes()), ElementsAre("B", "Beta 300 RR"));
    EXPECT_EQ(f.model.projectBike()->name, "A 300");  // the project keeps its bike
    // Qt deletes widgets handed to deleteLater only when such events are delivered, and no event
    // loop is running here. Delivering them now keeps the labels of replaced rows out of the
    // count.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(section.findChildren<QLabel*>(QStringLiteral("BikeName")).size(), 2);
}

TEST(BikesSection, TheBinAsksFirstAndOnlyRemoveTakesTheBikeWithItsLearnedGears) {
    testing::ModelFixture f;
    auto learned = bike("Husky");
    // Two learned rides, which is where the "2 rides" in the question's text comes from.
    learned.learned = LearnedGears{{{"r1", "Ride 1", {40.0}}, {"r2", "Ride 2", {41.0}}}};
    f.model.settings().saveBike(learned);
    f.model.settings().saveBike(bike("Beta"));
    QWidget window;
    // The window owns the section as its parent and deletes it, hence the plain new without a
    // matching delete.
    auto* section = new BikesSection(f.model, &window);
    window.show();
    // The order of the rows matters because all of them share one model. Each pass starts by
    // expecting both bikes, so the only answer that removes one has to come last. Return is listed
    // with the harmless answers: it must not remove.
    const struct {
        const char* answer;
        std::function<void(Alert&)> give;
        std::vector<std::string> left;
    } rows[] = {
        {"Return", [](Alert& alert) { QTest::keyClick(&alert, Qt::Key_Return); }, {"Husky", "Beta"}},
        {"Escape", [](Alert& alert) { QTest::keyClick(&alert, Qt::Key_Escape); }, {"Husky", "Beta"}},
        {"Cancel", [](Alert& alert) { alert.press(0); }, {"Husky", "Beta"}},
        {"Remove", [](Alert& alert) { alert.press(1); }, {"Beta"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        section->remove(0);
        Alert* question = section->removeQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->isVisible());
        EXPECT_EQ(question->text(), QStringLiteral("Remove \u201cHusky\u201d from your bikes?"));
        EXPECT_EQ(question->informativeText(),
                  QStringLiteral("The gears it learned from 2 rides go with it. Readings made with it keep their "
                                 "settings."));
        EXPECT_EQ(question->printedTitles(), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Remove")}));
        EXPECT_THAT(names(f.model.settings().bikes()), ElementsAre("Husky", "Beta")) << "nothing goes while it asks";
        row.give(*question);
        EXPECT_EQ(section->removeQuestion(), nullptr);
        EXPECT_EQ(names(f.model.settings().bikes()), row.left);
    }
    // A bike that has learned nothing gets the shorter message, without the sentence about gears.
    EXPECT_EQ(bikes::removeQuestion(bike("Beta")).message, "Readings made with it keep their settings.");
}

// Two bikes share an id (a block copied by hand). The bin's question opens on "Trail"; another window removes Trail,
// or removes it and adds it back last, and the rider answers Remove: Trail goes if it is there, found by what it held
// when the question opened, and "Road", which now stands in its place, stays. Whether this window's list has
// followed the file by the answer or not.
TEST(BikesSection, RemoveTakesTheBikeAskedAboutNeverTheOneNowInItsPlace) {
    auto trail = bike("Trail");
    auto road = bike("Road");
    // With equal ids, neither the id nor the position is enough to find the right bike at the time
    // of the answer.
    road.id = trail.id;
    const struct {
        const char* name;
        std::vector<EngineProfile> other;  // the bikes as another window leaves them while the question is open
    } rows[] = {
        {"Trail removed there", {road}},
        {"Trail removed there and added back last", {road, trail}},
    };
    for (const auto& row : rows) {
        // Runs both orders of events: the answer comes after this window's model has taken in the
        // other's change, or without waiting for that.
        for (const bool seen : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (seen ? ", seen here" : ", not seen here yet"));
            const quarrow::testing::ScratchDirectory folder;
            const auto file = folder / "settings.json";
            const auto listed = [](const std::vector<EngineProfile>& bikes) {
                auto list = base::Json::array();
                for (const auto& each : bikes) list.push_back(each.toJson());
                return list;
            };
            // Has to be on disk before the stores are made on it. Trail comes first, so index 0 is
            // the bike the question is about.
            base::writeFileAtomically(file, base::Json{{"bikes", listed({trail, road})}}.dump());
            testing::ManualScheduler scheduler;
            FileSettingsStore store(file);
            AppModel model(scheduler, store);
            // A second store on the same file plays the other window. The two share nothing but
            // the file.
            FileSettingsStore other(file);
            QWidget window;
            auto* section = new BikesSection(model, &window);
            window.show();

            section->remove(0);
            ASSERT_NE(section->removeQuestion(), nullptr);
            other.change([bikes = listed(row.other)](base::Json& object) { object["bikes"] = bikes; });
            // Makes sure the other window's change is in the file before the question is answered;
            // otherwise the two writes could land in either order.
            other.waitUntilWrittenForTesting();
            if (seen) {
                ASSERT_TRUE(testing::waitFor([&] { return names(model.settings().bikes()) == names(row.other); }));
            }
            section->removeQuestion()->press(1);
            store.waitUntilWrittenForTesting();
            // Checks the file and not this window's model, since the file is what both windows
            // have in common. In the second row Trail has moved from place 0 to place 1, so
            // removing by the old place would take Road and leave Trail. In the first row Trail is
            // already gone and nothing more may go.
            const auto written = base::parseJson(base::readFile(file));
            std::vector<std::string> stored;
            for (const auto& entry : written.at("bikes")) stored.push_back(entry.at("name").get<std::string>());
            EXPECT_THAT(stored, ElementsAre("Road"));
        }
    }
}

TEST(BikesSection, ABikeANewerVersionChangedIsListedWithWhatReadsAndNotOfferedToEditOrRead) {
    // The bike is altered as JSON because it needs a cycle that this version does not read, while
    // its name and rpm range still do.
    auto newer = bike("Electric", 1500, 16000).toJson();
    newer["cycle"] = "electric";
    testing::ManualScheduler scheduler;
    testing::MemorySettingsStore store(base::Json{{"bikes", {newer, bike("Beta").toJson()}}});
    AppModel model(scheduler, store);
    BikesSection section(model, nullptr);
    section.show();
    const auto details = section.findChildren<QLabel*>(QStringLiteral("BikeDetails"));
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[0]->text(),
              QStringLiteral("1500\u201316000 rpm \u00B7 changed by a newer version of Olvara: kept "
                             "as it is, not offered for readings"));
    const auto edits = section.findChildren<QPushButton*>(QStringLiteral("EditBikeButton"));
    ASSERT_EQ(edits.size(), 2);
    EXPECT_FALSE(edits[0]->isEnabled());
    EXPECT_TRUE(edits[1]->isEnabled());
    // Calls the method directly, past the disabled button, so the refusal has to be in the
    // section's own code too.
    section.edit(0);
    EXPECT_EQ(section.editorSheet(), nullptr);
    // The list shows both bikes, but the choices for a reading leave out the one that cannot be
    // fully read.
    EXPECT_THAT(names(bikeChoices(model)), ElementsAre("Beta"));

    // Removed here, it goes as stored.
    section.remove(0);
    section.removeQuestion()->press(1);
    EXPECT_EQ(store.stored()["bikes"].size(), 1u);
    EXPECT_EQ(store.stored()["bikes"][0]["name"], "Beta");
}

}  // namespace
}  // namespace quarrow::app
