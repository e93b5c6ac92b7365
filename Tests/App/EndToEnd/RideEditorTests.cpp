// The ride editor in the real window: a project opened in the Edit workspace, its strip zoomed and in trim
// mode by the launch options, shows the ride at its In point and changes nothing in the file.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "App/EndToEnd/PictureMatch.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Command.h"
#include "Support/Fixtures.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;

using namespace picture;

/// The camera's own frame at `seconds`, as ffmpeg decodes it, in grey at the comparison size.
std::vector<double> ffmpegFrame(const fs::path& file, double seconds, const fs::path& scratch) {
    return ffmpegGrey(file, "-ss " + std::to_string(seconds), "",
                      scratch / ("frame-" + std::to_string(seconds) + ".gray"));
}

TEST(EndToEnd, EditorOpensTheRideAtItsInPointZoomedAndInTrimMode) {
    const fs::path camera = sharedFixture("camera/max-heromode.mp4");
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path project = scratch / "project";
    fs::create_directories(project);
    ProjectDocument document;
    RideEntry ride;
    ride.paths = {camera.string()};
    ride.clipStart = 4;
    ride.clipEnd = 8;
    document.rides.push_back(ride);
    const fs::path file = project / "p.json";
    document.write(file);
    const std::string before = bytesOf(file);

    const EditorExit exit = editor.run({"--open", file.string(), "--edit", "--zoom=4", "--trim", "--snapshot", "s.png",
                                        // Long enough for a sanitized build on two busy cores to show the frame.
                                        "--snapshot-delay=8", "--quit"},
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
    for (const double seconds : {0.0, 4.0, 8.0}) {
        const double score = correlation(shown, ffmpegFrame(camera, seconds, scratch.path()));
        scores += " " + std::to_string(seconds) + " s: " + std::to_string(score);
        if (score > best) {
            best = score;
            bestTime = seconds;
        }
    }
    EXPECT_EQ(bestTime, 4.0) << "the preview shows the In point; correlations" << scores;
}

}  // namespace
}  // namespace quarrow::testing
