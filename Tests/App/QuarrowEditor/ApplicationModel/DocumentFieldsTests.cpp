/*
 * Checks that what fieldRole says about the fields of the model, its rides, photos and activities
 * matches what happens when they change. A table row pairs a field with a change to it, and
 * `check` runs that change on a newly built Project. It compares the encoded project file, an undo
 * snapshot and the count of document changes before and after, and expects them to differ exactly
 * where the roles say so. The model and photo tables must also cover their whole enum.
 */
#include "ApplicationModel/DocumentFields.h"

#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "Support/ModelSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::Contains;
using testing::ModelFixture;

// Each call makes a new random id, so two titles with the same text are still different overlays.
TextOverlay title(std::string text) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::tag, 1, TextOverlay::Tint::accent,
                       {}, 1, 4);
}

// Holds one framing that is neither centred nor at normal zoom, so it can't be mistaken for an
// empty set.
FramingSet zoomed() {
    FramingSet framings;
    framings.set({1920, 1080}, Framing{0.2, 0, 1.5});
    return framings;
}

/// A project in which every field the file or an undo step holds shows when it changes: two rides (the
/// first linked to the activity and on the timeline), a photo, an activity, a song and a pair to compare.
struct Project : ModelFixture {
    // The base class is built before these members, so addRide and addPhoto already have a model
    // to work on.
    std::shared_ptr<RideItem> first = addRide();
    std::shared_ptr<RideItem> second = addRide();
    std::shared_ptr<PhotoItem> picture = addPhoto();
    // Only made here; the model learns of it in the constructor body.
    std::shared_ptr<ActivityItem> activity = std::make_shared<ActivityItem>(
        "/rides/a.gpx", std::make_shared<const Activity>("a", base::Date{1'700'000'000}), 0);

    Project() {
        model.setActivities({activity});
        // The link starts with a default alignment, which leaves the "link" row an offset to
        // change.
        first->apply(DataLink{activity->id(), ActivityAlignment{}}, activity->activity(), model.overlay().units);
        // Only the first ride goes on the timeline; the "timeline" row needs the second one still
        // to add.
        TimelineSet::of(model).addToTimeline(first, false);
        MusicBed song;
        song.url = "/music/song.m4a";
        // A song is set so that the "music" row can remove it: clearing a field that is already
        // empty would show nothing.
        model.setMusic(song);
        // Both sides are chosen for the same reason, since the compareAID and compareBID rows
        // clear them. It also puts marks and framings under the key of two real rides.
        model.setCompareAID(first->id());
        model.setCompareBID(second->id());
    }
    // The file is compared as encoded text, so a field counts as held when changing it alters that
    // text.
    std::string document() const { return ProjectSession::of(model).makeDocument(true).encoded(); }
    ProjectSnapshot snapshot() const { return UndoTracker::of(model).undoSnapshot(); }
    // This count is read next to the file's text because the two must agree about which changes
    // touch the document.
    std::uint64_t documentChanges() const { return EditWatch::of(model).documentChanges(); }
};

template <class Field>
struct Row {
    const char* name;
    Field field;
    // The new value must differ from the one Project starts with. A change that makes no
    // difference would look like a field that neither the file nor a snapshot holds.
    std::function<void(Project&)> change;  // to a value that the file and a snapshot would show if they held it
};

/// Changes the field and checks that the file, an undo snapshot and the count of document changes move
/// exactly as its role says.
template <class Field, class Item>
void check(const Row<Field>& row, Item& (*item)(Project&)) {
    // All rows go through the same assertions, so the name is what tells which row failed. A
    // failed ASSERT leaves only this function, and the caller's loop goes on with the next row.
    SCOPED_TRACE(row.name);
    Project p;
    // The three readings have to be taken after Project's constructor has finished and before the
    // change, so that any difference comes from the row alone.
    const std::string document = p.document();
    const ProjectSnapshot snapshot = p.snapshot();
    const std::uint64_t changes = p.documentChanges();
    std::vector<Field> told;
    QObject context;
    // Connected after the project is built, so the notifications from setting it up are not in
    // `told`.
    QObject::connect(&item(p), &Item::changed, &context, [&](Field field) { told.push_back(field); });
    row.change(p);
    // Contains rather than equality, as one change may tell several fields. Without this check, a
    // setter that did nothing would pass for a field held nowhere.
    ASSERT_THAT(told, Contains(row.field)) << "the change reaches the field";
    const FieldRole role = fieldRole(row.field);
    // This works in both directions: a field whose role is outside the file must leave the text
    // exactly as it was.
    EXPECT_EQ(p.document() != document, role.inFile) << "the project file";
    // Whether a field is undone is checked apart from whether it is in the file, so neither answer
    // is taken from the other.
    EXPECT_EQ(!(p.snapshot() == snapshot), role.undone) << "an undo snapshot";
    // A change may bring others with it (a ride's reading remakes its effective ride), so the count
    // follows every field told, not only the one changed.
    const bool toldInFile = std::any_of(told.begin(), told.end(), [](Field field) { return fieldRole(field).inFile; });
    // If a change tells one field outside the file and one inside it, `toldInFile` is true and the
    // count must move, even when the row's own field is the one outside.
    EXPECT_EQ(p.documentChanges() != changes, toldInFile) << "the unsaved test's count";
}

template <class Field>
void expectEveryFieldOnce(const std::vector<Row<Field>>& rows, Field last) {
    std::set<Field> listed;
    // insert reports false in `second` for a field that is already there, so a repeated row is
    // named here.
    for (const auto& row : rows) EXPECT_TRUE(listed.insert(row.field).second) << row.name;
    // Values count from zero, hence the added one: the photo table has six rows and ends with
    // `texts`, whose value must therefore be 5.
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(last) + 1);
}

// These four hand `check` the object whose `changed` signal it listens to; their return types also
// let the compiler deduce Item.
AppModel& modelOf(Project& p) { return p.model; }
RideItem& firstRide(Project& p) { return *p.first; }
PhotoItem& photoOf(Project& p) { return *p.picture; }
ActivityItem& activityOf(Project& p) { return *p.activity; }

TEST(DocumentFields, TheTableSaysWhatTheFileAndUndoHoldOfEachModelField) {
    using F = AppModel::Field;
    // Made for rows that need some id but no object behind it. The lambdas capture it by value and
    // so carry their own copy.
    const auto id = base::Uuid::random();
    const std::vector<Row<F>> rows = {
        {"rides", F::rides, [](Project& p) { p.addRide(); }},
        {"selectedRideID", F::selectedRideID, [](Project& p) { p.model.setSelectedRideID(p.second->id()); }},
        {"photos", F::photos, [](Project& p) { p.addPhoto(); }},
        {"activities", F::activities,
         [](Project& p) {
             // The existing activity stays in the list because the first ride is linked to it;
             // only the second entry is new.
             p.model.setActivities(
                 {p.activity, std::make_shared<ActivityItem>(
                                  "/rides/b.gpx", std::make_shared<const Activity>("b", base::Date{1'700'000'000}))});
         }},
        {"aligning", F::aligning, [](Project& p) { p.model.setAligning(1); }},
        {"alignRideID", F::alignRideID, [](Project& p) { p.model.setAlignRideID(p.first->id()); }},
        {"adjustTimeActivityID", F::adjustTimeActivityID,
         [](Project& p) { p.model.setAdjustTimeActivityID(p.activity->id()); }},
        {"selectedPhotoID", F::selectedPhotoID, [](Project& p) { p.model.setSelectedPhotoID(p.picture->id()); }},
        {"mode", F::mode, [](Project& p) { p.model.setMode(WorkspaceMode::timeline); }},
        {"showingDetail", F::showingDetail, [](Project& p) { p.model.setShowingDetail(true); }},
        {"overlay", F::overlay,
         [](Project& p) {
             // The units are flipped rather than set to a fixed value, so the row makes a change
             // whichever system the project starts with.
             edit(p.model, &AppModel::overlay, &AppModel::setOverlay, [](OverlayConfig& o) {
                 o.units = o.units == UnitSystem::metric ? UnitSystem::imperial : UnitSystem::metric;
             });
         }},
        {"look", F::look,
         [](Project& p) {
             // One adjustment is moved away from its default, since a default look could equal the
             // one already set.
             ImageAdjustments look;
             look.exposure = 1;
             p.model.setLook(look);
         }},
        {"adjustScope", F::adjustScope, [](Project& p) { p.model.setAdjustScope(AdjustScope::all); }},
        {"adjustClipboard", F::adjustClipboard, [](Project& p) { p.model.setAdjustClipboard(ImageAdjustments()); }},
        {"beforeAfter", F::beforeAfter, [](Project& p) { p.model.setBeforeAfter(true); }},
        {"presetID", F::presetID, [](Project& p) { p.model.setPresetID("shorts"); }},
        {"importing", F::importing, [](Project& p) { p.model.setImporting(1); }},
        {"photosCopying", F::photosCopying, [](Project& p) { p.model.setPhotosCopying(1); }},
        {"photosProgress", F::photosProgress, [](Project& p) { p.model.setPhotosProgress(0.5); }},
        {"errorMessage", F::errorMessage, [](Project& p) { p.model.setErrorMessage("x"); }},
        {"compareAID", F::compareAID, [](Project& p) { p.model.setCompareAID(std::nullopt); }},
        {"compareBID", F::compareBID, [](Project& p) { p.model.setCompareBID(std::nullopt); }},
        {"compareMode", F::compareMode, [](Project& p) { p.model.setCompareMode(CompareMode::positionLocked); }},
        {"compareLayout", F::compareLayout, [](Project& p) { p.model.setCompareLayout(LayoutChoice::stacked); }},
        {"compareAudio", F::compareAudio, [](Project& p) { p.model.setCompareAudio(CompareAudio::none); }},
        {"nameA", F::nameA, [](Project& p) { p.model.setNameA("Max"); }},
        {"nameB", F::nameB, [](Project& p) { p.model.setNameB("Ana"); }},
        {"compareSync", F::compareSync, [](Project& p) { p.model.setCompareSync(RideAlignment::Method::manual); }},
        {"syncMarksByPair", F::syncMarksByPair, [](Project& p) { p.model.setCompareMarks({SyncMark(1, 2)}); }},
        {"compareMarking", F::compareMarking, [](Project& p) { p.model.setCompareMarking(false); }},
        {"framingsByPair", F::framingsByPair,
         [](Project& p) {
             // An unset pair reads as two empty sets, so one of the two has to hold a framing for
             // the change to show.
             p.model.setCompareFramings({zoomed(), FramingSet()});
         }},
        {"timelines", F::timelines,
         [](Project& p) {
             // Works on a copy of the list and adds to it, which keeps the timeline holding the
             // first ride.
             auto list = p.model.timelines();
             list.push_back(ProjectTimeline::fresh(base::Uuid::random(), "Second"));
             p.model.setTimelines(std::move(list));
         }},
        {"activeTimelineID", F::activeTimelineID,
         [](Project& p) { p.model.setActiveTimelineID(base::Uuid::random()); }},
        {"timelineToRename", F::timelineToRename, [=](Project& p) { p.model.setTimelineToRename(id); }},
        {"timelineToDelete", F::timelineToDelete, [=](Project& p) { p.model.setTimelineToDelete(id); }},
        {"renamingProject", F::renamingProject, [](Project& p) { p.model.setRenamingProject(true); }},
        {"timeline", F::timeline, [](Project& p) { TimelineSet::of(p.model).addToTimeline(p.second, false); }},
        {"defaultTransition", F::defaultTransition,
         [](Project& p) { p.model.setDefaultTransition(ClipTransition(TransitionKind::dissolve)); }},
        {"startFade", F::startFade, [](Project& p) { p.model.setStartFade(0.5); }},
        {"endFade", F::endFade, [](Project& p) { p.model.setEndFade(1.5); }},
        {"montageMetrics", F::montageMetrics,
         [](Project& p) { p.model.setMontageMetrics(MontageMetrics::sinceRideStart); }},
        {"selectedClipID", F::selectedClipID, [](Project& p) { p.model.setSelectedClipID(std::nullopt); }},
        {"toast", F::toast, [](Project& p) { p.model.setToast("Saved"); }},
        {"toastUndo", F::toastUndo, [](Project& p) { p.model.setToastUndo(true); }},
        {"music", F::music, [](Project& p) { p.model.setMusic(std::nullopt); }},
        {"musicSettings", F::musicSettings,
         [](Project& p) {
             // Starts from the current settings so that only the snap differs, and picks whichever
             // of two values is not in use.
             MusicSettings settings = p.model.musicSettings();
             settings.snap = settings.snap == BeatSnap::bar ? BeatSnap::off : BeatSnap::bar;
             p.model.setMusicSettings(settings);
         }},
        {"musicLoading", F::musicLoading, [](Project& p) { p.model.setMusicLoading(true); }},
        {"visibleLanes", F::visibleLanes, [](Project& p) { p.model.setVisibleLanes({DataLaneKind::rpm}); }},
        {"editorInspectorTab", F::editorInspectorTab,
         [](Project& p) { p.model.setEditorInspectorTab(EditorInspectorTab::data); }},
        {"projectURL", F::projectURL, [](Project& p) { p.model.setProjectURL("/P/P.json"); }},
        {"savedSignature", F::savedSignature, [](Project& p) { p.model.setSavedSignature("{}"); }},
        {"savedAt", F::savedAt, [](Project& p) { p.model.setSavedAt(base::Date{0}); }},
        {"saveSheet", F::saveSheet, [](Project& p) { p.model.setSaveSheet(SaveSheetRequest::save()); }},
        {"pendingImport", F::pendingImport,
         [](Project& p) { p.model.setPendingImport(std::vector<std::filesystem::path>{"/a.mp4"}); }},
        {"copyStatus", F::copyStatus, [](Project& p) { p.model.setCopyStatus(CopyStatus{}); }},
        {"workRevision", F::workRevision, [](Project& p) { p.model.setWorkRevision(7); }},
        {"copyMediaPrompt", F::copyMediaPrompt, [](Project& p) { p.model.setCopyMediaPrompt(MediaSummary{}); }},
        {"openAnywayQuestion", F::openAnywayQuestion,
         [](Project& p) {
             p.model.setOpenAnywayQuestion(OpenAnywayQuestion{"/a.json", "t", "m"});
         }},
        {"saveOverQuestion", F::saveOverQuestion,
         [](Project& p) {
             p.model.setSaveOverQuestion(SaveOverQuestion{"/a.json", "t", "m"});
         }},
        {"posts", F::posts,
         [](Project& p) {
             // The list held no post made by Project, so a single one is enough to show.
             p.model.setPosts({PublishPost("Ride", PublishPlatform::youtube, PublishPost::Source::timeline())});
         }},
        {"selectedPostID", F::selectedPostID, [=](Project& p) { p.model.setSelectedPostID(id); }},
        {"postFolders", F::postFolders,
         [=](Project& p) {
             p.model.setPostFolders({{id, "/P/Publish/a"}});
         }},
        {"postFacts", F::postFacts,
         [=](Project& p) {
             p.model.setPostFacts({{id, RideFacts{}}});
         }},
        {"postFactsLoading", F::postFactsLoading, [=](Project& p) { p.model.setPostFactsLoading({id}); }},
        {"renderProgress", F::renderProgress,
         [=](Project& p) {
             p.model.setRenderProgress({{id, 0.5}});
         }},
        {"renderErrors", F::renderErrors,
         [=](Project& p) {
             p.model.setRenderErrors({{id, "x"}});
         }},
        {"newPostRequest", F::newPostRequest, [](Project& p) { p.model.setNewPostRequest(NewPostRequest{}); }},
        {"publishLibrary", F::publishLibrary,
         [](Project& p) {
             // One empty hashtag set makes the library differ from a default one; its content
             // doesn't matter here.
             PublishLibrary library;
             library.hashtagSets.push_back({});
             p.model.setPublishLibrary(library);
         }},
        {"exportsRevision", F::exportsRevision, [](Project& p) { p.model.setExportsRevision(1); }},
        {"projectBike", F::projectBike,
         [](Project& p) {
             // The name alone sets this profile apart from a default one.
             EngineProfile bike;
             bike.name = "Husky";
             p.model.setProjectBike(bike);
         }},
        {"engineJobs", F::engineJobs, [](Project& p) { p.model.setEngineJobs(std::vector<EngineJob>(1)); }},
        {"engineSheet", F::engineSheet, [](Project& p) { p.model.setEngineSheet(EngineSheetRequest{}); }},
        {"evidenceLoading", F::evidenceLoading, [=](Project& p) { p.model.setEvidenceLoading(std::pair(id, 0.5)); }},
        {"selectedTextID", F::selectedTextID, [=](Project& p) { p.model.setSelectedTextID(id); }},
        {"selectedEffectID", F::selectedEffectID, [=](Project& p) { p.model.setSelectedEffectID(id); }},
        {"leftOutIDs", F::leftOutIDs, [=](Project& p) { p.model.setLeftOutIDs({id}); }},
    };
    // Runs before the loop and doesn't stop the test, so a missing row is reported together with
    // the results of the rows that exist.
    expectEveryFieldOnce(rows, F::leftOutIDs);
    // Each row gets its own Project, so the order of the rows has no effect.
    for (const auto& row : rows) check(row, &modelOf);
}

// A ride's own fields; the others (its effective ride, aligned start, linked activity, lanes, sensors,
// horizon) change only with one of these or with data read from its files.
TEST(DocumentFields, TheTableSaysWhatTheFileAndUndoHoldOfARidesFields) {
    using R = RideItem::Field;
    // These rows all act on `first`, the ride whose signal `check` hears through firstRide; a
    // change to `second` would leave `told` empty.
    const std::vector<Row<R>> rows = {
        {"link", R::link,
         [](Project& p) {
             // The activity stays the same and only the offset moves, from the default alignment
             // to 5, so the row tests what the link holds and not merely which activity it names.
             ActivityAlignment alignment;
             alignment.offset = 5;
             p.first->apply(DataLink{p.activity->id(), alignment}, p.activity->activity(), p.model.overlay().units);
         }},
        {"clockCorrection", R::clockCorrection, [](Project& p) { p.first->setClockCorrection(2); }},
        {"activityGPS", R::activityGPS, [](Project& p) { p.first->setActivityGPS(true); }},
        {"clipStart", R::clipStart, [](Project& p) { p.first->setClipStart(5); }},
        {"clipEnd", R::clipEnd, [](Project& p) { p.first->setClipEnd(30); }},
        {"framings", R::framings, [](Project& p) { p.first->setFramings(zoomed()); }},
        {"adjust", R::adjust,
         [](Project& p) {
             // As with the model's look, one value is moved off its default so that the change can
             // show.
             ImageAdjustments adjust;
             adjust.exposure = 1;
             p.first->setAdjust(adjust);
         }},
        {"texts", R::texts, [](Project& p) { p.first->setTexts({title("Pass")}); }},
        {"thumbnail", R::thumbnail, [](Project& p) { p.first->setThumbnail(base::Bitmap::make(2, 2)); }},
        {"engine", R::engine, [](Project& p) { p.first->setEngine(std::make_shared<const EngineAnalysis>()); }},
    };
    // No check for completeness here, because the table leaves out the fields that follow from
    // others.
    for (const auto& row : rows) check(row, &firstRide);
}

TEST(DocumentFields, TheTableSaysWhatTheFileAndUndoHoldOfPhotosAndActivities) {
    using P = PhotoItem::Field;
    // The same kinds of change as for a ride, made on the photo that Project added.
    const std::vector<Row<P>> photoRows = {
        {"thumbnail", P::thumbnail, [](Project& p) { p.picture->setThumbnail(base::Bitmap::make(2, 2)); }},
        {"duration", P::duration, [](Project& p) { p.picture->setDuration(7); }},
        {"slowZoom", P::slowZoom, [](Project& p) { p.picture->setSlowZoom(!p.picture->slowZoom()); }},
        {"framings", P::framings, [](Project& p) { p.picture->setFramings(zoomed()); }},
        {"adjust", P::adjust,
         [](Project& p) {
             // Contrast is moved here where the ride's row moves exposure; any one value off its
             // default would do.
             ImageAdjustments adjust;
             adjust.contrast = 10;
             p.picture->setAdjust(adjust);
         }},
        {"texts", P::texts, [](Project& p) { p.picture->setTexts({title("Top")}); }},
    };
    // Unlike a ride's, all of a photo's fields can be set directly, so this table must list the
    // whole enum.
    expectEveryFieldOnce(photoRows, P::texts);
    for (const auto& row : photoRows) check(row, &photoOf);

    // An activity's recording is made again from the shift, so the shift stands for both.
    const Row<ActivityItem::Field> shift{"timeShift", ActivityItem::Field::timeShift,
                                         [](Project& p) { p.activity->setTimeShift(30); }};
    // A single row needs no loop. The shift of 30 has to differ from the one the activity was
    // created with, or there would be no change to compare.
    check(shift, &activityOf);
}

}  // namespace
}  // namespace quarrow::app
