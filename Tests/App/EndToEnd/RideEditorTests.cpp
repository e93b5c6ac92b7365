// The ride editor in the real window: a project opened in the Edit workspace, its strip zoomed and in trim
// mode by the launch options, shows the ride at its In point and changes nothing in the file.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Command.h"
#include "Support/Fixtures.h"

#include <QImage>
#include <QString>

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

bool black(QRgb pixel) { return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) <= 3; }

/// The picture inside the preview: the preview is the one area of the window painted pure black, and the
/// picture is what is not black within it.
std::optional<QRect> pictureRect(const QImage& image) {
    // Rows and columns holding a long run of pure black belong to the preview's margins.
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = black(image.pixel(x, y)) ? run + 1 : 0;
            if (run >= 40) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x - run + 1);
                right = std::max(right, x);
            }
        }
    }
    if (bottom < 0) return std::nullopt;
    for (int x = left; x < image.width() && black(image.pixel(x, top)); ++x) right = std::max(right, x);
    const QRect preview(QPoint(left, top), QPoint(right, bottom));
    int pTop = preview.bottom() + 1, pBottom = -1, pLeft = preview.right() + 1, pRight = -1;
    for (int y = preview.top(); y <= preview.bottom(); ++y) {
        for (int x = preview.left(); x <= preview.right(); ++x) {
            if (black(image.pixel(x, y))) continue;
            pTop = std::min(pTop, y);
            pBottom = std::max(pBottom, y);
            pLeft = std::min(pLeft, x);
            pRight = std::max(pRight, x);
        }
    }
    if (pBottom < 0) return std::nullopt;
    return QRect(QPoint(pLeft, pTop), QPoint(pRight, pBottom));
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
                                        "--snapshot-delay=3", "--quit"},
                                       kRunTimeout, scratch.path());

    expectCleanExit(exit);
    EXPECT_EQ(bytesOf(file), before) << "the file is left as it was";
    const QImage snapshot(QString::fromStdString((scratch / "s.png").string()));
    ASSERT_FALSE(snapshot.isNull()) << ::testing::PrintToString(exit.lines);
    const auto rect = pictureRect(snapshot);
    ASSERT_TRUE(rect) << "no preview picture in the snapshot";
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
