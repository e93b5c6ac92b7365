// The photo editor in the real window: a photo imported into a new project opens in its editor, whose
// preview shows the photo upright as its EXIF orientation says.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "App/EndToEnd/PictureMatch.h"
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

TEST(EndToEnd, AnImportedPhotoOpensInThePhotoEditorShownUpright) {
    // Stored 600 × 450 with orientation 6: shown 450 × 600.
    const fs::path photo = sharedFixture("photos/portrait_6.jpg");
    const ScratchDirectory scratch;
    EditorRun editor(scratch / "home");
    const EditorExit exit =
        editor.run({"--new-project", (scratch / "P").string(), "--import", photo.string(), "--snapshot", "s.png",
                    // Long enough for a sanitized build on two busy cores to show the frame.
                    "--snapshot-delay=8", "--quit"},
                   kRunTimeout, scratch.path());

    expectCleanExit(exit);
    const QImage snapshot(QString::fromStdString((scratch / "s.png").string()));
    ASSERT_FALSE(snapshot.isNull()) << ::testing::PrintToString(exit.lines);
    const auto rect = pictureRect(snapshot);
    ASSERT_TRUE(rect) << "no preview picture named in the snapshot: " << snapshot.text("Pictures").toStdString();
    const std::vector<double> shown = greyValues(snapshot.copy(*rect));

    // The 16:9 output frame is filled from the middle of the picture. ffmpeg turns the JPEG by its EXIF
    // orientation unless told not to.
    const std::string fill = "crop=iw:iw*9/16,";
    const double upright = correlation(shown, ffmpegGrey(photo, "", fill, scratch / "upright.gray"));
    const double stored = correlation(shown, ffmpegGrey(photo, "-noautorotate", fill, scratch / "stored.gray"));
    EXPECT_GT(upright, 0.9) << "stored orientation: " << stored;
    EXPECT_GT(upright, stored + 0.3) << "upright " << upright << ", stored " << stored;
}

}  // namespace
}  // namespace quarrow::testing
