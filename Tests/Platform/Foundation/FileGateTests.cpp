#include "Platform/Foundation/FileGate.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/FileReading.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quarrow::base {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

using Verdict = FileGate::Verdict;
using State = FileGate::State;

void write(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

/// Sets the file's access and modification times back to `stamp`'s, as `touch -r` does.
void setTimes(const fs::path& file, const FileStamp& stamp) {
    const timespec times[2] = {{stamp.modified / 1'000'000'000, stamp.modified % 1'000'000'000},
                               {stamp.modified / 1'000'000'000, stamp.modified % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

/// A file whose recording is its first line: the judge tells files apart by it, as the project tells chapters by
/// their own media.
struct Gated {
    testing::ScratchDirectory scratch;
    fs::path file = scratch / "GX010045.MP4";
    std::shared_ptr<FileGate> gate;
    std::atomic<int> judged{0};
    std::atomic<int> refusals{0};

    explicit Gated(const std::string& content = "ride\nframes") {
        write(file, content);
        gate = std::make_shared<FileGate>(file, fileStamp(file));
        gate->setJudge([this](const fs::path& path, std::stop_token) {
            ++judged;
            std::ifstream in(path);
            std::string first;
            if (!std::getline(in, first)) throw std::runtime_error("unreadable");
            if (first == "half-written") return Verdict::unknown;
            return first == "ride" ? Verdict::same : Verdict::another;
        });
        gate->setRefusalListener([this] { ++refusals; });
    }
};

// A read goes through at once while the file is as it was judged, and a changed file is judged once before the read
// that finds it; what the judge says of it holds until the file changes again.
TEST(FileGate, AChangedFileIsJudgedOnceBeforeItIsRead) {
    struct Row {
        const char* name;
        std::function<void(Gated&)> change;
        bool another;
        int judgements;  // by the first admit after the change
    };
    const Row rows[] = {
        {"unchanged", [](Gated&) {}, false, 0},
        {"the same recording rewritten (a title written)", [](Gated& g) { write(g.file, "ride\nframes, titled"); },
         false, 1},
        {"another recording copied over it", [](Gated& g) { write(g.file, "other\nframes"); }, true, 1},
        {"another one renamed over it",
         [](Gated& g) {
             write(g.scratch / "other.mp4", "other\nframes");
             fs::rename(g.scratch / "other.mp4", g.file);
         },
         true, 1},
        // Size and modification time set back after the copy, as `cp` then `touch -r` or `rsync --inplace -t` leave
        // them: only the change time tells.
        {"another of the same size rewritten in place, its time set back",
         [](Gated& g) {
             const auto before = *fileStamp(g.file);
             // The kernel keeps the change time to its clock tick: the rewrite must fall in the next one.
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             write(g.file, "alien\nframe");
             setTimes(g.file, before);
             const auto after = *fileStamp(g.file);
             ASSERT_EQ(after.bytes, before.bytes);
             ASSERT_EQ(after.modified, before.modified);
             ASSERT_EQ(after.inode, before.inode);
             ASSERT_NE(after.changed, before.changed);
         },
         true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Gated g;
        g.gate->admit();
        EXPECT_EQ(g.judged, 0) << "the file as it was opened is read without judging";
        row.change(g);
        if (row.another) {
            EXPECT_EQ(g.gate->look(), State::changed);
            EXPECT_THAT([&] { g.gate->admit(); },
                        ThrowsMessage<AnotherFileError>(HasSubstr("holds another recording now")));
            EXPECT_EQ(g.gate->look(), State::refused);
            EXPECT_EQ(g.refusals, 1);
            EXPECT_THROW(g.gate->admit(), AnotherFileError) << "refused for as long as it lies there";
            EXPECT_EQ(g.refusals, 1) << "told once";
        } else {
            g.gate->admit();
            EXPECT_EQ(g.gate->look(), State::admitted);
            g.gate->admit();
        }
        EXPECT_EQ(g.judged, row.judgements) << "judged once, whatever reads it after";
    }
}

// What cannot tell lets the read go on and decides nothing: the file is judged again at the next read. The right file
// put back is read again; and a gate nobody judges by (a song) takes whatever lies there.
TEST(FileGate, WhatCannotTellDecidesNothingAndTheRightFileComesBack) {
    Gated g;
    write(g.file, "half-written");
    EXPECT_NO_THROW(g.gate->admit());
    EXPECT_NO_THROW(g.gate->admit());
    EXPECT_EQ(g.judged, 2) << "an unknown verdict vouches for nothing";

    write(g.file, "");
    EXPECT_NO_THROW(g.gate->admit()) << "a judge that cannot read it tells nothing";
    fs::remove(g.file);
    EXPECT_EQ(g.gate->look(), State::absent);
    EXPECT_NO_THROW(g.gate->admit()) << "a file gone fails its read by itself";

    write(g.file, "other\nframes");
    EXPECT_THROW(g.gate->admit(), AnotherFileError);
    write(g.file, "ride\nframes");
    EXPECT_NO_THROW(g.gate->admit()) << "the recording back at its place is read again";
    EXPECT_EQ(g.gate->look(), State::admitted);

    FileGate song(g.file, fileStamp(g.file));
    write(g.file, "other\nframes");
    EXPECT_EQ(song.look(), State::admitted);
    EXPECT_NO_THROW(song.admit());
}

// A long read looks again once a second, whatever it reads in between, and never per frame; the stop of whoever reads
// ends a judgement.
TEST(FileGate, ALongReadLooksAgainOnceASecond) {
    Gated g;
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    g.gate->setClockForTesting([&] { return now; });
    g.gate->admit();
    write(g.file, "other\nframes");
    for (int frame = 0; frame < 30; ++frame) {
        EXPECT_NO_THROW(g.gate->admitPeriodically());
        now += std::chrono::milliseconds(30);
    }
    EXPECT_EQ(g.judged, 0) << "within the second, nothing is looked at";
    now += std::chrono::milliseconds(200);
    EXPECT_THROW(g.gate->admitPeriodically(), AnotherFileError);
    EXPECT_EQ(g.judged, 1);

    Gated stopped;
    stopped.gate->setJudge([](const fs::path&, std::stop_token stop) {
        throwIfStopped(stop);
        return Verdict::same;
    });
    write(stopped.file, "ride\nframes, titled");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(stopped.gate->admit(stop.get_token()), CancellationError);
    EXPECT_EQ(stopped.gate->look(), State::changed) << "a judgement stopped decides nothing";
}

// Readers that meet a changed file at once wait for one judgement and go by it, refused or let through alike.
TEST(FileGate, ReadersAtOnceShareOneJudgement) {
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another" : "the same");
        Gated g;
        std::atomic<bool> release{false};
        g.gate->setJudge([&](const fs::path&, std::stop_token) {
            ++g.judged;
            while (!release) std::this_thread::yield();
            return another ? Verdict::another : Verdict::same;
        });
        write(g.file, "changed\nframes");
        std::atomic<int> refused{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < 6; ++i) {
            readers.emplace_back([&] {
                try {
                    g.gate->admit();
                } catch (const AnotherFileError&) {
                    ++refused;
                }
            });
        }
        while (g.judged == 0) std::this_thread::yield();
        release = true;
        for (auto& reader : readers) reader.join();
        EXPECT_EQ(g.judged, 1);
        EXPECT_EQ(refused, another ? 6 : 0);
        EXPECT_EQ(g.refusals, another ? 1 : 0);
    }
}

}  // namespace
}  // namespace quarrow::base
