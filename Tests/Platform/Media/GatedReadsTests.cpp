#include "MediaFixtures.h"
#include "Platform/Foundation/FileGate.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/Thumbnailer.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace quarrow::media {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using Verdict = base::FileGate::Verdict;

/// Has `asset`'s gate tell the file at its place by its first picture, as a project tells a chapter by its own media.
void judgeByPicture(const std::shared_ptr<const Asset>& asset) {
    const auto noted = asset->firstTrack(TrackKind::video)->firstSample;
    asset->gate()->setJudge([noted](const fs::path& file, std::stop_token stop) {
        const auto opened = Asset::open(file, stop);
        const Track* found = opened->firstTrack(TrackKind::video);
        return found && found->firstSample == noted ? Verdict::same : Verdict::another;
    });
}

/// A clip with pictures and sound, its tracks in the order asked: "va" (picture first) or "av".
fs::path withSound(const fs::path& folder, const std::string& name, const std::string& order, const char* clip) {
    const fs::path made = folder / name;
    const std::string maps = order == "va" ? "-map 1:v -map 0:a" : "-map 0:a -map 1:v";
    testing::runCommand("ffmpeg -nostdin -v error -y -i '" + fixture("tone.m4a").string() + "' -i '" +
                        fixture(clip).string() + "' " + maps + " -c copy -shortest '" + made.string() + "'");
    return made;
}

void copyOver(const fs::path& from, const fs::path& to) {
    // In place, as `cp` writes: the same file, other bytes.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Every reader of an asset opens its file through the asset's gate: another recording in its place is never
// decoded as this one, whichever way it came there and whatever its tracks are, while a remux of the same recording
// reads on.
TEST(GatedReads, EveryReaderRefusesAnotherRecordingInItsFilesPlace) {
    testing::prepare({"count-25.mp4", "faststart.mp4", "count-2997.mov", "tone.m4a"});
    const quarrow::testing::ScratchDirectory scratch;
    const fs::path other = withSound(scratch.path(), "other.mov", "va", "count-2997.mov");
    // Its sound first: a reader that took the picture's track id of the file it opened would get the sound.
    const fs::path reordered = withSound(scratch.path(), "reordered.mov", "av", "count-2997.mov");
    const fs::path ride = withSound(scratch.path(), "ride.mp4", "va", "count-25.mp4");
    // The same samples in another container.
    const fs::path remuxed = withSound(scratch.path(), "remuxed.mov", "va", "count-25.mp4");

    struct Change {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool another;
    };
    const Change changes[] = {
        {"the same recording remuxed", [&](const fs::path& file) { copyOver(remuxed, file); }, false},
        {"another recording copied over it", [&](const fs::path& file) { copyOver(other, file); }, true},
        {"another renamed over it",
         [&](const fs::path& file) {
             fs::copy_file(other, scratch / "renamed.mov", fs::copy_options::overwrite_existing);
             fs::rename(scratch / "renamed.mov", file);
         },
         true},
        {"another with its tracks in another order", [&](const fs::path& file) { copyOver(reordered, file); }, true},
    };
    struct Reader {
        const char* name;
        std::function<void(const std::shared_ptr<const Asset>&)> read;
    };
    const Reader readers[] = {
        {"pictures", [](const auto& asset) { VideoFrameReader(asset).frame(0.5); }},
        {"sound", [](const auto& asset) { AudioReader(asset).readAll(); }},
        {"thumbnails",
         [](const auto& asset) {
             Thumbnailer(asset, {64, 64}).image(0.5);
         }},
    };
    for (const Change& change : changes) {
        for (const Reader& reader : readers) {
            SCOPED_TRACE(std::string(change.name) + ", " + reader.name);
            const fs::path file = scratch / "GX010045.MP4";
            fs::remove(file);
            fs::copy_file(ride, file);
            const auto asset = Asset::open(file);
            judgeByPicture(asset);
            reader.read(asset);
            change.make(file);
            if (change.another) {
                EXPECT_THROW(reader.read(asset), base::AnotherFileError);
                EXPECT_EQ(asset->gate()->look(), base::FileGate::State::refused);
            } else {
                EXPECT_NO_THROW(reader.read(asset));
            }
        }
    }
}

// A read under way looks at its file again at least once a second: another recording copied over it mid-read stops
// the read there, with the gate's error, not the decoder's noise; and the end of a long read asks once more.
TEST(GatedReads, AReadUnderWayStopsWithinASecondOfAnotherRecordingReplacingItsFile) {
    testing::prepare({"count-25.mp4", "count-2997.mov"});
    const quarrow::testing::ScratchDirectory scratch;
    const fs::path file = scratch / "GX010045.MP4";
    fs::copy_file(fixture("count-25.mp4"), file);
    const auto asset = Asset::open(file);
    judgeByPicture(asset);
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    asset->gate()->setClockForTesting([&] { return now; });

    VideoFrameReader reader(asset);
    ASSERT_TRUE(reader.next());
    copyOver(fixture("count-2997.mov"), file);
    ASSERT_TRUE(reader.next()) << "within the second, the read goes on";
    now += std::chrono::milliseconds(1001);
    EXPECT_THROW(
        {
            for (int frame = 0; frame < 100; ++frame) reader.next();
        },
        base::AnotherFileError);

    Composition composition;
    const auto fresh = Asset::open(fixture("count-25.mp4"));
    composition.addTrack(TrackKind::video)
        ->insertTimeRange(TimeRange(MediaTime(), fresh->duration()), *AssetTrack::first(fresh, TrackKind::video),
                          MediaTime());
    EXPECT_NO_THROW(composition.admitSources());
    Composition over;
    over.addTrack(TrackKind::video)
        ->insertTimeRange(TimeRange(MediaTime(), asset->duration()), *AssetTrack::first(asset, TrackKind::video),
                          MediaTime());
    EXPECT_THROW(over.admitSources(), base::AnotherFileError);
}

}  // namespace
}  // namespace quarrow::media
