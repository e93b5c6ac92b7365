/*
 * Writes small GPX, TCX and FIT files into a scratch directory, loads them by path and checks
 * either the activity or the exact refusal. Refusals come as two types: a QuarrowError of kind
 * invalidFile when the content makes no activity, and a base::FileError when the file is missing,
 * is no regular file or is too large. The tables for the first kind go through one helper that
 * turns the exception into its message; the last test matches the exception's reason directly.
 * Each test that writes files has its own directory.
 */
#include "QuarrowKit/Activity/ActivityFile.h"

#include "FitBuilder.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"
#include "Support/HostileFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quarrow {
namespace {

using testing::ScratchDirectory;

// The smallest track that loads: two points with different times. It also serves as wrong content
// under other extensions and, cut off, as a truncated file.
const std::string kTwoPoints =
    "<gpx><trk><name>Loop</name><trkseg>"
    "<trkpt lat=\"45\" lon=\"7\"><time>2024-05-01T10:00:00Z</time></trkpt>"
    "<trkpt lat=\"45.0001\" lon=\"7\"><time>2024-05-01T10:00:01Z</time></trkpt>"
    "</trkseg></trk></gpx>";

// Returns the message of the refusal, or "loaded" when there was none, so that a file accepted by
// mistake fails the caller's comparison with a readable text. Only QuarrowError is caught; another
// exception passes through and fails the test. The check of the kind is an EXPECT, so the message
// is still returned when it fails.
std::string loadFailure(const std::filesystem::path& path) {
    try {
        ActivityFile::load(path);
    } catch (const QuarrowError& error) {
        EXPECT_EQ(error.kind(), QuarrowError::Kind::invalidFile);
        return error.what();
    }
    return "loaded";
}

TEST(ActivityFile, TellsActivityFilesByTheirExtensionInAnyCase) {
    struct Case {
        const char* path;
        bool activity;
    };
    // Only the last extension counts, so ride.fit.part is no activity, and a bare "fit" without a
    // dot has no extension at all.
    const Case cases[] = {
        {"ride.fit", true},   {"/a/b/Morning.GPX", true}, {"run.TcX", true},
        {"track.kml", false}, {"ride.fit.part", false},   {"fit", false},
        {"notes", false},     {"archive.gpx.zip", false},
    };
    for (const auto& [path, activity] : cases) EXPECT_EQ(ActivityFile::isActivityFile(path), activity) << path;
    EXPECT_EQ(ActivityFile::extensions(), (std::set<std::string>{"fit", "gpx", "tcx"}));
}

TEST(ActivityFile, LoadsByExtensionAndNamesTheActivityAfterTheFile) {
    ScratchDirectory folder;
    base::writeFileAtomically(folder / "Evening Loop.GPX", kTwoPoints);
    const auto gpx = ActivityFile::load(folder / "Evening Loop.GPX");
    EXPECT_EQ(gpx.count(), 2u);
    EXPECT_EQ(gpx.name, "Loop");  // the document's own name

    testing::FitBuilder fit;
    // In FIT, message 20 is a record and field 253 its timestamp, in seconds since
    // 1989-12-31T00:00:00Z. The two records are one second apart, which is enough for a ride.
    fit.define(0, 20, {{253, 4, testing::FitType::uint32}});
    fit.data(0, testing::le(1000000000, 4)).data(0, testing::le(1000000001, 4));
    base::writeFileAtomically(folder / "morning.ride.Fit", fit.file());
    const auto ride = ActivityFile::load(folder / "morning.ride.Fit");
    // This file holds no name, so the file's own is used, less its last extension only.
    EXPECT_EQ(ride.name, "morning.ride");
    EXPECT_EQ(ride.count(), 2u);

    // The extension decides, not the content.
    base::writeFileAtomically(folder / "swapped.tcx", fit.file());
    EXPECT_EQ(loadFailure(folder / "swapped.tcx"), "swapped.tcx: not a GPX or TCX file");
    base::writeFileAtomically(folder / "swapped.fit", kTwoPoints);
    EXPECT_EQ(loadFailure(folder / "swapped.fit"), "swapped.fit: not a FIT file");
}

// A file that makes no activity was refused as having "no recorded samples", whatever was wrong with it: a track
// whose 184 points all carried one time of 1901 read so too. Each refusal says what is wrong with the file.
TEST(ActivityFile, ARefusalSaysWhatIsWrongWithTheFile) {
    ScratchDirectory folder;
    // Builds a track of the given number of points; an empty text from `time` leaves the point
    // without a time element.
    const auto track = [](int points, const std::function<std::string(int)>& time) {
        std::string text = "<gpx><trk><trkseg>";
        for (int i = 0; i < points; ++i) {
            const std::string when = time(i);
            text += "<trkpt lat=\"45." + std::to_string(i) + "\" lon=\"7\">" +
                    (when.empty() ? std::string() : "<time>" + when + "</time>") + "</trkpt>";
        }
        return text + "</trkseg></trk></gpx>";
    };
    // These records have a latitude (field 0) but no timestamp field, so the points are counted
    // and yet have no times.
    testing::FitBuilder untimed;
    untimed.define(0, 20, {{0, 4, testing::FitType::sint32}});
    untimed.data(0, testing::le(500000000, 4)).data(0, testing::le(500000100, 4));
    testing::FitBuilder oneTime;
    oneTime.define(0, 20, {{253, 4, testing::FitType::uint32}});
    oneTime.data(0, testing::le(1000000000, 4)).data(0, testing::le(1000000000, 4)).data(0, testing::le(1000000000, 4));
    // Each reason follows the file name and a colon. The time of 1901 is -2^31 seconds from 1970.
    // A time without a zone counts as unreadable, not as local time. The cut after 100 characters
    // falls exactly behind the first complete point, 35 characters of opening tags and 65 of
    // point, so the row shows that unclosed elements are reported before the single point is. In
    // the damaged file the wrong closing name starts at column 8, after five characters of <trk>
    // and two of the closing bracket. The binary row gives its length because its bytes include a
    // zero.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } rows[] = {
        {"route.kml", kTwoPoints, "not a FIT, GPX or TCX file"},
        {"empty.gpx", "", "the file is empty"},
        {"1901.gpx", track(184, [](int) { return "1901-12-13T20:45:52Z"; }),
         "its 184 points carry no usable times: all carry the same time, 1901-12-13T20:45:52Z"},
        {"some.gpx", track(3, [](int i) { return i == 1 ? "" : "2024-05-01T10:00:00Z"; }),
         "its 3 points carry no usable times: the 2 that have one carry the same time, 2024-05-01T10:00:00Z"},
        {"untimed.gpx", track(3, [](int) { return ""; }), "its 3 points carry no times that can be read"},
        {"zoneless.gpx", track(2, [](int) { return "2024-05-01T10:00:00"; }),
         "its 2 points carry no times that can be read"},
        {"one.gpx", track(1, [](int) { return "2024-05-01T10:00:00Z"; }), "it holds only one point"},
        {"apart.gpx", track(2, [](int i) { return i == 0 ? "2000-01-01T00:00:00Z" : "2024-05-01T10:00:00Z"; }),
         "its 2 points carry times too far apart to be one recording, from 2000-01-01T00:00:00Z to "
         "2024-05-01T10:00:00Z"},
        {"none.tcx", "<TrainingCenterDatabase/>", "it holds no recorded points"},
        {"cut.gpx", kTwoPoints.substr(0, 100), "it is cut short at line 1"},
        {"damaged.gpx", "<gpx>\n<trk></gpx>", "it is damaged at line 2, column 8"},
        {"binary.gpx", std::string("\x0e\x10\x98\x00", 4) + ".FIT", "not a GPX or TCX file"},
        {"tiny.fit", "abc", "it is too short to be a FIT file"},
        {"text.fit", kTwoPoints, "not a FIT file"},
        {"untimed.fit", untimed.file(), "its 2 points carry no times that can be read"},
        {"one-time.fit", oneTime.file(),
         "its 3 points carry no usable times: all carry the same time, "
         "2021-09-08T01:46:40Z"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        base::writeFileAtomically(folder / row.name, row.bytes);
        EXPECT_EQ(loadFailure(folder / row.name), std::string(row.name) + ": " + row.reason);
    }

    EXPECT_THROW(ActivityFile::load(folder / "missing.gpx"), base::FileError);
    EXPECT_THROW(ActivityFile::load(folder / "missing.kml"), base::FileError);  // read before the extension is judged
}

// A path in a project or an import may name a device, a FIFO or a file of absurd size: each is refused before
// it is read, so none can hang the load or fill the memory (the 2 GB files are holes and take no disk).
TEST(ActivityFile, RefusesWhatIsNoRegularFileOrTooLargeBeforeReadingIt) {
    ScratchDirectory folder;
    // The link has a proper extension and its target never ends, so the check has to look at what
    // the link leads to.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.gpx");
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
    // The bare device has no activity extension, yet the reason is its file type: that is judged
    // first. The last row is one byte over the limit of 128 × 1024 × 1024 = 134217728. In whole
    // megabytes both figures would read 128 MB, so the message gives bytes instead.
    const Case cases[] = {
        {"/dev/zero", "isn't a regular file"},
        {folder / "zero.gpx", "isn't a regular file"},
        {testing::makeFifo(folder / "ride.fit"), "isn't a regular file"},
        {testing::makeSparseFile(folder / "long.fit", testing::kSparseBytes),
         "is too large for a FIT activity (2 GB; at most 32 MB)"},
        {testing::makeSparseFile(folder / "long.gpx", testing::kSparseBytes),
         "is too large for a GPX or TCX activity (2 GB; at most 128 MB)"},
        {testing::makeSparseFile(folder / "long.tcx", ActivityFile::kMaxXMLBytes + 1),
         "is too large for a GPX or TCX activity (134217729 bytes; at most 134217728)"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        EXPECT_THAT([&] { ActivityFile::load(path); },
                    ::testing::Throws<base::FileError>(::testing::Property(&base::FileError::reason, reason)));
    }
}

}  // namespace
}  // namespace quarrow
