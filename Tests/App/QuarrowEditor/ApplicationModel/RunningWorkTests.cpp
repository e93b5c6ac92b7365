#include "ApplicationModel/RunningWork.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "Support/ModelSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quarrow::app {
namespace {

using ::testing::IsEmpty;
using testing::ModelFixture;
using ::testing::UnorderedElementsAre;

std::shared_ptr<TaskHandle::State> running() { return std::make_shared<TaskHandle::State>(); }

TEST(RunningWork, PendingPostSavesEndAndGoThroughTheWriterAWorkspaceRegistered) {
    ModelFixture f;
    auto& work = RunningWork::of(f.model);
    const auto a = base::Uuid::random();
    const auto b = base::Uuid::random();
    const auto first = running();
    work.postSaveTasks()[a] = TaskHandle(first);
    work.savePendingPosts();
    EXPECT_TRUE(first->stop.stop_requested()) << "without a writer a pending save is only ended";
    EXPECT_THAT(work.postSaveTasks(), IsEmpty());

    std::vector<base::Uuid> written;
    work.setPostWriter([&](const base::Uuid& id) { written.push_back(id); });
    const auto second = running();
    const auto third = running();
    work.postSaveTasks()[a] = TaskHandle(second);
    work.postSaveTasks()[b] = TaskHandle(third);
    work.savePendingPosts();
    EXPECT_THAT(written, UnorderedElementsAre(a, b));
    EXPECT_TRUE(second->stop.stop_requested() && third->stop.stop_requested());
    EXPECT_THAT(work.postSaveTasks(), IsEmpty());
}

TEST(RunningWork, StoppingAsksEveryTaskToStopAndEndsOnceTheRendersExportsAndCopiesHaveLeft) {
    ModelFixture f;
    auto& work = RunningWork::of(f.model);
    std::vector<WorkKind> stopped;
    const auto task = [&](WorkKind kind) { return work.add(kind, [&stopped, kind] { stopped.push_back(kind); }); };
    auto render = task(WorkKind::postRender);
    auto exporting = task(WorkKind::videoExport);
    auto copy = task(WorkKind::mediaCopy);
    auto second = task(WorkKind::mediaCopy);
    const auto engine = task(WorkKind::engineReading);
    const auto load = task(WorkKind::importLoad);
    f.model.setEngineJobs({EngineJob{base::Uuid::random(), "Enduro loop", {}, 0}});

    int ended = 0;
    work.stopRunningWork([&] { ++ended; });
    EXPECT_THAT(stopped, UnorderedElementsAre(WorkKind::postRender, WorkKind::videoExport, WorkKind::mediaCopy,
                                              WorkKind::mediaCopy, WorkKind::engineReading, WorkKind::importLoad));
    EXPECT_THAT(f.model.engineJobs(), IsEmpty());
    EXPECT_EQ(ended, 0);

    // The tasks leave the register as they end; engine readings and imports are not waited for.
    render.reset();
    exporting.reset();
    copy.reset();
    f.scheduler.advance(0.1);
    EXPECT_EQ(ended, 0) << "the second copy still runs";
    second.reset();
    f.scheduler.advance(0.1);
    EXPECT_EQ(ended, 1);
    f.scheduler.advance(10);
    EXPECT_EQ(ended, 1) << "once";
}

TEST(RunningWork, ATaskIsRegisteredUntilItsLastTicketGoes) {
    ModelFixture f;
    auto& work = RunningWork::of(f.model);
    const auto revision = f.model.workRevision();
    auto ticket = work.add(WorkKind::mediaCopy);
    auto copy = ticket;
    EXPECT_EQ(work.count(WorkKind::mediaCopy), 1u);
    EXPECT_GT(f.model.workRevision(), revision) << "what shows the work asks again";
    ticket.reset();
    EXPECT_EQ(work.count(WorkKind::mediaCopy), 1u);
    copy.reset();
    EXPECT_EQ(work.count(WorkKind::mediaCopy), 0u);
    EXPECT_THAT(work.tasks(), IsEmpty());
}

// A change's refusal says what runs, each kind once, in a sentence.
TEST(RunningWork, ARefusalNamesWhatRuns) {
    ModelFixture f;
    f.model.setProjectURL(f.model.settings().projectsFolder() / "Trip" / "Trip.json");
    auto& work = RunningWork::of(f.model);
    const auto folder = f.model.settings().projectFolder(f.model.projectURL());
    RunningTask render;
    render.kind = WorkKind::postRender;
    render.writes = {folder / "Publish" / "Day 1"};
    const auto first = work.add(render);
    const auto second = work.add(render);
    RunningTask copy;
    copy.kind = WorkKind::mediaCopy;
    copy.writes = {folder / "media"};
    const auto copying = work.add(copy);
    const auto reading = work.add(WorkKind::engineReading);
    const auto decision = work.decide(ProjectChange::rename);
    EXPECT_EQ(decision.refusal("rename the project"),
              "Wait until the videos have rendered, the media is copied and the engine sound is read, then rename "
              "the project.");
}

}  // namespace
}  // namespace quarrow::app
