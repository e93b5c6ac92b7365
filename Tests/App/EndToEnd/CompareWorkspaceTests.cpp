// The compare workspace in the real window: a project with two copies of the camera recording lined up by
// two marks opens in it with crop mode on, and both halves of the preview show the same moment.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "App/EndToEnd/PictureMatch.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"

#include <QImage>
#include <QString>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;
using namespace picture;
using ::testing::ElementsAre;

// The middle of one half of the picture: clear of the widgets in the corners and of the divider.
QImage halfMiddle(const QImage& picture, int half) {
    const int w = picture.width() / 2;
    const int h = picture.height();
    return picture.copy(half * w + w / 5, h / 5, w * 3 / 5, h * 3 / 5);
}

double spread(const std::vector<double>& values) {
    double mean = 0;
    for (const double v : values) mean += v;
    mean /= static_cast<double>(values.size());
    double sum = 0;
    for (const double v : values) sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(values.size()));
}

TEST(EndToEnd, TwoRidesComparedByMarksShowTheSameMomentSideBySide) {
    const fs::path camera = sharedFixture("camera/max-heromode.mp4");
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const fs::path project = scratch / "project";
    fs::create_directories(project);
    fs::copy_file(camera, project / "a.mp4");
    fs::copy_file(camera, project / "b.mp4");
    ProjectDocument document;
    RideEntry a;
    a.paths = {(project / "a.mp4").string()};
    a.clipStart = 2;
    RideEntry b;
    b.paths = {(project / "b.mp4").string()};
    document.rides = {a, b};
    CompareEntry compare;
    compare.a = 0;
    compare.b = 1;
    compare.names = {"A", "B"};
    compare.sync = RideAlignment::Method::manual;
    compare.marks = std::vector<SyncMark>{SyncMark(3, 3), SyncMark(8, 8)};
    compare.layout = "Side by side";
    document.compare = compare;
    const fs::path file = project / "p.json";
    document.write(file);
    const fs::path saved = project / "c.json";
    const fs::path png = scratch / "s.png";

    const EditorExit exit = editor.run(
        {"--open", file.string(), "--compare", "--crop", "--save-as", saved.string(), "--snapshot", png.string(),
         // The comparison is built after the alignment's and the build's pauses;
         // a sanitized build needs the rest.
         "--snapshot-delay=12", "--quit"},
        kRunTimeout, scratch.path());

    expectCleanExit(exit);
    ASSERT_TRUE(fs::exists(saved)) << ::testing::PrintToString(exit.lines);
    const ProjectDocument reread = ProjectDocument::read(saved);
    ASSERT_TRUE(reread.compare);
    EXPECT_EQ(reread.compare->a, 0);
    EXPECT_EQ(reread.compare->b, 1);
    ASSERT_TRUE(reread.compare->marks);
    ASSERT_EQ(reread.compare->marks->size(), 2u);
    EXPECT_EQ((*reread.compare->marks)[0].a, 3);
    EXPECT_EQ((*reread.compare->marks)[1].b, 8);
    EXPECT_EQ(reread.compare->layout, "Side by side");

    EXPECT_THAT(linesWith(exit, "snapshot: "), ElementsAre("snapshot: wrote " + png.string() + " 1280x760"));
    const QImage snapshot(QString::fromStdString(png.string()));
    ASSERT_FALSE(snapshot.isNull()) << ::testing::PrintToString(exit.lines);
    EXPECT_EQ(snapshot.size(), QSize(1280, 760));
    const auto rect = pictureRect(snapshot);
    ASSERT_TRUE(rect) << "no preview picture named in the snapshot: " << snapshot.text("Pictures").toStdString();
    const QImage picture = snapshot.copy(*rect);
    const auto left = greyValues(halfMiddle(picture, 0));
    const auto right = greyValues(halfMiddle(picture, 1));
    EXPECT_GT(spread(left), 8) << "ride A's half is flat";
    EXPECT_GT(spread(right), 8) << "ride B's half is flat";
    EXPECT_GT(correlation(left, right), 0.9) << "the marks line the copies up frame for frame";
}

}  // namespace
}  // namespace quarrow::testing
