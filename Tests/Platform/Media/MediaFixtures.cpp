/*
 * Builds the clips and sound files that media tests ask for by name, and reads back the frame
 * index drawn in the clips. A name leads to a recipe, which runs at most once per process, and
 * concurrent callers wait on one shared future. Recipes either run ffmpeg through the cache or
 * patch the bytes of another fixture, which they get through the same lookup. The drawn pattern
 * and the code that samples it must agree, as must the two copies of the variable frame times.
 */
#include "MediaFixtures.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Support/FixtureCache.h"
#include "Support/Fixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace quarrow::media::testing {
namespace {

// The bar pattern of the index clips (Tests/Fixtures/README.md).
const std::string kPattern =
    "format=yuv420p,geq=lum='if(lt(Y,32),if(mod(floor(N/pow(2,floor(X/16))),2),235,16),16)':cb=128:cr=128";
// Starts with a space because it is appended straight after the closing quote of a clip's input.
// Its 2 s match the clips it accompanies.
const std::string kSine = " -f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=2\"";
// Two mono sines merged into one stereo stream. The text ends at "-c:a ", so a codec name has to
// follow directly.
const std::string kStereoTone =
    "-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=1.5\" "
    "-f lavfi -i \"sine=frequency=660:sample_rate=44100:duration=1.5\" "
    "-filter_complex \"[0:a][1:a]amerge=inputs=2\" -c:a ";
// At 25 frames a second, 0.04 s is a single frame. The three colour fixtures share these samples
// and differ only in the tags appended.
const std::string kColour =
    "-f lavfi -i \"color=c=black:s=16x16:r=25:d=0.04,format=yuv420p,geq=lum=100:cb=90:cr=170\" -c:v libx264 -qp 0 ";

// The rate is text so that fractions such as 30000/1001 reach ffmpeg exactly. A width of 128 gives
// eight 16-pixel bars, so indexes stay unique below 256 frames; the longest clip here has 120.
std::string clip(const std::string& rate, const std::string& seconds) {
    return "-f lavfi -i \"color=c=black:s=128x64:r=" + rate + ":d=" + seconds + "," + kPattern + "\"";
}

// The folder is created on first use and shared by the whole process. Initialising a local static
// is thread-safe, which matters because prepare() runs recipes on several threads.
const std::filesystem::path& folder() {
    static const quarrow::testing::ScratchDirectory dir;
    return dir.path();
}

// Made once per build tree, in its fixture cache.
std::filesystem::path ffmpeg(const std::string& arguments, const std::string& output,
                             const std::vector<std::filesystem::path>& inputs = {}) {
    // The fixture's name is also its name in the cache. A command refers to its files as "$out"
    // and "$in1", the latter being the first of `inputs`.
    return quarrow::testing::cachedFile(output, "ffmpeg -nostdin -v error -y " + arguments + " \"$out\"", inputs);
}

// Cut and patched copies of cached files, quick to make: kept in the program's own folder.
std::filesystem::path written(const std::string& name, std::string_view bytes) {
    base::writeFileAtomically(folder() / name, bytes);
    return folder() / name;
}

std::filesystem::path copyStart(const std::filesystem::path& from, const std::string& to, std::size_t bytes) {
    // A length beyond the end of the file yields the whole file, since substr clamps it.
    return written(to, base::readFile(from).substr(0, bytes));
}

// A packet's place in its file, in bytes from the file's start.
struct Sample {
    std::size_t offset;
    std::size_t size;
};

// Where the packet of the keyframe shown at `seconds` lies in `file`, as ffprobe finds it.
Sample keyframeSample(const std::filesystem::path& file, double seconds) {
    // The time is parsed from decimal text, so it is compared with a tolerance of a microsecond,
    // far below the 40 ms between frames.
    for (auto& fields : videoPackets(file, "pts_time,pos,size,flags")) {
        if (fields["flags"].starts_with('K') && std::abs(std::stod(fields["pts_time"]) - seconds) < 1e-6)
            return {std::stoul(fields["pos"]), std::stoul(fields["size"])};
    }
    // Failing here keeps a changed encoder layout from quietly producing a fixture damaged in the
    // wrong place.
    throw std::runtime_error("no keyframe at " + std::to_string(seconds) + " s in " + file.string());
}

using Recipe = std::function<std::filesystem::path(const std::string&)>;

// How each fixture is made, by name.
const std::map<std::string, Recipe, std::less<>>& recipes() {
    // The initialiser only stores the lambdas. Calling fixture() directly in it, rather than
    // inside a recipe, would re-enter this static while it is still being initialised.
    static const std::map<std::string, Recipe, std::less<>> all = [] {
        std::map<std::string, Recipe, std::less<>> r;
        r["count-25.mp4"] = [](const std::string& out) {
            return ffmpeg(clip("25", "2") + kSine + " -c:v libx264 -preset veryfast -qp 12 -g 12 -bf 2 -c:a aac", out);
        };
        r["count-2997.mov"] = [](const std::string& out) {
            return ffmpeg(clip("30000/1001", "2") + kSine +
                              " -c:v libx265 -preset ultrafast -x265-params log-level=error:qp=12:keyint=15:bframes=2"
                              " -tag:v hvc1 -c:a aac",
                          out);
        };
        r["count-5994.mp4"] = [](const std::string& out) {
            return ffmpeg(clip("60000/1001", "2") + " -c:v libx264 -preset veryfast -qp 12 -g 30 -bf 3", out);
        };
        r["rotated-source.mp4"] = [](const std::string& out) {
            return ffmpeg(clip("25", "1") + " -c:v libx264 -preset veryfast -qp 12", out);
        };
        // FFmpeg 5.1 writes a display matrix only when it copies a stream; its "rotate" tag counts
        // counter-clockwise, so "rotate=270" gives the matrix (0, 1, −1, 0): shown turned 90° clockwise.
        for (const int clockwise : {90, 180, 270}) {
            // The angle is captured by value because the recipe runs long after the loop has
            // ended.
            r["rotated-" + std::to_string(clockwise) + ".mp4"] = [clockwise](const std::string& out) {
                // Turns the clockwise angle into the tag's counter-clockwise one: 90 becomes 270,
                // 180 stays, 270 becomes 90. Copying the stream keeps the stored pictures
                // unturned, so only the matrix differs.
                return ffmpeg("-i \"$in1\" -c copy -metadata:s:v:0 rotate=" + std::to_string((360 - clockwise) % 360),
                              out, {fixture("rotated-source.mp4")});
            };
        }
        // With a time base of 1/1000 the setpts values are milliseconds: frames come 40 ms apart
        // up to frame 10, 20 ms apart up to frame 20, then 33 ms apart. Passthrough keeps ffmpeg
        // from evening them out by repeating or dropping frames, and the track timescale of 1000
        // stores them exactly. vfrFrameTimesMs() repeats this formula, so change both together.
        r["vfr.mp4"] = [](const std::string& out) {
            return ffmpeg(
                "-f lavfi -i \"color=c=black:s=128x64:r=25:d=1.2," + kPattern +
                    ",settb=1/1000,setpts='N*40-gte(N,10)*(N-10)*20+gte(N,20)*(N-20)*13'\""
                    " -fps_mode passthrough -c:v libx264 -preset veryfast -qp 12 -g 8 -video_track_timescale 1000",
                out);
        };
        // Faststart puts the index before the samples, so the copies cut or zeroed further on
        // still open with a full index. The four seconds make 100 frames.
        r["faststart.mp4"] = [](const std::string& out) {
            return ffmpeg(clip("25", "4") + " -c:v libx264 -preset veryfast -qp 12 -g 12 -movflags +faststart", out);
        };
        r["truncated.mp4"] = [](const std::string& out) {
            const auto whole = fixture("faststart.mp4");
            return copyStart(whole, out, std::filesystem::file_size(whole) * 6 / 10);
        };
        // Its keyframes start every 12 frames; the one of frame 72 at 2.88 s.
        r["cut-before-keyframe.mp4"] = [](const std::string& out) {
            const auto whole = fixture("faststart.mp4");
            return copyStart(whole, out, keyframeSample(whole, 2.88).offset);
        };
        // The file keeps its length, so the sample offsets in its index still lie within it but
        // lead to zeros.
        r["zeroed-from-keyframe.mp4"] = [](const std::string& out) {
            const auto whole = fixture("faststart.mp4");
            std::string bytes = base::readFile(whole);
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(keyframeSample(whole, 2.88).offset), bytes.end(),
                      '\0');
            return written(out, bytes);
        };
        r["zeroed-keyframe.mp4"] = [](const std::string& out) {
            const auto whole = fixture("faststart.mp4");
            std::string bytes = base::readFile(whole);
            const auto [offset, size] = keyframeSample(whole, 2.88);
            // Only this packet is cleared; the frames after it keep their bytes but lose the
            // keyframe they are predicted from.
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), size, '\0');
            return written(out, bytes);
        };
        r["head-only.mp4"] = [](const std::string& out) { return copyStart(fixture("count-25.mp4"), out, 4096); };
        // Container extension and encoder for each tone. toneExtensions() lists the same
        // extensions and has to be kept in step.
        const std::pair<const char*, const char*> tones[] = {
            {"m4a", "aac"},        {"mp3", "libmp3lame"}, {"aac", "aac"},   {"wav", "pcm_s16le"},
            {"aiff", "pcm_s16be"}, {"caf", "pcm_s16be"},  {"flac", "flac"},
        };
        for (const auto& [extension, codec] : tones) {
            r[std::string("tone.") + extension] = [codec = std::string(codec)](const std::string& out) {
                return ffmpeg(kStereoTone + codec, out);
            };
        }
        r["protected.m4a"] = [](const std::string& out) {
            // A protected purchase differs from a plain song in its renamed sample entry and its
            // encrypted samples; the renamed entry is what marks it.
            std::string bytes = base::readFile(fixture("tone.m4a"));
            // Both names are four bytes long, so no box size or sample offset shifts. If the entry
            // were not found, replace() would throw instead of writing an unmarked file.
            bytes.replace(bytes.find("mp4a"), 4, "drms");
            return written(out, bytes);
        };
        r["sine-1000.m4a"] = [](const std::string& out) {
            return ffmpeg("-f lavfi -i \"sine=frequency=1000:sample_rate=48000:duration=4\" -c:a aac -b:a 192k", out);
        };
        r["colour-709.mp4"] = [](const std::string& out) {
            return ffmpeg(kColour + "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv", out);
        };
        r["colour-601.mp4"] = [](const std::string& out) {
            return ffmpeg(
                kColour + "-colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m -color_range tv", out);
        };
        r["colour-709-full.mp4"] = [](const std::string& out) {
            return ffmpeg(kColour + "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range pc", out);
        };
        return r;
    }();
    return all;
}

}  // namespace

