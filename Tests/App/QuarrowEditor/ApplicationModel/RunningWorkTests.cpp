/*
 * Checks the register of running work: how tasks enter and leave it, how they are stopped, and
 * which of them hold off a change to the project or quitting. A task stays registered through the
 * ticket that add() returns, so the tests end work by resetting tickets. Waiting for work to end
 * goes by the fixture's scheduler, whose time the tests advance by hand.
 */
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

// The test keeps its own pointer to the state it hands to a TaskHandle, so it can still see the
// stop request after the handle has left the map.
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
    // The writer gets just the id of the post. It is called once for each pending save, in no
    // promised order, and the saves are still stopped and taken off the map.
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
    // The stop callback only notes its kind and leaves the ticket alone. A task asked to stop
    // therefore stays registered until the test resets its ticket, as work does that needs time to
    // wind up.
    const auto task = [&](WorkKind kind) { return work.add(kind, [&stopped, kind] { stopped.push_back(kind); }); };
    auto render = task(WorkKind::postRender);
    auto exporting = task(WorkKind::videoExport);
    auto copy = task(WorkKind::mediaCopy);
    auto second = task(WorkKind::mediaCopy);
    // This ticket and the next are held to the end of the test, so the callback at the end can
    // come only if engine readings and imports do not count.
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
    // Tickets are shared: the copy below stands for the same task, which is counted once and
    // leaves the register when both are gone.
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
    // A second render of the same kind, so that four tasks run but the sentence has three reasons.
    // The phrase passed to refusal() becomes its ending.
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

// Copy Media's start is refused by the open project's engine work, a reading and a retune alike (both land a
// ride's reading), and by its own copies and reopen; nothing else holds it off.
TEST(RunningWork, CopyMediasStartIsRefusedByTheProjectsEngineWorkAndItsOwnCopies) {
    const std::vector<std::pair<WorkKind, WorkVerdict>> cases = {
        {WorkKind::engineReading, WorkVerdict::refuse}, {WorkKind::engineRetune, WorkVerdict::refuse},
        {WorkKind::mediaCopy, WorkVerdict::refuse},     {WorkKind::reopen, WorkVerdict::refuse},
        {WorkKind::importLoad, WorkVerdict::goesOn},    {WorkKind::linkPass, WorkVerdict::goesOn},
        {WorkKind::postRender, WorkVerdict::goesOn},    {WorkKind::keeping, WorkVerdict::goesOn},
    };
    for (const auto& [kind, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        // A fresh model for each kind, so that decide(), which weighs the work registered, sees
        // this one task and must agree with its verdict.
        ModelFixture f;
        f.model.setProjectURL(f.model.settings().projectsFolder() / "Trip" / "Trip.json");
        auto& work = RunningWork::of(f.model);
        const auto task = work.add(kind);
        EXPECT_EQ(work.verdict(*task, ProjectChange::copyMedia), expected);
        const auto decision = work.decide(ProjectChange::copyMedia);
        EXPECT_EQ(decision.refused(), expected == WorkVerdict::refuse);
        // Work of a project left behind holds off nothing.
        f.model.nextProjectGeneration();
        // The ticket is still held, so the task is still registered. Its verdict changes because
        // the model has moved on to another project generation than the one it was added in.
        EXPECT_EQ(work.verdict(*task, ProjectChange::copyMedia), WorkVerdict::goesOn);
    }
}

// Copy Media's reopen is named in the quit question with the copies, and quitting waits for it to end rather
// than stopping it; a rename waiting to reopen is neither named nor waited for.
TEST(RunningWork, QuittingNamesAndWaitsForAReopenThatItFinishes) {
    for (const bool finishes : {true, false}) {
        SCOPED_TRACE(finishes ? "Copy Media's reopen" : "a rename's reopen");
        ModelFixture f;
        auto& work = RunningWork::of(f.model);
        bool stopped = false;
        RunningTask reopening;
        reopening.kind = WorkKind::reopen;
        reopening.quitFinishes = finishes;
        reopening.stop = [&] { stopped = true; };
        auto ticket = work.add(reopening);
        EXPECT_EQ(work.runningWork(),
                  finishes ? std::vector<std::string>{"copying media into the project"} : std::vector<std::string>{});
        int ended = 0;
        work.stopRunningWork([&] { ++ended; });
        // The flag quitFinishes turns both answers round. When set, the task is not stopped and
        // the end waits for its ticket; when not, it is stopped and the end comes while the ticket
        // is still held.
        EXPECT_EQ(stopped, !finishes);
        f.scheduler.advance(0.5);
        EXPECT_EQ(ended, finishes ? 0 : 1);
        ticket.reset();
        f.scheduler.advance(0.1);
        // Both cases meet at one call: the awaited reopen has now ended, and for the other the
        // ticket's going must not bring a second call.
        EXPECT_EQ(ended, 1);
    }
}

}  // namespace
}  // namespace quarrow::app
