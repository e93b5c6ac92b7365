/*
 * Checks the photo inspector and its preview: render size, playhead, duration, texts, info rows
 * and the poster and auto operations. The early tests pass plain numbers to functions that need no
 * photo, while the later ones load sample pictures or use a model fixture. An operation is first
 * built for a photo and then called with a stop token, and it gives nothing when the picture
 * cannot be decoded. One test switches the locale of the whole process through CommaLocale, which
 * has to stay alive while the code under test runs.
 */
#include "Inspectors/PhotoEditing.h"
#include "Inspectors/PhotoPreview.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "Support/ModelSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace quarrow::app {
namespace {

/// The process's whole locale set to German for the life of the object, as Qt sets it from a German
/// desktop's environment; `active` says whether its decimal mark really is a comma.
class CommaLocale {
public:
    // With a null name setlocale() only reports the current locale. The text it returns may be
    // overwritten by the next call, so it is copied into a string first.
    CommaLocale() : before_(std::setlocale(LC_ALL, nullptr)) {
        // The same locale goes by either spelling depending on the system. A failed call leaves
        // the locale unchanged, so callers have to ask active().
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
            if (std::setlocale(LC_ALL, name)) break;
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    // A copy would put the old locale back when it is destroyed, while the first object still
    // needs the German one.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool active() const { return *std::localeconv()->decimal_point == ','; }

private:
    std::string before_;
};

TEST(PhotoRenderSize, AtMost1280OnTheLongSideWithEvenSides) {
    struct Row {
        base::Size preset;
        base::Size expected;
    };
    // The long side is scaled down to 1280, and each side then becomes the nearest even number.
    // For 3840 × 2160 the scale is 1/3, which gives 1280 × 720. In the last row half of 5 is 2.5,
    // which rounds to 3 and doubles to 6.
    const Row rows[] = {
        {{1920, 1080}, {1280, 720}},  {{3840, 2160}, {1280, 720}}, {{1080, 1920}, {720, 1280}},
        {{1080, 1350}, {1024, 1280}},  // 1080 × 0.948… = 1024.0: not the odd 1025 nor 1023
        {{1080, 1080}, {1080, 1080}}, {{1000, 562}, {1000, 562}},  // small enough: kept as is
        {{1280, 5}, {1280, 6}},                                    // 2.5 rounds away from zero
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.preset.width) + "×" + ::testing::PrintToString(row.preset.height));
        EXPECT_EQ(photoRenderSize(row.preset), row.expected);
    }
}

