/*
 * Checks the export of a ride's sensor streams as CSV files, one per stream. The steps run in a
 * fixed order: csvFiles gives each stream key a file name, folderTargets places the names in a
 * folder, replaceQuestion looks for files already there, writeCSVFiles writes them and savedToast
 * words the result. The stream's key ties a target back to its data, so it stays unchanged even
 * where the file name had to differ. Most tests use small made-up streams; one reads a real camera
 * file, and those that write do so in scratch folders.
 */
#include "RideEditor/SensorExport.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Builds a small stream with two columns, the second without a unit. Row i is at i * 0.1 s and
// holds i * 0.5 and -i * 1.25, so the text has fractions and negative numbers in it.
SensorStream stream(std::string key, int rows = 3) {
    SensorStream s;
    s.key = std::move(key);
    s.name = "Stream " + s.key;
    s.columns = {"x", "y"};
    s.units = {"m/s²", ""};
    for (int i = 0; i < rows; ++i) {
        const double cells[] = {i * 0.5, -i * 1.25};
        s.append(i * 0.1, cells);
    }
    return s;
}

SensorData dataOf(std::vector<SensorStream> streams) {
    SensorData data;
    data.streams = std::move(streams);
    return data;
}

// The pointers refer into the data's own vector, so the data must outlive them and its streams
// must not be added to or moved meanwhile.
std::vector<const SensorStream*> pointers(const SensorData& data) {
    std::vector<const SensorStream*> out;
    for (const auto& s : data.streams) out.push_back(&s);
    return out;
}

TEST(SensorExportTest, NamesAreOneFileNameInTheChosenFolder) {
    struct Case {
        const char* ride;
        const char* key;
        const char* name;
    };
    const Case cases[] = {
        {"Ridge", "ACCL", "Ridge-ACCL.csv"},
        {"Col du Galibier 2024", "GPS9", "Col du Galibier 2024-GPS9.csv"},
        // A slash in a ride's name or a damaged key would reach into another folder.
        {"Alps/day 2", "ACCL", "Alps-day 2-ACCL.csv"},
        {"../../etc", "GYRO", "..-..-etc-GYRO.csv"},
        {"Ridge", "GP/S", "Ridge-GP-S.csv"},
        {"/", "/", "---.csv"},
        {"", "ACCL", "-ACCL.csv"},
    };
    const fs::path folder = "/home/rider/Exports";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ride);
        // Ride and key are joined by a hyphen, and each slash becomes a hyphen as well: a ride and
        // a key of "/" give three in a row. Dots stay, as without a slash they are only part of a
        // name.
        EXPECT_EQ(csvFileName(c.ride, c.key), c.name);
        const SensorStream s = stream(c.key);
        const auto targets = folderTargets(folder, csvFiles(c.ride, {&s}));
        ASSERT_EQ(targets.size(), 1u);
        // The parent must be the chosen folder itself, which shows that no part of the name was
        // taken as a folder.
        EXPECT_EQ(targets.front().path.parent_path(), folder);
        EXPECT_EQ(targets.front().path.filename(), c.name);
    }
}

TEST(SensorExportTest, NamesThatMeetAfterMendingStayApart) {
    // The length 4 is needed because a plain literal would end at the zero byte and leave the key
    // as "GP".
    const SensorData data = dataOf({stream("GP/S"), stream("GP-S"), stream("ACCL"), stream(std::string("GP\0S", 4))});
    const auto files = csvFiles("Ridge", pointers(data));
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0], (CSVFile{"GP/S", "Ridge-GP-S.csv"}));
    // The first stream keeps the plain name and later ones are numbered from 2 in stream order.
    // The second key needed no mending, yet it gives way because its name is already taken.
    EXPECT_EQ(files[1], (CSVFile{"GP-S", "Ridge-GP-S 2.csv"}));
    EXPECT_EQ(files[2], (CSVFile{"ACCL", "Ridge-ACCL.csv"}));
    EXPECT_EQ(files[3].key, std::string("GP\0S", 4));
    // The zero byte also becomes a hyphen, so this is the third stream to arrive at the same name.
    EXPECT_EQ(files[3].name, "Ridge-GP-S 3.csv");
}

TEST(SensorExportTest, EveryStreamOfACameraFileIsWrittenAsItsCSVText) {
    const SensorData data = SensorData::read(quarrow::testing::sharedFixture("camera/max-heromode.mp4"));
    ASSERT_GE(data.streams.size(), 10u);
    quarrow::testing::ScratchDirectory folder;
    const auto targets = folderTargets(folder.path(), csvFiles("max-heromode", pointers(data)));
    const auto written = writeCSVFiles(data, targets);
    ASSERT_EQ(written.size(), data.streams.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(data.streams[i].key);
        // The written paths come back in the order of the targets, which follows the order of the
        // streams; the comparison by index relies on that.
        EXPECT_EQ(written[i], targets[i].path);
        EXPECT_EQ(base::readFile(written[i]), data.streams[i].csv());
    }
    // No part file may remain once the export is done.
    EXPECT_TRUE(quarrow::testing::partFilesIn(folder.path()).empty());
    EXPECT_EQ(savedToast(written), "Saved " + std::to_string(written.size()) + " CSV files");
}

