#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/MediaGate.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "Export/ExportJob.h"
#include "Export/Views/ExportSheet.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/WaitFor.h"
#include "TimelineWorkspace/TimelineViewRules.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::waitFor;

// Hidden buttons are passed over, so a match is one the sheet currently offers; null when there is
// none.
QPushButton* button(const ExportSheet& sheet, const QString& title) {
    for (auto* button : sheet.findChildren<QPushButton*>())
        if (button->text() == title && button->isVisibleTo(&sheet)) return button;
    return nullptr;
}

// An export refused because another recording was copied over one of the timeline's rides left the sheet reading
// "2 clips" while Export wrote what was left. The sheet now says which ride left the video and shows what it makes
// now before it makes it; once nothing is left, it exports nothing.
TEST(TimelineExport, ASheetThatLostARideSaysSoAndShowsWhatItMakesNow) {
    testing::ModelFixture f;
    const quarrow::testing::ScratchDirectory dir;
    // Keeps whatever the project saves inside the scratch folder, so this has to come before the
    // session is first asked for.
    f.model.settings().setProjectsFolder(dir / "Projects");
    ProjectSession::of(f.model);
    quarrow::testing::CameraChapter made;
    made.seconds = 3;
    made.rate = "25";
    const fs::path first = dir / "GX010045.MP4";
    const fs::path second = dir / "GX010046.MP4";
    quarrow::testing::writeCameraChapter(first, made);
    // The second recording gets another look and a later start, so that the two files differ as
    // rides.
    made.look = 90;
    made.firstSecondOfDay += 300;
    quarrow::testing::writeCameraChapter(second, made);
    const auto a = f.addRide(Ride::load({first}))->id();
    const auto b = f.addRide(Ride::load({second}))->id();
    // Clips of 2 s and 1 s: the length that reaches the writer tells which of them went into the
    // video.
    f.model.setTimeline({testing::clipOf(a, 0, 2), testing::clipOf(b, 0, 1)});

    QWidget window;
    window.resize(900, 900);
    window.show();
    testing::RecordingDesktop desktop;
    // A guarded pointer, which turns null should the sheet be deleted.
    QPointer<ExportSheet> sheet = openExportSheet(&window, f.model, timelineExport(f.model), &desktop);
    sheet->setRemake(timelineRemake(f.model));
    // Negative means that nothing was written, as no real length is below zero. It is atomic
    // because the writer may run on another thread than the test.
    std::atomic<double> written{-1};
    sheet->setWriterForTesting([&](const BuiltComposition& built, const ExportPreset&, const fs::path& to,
                                   const base::NumberedName&, const std::function<void(double)>&, std::stop_token) {
        written = built.duration;
        std::ofstream(to) << "video";
        return to;
    });
    EXPECT_THAT(sheet->caption().toStdString(), HasSubstr("2 clips"));
    EXPECT_EQ(sheet->lostText(), std::nullopt);

    // The file changes after the sheet has counted two clips, so only the check made on export can
    // find it out.
    quarrow::testing::overwriteWithAnotherScene(first, made);
    QTest::mouseClick(button(*sheet, "Export"), Qt::LeftButton);
    // Waits for both the end of the attempt and the ride's removal from the model, since the
    // checks below read the results of both.
    ASSERT_TRUE(waitFor([&] { return !sheet->isExporting() && f.model.item(a) == nullptr; }));
    EXPECT_THAT(sheet->error().value_or(""), HasSubstr("the video was not exported"));
    EXPECT_EQ(written, -1) << "nothing was made";
    EXPECT_THAT(sheet->caption().toStdString(), HasSubstr("1 clip")) << "what it makes now";
    EXPECT_THAT(sheet->lostText().value_or(""),
                HasSubstr("is kept aside by the project now, and this video leaves it out"));
    EXPECT_EQ(f.model.errorTitle(), "A ride's file changed");

    // The same button now succeeds, with only the second ride's clip from 0 to 1 s.
    QTest::mouseClick(button(*sheet, "Export"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !sheet->isExporting(); }));
    EXPECT_EQ(sheet->error(), std::nullopt);
    EXPECT_DOUBLE_EQ(written, 1) << "the one clip left, as the sheet said";

    // The last ride goes too: nothing is left to export, and Return no longer exports.
    quarrow::testing::overwriteWithAnotherScene(second, made);
    bool kept = false;
    // This time the loss is found by a recheck outside the sheet, not by an export. The callback
    // gives false for a ride that no longer passes, so the flag is inverted.
    MediaGate::of(f.model).recheck({b}, [&](bool result, const std::string&) { kept = !result; });
    ASSERT_TRUE(waitFor([&] { return kept; }));
    EXPECT_THAT(sheet->lostText().value_or(""), HasSubstr("nothing is left to export"));
    EXPECT_FALSE(button(*sheet, "Export")->isEnabled());
    written = -1;
    // Called directly because a disabled button ignores clicks; start itself has to refuse as
    // well.
    sheet->start();
    EXPECT_FALSE(sheet->isExporting());
    sheet->close();
}

}  // namespace
}  // namespace quarrow::app
