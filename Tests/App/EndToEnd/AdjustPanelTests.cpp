// The Adjust tab in the real window: a look picked by launch option is saved with the project, and with the
// before/after divider on, the picture left of it keeps the camera's colours while the right turns grey.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Render/ImageLook.h"
#include "Support/Fixtures.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

namespace fs = std::filesystem;

/// The preview's picture in a snapshot, from the rectangle the editor writes into the PNG.
std::optional<QRect> pictureRect(const QImage& snapshot) {
    const QStringList pictures = snapshot.text(QStringLiteral("Pictures")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (pictures.size() != 1) return std::nullopt;
    const QStringList numbers = pictures.front().split(QLatin1Char(','));
    if (numbers.size() != 4) return std::nullopt;
    const QRect rect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    if (rect.isEmpty() || !snapshot.rect().contains(rect)) return std::nullopt;
    return rect;
}

/// A band of the picture between two fractions of its width, in its middle third of height: clear of the
/// divider at the centre and of the widgets in the corners.
QImage band(const QImage& snapshot, const QRect& picture, double from, double to) {
    const int left = picture.left() + static_cast<int>(picture.width() * from);
    const int right = picture.left() + static_cast<int>(picture.width() * to);
    const int top = picture.top() + picture.height() / 3;
    return snapshot.copy(QRect(left, top, right - left, picture.height() / 3)).convertToFormat(QImage::Format_RGB32);
}

/// The mean spread between a pixel's largest and smallest channel: 0 for grey.
double colourfulness(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
        }
    }
    return sum / std::max(1, image.width() * image.height());
}

/// The mean difference per channel between two pictures of one size.
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * std::max(1, a.width() * a.height()));
}

TEST(EndToEnd, MonoLookIsSavedAndShowsRightOfTheDivider) {
    const fs::path camera = sharedFixture("camera/max-heromode.mp4");
    const ScratchDirectory scratch;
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

    // The brief pause of a person's look is 3 s; a sanitized build on busy cores needs longer to show a frame.
    const auto snapshotOf = [&](const std::string& name, std::vector<std::string> extra) {
        EditorRun editor(scratch / ("home-" + name));
        std::vector<std::string> arguments = {"--open", file.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const std::vector<std::string> rest = {"--before-after",       "--inspector", "adjust",
                                               "--adjust-group=Level", "--snapshot",  name + ".png",
                                               "--snapshot-delay=8",   "--quit"};
        arguments.insert(arguments.end(), rest.begin(), rest.end());
        const EditorExit exit = editor.run(arguments, kRunTimeout, scratch.path());
        expectCleanExit(exit);
        return QImage(QString::fromStdString((scratch / (name + ".png")).string()));
    };
    const QImage mono = snapshotOf("mono", {"--look", "mono", "--save-as", (project / "q.json").string()});
    const QImage plain = snapshotOf("plain", {});

    const ProjectDocument saved = ProjectDocument::read(project / "q.json");
    ASSERT_TRUE(saved.look.has_value());
    EXPECT_EQ(*saved.look, ImageLook::named("mono")->adjustments);

    ASSERT_FALSE(mono.isNull());
    ASSERT_FALSE(plain.isNull());
    const auto monoRect = pictureRect(mono);
    const auto plainRect = pictureRect(plain);
    ASSERT_TRUE(monoRect && plainRect) << mono.text("Pictures").toStdString();
    ASSERT_EQ(*monoRect, *plainRect);

    const double right = colourfulness(band(mono, *monoRect, 0.6, 0.8));
    const double left = colourfulness(band(mono, *monoRect, 0.2, 0.4));
    const double plainLeft = colourfulness(band(plain, *plainRect, 0.2, 0.4));
    EXPECT_LT(right, 3) << "the right half is grey";
    EXPECT_GT(plainLeft, 10) << "the camera's picture has colour to keep";
    EXPECT_NEAR(left, plainLeft, plainLeft * 0.1) << "the left half keeps the camera's colours";
    EXPECT_LT(meanDifference(band(mono, *monoRect, 0.2, 0.4), band(plain, *plainRect, 0.2, 0.4)), 6);
}

}  // namespace
}  // namespace quarrow::testing
