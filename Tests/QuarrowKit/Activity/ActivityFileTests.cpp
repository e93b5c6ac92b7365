#include "QuarrowKit/Activity/ActivityFile.h"

#include "FitBuilder.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"
#include "Support/HostileFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quarrow {
namespace {

using testing::ScratchDirectory;

const std::string kTwoPoints =
    "<gpx><trk><name>Loop</name><trkseg>"
    "<trkpt lat=\"45\" lon=\"7\"><time>2024-05-01T10:00:00Z</time></trkpt>"
    "<trkpt lat=\"45.0001\" lon=\"7\"><time>2024-05-01T10:00:01Z</time></trkpt>"
    "</trkseg></trk></gpx>";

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
    fit.define(0, 20, {{253, 4, testing::FitType::uint32}});
    fit.data(0, testing::le(1000000000, 4)).data(0, testing::le(1000000001, 4));
    base::writeFileAtomically(folder / "morning.ride.Fit", fit.file());
    const auto ride = ActivityFile::load(folder / "morning.ride.Fit");
    EXPECT_EQ(ride.name, "morning.ride");
    EXPECT_EQ(ride.count(), 2u);

    // The extension decides, not the content.
    base::writeFileAtomically(folder / "swapped.tcx", fit.file());
    EXPECT_EQ(loadFailure(folder / "swapped.tcx").rfind("file: XML parse error: ", 0), 0u);
    base::writeFileAtomically(folder / "swapped.fit", kTwoPoints);
    EXPECT_EQ(loadFailure(folder / "swapped.fit"), "file: not a FIT file");
}

TEST(ActivityFile, Failures) {
    ScratchDirectory folder;
    base::writeFileAtomically(folder / "route.kml", kTwoPoints);
    EXPECT_EQ(loadFailure(folder / "route.kml"), "route.kml: not a FIT, GPX or TCX file");

    base::writeFileAtomically(folder / "one.gpx",
                              "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T10:00:00Z</time>"
                              "</trkpt></trkseg></trk></gpx>");
    EXPECT_EQ(loadFailure(folder / "one.gpx"), "one.gpx: no recorded samples");
    base::writeFileAtomically(folder / "none.tcx", "<TrainingCenterDatabase/>");
    EXPECT_EQ(loadFailure(folder / "none.tcx"), "none.tcx: no recorded samples");
    base::writeFileAtomically(folder / "tiny.fit", "abc");
    EXPECT_EQ(loadFailure(folder / "tiny.fit"), "tiny.fit: no recorded samples");

    EXPECT_THROW(ActivityFile::load(folder / "missing.gpx"), base::FileError);
    EXPECT_THROW(ActivityFile::load(folder / "missing.kml"), base::FileError);  // read before the extension is judged
}

// A path in a project or an import may name a device, a FIFO or a file of absurd size: each is refused before
// it is read, so none can hang the load or fill the memory (the 2 GB files are holes and take no disk).
TEST(ActivityFile, RefusesWhatIsNoRegularFileOrTooLargeBeforeReadingIt) {
    ScratchDirectory folder;
    std::filesystem::create_symlink("/dev/zero", folder / "zero.gpx");
    struct Case {
        std::filesystem::path path;
        std::string reason;
    };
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
