#include "ProjectFiles/ProjectLeftovers.h"

#include "ApplicationModel/AppModel.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Media/VideoFrame.h"
#include "Platform/Media/Writer.h"
#include "ProjectFiles/ProjectLock.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Fixtures.h"
#include "Support/KilledChild.h"
#include "Support/MediaCopier.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using quarrow::testing::dieNow;
using quarrow::testing::killedWhile;
using ::testing::Contains;
using ::testing::IsEmpty;
using testing::waitFor;

void write(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

// Ten small frames into `writer`, as the exporter's video pump gives them.
void writeFrames(media::Writer& writer) {
    const media::MediaTime frame(1, 30);
    const auto pool = media::VideoFramePool::make({64, 64});
    for (int index = 0; index < 10; ++index) {
        auto picture = pool->acquire();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64 * 4; ++x) picture->mutableRow(y)[x] = static_cast<std::uint8_t>(x * index);
        picture->setTiming(frame * index, frame);
        writer.appendVideo(*picture);
    }
}

media::Writer::Settings smallVideo() {
    return {.size = {64, 64}, .frameDuration = media::MediaTime(1, 30), .videoBitRate = 200'000, .keyframeInterval = 5};
}

// The project "Ride1" in its own folder, with a rider's clip in "media", an earlier export, and a post whose
// video is rendered; a card holding a clip not copied yet.
struct ProjectFixture : testing::ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    fs::path folder = scratch / "Ride1";
    fs::path file = folder / "Ride1.json";
    fs::path post = folder / "Publish" / "2024-06-01 YouTube - Day 1";
    fs::path exports = folder / "exports";
    fs::path card = scratch / "card" / "GX010001.MP4";

    ProjectFixture() {
        write(card, std::string(3 << 20, 'c'));
        reset();
    }

    void reset() {
        ProjectSession::of(model).newProject();
        fs::remove_all(folder);
        fs::create_directories(folder);
        ProjectDocument().write(file);
        write(folder / "media" / "GX020001.MP4", "the rider's clip");
        write(exports / "Ride1.mp4", "earlier export");
        write(post / "post.json", "{}");
        write(post / "post.txt", "Day 1");
        write(post / "video.mp4", "old");
        write(folder / "notes.part", "the rider's notes");
    }

    // Every file of the project but the open project's lock, by its path inside the project folder. Read
    // while the open removes leftovers: an entry may go between the listing and the look at it.
    std::set<std::string> files() const {
        std::set<std::string> found;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (!it->is_directory(error) && it->path() != ProjectLock::lockFile(file))
                found.insert(it->path().lexically_relative(folder).string());
        return found;
    }

    void open() {
        bool done = false;
        ProjectSession::of(model).open(ProjectDocument::read(file), file, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    std::vector<fs::path> removeLeftovers() {
        std::optional<std::vector<fs::path>> removed;
        removeProjectLeftovers(model, file, [&](std::vector<fs::path> files) { removed = std::move(files); });
        EXPECT_TRUE(waitFor([&] { return removed.has_value(); }));
        return removed.value_or(std::vector<fs::path>());
    }
};

// A render, a media copy and an export, each killed after each of its steps as a crash would end it: once
// the project opens again, its folders hold its files and what the writes finished, and nothing of theirs.
TEST(ProjectLeftovers, AWriteKilledAtAnyStepLeavesNothingOnceTheProjectOpensAgain) {
    ProjectFixture f;
    struct Row {
        const char* what;
        std::function<void()> crash;  // in a child process, which it kills
        bool leavesSomething;
        std::optional<std::string> finished;
    };
    const auto render = [&](int steps) {
        return [&f, steps] {
            // As the renderer with the exporter's writer: the writer's part file, frames, the writer's move to
            // the staged name, the renderer's move over the post's video.
            media::Writer writer(f.post / kStagedPostVideo, smallVideo());
            if (steps == 1) dieNow();
            writeFrames(writer);
            if (steps == 2) dieNow();
            writer.finish();
            if (steps == 3) dieNow();
            fs::rename(f.post / kStagedPostVideo, f.post / "video.mp4");
            dieNow();
        };
    };
    const auto copy = [&](int reports) {
        return [&f, reports] {
            int reported = 0;
            MediaCopier::copy(f.card, f.folder / "media",
                              [&](std::int64_t) {
                                  if (++reported == reports) dieNow();
                              },
                              {}, {.oneVolumeStep = 1 << 20, .clone = false});
            dieNow();
        };
    };
    const auto exportVideo = [&f] {
        media::Writer writer(f.exports / "Ride1 2.mp4", smallVideo());
        writeFrames(writer);
        dieNow();
    };
    const Row rows[] = {
        {"a render, its writer's file made", render(1), true, std::nullopt},
        {"a render, frames written", render(2), true, std::nullopt},
        {"a render, its video staged", render(3), true, std::nullopt},
        {"a render, its video in place", render(4), false, std::nullopt},
        {"a copy, first step", copy(1), true, std::nullopt},
        {"a copy, second step", copy(2), true, std::nullopt},
        {"a copy, every byte copied", copy(3), true, std::nullopt},
        {"a copy, in place", copy(4), false, "media/GX010001.MP4"},
        {"an export, frames written", exportVideo, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        f.reset();
        auto expected = f.files();
        if (row.finished) expected.insert(*row.finished);
        ASSERT_TRUE(killedWhile(row.crash));
        EXPECT_EQ(f.files() != expected, row.leavesSomething);

        f.open();
        EXPECT_TRUE(waitFor([&] { return f.files() == expected; }, 10)) << ::testing::PrintToString(f.files());
        EXPECT_THAT(f.removeLeftovers(), IsEmpty());
        EXPECT_EQ(f.files(), expected);
    }
}

TEST(ProjectLeftovers, WhatAWriterHoldsNowStaysWhetherInThisEditorOrAnother) {
    ProjectFixture f;
    // Another editor exporting into the project's exports folder now.
    quarrow::testing::ChildAtWork other([&](const std::function<void()>& holdUntilEnded) {
        const base::PartFile exporting(f.exports / "Ride1 2.mp4");
        holdUntilEnded();
    });
    ASSERT_TRUE(other.working());
    // This editor saving the project, and rendering the post: its video staged, waiting for the move.
    const base::PartFile saving(f.file);
    write(f.post / kStagedPostVideo, "whole video");
    const base::FolderHold rendering(f.post);
    const auto before = f.files();

    EXPECT_THAT(f.removeLeftovers(), IsEmpty());
    EXPECT_EQ(f.files(), before);

    // The other editor has ended without finishing: its part file is a leftover now.
    other.end();
    const auto removed = f.removeLeftovers();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.front().parent_path(), f.exports);
    EXPECT_TRUE(base::isPartFileOf(removed.front().filename().string(), "Ride1 2.mp4"));
    EXPECT_THAT(f.files(), Contains("Publish/2024-06-01 YouTube - Day 1/video.part.mp4"));
}

// A rename killed midway left the lock of the name it was not ending under in the project's folder, the
// part file of its record beside it, or its record once the rename was finished; nothing removed them. The
// open removes what dead writers left, and leaves what live ones hold and records of renames not finished.
TEST(ProjectLeftovers, WhatADeadRenameLeftBesideTheProjectGoesWhenItOpens) {
    ProjectFixture f;
    const fs::path scratch = f.scratch.path();
    ASSERT_TRUE(killedWhile([&] {
        // The new name held in the folder, and the record being written, when the editor died.
        const ProjectLock renamed(scratch / "Trail2" / "Trail2.json", f.folder);
        const base::PartFile record(scratch / ".Ride1.renaming");
        dieNow();
    }));
    // Another editor renaming "Ride2" now, holding its new name in its folder.
    fs::create_directories(scratch / "Ride2");
    quarrow::testing::ChildAtWork other([&](const std::function<void()>& holdUntilEnded) {
        const ProjectLock renamed(scratch / "Trail3" / "Trail3.json", scratch / "Ride2");
        const base::PartFile record(scratch / ".Ride2.renaming");
        holdUntilEnded();
    });
    ASSERT_TRUE(other.working());
    // A finished rename of "Old" to this project, and one of "Other" to it that has not moved the folder.
    write(scratch / ".Old.renaming", "Ride1\n.renaming-0ed4e7a2-5ab8-4c39-9a2e-3c1d6c0b8c11");
    write(scratch / ".Other.renaming", "Ride1");
    fs::create_directories(scratch / "Other");

    const auto hidden = [&](const fs::path& folder) {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("."))
                found.insert(base::isPartFileName(name) ? name.substr(0, name.rfind('.', name.size() - 6)) + ".part"
                                                        : name);
        }
        return found;
    };
    ASSERT_EQ(hidden(f.folder), (std::set<std::string>{".Trail2.json.lock"}));
    ASSERT_EQ(hidden(scratch), (std::set<std::string>{".Old.renaming", ".Other.renaming", ".Ride1.renaming.part",
                                                      ".Ride2.renaming.part"}));

    f.open();
    EXPECT_TRUE(waitFor([&] { return hidden(f.folder) == std::set<std::string>{".Ride1.json.lock"}; }, 10))
        << ::testing::PrintToString(hidden(f.folder));
    EXPECT_TRUE(waitFor(
        [&] {
            return hidden(scratch) == std::set<std::string>{".Other.renaming", ".Ride2.renaming.part"};
        },
        10))
        << ::testing::PrintToString(hidden(scratch));
    EXPECT_EQ(hidden(scratch / "Ride2"), (std::set<std::string>{".Trail3.json.lock"}));
}

}  // namespace
}  // namespace quarrow::app
