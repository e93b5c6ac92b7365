// The timeline workspace in the real window: a project whose timeline holds ride and photo clips opens in
// it, and the preview plays the montage from the moment the launch options put the playhead on.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "App/EndToEnd/PictureMatch.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using namespace picture;

TEST(EndToEnd, TheTimelineWorkspaceShowsTheMontageAtTheLaunchPlayhead) {
    const fs::path camera = sharedFixture("camera/max-heromode.mp4");
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path project = scratch / "project";
    fs::create_directories(project);
    ProjectDocument document;
    RideEntry ride;
    ride.paths = {camera.string()};
    document.rides.push_back(ride);
    PhotoEntry photo;
    photo.path = sharedFixture("photos/Canon_40D.jpg").string();
    document.photos.push_back(photo);
    // Ride 1–4 s, the photo for 3 s, ride 6–9 s: montage second 7 is ride second 7.
    document.timeline = {ClipEntry::forRide(0, 1, 4), ClipEntry::forPhoto(0, 3), ClipEntry::forRide(0, 6, 9)};
    const fs::path file = project / "p.json";
    document.write(file);
    const std::string before = bytesOf(file);

    const EditorExit exit =
        editor.run({"--open", file.string(), "--timeline", "--select-clip=3", "--playhead=7", "--snapshot", "s.png",
                    // The playhead moves 4 s after the workspace shows; a sanitized build needs the rest.
                    "--snapshot-delay=10", "--quit"},
                   kRunTimeout, scratch.path());

    expectCleanExit(exit);
    EXPECT_EQ(bytesOf(file), before) << "the file is left as it was";
    const QImage snapshot(QString::fromStdString((scratch / "s.png").string()));
    ASSERT_FALSE(snapshot.isNull()) << ::testing::PrintToString(exit.lines);
    const auto rect = pictureRect(snapshot);
    ASSERT_TRUE(rect) << "no preview picture named in the snapshot: " << snapshot.text("Pictures").toStdString();
    const std::vector<double> shown = greyValues(snapshot.copy(*rect));

    double best = -2;
    double bestTime = -1;
    std::string scores;
    for (const double seconds : {2.0, 7.0}) {
        const double score = correlation(shown, ffmpegGrey(camera, "-ss " + std::to_string(seconds), "",
                                                           scratch / ("frame-" + std::to_string(seconds) + ".gray")));
        scores += " " + std::to_string(seconds) + " s: " + std::to_string(score);
        if (score > best) {
            best = score;
            bestTime = seconds;
        }
    }
    EXPECT_EQ(bestTime, 7.0) << "the montage's second 7 is ride second 7; correlations" << scores;
}

}  // namespace
}  // namespace quarrow::testing
