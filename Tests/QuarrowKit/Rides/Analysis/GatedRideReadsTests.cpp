#include "Platform/Foundation/FileGate.h"
#include "Platform/Foundation/FileReading.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Analysis/EngineSound.h"
#include "QuarrowKit/Rides/Analysis/RideSensorData.h"
#include "Support/Command.h"
#include "Support/Fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace quarrow {
namespace {

namespace fs = std::filesystem;

/// `other` written over `file` in place, its size made `file`'s and its times set back, as `cp` then `touch -r`
/// (or `rsync --inplace -t`) leave a file: only the change time tells.
void rewriteKeepingSizeAndTime(const fs::path& file, const fs::path& other) {
    const auto before = *base::fileStamp(file);
    // The kernel keeps the change time to its clock tick: the rewrite must fall in the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::copy_file(other, file, fs::copy_options::overwrite_existing);
    fs::resize_file(file, static_cast<std::uintmax_t>(before.bytes));
    const timespec times[2] = {{before.modified / 1'000'000'000, before.modified % 1'000'000'000},
                               {before.modified / 1'000'000'000, before.modified % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

void remux(const fs::path& file, const std::string& options) {
    const fs::path made = file.parent_path() / ("remuxed" + file.extension().string());
    testing::runCommand("ffmpeg -nostdin -v error -y -i '" + file.string() + "' -c copy -copy_unknown " + options +
                        " '" + made.string() + "'");
    fs::rename(made, file);
}

// The reads an analysis makes of a ride (its sound for the engine, its sensor streams for the lanes, the horizon and
// the post's facts) go through its chapters' gates: nothing is read from another recording in a chapter's place,
// however it came there, and a chapter whose metadata a tool rewrote reads on.
TEST(GatedRideReads, AnalysesReadNothingFromAnotherRecordingInAChaptersPlace) {
    const testing::ScratchDirectory scratch;
    const fs::path camera = testing::sharedFixture("camera/max-heromode.mp4");
    testing::CameraChapter made;
    made.seconds = 3;
    made.rate = "25";
    made.creationTime = "2024-05-01T08:29:58Z";
    testing::CameraChapter otherScene = made;
    otherScene.look = 120;
    otherScene.firstSecondOfDay += 600;
    const fs::path other = scratch / "other.mp4";
    testing::writeCameraChapter(other, otherScene);

    struct Row {
        const char* name;
        bool real;
        std::function<void(const fs::path&)> change;
        bool another;
    };
    const Row rows[] = {
        {"a creation time fixed in place", false, [](const fs::path& file) { testing::shiftCreationTime(file, 7200); },
         false},
        // Trimming tools keep the tracks they know: the timecode and the camera's description go.
        {"remuxed with a title", true,
         [](const fs::path& file) { remux(file, "-map 0:v -map 0:a -map 0:3 -metadata title=Stelvio"); }, false},
        {"another scene of the camera copied over it", false,
         [&](const fs::path& file) { fs::copy_file(other, file, fs::copy_options::overwrite_existing); }, true},
        {"another one over the real one, its size and time set back", true,
         [&](const fs::path& file) { rewriteKeepingSizeAndTime(file, other); }, true},
        {"the real one renamed over a generated one", false,
         [&](const fs::path& file) {
             fs::copy_file(camera, scratch / "renamed.mp4", fs::copy_options::overwrite_existing);
             fs::rename(scratch / "renamed.mp4", file);
         },
         true},
    };
    struct Read {
        const char* name;
        std::function<void(const Ride&)> read;
    };
    const Read reads[] = {
        {"sensor streams", [](const Ride& ride) { readSensorData(ride); }},
        {"engine sound", [](const Ride& ride) { EngineSound::readEvidence(ride, EngineProfile{}, false, {}); }},
        {"every chapter at once", [](const Ride& ride) { ride.admit(); }},
    };
    for (const Row& row : rows) {
        for (const Read& read : reads) {
            SCOPED_TRACE(std::string(row.name) + ", " + read.name);
            const fs::path file = scratch / "GX010045.MP4";
            fs::remove(file);
            if (row.real)
                fs::copy_file(camera, file);
            else
                testing::writeCameraChapter(file, made);
            const auto ride = Ride::load({file});
            row.change(file);
            if (row.another)
                EXPECT_THROW(read.read(*ride), base::AnotherFileError);
            else
                EXPECT_NO_THROW(read.read(*ride));
        }
    }
}

}  // namespace
}  // namespace quarrow