TEST(SensorExportTest, AWriteReplacesWholeOrLeavesTheOldFile) {
    quarrow::testing::ScratchDirectory folder;
    const SensorData data = dataOf({stream("ACCL"), stream("GYRO")});
    const fs::path accl = folder / "Ridge-ACCL.csv";
    base::writeFileAtomically(accl, "old");

    // Replacing: the new text, no part file beside it.
    writeCSVFiles(data, {{"ACCL", accl}});
    EXPECT_EQ(base::readFile(accl), data.streams[0].csv());

    // A target that cannot be written fails naming it; what was written before it stays whole.
    base::writeFileAtomically(accl, "old");
    const fs::path blocked = folder / "Ridge-GYRO.csv";
    // A directory with the target's name cannot be replaced by a file, so this write has to fail
    // and leave the directory in place.
    fs::create_directory(blocked);
    // The export does not create missing folders, so a target inside one fails.
    const fs::path gone = folder / "missing" / "Ridge-GYRO.csv";
    EXPECT_THAT(
        [&] {
            // Targets are written in order, so the first file is already replaced when the second
            // fails. It keeps its new text: a failure does not roll back earlier files.
            writeCSVFiles(data, {{"ACCL", accl}, {"GYRO", gone}});
        },
        ThrowsMessage<base::FileError>(HasSubstr("Ridge-GYRO.csv")));
    EXPECT_EQ(base::readFile(accl), data.streams[0].csv());
    EXPECT_THROW(writeCSVFiles(data, {{"GYRO", blocked}}), base::FileError);
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_TRUE(quarrow::testing::partFilesIn(folder.path()).empty());

    // A key the data does not hold is named, and nothing is written for it.
    EXPECT_THAT(
        [&] {
            writeCSVFiles(data, {{"MAGN", folder / "Ridge-MAGN.csv"}});
        },
        ThrowsMessage<QuarrowError>(HasSubstr("MAGN")));
    EXPECT_FALSE(fs::exists(folder / "Ridge-MAGN.csv"));
}

TEST(SensorExportTest, AStopEndsTheExportBetweenFiles) {
    quarrow::testing::ScratchDirectory folder;
    const SensorData data = dataOf({stream("ACCL"), stream("GYRO")});
    std::stop_source stop;
    // The stop is requested before the export begins, so it must be noticed ahead of the first
    // file and the folder stays empty.
    stop.request_stop();
    EXPECT_THROW(writeCSVFiles(data, folderTargets(folder.path(), csvFiles("Ridge", pointers(data))), stop.get_token()),
                 base::CancellationError);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(SensorExportTest, FilesThereAreAskedAboutOnceForTheWholeExport) {
    quarrow::testing::ScratchDirectory folder;
    const SensorData data = dataOf({stream("ACCL"), stream("GYRO"), stream("GRAV"), stream("MAGN"), stream("CORI"),
                                    stream("IORI"), stream("SCEN"), stream("HUES")});
    const auto targets = folderTargets(folder.path(), csvFiles("Ridge", pointers(data)));
    EXPECT_FALSE(replaceQuestion(targets)) << "nothing there, nothing to ask";

    base::writeFileAtomically(targets[1].path, "old");
    auto question = replaceQuestion(targets);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text, "“Ridge-GYRO.csv” already exists. Do you want to replace it?");
    EXPECT_THAT(question->informativeText, HasSubstr(folder.path().filename().string()));
    // The other file is still in the folder, but a question about this target alone must not
    // mention it.
    EXPECT_EQ(replaceQuestion({targets[0]}), std::nullopt) << "only the files of this export count";

    for (const auto& target : targets) base::writeFileAtomically(target.path, "old");
    question = replaceQuestion(targets);
    ASSERT_TRUE(question);
    EXPECT_THAT(question->text, HasSubstr("8 of these files already exist"));
    // Five names are listed and the rest are counted: 8 - 5 = 3 more.
    EXPECT_EQ(question->informativeText,
              "Ridge-ACCL.csv, Ridge-GYRO.csv, Ridge-GRAV.csv, Ridge-MAGN.csv, Ridge-CORI.csv and 3 more. "
              "Replacing them overwrites what they hold.");
}

TEST(SensorExportTest, TheToastCountsTheFilesSaved) {
    // With no file saved there is no toast at all; one file is named without its folder, and
    // several are only counted.
    EXPECT_EQ(savedToast({}), std::nullopt);
    EXPECT_EQ(savedToast({"/tmp/x/Ridge-ACCL.csv"}), "Saved Ridge-ACCL.csv");
    EXPECT_EQ(savedToast(std::vector<fs::path>(12, "/tmp/a.csv")), "Saved 12 CSV files");
}

}  // namespace
}  // namespace quarrow::app
