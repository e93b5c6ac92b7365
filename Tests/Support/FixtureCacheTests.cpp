#include "Support/FixtureCache.h"

#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <string>
#include <vector>

namespace quarrow::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

int linesOf(const std::filesystem::path& path) {
    const std::string text = contentOf(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Every file under the cache but the makers' locks, part files included.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename() != ".lock") {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// A cache in a scratch folder, and a log outside it where each command notes that it ran.
class FixtureCacheTest : public ::testing::Test {
protected:
    ScratchDirectory scratch_;
    FixtureCache cache_{scratch_ / "cache"};
    std::filesystem::path log_ = scratch_ / "runs.log";

    // A command that notes its run, then writes `text` and the bytes of its inputs.
    std::string command(const std::string& text, int inputs = 0) const {
        std::string line = "echo run >> '" + log_.string() + "'; { printf '%s' '" + text + "'";
        for (int i = 1; i <= inputs; ++i) line += "; cat \"$in" + std::to_string(i) + "\"";
        return line + "; } > \"$out\"";
    }
};

TEST_F(FixtureCacheTest, MakesAFileOnceForItsRecipeAndAgainForAnother) {
    const auto first = cache_.file("clip.mp4", command("a"));
    EXPECT_EQ(first.filename(), "clip.mp4");  // the name asked for, which readers show in their messages
    EXPECT_EQ(contentOf(first), "a");
    EXPECT_EQ(cache_.file("clip.mp4", command("a")), first);
    EXPECT_EQ(linesOf(log_), 1);
    // Handed out read-only, so that a test writing to it instead of to a copy cannot spoil later runs.
    constexpr auto kWrite = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                            std::filesystem::perms::others_write;
    EXPECT_EQ(std::filesystem::status(first).permissions() & kWrite, std::filesystem::perms::none);

    // Another cache over the same folder, as another test program sees it.
    EXPECT_EQ(FixtureCache(cache_.folder()).file("clip.mp4", command("a")), first);
    EXPECT_EQ(linesOf(log_), 1);

    const auto other = cache_.file("clip.mp4", command("b"));
    EXPECT_NE(other, first);
    EXPECT_EQ(contentOf(other), "b");
    EXPECT_EQ(contentOf(first), "a");
    EXPECT_EQ(linesOf(log_), 2);
}

TEST_F(FixtureCacheTest, CopiesAreTheTestsOwnToChange) {
    const auto first = cache_.copy(scratch_ / "GX010042.MP4", command("chapter"));
    const auto second = cache_.copy(scratch_ / "GX020042.MP4", command("chapter"));
    EXPECT_EQ(first, scratch_ / "GX010042.MP4");
    EXPECT_EQ(linesOf(log_), 1);  // one file in the cache for both names
    write(first, "changed");
    EXPECT_EQ(contentOf(second), "chapter");
    EXPECT_EQ(contentOf(cache_.copy(scratch_ / "again.MP4", command("chapter"))), "chapter");
    // A copy over an earlier file of the same name replaces it.
    EXPECT_EQ(contentOf(cache_.copy(first, command("chapter"))), "chapter");
    EXPECT_EQ(linesOf(log_), 1);
}

TEST_F(FixtureCacheTest, TheBytesOfTheInputsArePartOfTheRecipe) {
    const auto input = scratch_ / "engine.f32";
    const auto second = scratch_ / "gps.bin";
    write(input, "one");
    write(second, "two");
    const auto made = cache_.file("ride.mp4", command(">", 2), {input, second});
    EXPECT_EQ(contentOf(made), ">onetwo");

    // The same bytes written again at another path: the same file.
    const auto moved = scratch_ / "moved.f32";
    write(moved, "one");
    EXPECT_EQ(cache_.file("ride.mp4", command(">", 2), {moved, second}), made);
    EXPECT_EQ(linesOf(log_), 1);

    // Other bytes, or the same bytes in another order, at the same paths: made again.
    write(input, "One");
    EXPECT_EQ(contentOf(cache_.file("ride.mp4", command(">", 2), {input, second})), ">Onetwo");
    write(input, "one");
    EXPECT_EQ(contentOf(cache_.file("ride.mp4", command(">", 2), {second, input})), ">twoone");
    EXPECT_EQ(linesOf(log_), 3);

    EXPECT_THAT([&] { cache_.file("ride.mp4", command(">", 1), {scratch_ / "missing.f32"}); },
                ThrowsMessage<std::runtime_error>(HasSubstr("missing.f32")));
}

// Askers of a missing file wait for the one that makes it. Here the command holds until every asker has
// started, so that without the wait each would run it.
TEST_F(FixtureCacheTest, AskersAtOnceWaitForTheOneThatMakesIt) {
    constexpr int kAskers = 4;
    const auto go = scratch_ / "go";
    const std::string line = "echo run >> '" + log_.string() +
                             "'; timeout 60 sh -c 'until [ -e \"$1\" ]; do :; done' sh '" + go.string() +
                             "'; printf made > \"$out\"";
    std::latch started(kAskers);
    std::vector<std::future<std::filesystem::path>> askers;
    for (int i = 0; i < kAskers; ++i) {
        askers.push_back(std::async(std::launch::async, [&] {
            started.count_down();
            return cache_.file("song.m4a", line);
        }));
    }
    started.wait();
    write(go, "");
    std::vector<std::filesystem::path> taken;
    for (auto& asker : askers) taken.push_back(asker.get());
    EXPECT_EQ(linesOf(log_), 1);
    for (const auto& path : taken) EXPECT_EQ(path, taken.front());
    EXPECT_EQ(contentOf(taken.front()), "made");
}

// A maker that finds the file in place when it is done (another process's, made where locks are not kept)
// leaves that file as it is and removes its own.
TEST_F(FixtureCacheTest, AFilePutInPlaceWhileMakingIsKept) {
    const std::string line = "printf first > \"$(dirname \"$out\")/song.m4a\"; printf later > \"$out\"";
    EXPECT_EQ(contentOf(cache_.file("song.m4a", line)), "first");
    EXPECT_THAT(filesIn(cache_.folder()), ::testing::ElementsAre("song.m4a"));
}

TEST_F(FixtureCacheTest, AFailedCommandLeavesNothingAndIsTriedAgain) {
    const auto flag = scratch_ / "fail";
    write(flag, "");
    const std::string line = "echo run >> '" + log_.string() + "'; echo half > \"$out\"; test ! -e '" + flag.string() +
                             "' || { echo 'encoder broke' >&2; exit 1; }";
    EXPECT_THAT([&] { cache_.file("clip.mp4", line); }, ThrowsMessage<std::runtime_error>(HasSubstr("encoder broke")));
    EXPECT_THAT(filesIn(cache_.folder()), ::testing::IsEmpty());

    EXPECT_THAT([&] { cache_.file("clip.mp4", "true"); },
                ThrowsMessage<std::runtime_error>(HasSubstr("the command wrote no clip.mp4")));

    std::filesystem::remove(flag);
    EXPECT_EQ(contentOf(cache_.file("clip.mp4", line)), "half\n");
    EXPECT_EQ(linesOf(log_), 2);
}

TEST_F(FixtureCacheTest, PathsWithQuotesAndSpacesReachTheCommandWhole) {
    FixtureCache odd(scratch_ / "it's a cache");
    const auto input = scratch_ / "rider's \"sound\".f32";
    write(input, "engine");
    EXPECT_EQ(contentOf(odd.file("it's.wav", "cat \"$in1\" > \"$out\"", {input})), "engine");
}

}  // namespace
}  // namespace quarrow::testing
