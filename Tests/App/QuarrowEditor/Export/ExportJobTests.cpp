#include "Export/ExportJob.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RunningWork.h"
#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/ScriptedWriter.h"
#include "Support/WaitFor.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using quarrow::testing::ScratchDirectory;
using testing::waitFor;

// A file that cannot be opened reads as an empty string, so comparing with the expected text also
// fails when the file is missing.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Succeeds at once with an empty composition, which leaves the outcome of the export to the writer
// alone.
BuiltComposition nothingToBuild(const ExportPreset&, std::stop_token) { return {}; }

// One export of the model fixture, watched by a listener of its own.
struct JobFixture : testing::ModelFixture {
    ScratchDirectory dir;
    testing::ScriptedWriter standIn;
    // Held by pointer so that a test can destroy it while the export runs.
    std::unique_ptr<QObject> listener = std::make_unique<QObject>();
    std::vector<double> reports;
    // Empty until the end callback has run; most tests wait on it.
    std::optional<ExportEnd> end;
    ExportRun run;

    void start(ExportBuilder make = nothingToBuild, ExportWriter writer = {}) {
        run = startExport(
            model, ExportPreset::defaultPreset(), target(), std::move(make), listener.get(),
            [this](double fraction) { reports.push_back(fraction); }, [this](const ExportEnd& e) { end = e; },
            writer ? std::move(writer) : standIn.writer());
    }
    fs::path target() const { return dir / "Ride.mp4"; }
};

TEST(ExportJob, IsListedAsRunningWorkUntilItHasWrittenItsFile) {
    JobFixture f;
    f.start();
    // Checked with no wait in between: the job is in the table by the time startExport returns.
    ASSERT_EQ(RunningWork::of(f.model).count(WorkKind::videoExport), 1u);
    {
        const auto registered = RunningWork::of(f.model).find(WorkKind::videoExport, f.run.id);
        ASSERT_TRUE(registered);
        EXPECT_THAT(registered->writes, ::testing::ElementsAre(f.target()));
    }
    EXPECT_EQ(RunningWork::of(f.model).runningWork(), std::vector<std::string>{"rendering a video"});
    ASSERT_TRUE(waitFor([&] { return !f.reports.empty(); }));
    EXPECT_EQ(f.reports.back(), 0.25);
    // The revision counts finished files, so it stays at 0 while the writer is held.
    EXPECT_EQ(f.model.exportsRevision(), 0);

    f.standIn.release();
    ASSERT_TRUE(waitFor([&] { return f.end.has_value(); }));
    EXPECT_EQ(f.end->kind, ExportEnd::Kind::written);
    EXPECT_EQ(f.reports.back(), 1);
    EXPECT_EQ(contentOf(f.target()), "video");
    EXPECT_TRUE((RunningWork::of(f.model).count(WorkKind::videoExport) == 0));
    EXPECT_TRUE(RunningWork::of(f.model).runningWork().empty());
    EXPECT_EQ(f.model.exportsRevision(), 1);
}

// Two sheets exporting the same preset at once: the second must not pick the name the first is writing.
TEST(ExportJob, HoldsItsTargetFromTheStartUntilItEnds) {
    // runningExportTargets() takes no model: the held names are asked for across the whole
    // program.
    JobFixture f;
    EXPECT_FALSE(runningExportTargets().contains(f.target()));
    f.start();
    EXPECT_TRUE(runningExportTargets().contains(f.target()));
    f.standIn.release();
    ASSERT_TRUE(waitFor([&] { return f.end.has_value(); }));
    EXPECT_FALSE(runningExportTargets().contains(f.target()));
}

// Each row lets one stage throw. Neither row calls release(), so the end has to come from the
// failure itself.
TEST(ExportJob, AFailureOfTheBuilderOrTheWriterEndsItWithTheReason) {
    const struct {
        const char* name;
        ExportBuilder make;
        ExportWriter writer;
        const char* want;
    } rows[] = {
        {"builder",
         [](const ExportPreset&, std::stop_token) -> BuiltComposition {
             // This error's text arrives with "Export failed: " in front, while the writer's plain
             // runtime_error below arrives word for word.
             throw QuarrowError::exportFailed("cannot create video track");
         },
         {},
         "Export failed: cannot create video track"},
        {"writer", nothingToBuild,
         [](const BuiltComposition&, const ExportPreset&, const fs::path&, const base::NumberedName&,
            const std::function<void(double)>&,
            std::stop_token) -> fs::path { throw std::runtime_error("/exports/Ride.mp4: cannot create the file"); },
         "/exports/Ride.mp4: cannot create the file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture for each row, so that the revision and the table start from nothing.
        JobFixture f;
        f.start(row.make, row.writer);
        ASSERT_TRUE(waitFor([&] { return f.end.has_value(); }));
        EXPECT_EQ(f.end->kind, ExportEnd::Kind::failed);
        EXPECT_EQ(f.end->error, row.want);
        EXPECT_TRUE((RunningWork::of(f.model).count(WorkKind::videoExport) == 0));
        EXPECT_EQ(f.model.exportsRevision(), 0);
    }
}

// Stopped through the model's table, as quitting stops it. What stands at the file's name then may be a video
// another export has just finished there: it stays.
TEST(ExportJob, ACancelledExportRemovesNothingAtItsName) {
    JobFixture f;
    f.start();
    // The first report proves that the writer is at work before the other file is put at its name.
    ASSERT_TRUE(waitFor([&] { return !f.reports.empty(); }));
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // export is stopped.
    std::ofstream(f.target()) << "another export's video";
    RunningWork::of(f.model).find(WorkKind::videoExport, f.run.id)->stop();
    ASSERT_TRUE(waitFor([&] { return f.end.has_value(); }));
    EXPECT_EQ(f.end->kind, ExportEnd::Kind::cancelled);
    EXPECT_EQ(contentOf(f.target()), "another export's video");
    EXPECT_TRUE((RunningWork::of(f.model).count(WorkKind::videoExport) == 0));
    EXPECT_EQ(f.model.exportsRevision(), 0);
}

TEST(ExportJob, AReportArrivingAfterTheEndIsDropped) {
    JobFixture f;
    f.start();
    ASSERT_TRUE(waitFor([&] { return !f.reports.empty(); }));
    // Cancels through the run's own task, the other way to stop a job besides the entry in the
    // table.
    f.run.task.cancel();
    ASSERT_TRUE(waitFor([&] { return f.end.has_value(); }));
    const auto before = f.reports;

    f.standIn.reportLate(0.75);
    // The expected result is that nothing happens, which waitFor cannot wait for. Running the
    // queued events by hand gives a late report its chance to arrive before the comparison.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.reports, before);
}

// The sheet that started it may close (or its window go) while it runs: it still ends, leaves the table and
// counts its file, only telling nobody.
TEST(ExportJob, OutlivesItsListener) {
    JobFixture f;
    f.start();
    ASSERT_TRUE(waitFor([&] { return !f.reports.empty(); }));
    f.listener.reset();
    f.standIn.release();
    // `end` stays empty without a listener, so the table is what tells that the job is over.
    ASSERT_TRUE(waitFor([&] { return (RunningWork::of(f.model).count(WorkKind::videoExport) == 0); }));
    EXPECT_EQ(f.model.exportsRevision(), 1);
    EXPECT_EQ(contentOf(f.target()), "video");
    EXPECT_FALSE(f.end.has_value());
    // Only the report from before the listener went; the closing report of 1 reaches nobody.
    EXPECT_EQ(f.reports, std::vector<double>{0.25});
}

}  // namespace
}  // namespace quarrow::app
