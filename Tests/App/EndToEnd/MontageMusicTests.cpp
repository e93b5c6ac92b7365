// A montage given a song from the command line: the song and its beat-snapped cuts are saved with the
// timeline, and the window is drawn whole; a post of it then renders the montage as snapped, with the song.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "App/EndToEnd/PostRuns.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Fixtures.h"

#include <QImage>
#include <QString>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <numeric>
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

TEST(EndToEnd, ASongGivenWithBeatCutsIsSavedWithTheTimelineAndPlaysUnderItsRenderedPost) {
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    // The folder carries the file's base name, so it is the project folder and holds "Publish".
    const fs::path project = scratch / "p";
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

    // Run B: a YouTube post of the timeline, rendered; the run is ended once the post records its video.
    const RenderRun render =
        renderPostRun(editor, {"--open", file.string(), "--new-posts", "youtube", "--render-post", "--quit"}, project,
                      scratch.path());
    ASSERT_EQ(render, RenderRun::rendered);
    const fs::path video = postFolders(project).front() / "video.mp4";

    // The montage's length as the beat snapper makes it: the ride clip may play on to the video's end, the
    // photos as long as needed; every cut is a plain cut, so the lengths add up.
    const auto rideLength = Ride::load({sharedFixture("camera/max-heromode.mp4")})->duration();
    std::vector<double> lengths;
    std::vector<double> available;
    std::vector<ClipTransition> transitions;
    for (std::size_t i = 0; i < timeline.clips.size(); ++i) {
        const ClipEntry& clip = timeline.clips[i];
        lengths.push_back(clip.duration());
        available.push_back(i == 0 ? rideLength - clip.start : std::numeric_limits<double>::infinity());
        transitions.push_back(clip.transition.value_or(timeline.transition));
        ASSERT_TRUE(transitions.back().isCut());
    }
    const auto snapped = MusicBed::load(song).snap(lengths, available, transitions, timeline.music->settings);
    const double expected = std::accumulate(snapped.begin(), snapped.end(), 0.0);
    const auto picture = probeStream(video, "v:0");
    EXPECT_NEAR(std::stod(picture.at("duration")), expected, 1 / frameRate(picture.at("avg_frame_rate")));
    // The song plays from the start: the first second is not silent.
    const auto peak = peakVolume(video, 1.0);
    ASSERT_TRUE(peak) << "no sound in " << video;
    EXPECT_GT(*peak, -40.0);
}

}  // namespace
}  // namespace quarrow::testing
