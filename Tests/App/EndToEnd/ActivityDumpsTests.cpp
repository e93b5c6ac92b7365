// The placing and ride dumps of a run: a clip lined up by hand with an imported track, checked in the
// dump lines and in the saved copy of the project.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "Support/Fixtures.h"

#include <QColor>
#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The "line up a clip" scenario: "--test-place=30" moves the track 30 s from where the clip's clock puts
// it, correcting the track's time (a clip with GPS time) or the camera's clock (without), and the ride dump
// six seconds later shows the clip on the track.
TEST(EndToEnd, AClipPlacedByHandThirtySecondsFromItsClockIsLinkedAndDumped) {
    const fs::path camera = sharedFixture("camera/max-heromode.mp4");
    const fs::path track = sharedFixture("activities/gpx/cerknicko-jezero.gpx");
    const auto ride = Ride::load({camera});
    const auto signal = ActivityAligner::signal(*ride, 0);
    const Activity activity = ActivityFile::load(track);
    ASSERT_TRUE(signal.clockStart) << "the camera file has a clock";
    const double clock = *signal.clockStart - activity.start;

    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path copy = editor.projectsFolder() / "L" / "c.json";
    const EditorExit exit = editor.run(
        {"--new-project", "L", "--import", camera.string() + "," + track.string(), "--test-place=30", "--dump-rides",
         "--align-data", "--save-as", copy.string(), "--snapshot", "s.png", "--snapshot-delay=3", "--quit"},
        kRunTimeout);
    expectCleanExit(exit);

    const std::string link = base::formatted("%.1f manual clock=%.1f", clock + 30, clock + 30);
    const auto rides = linesWith(exit, "RIDE ");
    ASSERT_EQ(rides.size(), 2u) << ::testing::PrintToString(exit.lines);
    EXPECT_THAT(rides[0], StartsWith("RIDE " + ride->name() + " link=" + link + " correction="));
    EXPECT_THAT(rides[0], HasSubstr(std::string(" gps=") + (ride->series()->isValid() ? "true" : "false")));
    EXPECT_THAT(rides[1], StartsWith("RIDE " + ride->name() + " activity=" + activity.name +
                                     base::formatted(" offset=%.1f motion=", clock + 30)));
    const auto activities = linesWith(exit, "ACTIVITY ");
    ASSERT_EQ(activities.size(), 1u);
    EXPECT_THAT(activities[0], StartsWith("ACTIVITY " + activity.name + " shift="));
    ASSERT_EQ(linesWith(exit, "WIDGETS ").size(), 1u);
    // The placing dump comes before the ride dump.
    const auto at = [&](const std::string& line) { return std::find(exit.lines.begin(), exit.lines.end(), line); };
    EXPECT_LT(at(activities[0]), at(rides[1]));

    ASSERT_TRUE(fs::exists(copy)) << ::testing::PrintToString(exit.lines);
    const ProjectDocument document = ProjectDocument::fromJson(base::parseJson(textOf(copy)));
    ASSERT_EQ(document.rides.size(), 1u);
    ASSERT_EQ(document.activities.size(), 1u);
    EXPECT_EQ(document.rides[0].activity, 0);
    ASSERT_TRUE(document.rides[0].alignment);
    EXPECT_EQ(document.rides[0].alignment->method, ActivityAlignment::Method::manual);
    EXPECT_NEAR(document.rides[0].alignment->offset, clock + 30, 1e-6);
    EXPECT_EQ(document.rides[0].alignment->clockOffset, document.rides[0].alignment->offset);
    if (signal.clockIsGPS) {
        // The clip's clock is right: the track moves 30 s earlier.
        EXPECT_NEAR(document.activities[0].timeShift.value_or(0), -30, 1e-6);
        EXPECT_NEAR(document.rides[0].clockCorrection.value_or(0), 0, 1e-6);
        EXPECT_THAT(activities[0], StartsWith("ACTIVITY " + activity.name + " shift=-30.0 start="));
    } else {
        EXPECT_NEAR(document.rides[0].clockCorrection.value_or(0), 30, 1e-6);
        EXPECT_NEAR(document.activities[0].timeShift.value_or(0), 0, 1e-6);
    }

    // The snapshot is the Align Data sheet, drawing the camera's curve in blue and the track's in green.
    const QImage sheet(QString::fromStdString((editor.home() / "s.png").string()));
    ASSERT_FALSE(sheet.isNull()) << ::testing::PrintToString(linesWith(exit, "snapshot: "));
    EXPECT_NEAR(sheet.width(), 740, 40);
    int blue = 0;
    int green = 0;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() > 100 && c.green() < 170) ++blue;
            if (c.green() > 170 && c.red() < 100 && c.blue() < 130) ++green;
        }
    }
    EXPECT_GT(blue, 20);
    EXPECT_GT(green, 20);
}

}  // namespace
}  // namespace quarrow::testing
