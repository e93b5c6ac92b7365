#pragma once

#include "Support/Command.h"
#include "Support/FixtureCache.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Small pictures for the photo tests, made by independent tools: the `ffmpeg` command encodes JPEG and PNG,
// `heif-enc` HEIC, and `exiv2` writes the metadata. Each is listed in Tests/Fixtures/README.md. The encoded
// pictures are made once per build tree and copied to the path asked for (`copyCachedFile`), where a test may
// change them.
namespace quarrow::testing::photos {

struct Colour {
    std::uint8_t red, green, blue;
};

constexpr Colour kRed{255, 0, 0};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kWhite{255, 255, 255};

inline std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    text += path.string();
    text += "'";
    return text;
}

/// A binary PPM of `width` × `height` whose quarters are red (top left), green (top right), blue (bottom
/// left) and white (bottom right), so that each turn and mirror of it puts another colour in a corner.
inline void writeQuadrantsPPM(const std::filesystem::path& path, int width, int height) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const Colour colour = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
            out.put(static_cast<char>(colour.red))
                .put(static_cast<char>(colour.green))
                .put(static_cast<char>(colour.blue));
        }
    }
}

/// The quarters picture as `path`, a JPEG (".jpg") or PNG (".png") encoded by ffmpeg.
inline std::filesystem::path quadrants(const std::filesystem::path& path, int width, int height) {
    const auto ppm = std::filesystem::path(path).replace_extension(".ppm");
    writeQuadrantsPPM(ppm, width, height);
    return copyCachedFile(path, "ffmpeg -nostdin -v error -y -i \"$in1\" -q:v 2 \"$out\"", {ppm});
}

/// A picture encoded by ffmpeg from one of its generated sources (`-f lavfi -i <source>`), one frame.
inline std::filesystem::path generated(const std::filesystem::path& path, const std::string& source,
                                       const std::string& options = "-q:v 2") {
    return copyCachedFile(
        path, "ffmpeg -nostdin -v error -y -f lavfi -i \"" + source + "\" -frames:v 1 " + options + " \"$out\"");
}

/// An 8 × 8 picture of one pixel's bytes in ffmpeg's pixel format `format`, encoded by ffmpeg with
/// `options` (a PNG keeps the format, so the file holds exactly these bytes).
inline std::filesystem::path flat(const std::filesystem::path& path, const std::string& format,
                                  const std::vector<std::uint8_t>& pixel, const std::string& options = "") {
    const auto raw = std::filesystem::path(path).replace_extension(".raw");
    std::ofstream out(raw, std::ios::binary);
    for (int i = 0; i < 64; ++i)
        out.write(reinterpret_cast<const char*>(pixel.data()), static_cast<std::streamsize>(pixel.size()));
    out.close();
    return copyCachedFile(
        path,
        "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt " + format + " -s 8x8 -i \"$in1\" " + options + " \"$out\"",
        {raw});
}

/// `source` encoded as HEIC by libheif's `heif-enc` (x265), keeping the EXIF of a JPEG source.
inline std::filesystem::path heic(const std::filesystem::path& path, const std::filesystem::path& source) {
    return copyCachedFile(path, "heif-enc -q 90 -o \"$out\" \"$in1\"", {source});
}

/// Runs the `exiv2` command's modify commands ("set Exif.Image.Orientation 6") on `path`, one -M each.
inline void setMetadata(const std::filesystem::path& path, const std::vector<std::string>& commands) {
    std::string command = "exiv2 -q";
    for (const auto& each : commands) command += " -M'" + each + "'";
    runCommand(command + " " + quoted(path));
}

/// The first `fraction` of the bytes of `source`, written as `path`.
inline std::filesystem::path truncated(const std::filesystem::path& path, const std::filesystem::path& source,
                                       double fraction) {
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quarrow::testing::photos
