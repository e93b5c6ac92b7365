#pragma once

// Comparing the editor's preview picture in a snapshot with what ffmpeg decodes from the same file: both in
// grey at a small size, scored by their correlation.

#include "Support/Command.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::testing::picture {

inline constexpr int kWidth = 64;
inline constexpr int kHeight = 36;

inline std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

/// `file` as ffmpeg decodes it with the input options `input` and the filters `filters` before the scaling
/// to the comparison size, in grey; `out` is a scratch file.
inline std::vector<double> ffmpegGrey(const std::filesystem::path& file, const std::string& input,
                                      const std::string& filters, const std::filesystem::path& out) {
    runCommand("ffmpeg -v error -y " + input + " -i " + quoted(file) + " -frames:v 1 -vf " + filters + "scale=" +
               std::to_string(kWidth) + ":" + std::to_string(kHeight) + " -f rawvideo -pix_fmt gray " + quoted(out));
    const std::string bytes = bytesOf(out);
    std::vector<double> values;
    for (const char c : bytes) values.push_back(static_cast<unsigned char>(c));
    return values;
}

/// Where the preview's picture is drawn in a snapshot: the editor writes each player's picture rectangle
/// into the PNG ("Pictures"), so the picture is found by the view's geometry, whatever its edges show.
inline std::optional<QRect> pictureRect(const QImage& snapshot) {
    const QStringList pictures = snapshot.text(QStringLiteral("Pictures")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (pictures.size() != 1) return std::nullopt;
    const QStringList numbers = pictures.front().split(QLatin1Char(','));
    if (numbers.size() != 4) return std::nullopt;
    const QRect rect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    if (rect.isEmpty() || !snapshot.rect().contains(rect)) return std::nullopt;
    return rect;
}

inline std::vector<double> greyValues(const QImage& picture) {
    const QImage small = picture.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    std::vector<double> values;
    for (int y = 0; y < kHeight; ++y) {
        const uchar* line = small.constScanLine(y);
        for (int x = 0; x < kWidth; ++x) values.push_back(line[x]);
    }
    return values;
}

inline double correlation(const std::vector<double>& a, const std::vector<double>& b) {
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

}  // namespace quarrow::testing::picture