TEST(PhotoPlayhead, KeptAcrossRebuildsAndHeldToTheNewEnd) {
    struct Row {
        const char* name;
        bool showing;
        double time;
        double newEnd;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // While a composition is showing, the result is the smaller of the old time and the new end.
    // NaN compares false with every number, so it needs a case of its own to end up at the start.
    const Row rows[] = {
        {"shortened past the playhead: the new end", true, 5, 3, 3},
        {"lengthened: stays", true, 3, 8, 3},
        {"first composition: the start", false, 3, 8, 0},
        {"no numeric time: the start", true, nan, 4, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keptPlayhead(row.showing, row.time, row.newEnd), row.expected);
    }
}

TEST(PhotoPlay, RestartsOnlyWithinTheLastTwentiethOfASecond) {
    // At 3.97 of 4 only 0.03 is left, which is within 0.05, so play starts over. At 3.90 there is
    // 0.1 left and it goes on.
    EXPECT_TRUE(playRestarts(true, 3.97, 4));
    EXPECT_TRUE(playRestarts(true, 4, 4));
    EXPECT_FALSE(playRestarts(true, 3.90, 4));
    EXPECT_FALSE(playRestarts(false, 3.99, 4)) << "nothing built: plays where it is";
    EXPECT_EQ(middleTime(4), 2);
    // The middle has to fall on a multiple of 1/600: 2.25 × 600 is 1350. The tolerance only allows
    // for floating-point error.
    EXPECT_NEAR(middleTime(4.5) * 600, std::round(middleTime(4.5) * 600), 1e-9) << "on the seek grid";
}

TEST(PhotoDuration, SnapsToHalfSecondsWithinOneToThirty) {
    struct Row {
        double value;
        double expected;
    };
    // Values go to the nearest half, and ties go up: 4.25 doubles to 8.5, rounds to 9 and gives
    // 4.5. The result is then held between 1 and 30, and NaN gives the lower limit.
    const Row rows[] = {{4.26, 4.5}, {4.24, 4.0}, {4.25, 4.5},
                        {4.75, 5.0}, {0.2, 1},    {1.0, 1},
                        {30.4, 30},  {45, 30},    {std::numeric_limits<double>::quiet_NaN(), 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(photo::snappedDuration(row.value), row.expected);
    }
}

TEST(PhotoTexts, NameTheWorkingFormatAndTheAddTarget) {
    testing::ModelFixture f;
    EXPECT_EQ(photo::presetName(f.model), "1080p 16:9") << "the default format";
    EXPECT_EQ(photo::cropHelp(photo::presetName(f.model)),
              "Choose which part of the photo fills the 1080p 16:9 frame (C)");
    EXPECT_EQ(photo::note("1080p 16:9"),
              "Photos play without speed, map or stats widgets. Crop (C) picks which part fills the 1080p 16:9 frame.");
    // An unknown format id falls back to the name of the default format.
    f.model.setPresetID("no-such-format");
    EXPECT_EQ(photo::presetName(f.model), "1080p 16:9");

    ProjectTimeline main;
    main.id = base::Uuid::random();
    main.name = "Main";
    f.model.setTimelines({main});
    f.model.setActiveTimelineID(main.id);
    EXPECT_EQ(photo::addHelp(f.model), "Add this photo to the timeline (A)") << "one timeline";

    ProjectTimeline shorts = main;
    // The copy needs an id of its own, or both timelines would match the active id.
    shorts.id = base::Uuid::random();
    shorts.name = "Shorts";
    f.model.setTimelines({main, shorts});
    f.model.setActiveTimelineID(shorts.id);
    EXPECT_EQ(photo::addHelp(f.model), "Add this photo to Shorts (A)");
    f.model.setActiveTimelineID(base::Uuid::random());
    EXPECT_EQ(photo::addTarget(f.model), "Timeline") << "no timeline has the active id";
}

TEST(PhotoInfo, RowsShowWhatThePhotoKnows) {
    using Rows = std::vector<photo::InfoRow>;
    {
        SCOPED_TRACE("nothing but the size is known");
        const auto photo = testing::samplePhoto("photos/samplefilehub.heif");
        ASSERT_FALSE(photo->camera());
        // An empty date text and a missing camera or location leave their rows out altogether.
        EXPECT_EQ(photo::infoRows(*photo, ""), (Rows{{"Size", "640 × 426"}, {"File", "samplefilehub.heif"}}));
    }
    {
        SCOPED_TRACE("camera, date and location");
        const auto photo = testing::samplePhoto("photos/DSCN0010.jpg");
        // The camera is dereferenced in the expected rows, so it has to be there.
        ASSERT_TRUE(photo->camera() && photo->hasLocation());
        // The date text is the item's; the rows take it as given.
        EXPECT_EQ(photo::infoRows(*photo, "14 Jul 2023, 09:30"), (Rows{{"Size", photo::sizeText(photo->pixelSize())},
                                                                       {"Camera", *photo->camera()},
                                                                       {"Taken", "14 Jul 2023, 09:30"},
                                                                       {"Location", "43.46745, 11.88513"},
                                                                       {"File", "DSCN0010.jpg"}}));
    }
}

// Qt takes the process locale from the environment, so a German desktop once read "43,46745, 11,88513".
TEST(PhotoInfo, TheLocationKeepsItsDecimalPointsInACommaLocale) {
    const CommaLocale locale;
    // Where the decimal mark is not a comma the test would pass without proving anything, so it
    // fails here instead.
    ASSERT_TRUE(locale.active()) << "no de_DE.UTF-8 locale: scripts/deps generates it";
    const auto photo = testing::samplePhoto("photos/DSCN0010.jpg");
    const auto rows = photo::infoRows(*photo, "");
    const auto location =
        std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.label == "Location"; });
    ASSERT_NE(location, rows.end());
    EXPECT_EQ(location->value, "43.46745, 11.88513");
}

TEST(PhotoInfo, TheTabSpacesTheSizeAndTheSummaryDoesNot) {
    const auto photo = testing::samplePhoto("photos/67-0_length_string.jpg");
    ASSERT_EQ(photo->pixelSize(), (base::Size{4032, 2012}));
    PhotoItem item(photo);
    EXPECT_EQ(photo::infoRows(*photo, "").front().value, "4032 × 2012");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the summary begins with the size.
    EXPECT_EQ(item.summary().rfind("4032×2012", 0), 0U) << item.summary();
}

TEST(PhotoOperations, PosterAndAutoWorkOnTheDisplayedPictureAndGiveNothingForAnUndecodableFile) {
    const auto portrait = testing::samplePhoto("photos/portrait_6.jpg");  // stored 600 × 450, shown upright
    const std::optional<Image> poster = photo::posterOperation(portrait)(std::stop_token());
    // Both the optional and the image inside it have to hold something before the size is read.
    ASSERT_TRUE(poster && *poster);
    // Shown upright the picture is 450 × 600, and the poster keeps that 3 to 4 shape at 300 × 400.
    // Without the turn it would be wider than high.
    EXPECT_EQ((*poster)->width(), 300);
    EXPECT_EQ((*poster)->height(), 400);
    EXPECT_TRUE(photo::autoOperation(portrait)(std::stop_token()));

    // A file whose metadata was read and whose pixels went bad afterwards.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("photo-operations-" + base::Uuid::random().text());
    std::filesystem::create_directories(dir);
    const std::filesystem::path copy = dir / "broken.jpg";
    std::filesystem::copy_file(quarrow::testing::sharedFixture("photos/DSCN0010.jpg"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    // Loaded while the file is still whole, so the photo exists and only the later reading of its
    // pixels can fail.
    const auto broken = Photo::load(copy);
    // The temporary stream is closed at the end of this statement, so the new content is in the
    // file before the operations run.
    std::ofstream(copy, std::ios::trunc) << "not a picture";
    EXPECT_FALSE(photo::posterOperation(broken)(std::stop_token()));
    EXPECT_FALSE(photo::autoOperation(broken)(std::stop_token()));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quarrow::app
