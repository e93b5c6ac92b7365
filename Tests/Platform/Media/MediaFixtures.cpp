#include "MediaFixtures.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Support/Fixtures.h"

#include <array>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace quarrow::media::testing {
namespace {

// The bar pattern of the index clips (Tests/Fixtures/README.md).
const std::string kPattern =
    "format=yuv420p,geq=lum='if(lt(Y,32),if(mod(floor(N/pow(2,floor(X/16))),2),235,16),16)':cb=128:cr=128";
const std::string kSine = " -f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=2\"";
const std::string kStereoTone =
    "-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=1.5\" "
    "-f lavfi -i \"sine=frequency=660:sample_rate=44100:duration=1.5\" "
    "-filter_complex \"[0:a][1:a]amerge=inputs=2\" -c:a ";
const std::string kColour =
    "-f lavfi -i \"color=c=black:s=16x16:r=25:d=0.04,format=yuv420p,geq=lum=100:cb=90:cr=170\" -c:v libx264 -qp 0 ";

std::string clip(const std::string& rate, const std::string& seconds) {
    return "-f lavfi -i \"color=c=black:s=128x64:r=" + rate + ":d=" + seconds + "," + kPattern + "\"";
}

const std::filesystem::path& folder() {
    static const quarrow::testing::ScratchDirectory dir;
    return dir.path();
}

void ffmpeg(const std::string& arguments, const std::string& output) {
    runCommand("ffmpeg -nostdin -v error -y " + arguments + " '" + (folder() / output).string() + "'");
}

void copyStart(const std::filesystem::path& from, const std::string& to, std::size_t bytes) {
    base::writeFileAtomically(folder() / to, base::readFile(from).substr(0, bytes));
}

// How each fixture is made, by name.
const std::map<std::string, std::function<void(const std::string&)>, std::less<>>& recipes() {
    static const std::map<std::string, std::function<void(const std::string&)>, std::less<>> all = [] {
        std::map<std::string, std::function<void(const std::string&)>, std::less<>> r;
        r["count-25.mp4"] = [](const std::string& out) {
            ffmpeg(clip("25", "2") + kSine + " -c:v libx264 -preset veryfast -qp 12 -g 12 -bf 2 -c:a aac", out);
        };
        r["count-2997.mov"] = [](const std::string& out) {
            ffmpeg(clip("30000/1001", "2") + kSine +
                       " -c:v libx265 -preset ultrafast -x265-params log-level=error:qp=12:keyint=15:bframes=2"
                       " -tag:v hvc1 -c:a aac",
                   out);
        };
        r["count-5994.mp4"] = [](const std::string& out) {
            ffmpeg(clip("60000/1001", "2") + " -c:v libx264 -preset veryfast -qp 12 -g 30 -bf 3", out);
        };
        r["rotated-source.mp4"] = [](const std::string& out) {
            ffmpeg(clip("25", "1") + " -c:v libx264 -preset veryfast -qp 12", out);
        };
        // FFmpeg 5.1 writes a display matrix only when it copies a stream; its "rotate" tag counts
        // counter-clockwise, so "rotate=270" gives the matrix (0, 1, −1, 0): shown turned 90° clockwise.
        for (const int clockwise : {90, 180, 270}) {
            r["rotated-" + std::to_string(clockwise) + ".mp4"] = [clockwise](const std::string& out) {
                ffmpeg("-i '" + fixture("rotated-source.mp4").string() +
                           "' -c copy -metadata:s:v:0 rotate=" + std::to_string((360 - clockwise) % 360),
                       out);
            };
        }
        r["vfr.mp4"] = [](const std::string& out) {
            ffmpeg("-f lavfi -i \"color=c=black:s=128x64:r=25:d=1.2," + kPattern +
                       ",settb=1/1000,setpts='N*40-gte(N,10)*(N-10)*20+gte(N,20)*(N-20)*13'\""
                       " -fps_mode passthrough -c:v libx264 -preset veryfast -qp 12 -g 8 -video_track_timescale 1000",
                   out);
        };
        r["faststart.mp4"] = [](const std::string& out) {
            ffmpeg(clip("25", "4") + " -c:v libx264 -preset veryfast -qp 12 -g 12 -movflags +faststart", out);
        };
        r["truncated.mp4"] = [](const std::string& out) {
            const auto whole = fixture("faststart.mp4");
            copyStart(whole, out, std::filesystem::file_size(whole) * 6 / 10);
        };
        r["head-only.mp4"] = [](const std::string& out) { copyStart(fixture("count-25.mp4"), out, 4096); };
        const std::pair<const char*, const char*> tones[] = {
            {"m4a", "aac"},        {"mp3", "libmp3lame"}, {"aac", "aac"},   {"wav", "pcm_s16le"},
            {"aiff", "pcm_s16be"}, {"caf", "pcm_s16be"},  {"flac", "flac"},
        };
        for (const auto& [extension, codec] : tones) {
            r[std::string("tone.") + extension] = [codec = std::string(codec)](const std::string& out) {
                ffmpeg(kStereoTone + codec, out);
            };
        }
        r["protected.m4a"] = [](const std::string& out) {
            // A protected purchase differs from a plain song in its renamed sample entry and its
            // encrypted samples; the renamed entry is what marks it.
            std::string bytes = base::readFile(fixture("tone.m4a"));
            bytes.replace(bytes.find("mp4a"), 4, "drms");
            base::writeFileAtomically(folder() / out, bytes);
        };
        r["sine-1000.m4a"] = [](const std::string& out) {
            ffmpeg("-f lavfi -i \"sine=frequency=1000:sample_rate=48000:duration=4\" -c:a aac -b:a 192k", out);
        };
        r["colour-709.mp4"] = [](const std::string& out) {
            ffmpeg(kColour + "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv", out);
        };
        r["colour-601.mp4"] = [](const std::string& out) {
            ffmpeg(kColour + "-colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m -color_range tv",
                   out);
        };
        r["colour-709-full.mp4"] = [](const std::string& out) {
            ffmpeg(kColour + "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range pc", out);
        };
        return r;
    }();
    return all;
}

}  // namespace

