#include "CompareWorkspace/ComparePreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/UndoTracker.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/ProjectChanges.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::ProjectChange;
using testing::waitFor;
using testing::WorkFate;

// One route follow as the preview launched it: the pair and A's Out it was asked for, its stop, and the
// way its result comes back.
struct Follow {
    std::optional<base::Uuid> a;
    std::optional<base::Uuid> b;
    double aEnd = 0;
    std::shared_ptr<TaskHandle::State> state;
    AlignmentDone done;

    bool stopped() const { return state->stop.stop_requested(); }
    /// What the follow would give for what it was asked: A's section up to the Out it read.
    RideAlignment result() const {
        RideAlignment alignment;
        alignment.aEnd = aEnd;
        alignment.bStart = 1;
        alignment.bAvailableEnd = aEnd;
        return alignment;
    }
    /// The follow ends with its result, as one that missed its stop would.
    void land() const { done(TaskResult<std::optional<RideAlignment>>::success(result())); }
};

// A saved project "Trip" of two rides, each a camera chapter on a card (or in the project's folder),
// compared by GPS in a workspace preview whose route follows are scripted: the first one is under way.
struct FollowedPair : testing::ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    fs::path file = scratch / "Trip" / "Trip.json";
    std::vector<Follow> follows;
    std::unique_ptr<ComparePreview> preview;
    UndoManager undo;

    explicit FollowedPair(bool mediaInFolder) {
        const fs::path media = mediaInFolder ? file.parent_path() : scratch / "card";
        fs::create_directories(media);
        std::vector<fs::path> cards = {media / "GX010045.MP4", media / "GX010046.MP4"};
        quarrow::testing::CameraChapter chapter;
        chapter.seconds = 4;
        for (const auto& card : cards) quarrow::testing::writeCameraChapter(card, chapter);
        bool imported = false;
        MediaLibrary::of(model).importURLs(cards, false, [&] { imported = true; });
        EXPECT_TRUE(waitFor([&] { return imported; }));
        EXPECT_EQ(model.rides().size(), 2u);
        model.setCompareAID(model.rides()[0]->id());
        model.setCompareBID(model.rides()[1]->id());
        model.setCompareSync(RideAlignment::Method::gps);
        EXPECT_TRUE(ProjectSession::of(model).saveProject(file));
        UndoTracker::of(model).history().attach(&undo);

        preview = std::make_unique<ComparePreview>(model, nullptr);
        preview->setBuilderForTesting([](const CompareBuildInputs&) { return BuiltComposition(); });
        preview->setAlignerForTesting([this](const AppModel& m, const QObject*, AlignmentDone done) {
            Follow follow{m.compareAID(), m.compareBID(), m.item(m.compareAID())->clipEnd(),
                          std::make_shared<TaskHandle::State>(), std::move(done)};
            follows.push_back(follow);
            return TaskHandle(follow.state);
        });
        preview->start();
        scheduler.advance(ComparePreview::kRealignPause);
        EXPECT_EQ(follows.size(), 1u);
    }
    ~FollowedPair() { UndoTracker::of(model).history().attach(nullptr); }

    ProjectSession& session() { return ProjectSession::of(model); }
    void open(ProjectDocument document) {
        bool done = false;
        session().open(std::move(document), std::nullopt, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    void rename(std::string_view name) {
        std::optional<bool> result;
        session().renameProject(name, [&](bool ok) { result = ok; });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        ASSERT_TRUE(*result);
    }
    void copyMedia() {
        bool done = false;
        MediaLibrary::of(model).copyMediaIntoProject([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    /// Trims A's Out, as the section chooser does, and undoes it once its own follow is under way.
    void trimAndUndo() {
        follows.front().land();
        scheduler.advance(1);
        model.item(model.compareAID())->setClipEnd(2);
        scheduler.advance(1);
        ASSERT_EQ(follows.size(), 2u) << "the trim's follow";
        UndoTracker::of(model).history().undo();
    }
};

// The compare follow (the route follow the preview starts on longWork) under each change of the project:
// a change that replaces the pair or A's section stops it and nothing of it lands; the pair the user had
// is lined up again by a follow of its own.
TEST(CompareFollowLifecycle, AFollowLandsOnlyInThePairAndSectionItWasStartedFor) {
    struct Row {
        ProjectChange change;
        WorkFate fate;
        bool keepsPair;  // the pair is still chosen afterwards (the same rides, reopened or not)
        std::function<void(FollowedPair&)> make;
    };
    const std::vector<Row> rows = {
        {ProjectChange::newProject, WorkFate::stopped, false, [](FollowedPair& p) { p.session().newProject(); }},
        {ProjectChange::open, WorkFate::stopped, false, [](FollowedPair& p) { p.open(ProjectDocument()); }},
        // The same project in another place: the pair and A's section are what the follow reads.
        {ProjectChange::saveAs, WorkFate::lands, true,
         [](FollowedPair& p) { ASSERT_TRUE(p.session().saveProject(p.scratch / "Elsewhere" / "Trip.json")); }},
        // With the media in the project's folder, which reopens the project where they moved.
        {ProjectChange::rename, WorkFate::stopped, true, [](FollowedPair& p) { p.rename("Alps"); }},
        {ProjectChange::copyMedia, WorkFate::stopped, true, [](FollowedPair& p) { p.copyMedia(); }},
        // Undo of the trim whose follow runs: the section before it is lined up already.
        {ProjectChange::undo, WorkFate::stopped, true, [](FollowedPair& p) { p.trimAndUndo(); }},
    };
    ASSERT_EQ(rows.size(), testing::kProjectChanges.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(testing::nameOf(row.change)));
        FollowedPair p(row.change == ProjectChange::rename);
        const std::size_t before = row.change == ProjectChange::undo ? 1 : 0;
        row.make(p);
        const Follow running = p.follows.at(before);
        const std::optional<RideAlignment> kept = p.preview->alignment();

        EXPECT_EQ(running.stopped(), row.fate == WorkFate::stopped);
        running.land();
        if (row.fate == WorkFate::lands) {
            EXPECT_EQ(p.preview->alignment(), running.result());
            EXPECT_TRUE(p.preview->alignmentCurrent());
        } else {
            EXPECT_EQ(p.preview->alignment(), kept) << "nothing of it lands";
        }

        const auto a = p.model.item(p.model.compareAID());
        const auto b = p.model.item(p.model.compareBID());
        ASSERT_EQ(a && b, row.keepsPair);
        if (!row.keepsPair) {
            EXPECT_FALSE(p.preview->alignment());
            continue;
        }
        EXPECT_EQ(p.model.rides().size(), 2u);
        EXPECT_NE(a, b);
        // The pair as it is now is lined up by its own follow, or by the alignment it already has.
        p.scheduler.advance(ComparePreview::kRealignPause);
        if (!p.preview->alignmentCurrent()) {
            ASSERT_GT(p.follows.size(), before + 1);
            const Follow& again = p.follows.back();
            EXPECT_EQ(again.a, a->id());
            EXPECT_EQ(again.b, b->id());
            again.land();
        }
        EXPECT_TRUE(p.preview->alignmentCurrent());
        EXPECT_EQ(p.preview->alignment()->aEnd, a->clipEnd());
        if (row.change == ProjectChange::undo) {
            EXPECT_EQ(p.follows.size(), 2u) << "no follow for the undone trim";
        }
    }
}

}  // namespace
}  // namespace quarrow::app