std::vector<std::map<std::string, std::string>> videoPackets(const std::filesystem::path& file,
                                                             const std::string& entries) {
    // Without section names each packet is one line of pairs, such as
    // "pts_time=2.880000|pos=51200|flags=K__".
    std::istringstream lines(runCommand("ffprobe -v error -select_streams v -show_entries packet=" + entries +
                                        " -of compact=p=0 '" + file.string() + "'"));
    std::vector<std::map<std::string, std::string>> packets;
    for (std::string line; std::getline(lines, line);) {
        auto& fields = packets.emplace_back();
        std::istringstream pairs(line);
        for (std::string pair; std::getline(pairs, pair, '|');) {
            const auto equals = pair.find('=');
            // Splits at the first '=' only; a piece without one is skipped.
            if (equals != std::string::npos) fields[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
    }
    return packets;
}

std::filesystem::path fixture(std::string_view name) {
    static std::mutex mutex;
    // Failures stay here too: a recipe that threw is not retried, and later calls in this process
    // rethrow its exception.
    static std::map<std::string, std::shared_future<std::filesystem::path>, std::less<>> made;  // guarded by mutex
    const auto recipe = recipes().find(name);
    if (recipe == recipes().end()) throw std::invalid_argument("no fixture named " + std::string(name));
    std::promise<std::filesystem::path> promise;
    std::shared_future<std::filesystem::path> done;
    bool mine = false;
    {
        const std::lock_guard lock(mutex);
        auto found = made.find(name);
        if (found == made.end()) {
            // The first caller claims the name by storing the future before any work starts, so
            // later callers find it and wait.
            found = made.emplace(std::string(name), promise.get_future().share()).first;
            mine = true;
        }
        done = found->second;
    }
    // The recipe runs with the mutex released because it may call fixture() for its source;
    // holding the lock would deadlock there and also make unrelated fixtures wait for each other.
    if (mine) {
        try {
            promise.set_value(recipe->second(std::string(name)));
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }
    return done.get();
}

void prepare(std::initializer_list<std::string_view> names) {
    std::vector<std::future<std::filesystem::path>> jobs;
    // The views stay valid in the threads because every job has ended before this function
    // returns.
    for (const std::string_view name : names) jobs.push_back(std::async(std::launch::async, fixture, name));
    // Rethrows the first failure in list order. The futures left over come from std::async, so
    // destroying them still waits for their threads.
    for (auto& job : jobs) job.get();
}

const std::vector<std::string>& toneExtensions() {
    static const std::vector<std::string> extensions = {"m4a", "mp3", "aac", "wav", "aiff", "caf", "flac"};
    return extensions;
}

std::vector<int> vfrFrameTimesMs() {
    std::vector<int> times;
    // The comparisons count as 0 or 1, as gte() does in the recipe. Frame 10 falls at 400 ms,
    // frame 20 at 800 - 200 = 600 ms and frame 21 at 840 - 220 + 13 = 633 ms.
    for (int n = 0; n < 30; ++n) times.push_back(n * 40 - (n >= 10) * (n - 10) * 20 + (n >= 20) * (n - 20) * 13);
    return times;
}

int shownIndex(const VideoFrame& frame, int rotation) {
    constexpr double kWidth = 128, kHeight = 64;
    // The green channel of the displayed pixel that shows stored point (x, y).
    const auto level = [&](double x, double y) {
        // Positions are fractions of the displayed picture, so a frame scaled to another size
        // reads the same. Turned 90° clockwise, the stored top left corner (0, 0) lands at u = 1,
        // v = 0, the top right.
        double u = x / kWidth, v = y / kHeight;
        if (rotation == 90) u = 1 - y / kHeight, v = x / kWidth;
        if (rotation == 180) u = 1 - x / kWidth, v = 1 - y / kHeight;
        if (rotation == 270) u = y / kHeight, v = 1 - x / kWidth;
        // A fraction of exactly 1 would fall one pixel past the edge, hence the clamp.
        const int px = std::min(frame.width() - 1, static_cast<int>(u * frame.width()));
        const int py = std::min(frame.height() - 1, static_cast<int>(v * frame.height()));
        return frame.row(py)[4 * px + 1];
    };
    // The centre of the lower half must be dark, which rejects pictures that are bright there.
    if (level(64, 48) > 60) return -1;
    int index = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Samples the middle of each bar, away from edges that compression or scaling blurs. Index
        // 5 lights bars 0 and 2, read at x = 8 and x = 40, giving 1 + 4.
        const int value = level(16 * bit + 8, 16);
        // A level between dark and lit, as from two blended frames, is refused rather than
        // guessed.
        if (value > 60 && value < 190) return -1;
        if (value >= 190) index |= 1 << bit;
    }
    return index;
}

}  // namespace quarrow::media::testing
