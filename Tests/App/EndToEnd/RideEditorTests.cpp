// The ride editor in the real window: a project opened in the Edit workspace, its strip zoomed and in trim
// mode by the launch options, shows the ride at its In point and changes nothing in the file.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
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

constexpr int kWidth = 64;
constexpr int kHeight = 36;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const fs::path& path) {
    std::string text = "'";
    for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

/// The camera's own frame at `seconds`, as ffmpeg decodes it, in grey at the comparison size.
std::vector<double> ffmpegFrame(const fs::path& file, double seconds, const fs::path& scratch) {
    const fs::path out = scratch / ("frame-" + std::to_string(seconds) + ".gray");
    runCommand("ffmpeg -v error -y -ss " + std::to_string(seconds) + " -i " + quoted(file) + " -frames:v 1 -vf scale=" +
               std::to_string(kWidth) + ":" + std::to_string(kHeight) + " -f rawvideo -pix_fmt gray " + quoted(out));
    const std::string bytes = bytesOf(out);
    std::vector<double> values;
    for (const char c : bytes) values.push_back(static_cast<unsigned char>(c));
    return values;
}

/// Where the preview's picture is drawn in a snapshot: the editor writes each player's picture rectangle
/// into the PNG ("Pictures"), so the picture is found by the view's geometry, whatever its edges show.
std::optional<QRect> pictureRect(const QImage& snapshot) {
    const QStringList pictures = snapshot.text(QStringLiteral("Pictures")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (pictures.size() != 1) return std::nullopt;
    const QStringList numbers = pictures.front().split(QLatin1Char(','));
    if (numbers.size() != 4) return std::nullopt;
    const QRect rect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    if (rect.isEmpty() || !snapshot.rect().contains(rect)) return std::nullopt;
    return rect;
}

std::vector<double> greyValues(const QImage& picture) {
    const QImage small = picture.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    std::vector<double> values;
    for (int y = 0; y < kHeight; ++y) {
        const uchar* line = small.constScanLine(y);
        for (int x = 0; x < kWidth; ++x) values.push_back(line[x]);
    }
    return values;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.empty()) return -2;
    double meanA = 0, meanB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= a.size();
    meanB /= b.size();
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -2;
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
