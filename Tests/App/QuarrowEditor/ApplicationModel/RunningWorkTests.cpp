#include "ApplicationModel/RunningWork.h"

#include "ApplicationModel/AppModel.h"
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

TEST(RunningWork, StoppingAsksEveryTaskToStopAndEndsOnceTheRendersExportsAndCopyHaveLeft) {
    ModelFixture f;
    auto& work = RunningWork::of(f.model);
    const auto render = running();
    const auto exporting = running();
    const auto copy = running();
    const auto engine = running();
    work.renderTasks()[base::Uuid::random()] = TaskHandle(render);
    work.exportTasks()[base::Uuid::random()] = TaskHandle(exporting);
    f.model.setCopyTask(TaskHandle(copy));
    f.model.setCopyStatus(CopyStatus{"a.mp4", 1, 1, 0});
    work.engineTask() = TaskHandle(engine);
    f.model.setEngineJobs({EngineJob{base::Uuid::random(), "Enduro loop", {}, 0}});

    int ended = 0;
    work.stopRunningWork([&] { ++ended; });
    EXPECT_TRUE(render->stop.stop_requested() && exporting->stop.stop_requested() && copy->stop.stop_requested() &&
                engine->stop.stop_requested());
    EXPECT_FALSE(work.engineTask()) << "engine work is not waited for";
    EXPECT_THAT(f.model.engineJobs(), IsEmpty());
    EXPECT_EQ(ended, 0);

    // The tasks take themselves out of their tables as they end.
    work.renderTasks().clear();
    work.exportTasks().clear();
    f.scheduler.advance(0.1);
    EXPECT_EQ(ended, 0) << "the copy still runs";
    f.model.setCopyStatus(std::nullopt);
    f.scheduler.advance(0.1);
    EXPECT_EQ(ended, 1);
    f.scheduler.advance(10);
    EXPECT_EQ(ended, 1) << "once";
}

}  // namespace
}  // namespace quarrow::app
