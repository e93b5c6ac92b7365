// The timeline workspace in the real window: a project whose timeline holds ride and photo clips opens in
// it, and the preview plays the montage from the moment the launch options put the playhead on, through
// a slow-motion clip's warp.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "App/EndToEnd/PictureMatch.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Render/ClipEffects.h"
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

// Of the camera's frames at `seconds`, the one the snapshot's preview picture correlates best with, and
// every score for the message.
struct BestFrame {
    double seconds = -1;
    std::string scores;
};
BestFrame bestFrame(const QImage& snapshot, const fs::path& camera, const std::vector<double>& seconds,
                    const ScratchDirectory& scratch) {
    BestFrame found;
    const auto rect = pictureRect(snapshot);
    if (!rect) return found;
    const std::vector<double> shown = greyValues(snapshot.copy(*rect));
    double best = -2;
    for (const double time : seconds) {
        const double score = correlation(shown, ffmpegGrey(camera, "-ss " + std::to_string(time), "",
                                                           scratch / ("frame-" + std::to_string(time) + ".gray")));
        found.scores += " " + std::to_string(time) + " s: " + std::to_string(score);
        if (score > best) {
            best = score;
            found.seconds = time;
        }
    }
    return found;
}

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
    ASSERT_TRUE(pictureRect(snapshot)) << "no preview picture named in the snapshot: "
                                       << snapshot.text("Pictures").toStdString();
    const BestFrame best = bestFrame(snapshot, camera, {2.0, 7.0}, scratch);
    EXPECT_EQ(best.seconds, 7.0) << "the montage's second 7 is ride second 7; correlations" << best.scores;
}

TEST(EndToEnd, TheTimelinePlayheadShowsTheRideMomentOfASlowMotionClipsWarp) {
    const fs::path camera = sharedFixture("camera/max-heromode.mp4");
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path project = scratch / "project";
    fs::create_directories(project);
    ProjectDocument document;
    RideEntry ride;
    ride.paths = {camera.string()};
    document.rides.push_back(ride);
    // Ride 1–9 s with ride 2–5 s at half speed: montage 0–1 s is ride 1–2 s, 1–7 s is ride 2–5 s, and
    // montage second 7 is ride second 5, where the clip unwarped would be at ride second 8.
    ClipEffects effects;
    effects.speeds.push_back(SpeedChange(base::Uuid::random(), 2, 5, 0.5, 0));
    document.timeline = {ClipEntry::forRide(0, 1, 9, std::nullopt, std::nullopt, effects)};
    const fs::path file = project / "p.json";
    document.write(file);
    const std::string before = bytesOf(file);

    const EditorExit exit = editor.run({"--open", file.string(), "--timeline", "--select-clip=1", "--playhead=7",
                                        "--snapshot", "s.png", "--snapshot-delay=10", "--quit"},
                                       kRunTimeout, scratch.path());

    expectCleanExit(exit);
    EXPECT_EQ(bytesOf(file), before) << "the file is left as it was";
    const QImage snapshot(QString::fromStdString((scratch / "s.png").string()));
    ASSERT_FALSE(snapshot.isNull()) << ::testing::PrintToString(exit.lines);
    ASSERT_TRUE(pictureRect(snapshot)) << "no preview picture named in the snapshot: "
                                       << snapshot.text("Pictures").toStdString();
    const BestFrame best = bestFrame(snapshot, camera, {5.0, 8.0}, scratch);
    EXPECT_EQ(best.seconds, 5.0) << "the warp puts ride second 5 at montage second 7; correlations" << best.scores;
}

}  // namespace
}  // namespace quarrow::testing
