// A montage given a song from the command line: the song and its beat-snapped cuts are saved with the
// timeline, and the window is drawn whole.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"

#include <QImage>
#include <QString>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

bool flat(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return false;
    return true;
}

TEST(EndToEnd, ASongGivenWithBeatCutsIsSavedWithTheTimeline) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path project = scratch / "project";
    fs::create_directories(project);
    ProjectDocument document;
    RideEntry ride;
    ride.paths = {sharedFixture("camera/max-heromode.mp4").string()};
    document.rides.push_back(ride);
    for (const char* name : {"photos/Canon_40D.jpg", "photos/portrait_6.jpg"}) {
        PhotoEntry photo;
        photo.path = sharedFixture(name).string();
        document.photos.push_back(photo);
    }
    document.timeline = {ClipEntry::forRide(0, 1, 6), ClipEntry::forPhoto(0, 3), ClipEntry::forPhoto(1, 2.5)};
    const fs::path file = project / "p.json";
    document.write(file);
    const fs::path song = sharedFixture("music/vibe-ace.m4a");

    const EditorExit exit =
        editor.run({"--open", file.string(), "--music", song.string(), "--cut-on", "beat", "--save-as", file.string(),
                    "--snapshot", "a.png", "--snapshot-delay=2", "--quit"},
                   kRunTimeout, scratch.path());

    expectCleanExit(exit);
    const ProjectDocument saved = ProjectDocument::read(file);
    const auto timelines = saved.allTimelines();
    ASSERT_EQ(timelines.size(), 1u);
    const TimelineEntry& timeline = timelines.front();
    EXPECT_EQ(timeline.clips.size(), 3u);
    ASSERT_TRUE(timeline.music) << "no song saved; stdout: " << ::testing::PrintToString(exit.lines);
    EXPECT_EQ(fs::path(timeline.music->path), song);
    EXPECT_EQ(timeline.music->settings.snap, BeatSnap::beat);
    EXPECT_EQ(timeline.music->settings.offset, 0);

    const fs::path png = scratch / "a.png";
    EXPECT_THAT(linesWith(exit, "snapshot: "), ElementsAre("snapshot: wrote " + png.string() + " 1280x760"));
    const QImage snapshot(QString::fromStdString(png.string()));
    ASSERT_FALSE(snapshot.isNull());
    EXPECT_EQ(snapshot.size(), QSize(1280, 760));
    EXPECT_FALSE(flat(snapshot));
}

}  // namespace
}  // namespace quarrow::testing