std::filesystem::path fixture(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_future<void>, std::less<>> made;  // guarded by mutex
    const auto recipe = recipes().find(name);
    if (recipe == recipes().end()) throw std::invalid_argument("no fixture named " + std::string(name));
    std::promise<void> promise;
    std::shared_future<void> done;
    bool mine = false;
    {
        const std::lock_guard lock(mutex);
        auto found = made.find(name);
        if (found == made.end()) {
            found = made.emplace(std::string(name), promise.get_future().share()).first;
            mine = true;
        }
        done = found->second;
    }
    if (mine) {
        try {
            recipe->second(std::string(name));
            promise.set_value();
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }
    done.get();
    return folder() / name;
}

void prepare(std::initializer_list<std::string_view> names) {
    std::vector<std::future<std::filesystem::path>> jobs;
    for (const std::string_view name : names) jobs.push_back(std::async(std::launch::async, fixture, name));
    for (auto& job : jobs) job.get();
}

const std::vector<std::string>& toneExtensions() {
    static const std::vector<std::string> extensions = {"m4a", "mp3", "aac", "wav", "aiff", "caf", "flac"};
    return extensions;
}

std::vector<int> vfrFrameTimesMs() {
    std::vector<int> times;
    for (int n = 0; n < 30; ++n) times.push_back(n * 40 - (n >= 10) * (n - 10) * 20 + (n >= 20) * (n - 20) * 13);
    return times;
}

int shownIndex(const VideoFrame& frame, int rotation) {
    constexpr double kWidth = 128, kHeight = 64;
    // The green channel of the displayed pixel that shows stored point (x, y).
    const auto level = [&](double x, double y) {
        double u = x / kWidth, v = y / kHeight;
        if (rotation == 90) u = 1 - y / kHeight, v = x / kWidth;
        if (rotation == 180) u = 1 - x / kWidth, v = 1 - y / kHeight;
        if (rotation == 270) u = y / kHeight, v = 1 - x / kWidth;
        const int px = std::min(frame.width() - 1, static_cast<int>(u * frame.width()));
        const int py = std::min(frame.height() - 1, static_cast<int>(v * frame.height()));
        return frame.row(py)[4 * px + 1];
    };
    if (level(64, 48) > 60) return -1;
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int value = level(16 * bit + 8, 16);
        if (value > 60 && value < 190) return -1;
        if (value >= 190) index |= 1 << bit;
    }
    return index;
}

}  // namespace quarrow::media::testing
