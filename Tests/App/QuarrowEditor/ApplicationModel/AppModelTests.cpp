/*
 * Drives AppModel through its setters and checks three outcomes: the Field sent with the `changed`
 * signal, the value read back, and what lands in the settings store. A table of field writers
 * feeds one test that replays each row on a fresh model; the remaining tests take up starting
 * values, settings-backed values, item lookups and timed toasts. Where persistence matters, a
 * second AppModel built over the same store plays the next launch. Toast time moves only when a
 * test advances the scheduler, while the tests with a settings file on disk wait for results that
 * arrive after the call has returned.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/ModelSamples.h"
#include "Support/SettingsStore.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <vector>

namespace quarrow::app {
namespace {

using base::Json;
using F = AppModel::Field;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelFixture;

/// One observed field: a write of its starting value (`other` false) or of another one (`other` true).
struct FieldRow {
    // The one value `changed` is expected to carry when this row's write notifies; a setter that
    // also announced a second field would fail its row.
    F field;
    std::function<void(AppModel&, bool other)> write;
    // True where the setter notifies on each call, even with the value already held. Those rows
    // ignore `other`, as there is no unequal value for them to try.
    bool everySet = false;
};

// Builds the table with one row for each Field. The sample values are made once and captured by
// copy, so the writers stay valid after this function returns and two writes with `other` true
// pass equal values. A random id drawn inside a writer would differ each time and count as a
// change on the repeated write.
std::vector<FieldRow> fieldRows() {
    const auto id = base::Uuid::random();
    OverlayConfig bigger;
    bigger.units = UnitSystem::metric;
    ImageAdjustments warm;
    warm.set(ImageAdjustments::Key::temperature, 20);
    EngineProfile bike;
    bike.name = "Husky";
    const std::vector<TimelineClip> clips(1);
    const std::vector posts{PublishPost("Ride", PublishPlatform::youtube, PublishPost::Source::timeline())};
    return {
        {F::rides, [](AppModel& m, bool) { m.setRides({}); }, true},
        {F::selectedRideID, [=](AppModel& m, bool o) { m.setSelectedRideID(o ? std::optional(id) : std::nullopt); }},
        {F::photos, [](AppModel& m, bool) { m.setPhotos({}); }, true},
        {F::activities, [](AppModel& m, bool) { m.setActivities({}); }, true},
        {F::aligning, [](AppModel& m, bool o) { m.setAligning(o ? 2 : 0); }},
        {F::alignRideID, [=](AppModel& m, bool o) { m.setAlignRideID(o ? std::optional(id) : std::nullopt); }},
        {F::adjustTimeActivityID,
         [=](AppModel& m, bool o) { m.setAdjustTimeActivityID(o ? std::optional(id) : std::nullopt); }},
        {F::selectedPhotoID, [=](AppModel& m, bool o) { m.setSelectedPhotoID(o ? std::optional(id) : std::nullopt); }},
        {F::mode, [](AppModel& m, bool o) { m.setMode(o ? WorkspaceMode::publish : WorkspaceMode::edit); }},
        {F::showingDetail, [](AppModel& m, bool o) { m.setShowingDetail(o); }},
        {F::overlay, [=](AppModel& m, bool o) { m.setOverlay(o ? bigger : OverlayConfig()); }},
        {F::look, [=](AppModel& m, bool o) { m.setLook(o ? warm : ImageAdjustments()); }},
        {F::adjustScope, [](AppModel& m, bool o) { m.setAdjustScope(o ? AdjustScope::all : AdjustScope::clip); }},
        {F::adjustClipboard,
         [=](AppModel& m, bool o) { m.setAdjustClipboard(o ? std::optional(warm) : std::nullopt); }},
        {F::beforeAfter, [](AppModel& m, bool o) { m.setBeforeAfter(o); }},
        {F::presetID, [](AppModel& m, bool o) { m.setPresetID(o ? "shorts" : "youtube-1080p"); }},
        {F::importing, [](AppModel& m, bool o) { m.setImporting(o ? 1 : 0); }},
        {F::photosCopying, [](AppModel& m, bool o) { m.setPhotosCopying(o ? 3 : 0); }},
        {F::photosProgress, [](AppModel& m, bool o) { m.setPhotosProgress(o ? std::optional(0.0) : std::nullopt); }},
        {F::errorMessage, [](AppModel& m, bool o) { m.setErrorMessage(o ? std::optional("x") : std::nullopt); }},
        {F::compareAID, [=](AppModel& m, bool o) { m.setCompareAID(o ? std::optional(id) : std::nullopt); }},
        {F::compareBID, [=](AppModel& m, bool o) { m.setCompareBID(o ? std::optional(id) : std::nullopt); }},
        {F::compareMode,
         [](AppModel& m, bool o) { m.setCompareMode(o ? CompareMode::positionLocked : CompareMode::race); }},
        {F::compareLayout,
         [](AppModel& m, bool o) { m.setCompareLayout(o ? LayoutChoice::stacked : LayoutChoice::automatic); }},
        {F::compareAudio, [](AppModel& m, bool o) { m.setCompareAudio(o ? CompareAudio::none : CompareAudio::a); }},
        {F::nameA, [](AppModel& m, bool o) { m.setNameA(o ? "Max" : "A"); }},
        {F::nameB, [](AppModel& m, bool o) { m.setNameB(o ? "Ana" : "B"); }},
        {F::compareSync,
         [](AppModel& m, bool o) { m.setCompareSync(o ? RideAlignment::Method::manual : RideAlignment::Method::gps); }},
        {F::syncMarksByPair,
         [](AppModel& m, bool o) {
             // One key with an empty list is enough: the map no longer equals the empty one the
             // model starts with.
             m.setSyncMarksByPair(o ? std::map<std::string, std::vector<SyncMark>>{{"-|-", {}}}
                                    : std::map<std::string, std::vector<SyncMark>>{});
         }},
        {F::compareMarking, [](AppModel& m, bool o) { m.setCompareMarking(!o); }},
        {F::framingsByPair,
         [](AppModel& m, bool o) {
             m.setFramingsByPair(o ? std::map<std::string, std::vector<FramingSet>>{{"-|-", {}}}
                                   : std::map<std::string, std::vector<FramingSet>>{});
         }},
        {F::timelines, [](AppModel& m, bool) { m.setTimelines(m.timelines()); }, true},
        {F::activeTimelineID,
         [=](AppModel& m, bool o) { m.setActiveTimelineID(o ? id : ProjectDocument::firstTimelineID()); }},
        {F::timelineToRename,
         [=](AppModel& m, bool o) { m.setTimelineToRename(o ? std::optional(id) : std::nullopt); }},
        {F::timelineToDelete,
         [=](AppModel& m, bool o) { m.setTimelineToDelete(o ? std::optional(id) : std::nullopt); }},
        {F::renamingProject, [](AppModel& m, bool o) { m.setRenamingProject(o); }},
        {F::timeline, [=](AppModel& m, bool o) { m.setTimeline(o ? clips : std::vector<TimelineClip>{}); }},
        {F::defaultTransition,
         [](AppModel& m, bool o) {
             m.setDefaultTransition(o ? ClipTransition(TransitionKind::dissolve) : ClipTransition::cut());
         }},
        {F::startFade, [](AppModel& m, bool o) { m.setStartFade(o ? 0.5 : 0); }},
        {F::endFade, [](AppModel& m, bool o) { m.setEndFade(o ? 1.5 : 0); }},
        {F::montageMetrics,
         [](AppModel& m, bool o) {
             m.setMontageMetrics(o ? MontageMetrics::sinceRideStart : MontageMetrics::perClip);
         }},
        {F::selectedClipID, [=](AppModel& m, bool o) { m.setSelectedClipID(o ? std::optional(id) : std::nullopt); }},
        {F::toast, [](AppModel& m, bool o) { m.setToast(o ? std::optional("Saved") : std::nullopt); }},
        {F::toastUndo, [](AppModel& m, bool o) { m.setToastUndo(o); }},
        {F::music, [](AppModel& m, bool) { m.setMusic(std::nullopt); }, true},
        {F::musicSettings,
         [](AppModel& m, bool o) {
             // Begins from default settings, which equal the model's starting ones, so only the
             // snap value makes the `other` write a change.
             MusicSettings settings;
             if (o) settings.snap = BeatSnap::bar;
             m.setMusicSettings(settings);
         }},
        {F::musicLoading, [](AppModel& m, bool o) { m.setMusicLoading(o); }},
        {F::visibleLanes,
         [](AppModel& m, bool o) {
             // The pair in the false branch is what a model shows when its store has no stored
             // lanes, so writing it to a fresh fixture changes nothing.
             m.setVisibleLanes(o ? std::set{DataLaneKind::rpm} : std::set{DataLaneKind::lean, DataLaneKind::audio});
         }},
        {F::editorInspectorTab,
         [](AppModel& m, bool o) {
             m.setEditorInspectorTab(o ? EditorInspectorTab::data : EditorInspectorTab::widgets);
         }},
        {F::projectURL,
         [](AppModel& m, bool o) {
             m.setProjectURL(o ? std::optional<std::filesystem::path>("/P/P.json") : std::nullopt);
         }},
        {F::savedSignature, [](AppModel& m, bool o) { m.setSavedSignature(o ? std::optional("{}") : std::nullopt); }},
        {F::savedAt, [](AppModel& m, bool o) { m.setSavedAt(o ? std::optional(base::Date{0}) : std::nullopt); }},
        {F::saveSheet,
         [](AppModel& m, bool o) {
             m.setSaveSheet(o ? std::optional(SaveSheetRequest::beforeImport(2)) : std::nullopt);
         }},
        {F::pendingImport,
         [](AppModel& m, bool o) {
             // An optional holding an empty list is not equal to an empty optional, so this counts
             // as a change although it names no files.
             m.setPendingImport(o ? std::optional(std::vector<std::filesystem::path>{}) : std::nullopt);
         }},
        {F::copyStatus, [](AppModel& m, bool o) { m.setCopyStatus(o ? std::optional(CopyStatus{}) : std::nullopt); }},
        {F::workRevision, [](AppModel& m, bool o) { m.setWorkRevision(o ? 1 : 0); }},
        {F::copyMediaPrompt,
         [](AppModel& m, bool o) { m.setCopyMediaPrompt(o ? std::optional(MediaSummary{}) : std::nullopt); }},
        {F::openAnywayQuestion,
         [](AppModel& m, bool o) {
             m.setOpenAnywayQuestion(o ? std::optional(OpenAnywayQuestion{"/a.json", "t", "m"}) : std::nullopt);
         }},
        {F::saveOverQuestion,
         [](AppModel& m, bool o) {
             m.setSaveOverQuestion(o ? std::optional(SaveOverQuestion{"/a.json", "t", "m"}) : std::nullopt);
         }},
        {F::posts, [=](AppModel& m, bool o) { m.setPosts(o ? posts : std::vector<PublishPost>{}); }},
        {F::selectedPostID, [=](AppModel& m, bool o) { m.setSelectedPostID(o ? std::optional(id) : std::nullopt); }},
        {F::postFolders,
         [=](AppModel& m, bool o) {
             m.setPostFolders(o ? std::map<base::Uuid, std::filesystem::path>{{id, "/P/Publish/a"}}
                                : std::map<base::Uuid, std::filesystem::path>{});
         }},
        {F::postFacts,
         [=](AppModel& m, bool o) {
             m.setPostFacts(o ? std::map<base::Uuid, RideFacts>{{id, {}}} : std::map<base::Uuid, RideFacts>{});
         }},
        {F::postFactsLoading,
         [=](AppModel& m, bool o) { m.setPostFactsLoading(o ? std::set{id} : std::set<base::Uuid>{}); }},
        {F::renderProgress,
         [=](AppModel& m, bool o) {
             // Progress of 0.0 for an id differs from having no entry for it, so a render that has
             // just begun must notify too.
             m.setRenderProgress(o ? std::map<base::Uuid, double>{{id, 0.0}} : std::map<base::Uuid, double>{});
         }},
        {F::renderErrors,
         [=](AppModel& m, bool o) {
             m.setRenderErrors(o ? std::map<base::Uuid, std::string>{{id, "x"}} : std::map<base::Uuid, std::string>{});
         }},
        {F::newPostRequest, [](AppModel& m, bool) { m.setNewPostRequest(std::nullopt); }, true},
        {F::publishLibrary,
         [](AppModel& m, bool o) {
             // A single default hashtag set makes the library unequal to the empty one that the
             // false write passes.
             PublishLibrary library;
             if (o) library.hashtagSets.push_back({});
             m.setPublishLibrary(library);
         }},
        {F::exportsRevision, [](AppModel& m, bool o) { m.setExportsRevision(o ? 1 : 0); }},
        {F::projectBike, [=](AppModel& m, bool o) { m.setProjectBike(o ? std::optional(bike) : std::nullopt); }},
        {F::engineJobs,
         [](AppModel& m, bool o) { m.setEngineJobs(o ? std::vector<EngineJob>(1) : std::vector<EngineJob>{}); }},
        {F::engineSheet, [](AppModel& m, bool) { m.setEngineSheet(std::nullopt); }, true},
        {F::evidenceLoading, [](AppModel& m, bool) { m.setEvidenceLoading(std::nullopt); }, true},
        {F::selectedTextID, [=](AppModel& m, bool o) { m.setSelectedTextID(o ? std::optional(id) : std::nullopt); }},
        {F::selectedEffectID,
         [=](AppModel& m, bool o) { m.setSelectedEffectID(o ? std::optional(id) : std::nullopt); }},
        {F::leftOutIDs, [=](AppModel& m, bool o) { m.setLeftOutIDs(o ? std::set{id} : std::set<base::Uuid>{}); }},
    };
}

// Runs up to three writes per row: the starting value, another value, then that other value again.
// An ordinary field must give 0, 1 and 0 notices; an `everySet` field must give one for each of
// its two identical writes.
TEST(AppModel, EveryFieldNotifiesOnlyWhenItsValueChangesUnlessItHasNoEquality) {
    const auto rows = fieldRows();
    std::set<F> listed;
    // `insert` reports false in `second` for a field already listed, so a row pasted twice fails
    // here.
    for (const auto& row : rows) EXPECT_TRUE(listed.insert(row.field).second);
    // The last enumerator's value plus one equals the number of fields as long as the enum counts
    // up from 0 without gaps. With duplicates ruled out above, a missing row makes the set too
    // small. `leftOutIDs` must stay the last enumerator; a field appended after it has to take its
    // place here.
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(F::leftOutIDs) + 1);  // every Field, once
    for (const auto& row : rows) {
        // Adds the field's number to each failure message, since the assertions below are shared
        // by all the rows.
        SCOPED_TRACE(static_cast<int>(row.field));
        // A new model for each row keeps the starting values true: a write from an earlier row
        // would otherwise make the first write here a change.
        ModelFixture fixture;
        std::vector<F> told;
        // Ends the connection when it is destroyed. Being declared after `told`, it goes first, so
        // the lambda cannot run with a dangling reference to the vector.
        QObject context;
        QObject::connect(&fixture.model, &AppModel::changed, &context, [&](F field) { told.push_back(field); });
        row.write(fixture.model, false);
        // Counts notices for the first write; which field they carry is checked by the later
        // writes.
        EXPECT_EQ(told.size(), row.everySet ? 1u : 0u) << "a write of the starting value";
        told.clear();
        if (!row.everySet) {
            row.write(fixture.model, true);
            EXPECT_THAT(told, ElementsAre(row.field)) << "a write of another value";
            told.clear();
            row.write(fixture.model, true);
            EXPECT_THAT(told, IsEmpty()) << "the same value again";
        } else {
            // The same write once more: the value is surely unchanged this time, and the notice
            // must still come.
            row.write(fixture.model, false);
            EXPECT_THAT(told, ElementsAre(row.field));
        }
    }
}

// Pins the defaults that the false writes in `fieldRows` rely on, such as the names A and B and
// the preset. The model is read through a const reference, so the store checks at the end see what
// construction alone did.
TEST(AppModel, AFreshModelHasOneEmptyActiveTimelineNamedMain) {
    ModelFixture fixture;
    const AppModel& model = fixture.model;
    ASSERT_EQ(model.timelines().size(), 1u);
    EXPECT_EQ(model.timelines()[0].name, "Main");
    EXPECT_EQ(model.timelines()[0].id.text(), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(model.timelines()[0].presetID, "youtube-1080p");
    EXPECT_FALSE(model.timelines()[0].overlay.logo);
    EXPECT_EQ(model.activeTimelineID(), model.timelines()[0].id);
    EXPECT_THAT(model.timeline(), IsEmpty());
    EXPECT_EQ(model.presetID(), "youtube-1080p");
    EXPECT_EQ(model.nameA(), "A");
    EXPECT_EQ(model.nameB(), "B");
    // Marking starts switched on, which is why its row in `fieldRows` writes `!o` rather than `o`.
    EXPECT_TRUE(model.compareMarking());
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
    EXPECT_EQ(model.editorInspectorTab(), EditorInspectorTab::widgets);
    EXPECT_EQ(model.musicSettings(), MusicSettings());
    EXPECT_EQ(model.musicSettings().volume, 0.9);
    EXPECT_FALSE(fixture.store.stored().contains("visibleLanes"));  // made without writing its keys
    EXPECT_FALSE(fixture.store.stored().contains("logo"));
}

TEST(AppModel, VisibleLanesComeFromTheirKeyAndEveryAssignmentStoresThem) {
    // Stored text and the lanes a new model must start with. A missing key, a value that is not an
    // array, or an array with a non-string in it gives the default pair. An empty array is a valid
    // choice and stays empty. An unknown name is dropped alone: "audio" with "wheelie" leaves
    // audio.
    const struct {
        const char* stored;
        std::set<DataLaneKind> lanes;
    } rows[] = {
        {R"({})", {DataLaneKind::lean, DataLaneKind::audio}},
        {R"({"visibleLanes": "audio"})", {DataLaneKind::lean, DataLaneKind::audio}},
        {R"({"visibleLanes": ["audio", 3]})", {DataLaneKind::lean, DataLaneKind::audio}},
        {R"({"visibleLanes": []})", {}},
        {R"({"visibleLanes": ["audio", "wheelie"]})", {DataLaneKind::audio}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        // Scheduler and store are declared before the model that uses them, so they are destroyed
        // after it.
        testing::ManualScheduler scheduler;
        testing::MemorySettingsStore store(base::parseJson(row.stored));
        AppModel model(scheduler, store);
        EXPECT_EQ(model.visibleLanes(), row.lanes);
    }
    ModelFixture fixture;
    int told = 0;
    QObject context;
    observe(&fixture.model, {F::visibleLanes}, &context, [&] { ++told; });
    fixture.model.setVisibleLanes({DataLaneKind::rpm, DataLaneKind::audio, DataLaneKind::gForce});
    // Removes the key behind the model's back, so that the next assignment, of the value already
    // held, can be seen to store it again.
    fixture.store.change([](Json& object) { object.erase("visibleLanes"); });
    fixture.model.setVisibleLanes(fixture.model.visibleLanes());
    // Two assignments, one notice: the second one stored the lanes but did not change them.
    EXPECT_EQ(told, 1);
    // The array has a fixed order that does not follow the order in which the lanes were listed
    // above. The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(fixture.store.stored()["visibleLanes"], (Json{"audio", "gForce", "rpm"}));
}

// Follows the recent list, newest first: assigning a gives [a], noting b gives [b, a], and
// assigning a again gives [a, b]. That last step must reorder the list even though the project
// file is the same as before and no observer is told.
TEST(AppModel, EveryAssignmentOfAProjectFileNotesItAsRecent) {
    const quarrow::testing::ScratchDirectory folder;
    const auto a = folder / "A" / "A.json";
    const auto b = folder / "B" / "B.json";
    for (const auto& file : {a, b}) {
        // An output stream does not create missing folders, so each project's own folder has to
        // exist before its file is opened.
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the model sees its path.
        std::ofstream(file) << "{}";
    }
    ModelFixture fixture;
    int told = 0;
    QObject context;
    observe(&fixture.model, {F::projectURL}, &context, [&] { ++told; });
    fixture.model.setProjectURL(a);
    fixture.model.settings().noteRecent(b);
    fixture.model.setProjectURL(a);
    EXPECT_THAT(fixture.model.settings().recentProjects(), ElementsAre(a, b));
    EXPECT_EQ(told, 1);
    // Closing the project clears the URL but adds nothing to the recent list and takes nothing
    // from it.
    fixture.model.setProjectURL(std::nullopt);
    EXPECT_THAT(fixture.model.settings().recentProjects(), ElementsAre(a, b));
}

// Covers how `setLogo` differs from `setOverlay`: it notifies even for an equal logo, and it
// stores the logo where a later model finds it.
TEST(AppModel, TheLogoIsRememberedForTheNextModelAndAlwaysRedraws) {
    ModelFixture fixture;
    LogoOverlay logo;
    logo.path = "/home/rider/logo.png";
    logo.position = LogoOverlay::Position::bottomRight;
    int told = 0;
    QObject context;
    observe(&fixture.model, {F::overlay}, &context, [&] { ++told; });
    fixture.model.setLogo(logo);
    fixture.model.setLogo(logo);
    // Both calls count, although the second passed the logo already in place.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(fixture.model.overlay().logo, logo);
    {
        // Shares the fixture's store, so the logo it starts with can only have come from what the
        // first model saved.
        AppModel next(fixture.scheduler, fixture.store);
        EXPECT_EQ(next.overlay().logo, logo);
        EXPECT_FALSE(next.timelines()[0].overlay.logo);  // the first timeline's own overlay has none
    }
    fixture.model.setLogo(std::nullopt);
    // Clearing the logo removes the key itself instead of leaving a null or an old logo behind it.
    EXPECT_FALSE(fixture.store.stored().contains("logo"));
    EXPECT_FALSE(AppModel(fixture.scheduler, fixture.store).overlay().logo);

    // A stored logo that does not read starts no logo and stays stored.
    testing::MemorySettingsStore damaged(Json{{"logo", {{"position", "middle"}}}});
    EXPECT_FALSE(AppModel(fixture.scheduler, damaged).overlay().logo);
    EXPECT_TRUE(damaged.stored().contains("logo"));
}

TEST(AppModel, APreferenceThatCannotBeWrittenIsSaidInTheErrorAlert) {
    const quarrow::testing::ScratchDirectory scratch;
    // A file where the settings folder should be: nothing can be written below it, not even by root.
    std::ofstream(scratch / "Olvara") << "not a folder";
    // The parent of this path is a regular file, so no folder can be made there and the write has
    // to fail.
    const auto file = scratch / "Olvara" / "settings.json";
    testing::ManualScheduler scheduler;
    FileSettingsStore store(file);
    AppModel model(scheduler, store);
    model.setVisibleLanes({DataLaneKind::audio});
    EXPECT_EQ(model.visibleLanes(), std::set{DataLaneKind::audio}) << "the window keeps the value at once";
    // The failure is reported some time after the setter returns, hence the wait. It must be an
    // ASSERT, because the next line dereferences the message.
    ASSERT_TRUE(testing::waitFor([&] { return model.errorMessage().has_value(); }));
    // Only the start of the message is compared, leaving whatever follows the path free to vary.
    EXPECT_THAT(*model.errorMessage(), ::testing::StartsWith("Couldn't save your settings: " + file.string()));
}

TEST(AppModel, ADamagedSettingsFileIsKeptAsideAndSaidOnce) {
    const quarrow::testing::ScratchDirectory scratch;
    const auto file = scratch / "settings.json";
    // The text breaks off inside an array, so it cannot be parsed as JSON.
    base::writeFileAtomically(file, "{\"bikes\": [");
    testing::ManualScheduler scheduler;
    FileSettingsStore store(file);
    AppModel model(scheduler, store);
    int told = 0;
    QObject context;
    // Adds 1 only when a message is present, so the later reset to no message notifies without
    // being counted.
    observe(&model, {F::errorMessage}, &context, [&] { told += model.errorMessage().has_value(); });
    // The observer is attached after the model was constructed and is still expected to count this
    // message, so the report must come after the constructor returns.
    ASSERT_TRUE(testing::waitFor([&] { return model.errorMessage().has_value(); }));
    const auto kept = scratch / "settings (unreadable).json";
    // The set-aside copy holds the broken text unchanged, so whatever it contained can still be
    // recovered by hand.
    EXPECT_EQ(base::readFile(kept), "{\"bikes\": [");
    EXPECT_EQ(model.errorTitle(), "Couldn't read your settings");
    // The message names the copy, not the original file, between curly quotes and in the form that
    // `homeAbbreviated` gives to paths.
    EXPECT_THAT(*model.errorMessage(), ::testing::HasSubstr("\u201c" + homeAbbreviated(kept) + "\u201d"));

    // Written again, the file reads: nothing more is said.
    model.setErrorMessage(std::nullopt);
    // Any stored preference would do here; its purpose is to have the store write the settings
    // file afresh.
    model.setVisibleLanes({DataLaneKind::audio});
    bool stored = false;
    // Waits for the write to finish. Without it the checks below could run too early and pass
    // before a second report had its chance to appear.
    model.settings().whenStored([&] { stored = true; });
    ASSERT_TRUE(testing::waitFor([&] { return stored; }));
    EXPECT_EQ(told, 1);
    // A second damaged file would be kept under this numbered name, so its absence shows that the
    // rewritten file was not set aside again.
    EXPECT_FALSE(std::filesystem::exists(scratch / "settings (unreadable 2).json"));
}

// A slider's drag sets the logo at every step but writes the settings file once, on release.
TEST(AppModel, ALogoSetWithoutRememberingRedrawsButLeavesTheStoredLogoAlone) {
    ModelFixture fixture;
    LogoOverlay logo;
    logo.path = "/home/rider/logo.png";
    fixture.model.setLogo(logo);
    // Taken after the first `setLogo`, which writes, so the comparisons below count only the
    // writes made by the drag and the release.
    const int writes = fixture.store.writes();
    int told = 0;
    QObject context;
    observe(&fixture.model, {F::overlay}, &context, [&] { ++told; });
    LogoOverlay dragged = logo;
    for (const double size : {0.2, 0.25, 0.3}) {
        dragged.size = size;
        // With false as second argument the logo changes in the model and observers are told, but
        // the store is not touched. The three sizes therefore give three notices and no writes.
        fixture.model.setLogo(dragged, false);
    }
    EXPECT_EQ(told, 3);
    EXPECT_EQ(fixture.model.overlay().logo, dragged);
    EXPECT_EQ(fixture.store.writes(), writes);
    // The store still has the logo from before the drag, so a model started in the middle of it
    // would show the old size.
    EXPECT_EQ(LogoOverlay::fromJson(fixture.store.stored().at("logo")), logo);

    // The model already holds this exact logo from the last drag step, so the write must not
    // depend on the value having changed.
    fixture.model.setLogo(dragged);  // the release
    EXPECT_EQ(fixture.store.writes(), writes + 1);
    EXPECT_EQ(AppModel(fixture.scheduler, fixture.store).overlay().logo, dragged);
}

// Ride and photo lookups are kept apart: the id of one kind finds nothing in the other. An absent
// or unknown id gives an empty result rather than an error, and asking for titles by a photo's id
// gives an empty list.
TEST(AppModel, LookupsFindRidesPhotosAndTheirTitles) {
    ModelFixture fixture;
    const auto ride = fixture.addRide();
    const auto photo = fixture.addPhoto();
    const TextOverlay title(base::Uuid::random(), "Col de la Bonette", "", TextOverlay::Style::title, 1,
                            TextOverlay::Tint::white, {}, 0, 5);
    ride->setTexts({title});
    EXPECT_EQ(fixture.model.item(ride->id()), ride);
    EXPECT_FALSE(fixture.model.item(std::nullopt));
    EXPECT_FALSE(fixture.model.item(photo->id()));
    EXPECT_EQ(fixture.model.photo(photo->id()), photo);
    EXPECT_FALSE(fixture.model.photo(ride->id()));
    EXPECT_THAT(fixture.model.texts(ride->id()), ElementsAre(title));
    EXPECT_THAT(fixture.model.texts(photo->id()), IsEmpty());
    EXPECT_THAT(fixture.model.texts(base::Uuid::random()), IsEmpty());
}

// Each `showToast` schedules its own clearing two seconds later, and a clearing acts only if the
// text it was made for is still showing. It compares texts, not calls, which is what the second
// half pins down.
TEST(AppModel, AToastClearsTwoSecondsAfterItWasShownUnlessAnotherReplacedIt) {
    ModelFixture fixture;
    auto& model = fixture.model;
    model.showToast("Added clip 1");
    fixture.scheduler.advance(1);
    model.showToast("Added clip 2");
    // The clock is now at 2.5 seconds. The clearing due at 2 has run and left "Added clip 2"
    // alone, whose own clearing is due at 3.
    fixture.scheduler.advance(1.5);  // the first toast's clearing found another text
    EXPECT_EQ(model.toast(), "Added clip 2");
    // Reaches 3 seconds, exactly two after the second toast was shown.
    fixture.scheduler.advance(0.5);
    EXPECT_EQ(model.toast(), std::nullopt);

    model.showToast("Saved");
    fixture.scheduler.advance(1);
    model.showToast("Saved");
    fixture.scheduler.advance(1);  // the first call's clearing takes the same text
    EXPECT_EQ(model.toast(), std::nullopt);
}

}  // namespace
}  // namespace quarrow::app
