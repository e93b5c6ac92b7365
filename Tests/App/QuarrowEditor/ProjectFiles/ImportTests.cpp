#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "KeptMedium.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Utf8.h"
#include "ProjectFiles/FileFailures.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/FixtureCache.h"
#include "Support/Fixtures.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <utility>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using testing::ModelFixture;
using ::testing::Not;
using ::testing::StartsWith;

/// A recording of `count` chapters of 2 s each in `folder`: GX010045.mp4, GX020045.mp4, …
std::vector<fs::path> recording(const fs::path& folder, int count, const char* clip = "0045") {
    fs::create_directories(folder);
    std::vector<fs::path> files;
    for (int n = 1; n <= count; ++n) {
        files.push_back(folder / ("GX0" + std::to_string(n) + clip + ".mp4"));
        quarrow::testing::writeCameraChapter(files.back(), {});
    }
    return files;
}

struct ImportFixture : ModelFixture {
    quarrow::testing::ScratchDirectory scratch;

    void import(std::vector<fs::path> urls, bool copy = false) {
        bool done = false;
        MediaLibrary::of(model).importURLs(std::move(urls), copy, [&] { done = true; });
        ASSERT_TRUE(testing::waitFor([&] { return done; }));
        EXPECT_EQ(UndoTracker::of(model).openWorkStepsForTesting(), 0) << "every way out closes the undo step";
        EXPECT_EQ(model.importing(), 0);
    }
};

TEST(Import, ChaptersGivenInReverseMakeOneRideAndAKnownRecordingNothing) {
    ImportFixture f;
    const auto chapters = recording(f.scratch / "card", 3);
    f.import({chapters[2], chapters[0]});
    ASSERT_EQ(f.model.rides().size(), 1u);
    const auto& ride = f.model.rides().front();
    EXPECT_EQ(ride->cameraRide()->urls(), chapters);
    EXPECT_EQ(f.model.selectedRideID(), ride->id());
    EXPECT_EQ(f.model.compareAID(), ride->id());
    EXPECT_FALSE(f.model.compareBID());
    EXPECT_FALSE(f.model.errorMessage());
    ASSERT_TRUE(testing::waitFor([&] { return ride->thumbnail() != nullptr; }));

    // Any chapter of a recording already in the project brings nothing, and says nothing.
    f.import({chapters[1]});
    EXPECT_EQ(f.model.rides().size(), 1u);
    EXPECT_FALSE(f.model.errorMessage());

    // A second recording fills ride B of the comparison.
    f.import(recording(f.scratch / "card", 1, "0046"));
    ASSERT_EQ(f.model.rides().size(), 2u);
    EXPECT_EQ(f.model.compareBID(), f.model.rides().back()->id());
}

TEST(Import, OnlyTheFirstOfSeveralSongsBecomesTheMusic) {
    ImportFixture f;
    const auto first = f.scratch / "zebra.m4a";
    const auto second = f.scratch / "alpha.wav";
    const auto third = f.scratch / "middle.m4a";
    fs::copy_file(testing::clickSong(), first);
    fs::copy_file(testing::toneSong(), second);
    fs::copy_file(testing::clickSong(), third);
    f.import({first, second, third});
    ASSERT_TRUE(f.model.music());
    EXPECT_EQ(f.model.music()->url, first);
    EXPECT_FALSE(f.model.musicLoading());
    ASSERT_TRUE(f.model.toast());
    EXPECT_THAT(*f.model.toast(), StartsWith("Music: zebra · "));
    EXPECT_THAT(*f.model.toast(), HasSubstr(" BPM"));
}

TEST(Import, ASongGoesToTheTimelineActiveWhenItStartedLoading) {
    ModelFixture f;
    const auto main = f.model.activeTimelineID();
    auto settings = f.model.musicSettings();
    settings.snap = BeatSnap::beat;
    f.model.setMusicSettings(settings);
    bool done = false;
    TimelineSet::of(f.model).setMusic(testing::toneSong(), f.model.musicSettings(), [&] { done = true; });
    EXPECT_TRUE(f.model.musicLoading());
    TimelineSet::of(f.model).newTimeline();
    ASSERT_NE(f.model.activeTimelineID(), main);
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    EXPECT_FALSE(f.model.music());
    const auto parked = TimelineSet::of(f.model).timelineState(main);
    ASSERT_TRUE(parked);
    ASSERT_TRUE(parked->music);
    EXPECT_EQ(parked->music->url, testing::toneSong());
    // No beat in a steady tone: snapping goes off even though the settings were to be kept.
    EXPECT_EQ(parked->musicSettings.snap, BeatSnap::off);
    EXPECT_EQ(f.model.toast(), "Music on Main: tone");
    EXPECT_FALSE(f.model.musicLoading());
}

TEST(Import, AGPXFileIsAnActivityNeverARidesTrack) {
    ImportFixture f;
    f.import({quarrow::testing::sharedFixture("activities/gpx/korita-zbevnica.gpx")});
    EXPECT_EQ(f.model.activities().size(), 1u);
    EXPECT_TRUE(f.model.rides().empty());
}

/// Two seconds of a 440 Hz tone in a file of sound alone, made by the `ffmpeg` command with `codec`.
fs::path soundFile(const std::string& name, const std::string& codec, double seconds = 2) {
    return quarrow::testing::cachedFile(name,
                                        "ffmpeg -nostdin -v error -y -f lavfi -i "
                                        "\"sine=frequency=440:sample_rate=48000:duration=" +
                                            std::to_string(seconds) + "\" -c:a " + codec + " \"$out\"");
}

// Import once refused an Ogg song that the Music section plays, telling the user to use an MP3 instead.
TEST(Import, SoundAloneIsTheSongAsTheMusicSectionTakesIt) {
    const struct {
        const char* name;
        const char* codec;
    } rows[] = {
        {"vorbis.ogg", "libvorbis"},
        {"opus.opus", "libopus"},
        {"lossless.FLAC", "flac"},
        {"vorbis.mka", "libvorbis"},  // no song's extension: the media engine tells it is sound alone
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path song = soundFile(row.name, row.codec);
        ImportFixture f;
        f.import({song});
        ASSERT_TRUE(f.model.music());
        EXPECT_EQ(f.model.music()->url, song);
        EXPECT_EQ(f.model.toast(), "Music: " + song.stem().string());
        EXPECT_FALSE(f.model.errorMessage());
        EXPECT_TRUE(f.model.rides().empty());

        // The import file dialog offers it when its extension is a song's.
        if (MusicBed::isAudioFile(song)) {
            const std::string extension = base::lowercased(song.extension().string());
            EXPECT_THAT(MediaLibrary::importTypes(),
                        ::testing::Contains("*" + extension + " *" + base::uppercased(extension)));
        }
    }
}

// Only the first song of an import becomes the music, whether its extension or the media engine told it.
TEST(Import, ASecondFileOfSoundAloneIsNoErrorAndAShortOneIsRefusedAsASong) {
    {
        ImportFixture f;
        const fs::path first = soundFile("first.m4a", "aac");
        f.import({soundFile("second.mka", "libvorbis"), first});
        ASSERT_TRUE(f.model.music());
        EXPECT_EQ(f.model.music()->url, first);
        EXPECT_FALSE(f.model.errorMessage());
    }
    {
        ImportFixture f;
        f.import({soundFile("blip.mka", "libvorbis", 0.5)});
        EXPECT_FALSE(f.model.music());
        EXPECT_EQ(f.model.errorMessage(), "blip.mka: is too short");
    }
}

// The media engine's message carries the whole path, which the alert's text once repeated after the name.
TEST(Import, ASongThatCannotBeReadIsNamedWithoutItsFolders) {
    ImportFixture f;
    const auto song = f.scratch / "broken.m4a";
    std::ofstream(song) << "no sound here, nor anything else";
    f.import({song});
    EXPECT_FALSE(f.model.music());
    EXPECT_EQ(f.model.errorTitle(), "Couldn't use the song");
    EXPECT_EQ(f.model.errorMessage(), "broken.m4a: not a media file that can be read here, or the file is damaged");
}

// The reason once repeated the name ("photo.mp4: photo.mp4 has no video frames to play"), and the text the
// headline ("Couldn't import", then "Couldn't import broken.mp4: /its/folders/broken.mp4: …").
TEST(Import, AFileThatIsNoVideoIsRefusedByNameOnceWithWhy) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> write;
        const char* message;
    } rows[] = {
        {"photo.mp4",
         [](const fs::path& file) { fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), file); },
         "\u2068photo.mp4\u2069: has no video frames to play."},
        {"broken.mp4", [](const fs::path& file) { std::ofstream(file) << "no video here, nor anything else"; },
         "\u2068broken.mp4\u2069: not a media file that can be read here, or the file is damaged."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ImportFixture f;
        const auto file = f.scratch / row.name;
        row.write(file);
        f.import({file});
        EXPECT_TRUE(f.model.rides().empty());
        EXPECT_EQ(f.model.errorTitle(), "Couldn't import");
        EXPECT_EQ(f.model.errorMessage(), row.message);
    }
}

// A GPX file whose 184 points all carried one time of 1901 was refused for having "no recorded samples", a video
// of 2,000 bytes as "cannot open: End of file.": a refusal says what is wrong with the file, in the words of the
// rider who chose it, for the real recordings cut short as for the small files made here.
TEST(Import, ARefusalSaysWhatIsWrongWithTheFile) {
    using quarrow::testing::sharedFixture;
    const auto head = [](const fs::path& from, std::size_t bytes) {
        return
            [from, bytes](const fs::path& to) { base::writeFileAtomically(to, base::readFile(from).substr(0, bytes)); };
    };
    const auto write = [](std::string bytes) {
        return [bytes](const fs::path& to) { base::writeFileAtomically(to, bytes); };
    };
    std::string oneTime = "<gpx><trk><trkseg>";
    for (int i = 0; i < 184; ++i)
        oneTime += "<trkpt lat=\"45." + std::to_string(i) + "\" lon=\"7\"><time>1901-12-13T20:45:52Z</time></trkpt>";
    oneTime += "</trkseg></trk></gpx>";
    const auto indexFirst = [](const fs::path& to) {
        quarrow::testing::CameraChapter chapter;
        chapter.indexFirst = true;
        quarrow::testing::writeCameraChapter(to.parent_path() / "whole.mp4", chapter);
        base::writeFileAtomically(to, base::readFile(to.parent_path() / "whole.mp4").substr(0, 1000));
        fs::remove(to.parent_path() / "whole.mp4");
    };
    const std::string cutBeforeIndex =
        ": the file is cut short before its index of pictures and sound: the recording was not finished, or a copy "
        "of it broke off.";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* title;
        std::string message;
    } rows[] = {
        {"GX010001.MP4", head(sharedFixture("camera/max-heromode.mp4"), 2000), "Couldn't import",
         "\u2068GX010001.MP4\u2069" + cutBeforeIndex},
        {"clip.mp4", indexFirst, "Couldn't import",
         "\u2068clip.mp4\u2069: the file is cut short: it ends before any of its picture or sound."},
        {"empty.mp4", write(""), "Couldn't import", "\u2068empty.mp4\u2069: the file is empty."},
        {"song.m4a", head(sharedFixture("music/vibe-ace.m4a"), 2000), "Couldn't use the song",
         "song.m4a" + cutBeforeIndex.substr(0, cutBeforeIndex.size() - 1)},
        {"1901.gpx", write(oneTime), "Couldn't import",
         "\u2068"
         "1901.gpx\u2069: its 184 points carry no usable times: all carry the same time, "
         "1901-12-13T20:45:52Z."},
        {"lake.gpx", head(sharedFixture("activities/gpx/cerknicko-jezero.gpx"), 3000), "Couldn't import",
         "\u2068lake.gpx\u2069: it is cut short at line 108."},
        {"ride.fit", head(sharedFixture("activities/fit/garmin-edge-500-activity.fit"), 10), "Couldn't import",
         "\u2068ride.fit\u2069: it is too short to be a FIT file."},
        {"IMG_0001.JPG", head(sharedFixture("photos/Canon_40D.jpg"), 300), "Couldn't import",
         "Couldn't read \u2068IMG_0001.JPG\u2069 as a photo: the file is cut short before its picture: a copy of it "
         "broke off."},
        // A camera's photo cut off 24 KB into its picture data came in as black with an empty thumbnail.
        {"DSCN0010.JPG", head(sharedFixture("photos/DSCN0010.jpg"), 40'000), "Couldn't import",
         "Couldn't read \u2068DSCN0010.JPG\u2069 as a photo: the file is cut short inside its picture: a copy of it "
         "broke off."},
        {"IMG_0002.JPG", write(std::string("\xFF\xD8\xFF\xE0") + std::string(600, '\0') + "\xFF\xD9"),
         "Couldn't import",
         "Couldn't read \u2068IMG_0002.JPG\u2069 as a photo: the file is damaged: its picture can't "
         "be read."},
        {"empty.jpg", write(""), "Couldn't import",
         "Couldn't read \u2068empty.jpg\u2069 as a photo: the file is empty."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ImportFixture f;
        const fs::path file = f.scratch / row.name;
        row.make(file);
        f.import({file});
        EXPECT_TRUE(f.model.rides().empty() && f.model.photos().empty() && f.model.activities().empty() &&
                    !f.model.music());
        EXPECT_EQ(f.model.errorTitle(), row.title);
        EXPECT_EQ(f.model.errorMessage(), row.message);
    }
}

// A clip whose index comes first, cut short by a copy that broke off, once came in as long as its index says,
// its strip and export showing its last picture held on. It comes in as the part the file holds, and the import
// says so; one that holds no picture at all is refused by name. Copied in, it is named as the rider chose it.
TEST(Import, AVideoCutShortComesInAsThePartItHoldsAndSaysSo) {
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied into the project" : "used where it is");
        ImportFixture f;
        if (copy) {
            ASSERT_TRUE(ProjectSession::of(f.model).saveProject(f.scratch / "Trip" / "Trip.json"));
            f.model.settings().setImportCopy(ImportCopy::always);
        }
        quarrow::testing::CameraChapter recording;
        recording.seconds = 10;
        recording.rate = "25";
        recording.indexFirst = true;
        const auto whole = f.scratch / "whole.mp4";
        quarrow::testing::writeCameraChapter(whole, recording);
        fs::create_directories(f.scratch / "card");
        const auto cut = f.scratch / "card" / "GX010777.MP4";
        quarrow::testing::writeBrokenCopy(whole, cut, 0.4);

        f.import({cut}, copy);
        ASSERT_EQ(f.model.rides().size(), 1u);
        const auto& ride = *f.model.rides().front()->cameraRide();
        EXPECT_EQ(ride.urls().front().parent_path().filename(), copy ? "media" : "card");
        EXPECT_LT(ride.duration(), 6);
        EXPECT_GT(ride.duration(), 2);
        EXPECT_EQ(f.model.errorTitle(), "Part of the media can't be read");
        EXPECT_EQ(f.model.errorMessage(), "\u2068GX010777.MP4\u2069 is cut short: " +
                                              TimeFormat::clock(ride.duration()) + " of 0:10 can be read.");

        f.model.setErrorMessage(std::nullopt);
        const auto empty = f.scratch / "card" / "GX010778.MP4";
        quarrow::testing::writeBrokenCopy(whole, empty, 0);
        f.import({empty}, copy);
        EXPECT_EQ(f.model.rides().size(), 1u);
        EXPECT_EQ(f.model.errorTitle(), "Couldn't import");
        EXPECT_EQ(f.model.errorMessage(),
                  "\u2068GX010778.MP4\u2069: it is cut short and none of its 0:10 can be read.");
    }
}

// A chapter of 0.8 s read "0:00 of 0:02 can be read": nothing, of a whole shorter than it was. Tenths are told
// where whole seconds would hide the figures; a longer file keeps its whole seconds.
TEST(Import, AFileCutShortSaysHowMuchOfItCanBeRead) {
    const struct {
        double readable;
        double stated;
        std::string figures;
    } rows[] = {
        {0.8, 2.47, "0:00.8 of 0:02.4"},    {4.3, 9.96, "0:04.3 of 0:09.9"}, {0.5, 600, "0:00.5 of 10:00.0"},
        {144.3, 144.9, "2:24.3 of 2:24.9"}, {4.3, 10, "0:04 of 0:10"},       {11.2, 144.9, "0:11 of 2:24"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.figures);
        FileFailures failures;
        failures.cutShort.push_back({"/card/GX010777.MP4", row.readable, row.stated});
        EXPECT_EQ(failures.text({}), "\u2068GX010777.MP4\u2069 is cut short: " + row.figures + " can be read.");
    }
}

// Files failing in one import are named in one alert when it ends, each once, grouped by why; the folders show
// only where two files of the import share a name.
TEST(Import, EveryFileThatFailsIsNamedOnceInOneAlert) {
    ImportFixture f;
    const auto a = f.scratch / "card A" / "DCIM" / "GX010045.MP4";
    const auto b = f.scratch / "card B" / "DCIM" / "GX010045.MP4";
    const auto photo = f.scratch / "notes" / "broken.jpg";
    const auto track = f.scratch / "notes" / "empty.gpx";
    const auto good = f.scratch / "card B" / "DCIM" / "good.jpg";
    for (const auto& file : {a, b, photo, track}) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "nothing that can be read";
    }
    fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), good);
    f.import({a, photo, b, track, good});
    EXPECT_EQ(f.model.photos().size(), 1u) << "the rest import";
    EXPECT_EQ(f.model.errorTitle(), "Couldn't import");
    const std::string message = f.model.errorMessage().value_or("");
    EXPECT_THAT(message, StartsWith("\u2068empty.gpx\u2069: "));
    EXPECT_THAT(message, HasSubstr("\n\u2068card A/DCIM/GX010045.MP4\u2069 and \u2068card B/DCIM/GX010045.MP4\u2069: "
                                   "not a media file that can be read here, or the file is damaged.\n"));
    EXPECT_THAT(message, EndsWith("\nCouldn't read \u2068broken.jpg\u2069 as a photo: it is no JPEG, PNG, HEIF or TIFF "
                                  "picture."));
    EXPECT_THAT(message, Not(HasSubstr("Couldn't import")));
    EXPECT_THAT(message, Not(HasSubstr(f.scratch.path().string())));
}

TEST(Import, PhotosComeInByNameAndABadOneIsNamedWhileTheOthersImport) {
    ImportFixture f;
    const auto bad = f.scratch / "broken.jpg";
    { std::ofstream(bad) << "no picture here"; }
    const auto b = f.scratch / "b.jpg";
    const auto a = f.scratch / "a.jpg";
    fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), b);
    fs::copy_file(quarrow::testing::sharedFixture("photos/DSCN0010.jpg"), a);
    f.import({b, bad, a});
    ASSERT_EQ(f.model.photos().size(), 2u);
    EXPECT_EQ(f.model.photos()[0]->photo()->url(), a);
    EXPECT_EQ(f.model.photos()[1]->photo()->url(), b);
    EXPECT_EQ(f.model.selectedPhotoID(), f.model.photos()[1]->id());
    EXPECT_EQ(f.model.errorMessage(),
              "Couldn't read \u2068broken.jpg\u2069 as a photo: it is no JPEG, PNG, HEIF or TIFF picture.");

    // Already there: selected again, not added twice.
    f.import({a});
    EXPECT_EQ(f.model.photos().size(), 2u);
    EXPECT_EQ(f.model.selectedPhotoID(), f.model.photos()[0]->id());
}

TEST(Import, CopyingIntoAProjectNeverSavedAsksForTheSaveWithEveryChapterCounted) {
    ImportFixture f;
    const auto chapters = recording(f.scratch / "card", 3);
    const struct {
        const char* name;
        ImportCopy policy;
        bool copy;
        bool asks;
    } rows[] = {
        {"always, copy allowed", ImportCopy::always, true, true},
        {"never", ImportCopy::never, true, false},
        {"copy not allowed", ImportCopy::always, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ModelFixture m;
        m.model.settings().setImportCopy(row.policy);
        bool done = false;
        MediaLibrary::of(m.model).importURLs({chapters[1]}, row.copy, [&] { done = true; });
        ASSERT_TRUE(testing::waitFor([&] { return done; }));
        EXPECT_EQ(UndoTracker::of(m.model).openWorkStepsForTesting(), 0);
        if (row.asks) {
            EXPECT_EQ(m.model.saveSheet(), SaveSheetRequest::beforeImport(3));
            EXPECT_EQ(m.model.pendingImport(), chapters);
            EXPECT_TRUE(m.model.rides().empty());
        } else {
            EXPECT_FALSE(m.model.saveSheet());
            EXPECT_EQ(m.model.rides().size(), 1u);
        }
    }
}

// Two cards whose recordings have the same numbers, each copied into the project as it was imported: card 1's
// one-chapter GX010045 and card 2's two-chapter one became three rides, one of them card 1's chapter joined to
// card 2's second, as its copy had kept the name GX020045.
TEST(Import, RecordingsOfTheSameNumbersCopiedInStayApart) {
    struct Row {
        const char* name;
        std::vector<std::pair<int, std::vector<int>>> imports;  // a card, and the chapters of its GX..0045
        std::vector<std::vector<std::string>> rides;            // the copies each ride plays
    };
    const Row rows[] = {
        {"one chapter, then two", {{1, {1}}, {2, {1, 2}}}, {{"GX010045.mp4"}, {"GX010045 2.mp4", "GX020045 2.mp4"}}},
        {"two chapters, then one", {{1, {1, 2}}, {2, {1}}}, {{"GX010045.mp4", "GX020045.mp4"}, {"GX010045 2.mp4"}}},
        {"a second chapter alone, then two",
         {{1, {2}}, {2, {1, 2}}},
         {{"GX020045.mp4"}, {"GX010045 2.mp4", "GX020045 2.mp4"}}},
        {"one chapter, then a second chapter alone", {{1, {1}}, {2, {2}}}, {{"GX010045.mp4"}, {"GX020045 2.mp4"}}},
        {"the same card twice", {{1, {1, 2}}, {1, {1, 2}}}, {{"GX010045.mp4", "GX020045.mp4"}}},
    };
    const auto chapterOn = [](const quarrow::testing::ScratchDirectory& scratch, int card, int number) {
        return scratch / ("card " + std::to_string(card)) / ("GX0" + std::to_string(number) + "0045.mp4");
    };
    // Each row in a function of its own, so that one that fails leaves the others to run.
    const auto check = [&](const Row& row) {
        ImportFixture f;
        const fs::path folder = f.scratch / "Trip";
        fs::create_directories(folder);
        f.model.setProjectURL(folder / "Trip.json");
        f.model.settings().setImportCopy(ImportCopy::always);
        for (const auto& [card, numbers] : row.imports) {
            for (const int number : numbers) {
                const fs::path file = chapterOn(f.scratch, card, number);
                if (fs::exists(file)) continue;
                // Each card's chapters hold a track of their own.
                quarrow::testing::CameraChapter chapter;
                chapter.latitude = 46 + card + number / 10.0;
                fs::create_directories(file.parent_path());
                quarrow::testing::writeCameraChapter(file, chapter);
            }
            f.import({chapterOn(f.scratch, card, numbers.back())}, true);
            ASSERT_FALSE(f.model.errorMessage()) << *f.model.errorMessage();
        }
        std::vector<std::vector<std::string>> rides;
        for (const auto& ride : f.model.rides()) {
            rides.emplace_back();
            for (const auto& url : ride->cameraRide()->urls()) {
                EXPECT_EQ(url.parent_path(), folder / "media");
                rides.back().push_back(url.filename().string());
            }
        }
        ASSERT_EQ(rides, row.rides);
        // The last ride plays the copies of the last card's chapters.
        const auto& [card, numbers] = row.imports.back();
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const auto copy = f.model.rides().back()->cameraRide()->urls()[i];
            EXPECT_TRUE(base::readFile(copy) == base::readFile(chapterOn(f.scratch, card, numbers[i]))) << copy;
        }
        // Each copy groups by its name with its recording's copies alone.
        for (const auto& entry : fs::directory_iterator(folder / "media")) {
            f.import({entry.path()});
            EXPECT_EQ(f.model.rides().size(), row.rides.size()) << entry.path().filename() << " brought a ride";
        }
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

TEST(Import, APathThatIsNotUTF8TextIsRefusedByNameAndTheRestImport) {
    // Linux allows any bytes but "/" in a name; the project file holds UTF-8 text, so such a file taken in
    // would make every later save fail.
    ImportFixture f;
    const auto track = quarrow::testing::sharedFixture("activities/gpx/korita-zbevnica.gpx");
    const fs::path latin1 = f.scratch / std::string("caf\xe9.gpx");
    fs::copy_file(track, latin1);
    f.import({latin1, track});
    ASSERT_EQ(f.model.activities().size(), 1u);
    EXPECT_EQ(f.model.activities().front()->url(), track);
    ASSERT_TRUE(f.model.errorMessage());
    EXPECT_THAT(*f.model.errorMessage(), StartsWith("\u2068caf\xef\xbf\xbd.gpx\u2069: a project can only hold "));
    EXPECT_TRUE(base::isValidUtf8(*f.model.errorMessage()));
}

TEST(Import, AnImportEndingAfterAnotherProjectWasTakenUpAddsNothing) {
    ImportFixture f;
    const auto chapters = recording(f.scratch / "card", 2);
    bool done = false;
    MediaLibrary::of(f.model).importURLs({chapters[0]}, false, [&] { done = true; });
    EXPECT_EQ(f.model.importing(), 1);
    EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 1);
    f.model.nextProjectGeneration();
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    EXPECT_TRUE(f.model.rides().empty());
    EXPECT_FALSE(f.model.selectedRideID());
    EXPECT_FALSE(f.model.compareAID());
    EXPECT_EQ(f.model.importing(), 0);
    EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 0);
}

/// A project of several rides of the shared camera recording, whose open reads one ride after another.
ProjectDocument severalRides() {
    ProjectDocument document;
    for (int n = 0; n < 4; ++n) {
        ProjectDocument::RideEntry ride;
        ride.paths = {quarrow::testing::sharedFixture("camera/max-heromode.mp4").string()};
        document.rides.push_back(ride);
    }
    return document;
}

// An import landing while a project opened was taken for part of the file: shown, yet counted as saved, so
// quitting asked nothing and it was lost.
TEST(Import, FilesImportedWhileAProjectOpensJoinItAfterwardsAsAnEdit) {
    struct Row {
        const char* name;
        std::function<std::vector<fs::path>(const fs::path&)> files;
        std::size_t rides;
        std::size_t photos;
    };
    const std::vector<Row> rows = {
        {"a photo", [](const fs::path&) { return std::vector<fs::path>{testing::samplePhoto()->url()}; }, 4, 1},
        {"a video", [](const fs::path& folder) { return recording(folder / "card", 1); }, 5, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ImportFixture f;
        auto& session = ProjectSession::of(f.model);
        bool opened = false;
        bool imported = false;
        ASSERT_TRUE(session.open(severalRides(), f.scratch / "Trip" / "Trip.json", [&] { opened = true; }));
        MediaLibrary::of(f.model).importURLs(row.files(f.scratch.path()), false, [&] { imported = true; });
        ASSERT_TRUE(testing::waitFor([&] { return opened && imported; }));
        EXPECT_EQ(f.model.rides().size(), row.rides);
        EXPECT_EQ(f.model.photos().size(), row.photos);
        EXPECT_TRUE(session.isEdited());
        EXPECT_EQ(session.projectStatus(), "Edited · not saved");
        EXPECT_EQ(f.model.importing(), 0);
    }
}

/// A project of one recording of three 2 s chapters on a card, trimmed to `trim` with one clip of `clip` on its
/// timeline, saved as `file`; its chapters.
std::vector<fs::path> trimmedRecording(const fs::path& card, const fs::path& file, ClosedRange trim, ClosedRange clip) {
    const auto chapters = recording(card, 3);
    ProjectDocument document;
    ProjectDocument::RideEntry ride;
    for (const auto& chapter : chapters) ride.paths.push_back(chapter.string());
    ride.clipStart = trim.lower;
    ride.clipEnd = trim.upper;
    document.rides.push_back(ride);
    document.timeline = {ClipEntry::forRide(0, clip.lower, clip.upper)};
    fs::create_directories(file.parent_path());
    document.write(file);
    return chapters;
}

// A recording the open left out (its card was out) came back as a second, bare ride when any of its chapters
// was imported once the card was back: the file named it twice.
TEST(Import, ARecordingTheOpenLeftOutComesBackWhicheverOfItsChaptersIsImported) {
    struct Row {
        const char* name;
        std::function<std::vector<fs::path>(const std::vector<fs::path>&)> files;
        bool whileOpening;  // imported while the project opens, the card back before it ends
        bool copied;        // into the project first, as the preference says
    };
    const std::vector<Row> rows = {
        {"one chapter", [](const auto& chapters) { return std::vector<fs::path>{chapters[1]}; }, false, false},
        {"every chapter", [](const auto& chapters) { return chapters; }, false, false},
        {"while the project opens", [](const auto& chapters) { return chapters; }, true, false},
        {"copied into the project", [](const auto& chapters) { return std::vector<fs::path>{chapters[2]}; }, false,
         true},
    };
    // Each row in a function of its own, so that one that fails leaves the others to run.
    const auto check = [](const Row& row) {
        ImportFixture f;
        const fs::path card = f.scratch / "card";
        const fs::path file = f.scratch / "Trip" / "Trip.json";
        const auto chapters = trimmedRecording(card / "DCIM", file, {1, 5}, {1.5, 4.5});
        if (row.copied) f.model.settings().setImportCopy(ImportCopy::always);

        fs::rename(card, f.scratch / "away");
        const auto putBack = [&] { fs::rename(f.scratch / "away", card); };
        auto& session = ProjectSession::of(f.model);
        bool opened = false;
        ASSERT_TRUE(session.open(ProjectDocument::read(file), file, [&] {
            if (row.whileOpening) putBack();
            opened = true;
        }));
        if (row.whileOpening) {
            f.import(row.files(chapters), row.copied);
        } else {
            ASSERT_TRUE(testing::waitFor([&] { return opened; }));
            ASSERT_TRUE(f.model.rides().empty());
            putBack();
            f.import(row.files(chapters), row.copied);
        }
        ASSERT_EQ(f.model.rides().size(), 1u);
        const auto& back = *f.model.rides().front();
        EXPECT_EQ(back.clip(), (ClosedRange{1, 5}));
        ASSERT_EQ(f.model.timeline().size(), 1u);
        EXPECT_EQ(f.model.timeline()[0].sourceID, back.id());
        EXPECT_EQ(f.model.timeline()[0].range(), (ClosedRange{1.5, 4.5}));
        EXPECT_TRUE(f.model.leftOutIDs().empty()) << "nothing is kept aside any more";

        ASSERT_TRUE(session.saveProject(file));
        const auto saved = ProjectDocument::read(file);
        ASSERT_EQ(saved.rides.size(), 1u) << "one entry for the recording";
        std::vector<std::string> paths;
        for (const auto& chapter : chapters)
            paths.push_back((row.copied ? file.parent_path() / "media" / chapter.filename() : chapter).string());
        EXPECT_EQ(saved.rides[0].paths, paths);
        EXPECT_EQ(saved.rides[0].clipStart, 1);
        EXPECT_EQ(saved.rides[0].clipEnd, 5);
        EXPECT_EQ(saved.allTimelines().front().clips.size(), 1u);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

void openAndWait(AppModel& model, const fs::path& file) {
    bool opened = false;
    ASSERT_TRUE(ProjectSession::of(model).open(ProjectDocument::read(file), file, [&] { opened = true; }));
    ASSERT_TRUE(testing::waitFor([&] { return opened; }));
}

// With a chapter of a recording the open left out gone from its card (copied off, or a card formatted since, whose
// numbers start again), an import of another chapter took the kept recording back as the chapters still there:
// its trim and clip were cut to them without a word, and the save wrote that over the file.
TEST(Import, ARecordingTheOpenLeftOutComesBackOnlyWithAllItsChapters) {
    struct Row {
        const char* name;
        std::function<void(const std::vector<fs::path>&)> meanwhile;  // done to the card while it was out
        int imported;                                                 // the chapter imported
        std::string missing;                                          // as the alert names what is not there
    };
    const std::vector<Row> rows = {
        {"the second chapter copied off", [](const auto& chapters) { fs::remove(chapters[1]); }, 0,
         isolatedName("GX020045.mp4") + " isn't there"},
        {"the second chapter copied off, the third imported", [](const auto& chapters) { fs::remove(chapters[1]); }, 2,
         isolatedName("GX020045.mp4") + " isn't there"},
        {"a card formatted since, its numbers started again",
         [](const auto& chapters) {
             for (const auto& chapter : chapters) fs::remove(chapter);
             quarrow::testing::CameraChapter shorter;
             shorter.seconds = 1;
             quarrow::testing::writeCameraChapter(chapters[0], shorter);
         },
         0, isolatedName("GX020045.mp4") + " and " + isolatedName("GX030045.mp4") + " aren't there"},
    };
    const auto check = [](const Row& row) {
        ImportFixture f;
        const fs::path card = f.scratch / "card";
        const fs::path file = f.scratch / "Trip" / "Trip.json";
        const auto chapters = trimmedRecording(card / "DCIM", file, {1, 5.5}, {1.5, 5.8});
        fs::rename(card, f.scratch / "away");
        openAndWait(f.model, file);
        ASSERT_TRUE(f.model.rides().empty());
        fs::rename(f.scratch / "away", card);
        row.meanwhile(chapters);

        f.import({chapters[static_cast<std::size_t>(row.imported)]});
        EXPECT_TRUE(f.model.rides().empty()) << "not taken back as part of itself";
        EXPECT_EQ(f.model.leftOutIDs().size(), 1u) << "still kept";
        EXPECT_THAT(f.model.errorMessage().value_or(""), HasSubstr(row.missing));
        auto& session = ProjectSession::of(f.model);
        ASSERT_TRUE(session.saveProject(file));
        const auto saved = ProjectDocument::read(file);
        ASSERT_EQ(saved.rides.size(), 1u) << "the file keeps the recording whole";
        EXPECT_EQ(saved.rides[0].urls(), chapters);
        EXPECT_EQ(saved.rides[0].clipRange(), (ClosedRange{1, 5.5}));
        ASSERT_EQ(saved.allTimelines().front().clips.size(), 1u);
        EXPECT_EQ(saved.allTimelines().front().clips[0].end, 5.8);

        // With every chapter back, it comes back whole.
        recording(card / "DCIM", 3);
        f.model.setErrorMessage(std::nullopt);
        f.import({chapters[static_cast<std::size_t>(row.imported)]});
        ASSERT_EQ(f.model.rides().size(), 1u);
        const auto& back = *f.model.rides().front();
        EXPECT_EQ(back.cameraRide()->urls(), chapters);
        EXPECT_EQ(back.clip(), (ClosedRange{1, 5.5}));
        ASSERT_EQ(f.model.timeline().size(), 1u);
        EXPECT_EQ(f.model.timeline()[0].range(), (ClosedRange{1.5, 5.8}));
        EXPECT_FALSE(f.model.errorMessage());
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

// A recording whose chapter numbers have a gap (GX01, GX02, GX04) was kept by an open with its card out. Imported
// again with every chapter there, the alert named a chapter that was there as missing ("GX040045.mp4 isn't
// there") and the recording stayed out. It comes back whole, as opening loads it, and once; with a chapter gone,
// that one is named.
TEST(Import, ARecordingWithAGapInItsChapterNumbersComesBackWholeOrNamesTheChapterThatIsGone) {
    struct Row {
        const char* name;
        std::vector<std::size_t> gone;      // of the recording's chapters, taken off the card
        std::vector<std::size_t> imported;  // of its chapters
        std::string missing;                // as the alert names it; empty when it comes back
    };
    const std::vector<Row> rows = {
        {"every chapter there, the first imported", {}, {0}, ""},
        {"every chapter there, the one after the gap imported", {}, {2}, ""},
        {"every chapter there, all imported", {}, {0, 1, 2}, ""},
        {"the one after the gap gone", {2}, {0}, isolatedName("GX040045.mp4") + " isn't there"},
        {"the second gone, the one after the gap imported", {1}, {2}, isolatedName("GX020045.mp4") + " isn't there"},
    };
    const auto check = [](const Row& row) {
        ImportFixture f;
        const fs::path card = f.scratch / "card";
        auto chapters = recording(card / "DCIM", 4);
        fs::remove(chapters[2]);
        chapters.erase(chapters.begin() + 2);
        ProjectDocument document;
        ProjectDocument::RideEntry ride;
        for (const auto& chapter : chapters) ride.paths.push_back(chapter.string());
        ride.clipStart = 1;
        ride.clipEnd = 5;
        document.rides.push_back(ride);
        const fs::path file = f.scratch / "Trip" / "Trip.json";
        fs::create_directories(file.parent_path());
        document.write(file);
        fs::rename(card, f.scratch / "away");
        openAndWait(f.model, file);
        fs::rename(f.scratch / "away", card);
        for (const auto index : row.gone) fs::remove(chapters[index]);
        f.model.setErrorMessage(std::nullopt);

        std::vector<fs::path> files;
        for (const auto index : row.imported) files.push_back(chapters[index]);
        f.import(files);
        if (!row.missing.empty()) {
            EXPECT_TRUE(f.model.rides().empty());
            EXPECT_EQ(f.model.errorTitle(), "Couldn't import");
            EXPECT_THAT(f.model.errorMessage().value_or(""), StartsWith(row.missing + ", so the project keeps"));
            return;
        }
        EXPECT_FALSE(f.model.errorMessage()) << f.model.errorMessage().value_or("");
        ASSERT_EQ(f.model.rides().size(), 1u);
        EXPECT_EQ(f.model.rides().front()->cameraRide()->urls(), chapters);
        EXPECT_EQ(f.model.rides().front()->clip(), (ClosedRange{1, 5}));
        f.import(chapters);
        EXPECT_EQ(f.model.rides().size(), 1u) << "one recording is one ride";
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

// A recording the open left out whose files came back holding less than its trim and clips reached was cut down
// to them without a word, and the save wrote that over the file with no copy kept.
TEST(Import, ARecordingTheOpenLeftOutThatCameBackShorterSaysSoAndItsFileIsKept) {
    ImportFixture f;
    const fs::path card = f.scratch / "card";
    const fs::path file = f.scratch / "Trip" / "Trip.json";
    const auto chapters = trimmedRecording(card / "DCIM", file, {1, 5.5}, {1.5, 5.8});
    fs::rename(card, f.scratch / "away");
    openAndWait(f.model, file);
    fs::rename(f.scratch / "away", card);
    // Its last chapter is a shorter file now: the recording ends at 5 s.
    quarrow::testing::CameraChapter shorter;
    shorter.seconds = 1;
    fs::remove(chapters[2]);
    quarrow::testing::writeCameraChapter(chapters[2], shorter);

    f.import({chapters[0]});
    ASSERT_EQ(f.model.rides().size(), 1u);
    const auto& back = *f.model.rides().front();
    const double end = back.cameraRide()->duration();
    ASSERT_LT(end, 5.5);
    EXPECT_EQ(back.clip(), (ClosedRange{1, end}));
    ASSERT_EQ(f.model.timeline().size(), 1u);
    EXPECT_EQ(f.model.timeline()[0].range(), (ClosedRange{1.5, end}));
    EXPECT_EQ(f.model.errorTitle(), "A ride came back shorter");
    EXPECT_THAT(f.model.errorMessage().value_or(""),
                AllOf(HasSubstr(isolatedName("GX010045.mp4") +
                                " holds less than the project kept of it: its trim and 1 clip were shortened to fit."),
                      HasSubstr("The next save keeps the project file as opened")));

    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(file));
    const fs::path before = f.scratch / "Trip" / "Trip (before save).json";
    ASSERT_TRUE(fs::exists(before)) << "the file as opened is kept";
    EXPECT_EQ(ProjectDocument::read(before).rides.at(0).clipEnd, 5.5);
    EXPECT_EQ(ProjectDocument::read(file).rides.at(0).clipEnd, end);
}

// A ride the open left out (its card was out) came back onto another card's file of the same name with its id and
// every edit, a shorter one told as "A ride came back shorter"; another photo or activity took the kept one's edits
// without a word. The same recording, wherever the rider imports it from, brings its entry back.
TEST(Import, AnImportBringsBackWhatTheProjectKeepsOnlyOfTheSameRecordingWhereverItLies) {
    namespace kept = testing::kept;
    using kept::Found;
    using kept::Kind;
    enum class Back { edited, shorter, another };
    struct Row {
        Found found;
        bool copy;   // into the project, as the preference says
        bool facts;  // the project file notes what its files are (false: an earlier version wrote it)
        Back back;
    };
    const Row rides[] = {
        {Found::same, false, true, Back::edited},           {Found::same, true, true, Back::edited},
        {Found::renamed, false, true, Back::edited},        {Found::cutShort, false, true, Back::shorter},
        {Found::anotherLonger, false, true, Back::another}, {Found::anotherShorter, false, true, Back::another},
        {Found::anotherShorter, true, true, Back::another}, {Found::anotherReal, false, true, Back::another},
        {Found::anotherLonger, false, false, Back::edited},
    };
    const Row photos[] = {
        {Found::same, false, true, Back::edited},           {Found::same, true, true, Back::edited},
        {Found::renamed, false, true, Back::edited},        {Found::anotherLonger, false, true, Back::another},
        {Found::anotherShorter, true, true, Back::another}, {Found::anotherReal, false, true, Back::another},
        {Found::anotherLonger, false, false, Back::edited}, {Found::untold, false, true, Back::another},
        {Found::untold, false, false, Back::edited},
    };
    const Row activities[] = {
        {Found::same, false, true, Back::edited},           {Found::same, true, true, Back::edited},
        {Found::renamed, false, true, Back::edited},        {Found::anotherLonger, false, true, Back::another},
        {Found::anotherShorter, true, true, Back::another}, {Found::anotherReal, false, true, Back::another},
        {Found::anotherLonger, false, false, Back::edited},
    };
    const auto check = [](Kind kind, const Row& row) {
        kept::Project project(kind);
        ProjectDocument written;
        {
            ModelFixture first;
            written = project.write(first.model, row.facts);
        }
        project.takeOut();
        ImportFixture f;
        project.open(f.model);
        ASSERT_FALSE(f.model.leftOutIDs().empty());
        project.putBack();
        if (row.copy) f.model.settings().setImportCopy(ImportCopy::always);
        f.model.setErrorMessage(std::nullopt);
        f.import({project.put(row.found)}, row.copy);
        f.scheduler.advance(1);
        switch (row.back) {
        case Back::edited:
            EXPECT_TRUE(project.holdsEdited(f.model));
            EXPECT_TRUE(f.model.leftOutIDs().empty());
            EXPECT_EQ(f.model.errorMessage(), std::nullopt);
            return;
        case Back::shorter:
            EXPECT_TRUE(project.holdsEdited(f.model));
            EXPECT_EQ(f.model.errorTitle(), "A ride came back shorter");
            return;
        case Back::another:
            break;
        }
        EXPECT_TRUE(project.holdsBare(f.model)) << "the file comes in as itself";
        EXPECT_EQ(f.model.leftOutIDs().size(), 1u) << "the project's stays kept";
        EXPECT_EQ(f.model.errorTitle(), kind == Kind::ride    ? "A ride didn't come back"
                                        : kind == Kind::photo ? "A photo didn't come back"
                                                              : "An activity didn't come back");
        EXPECT_EQ(f.model.errorMessage(), project.anotherSentence());
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
        EXPECT_TRUE(project.keepsEntry(ProjectDocument::read(project.file), written)) << "as it was";
    };
    for (const auto& [kind, rows] :
         {std::pair{Kind::ride, std::span<const Row>(rides)}, std::pair{Kind::photo, std::span<const Row>(photos)},
          std::pair{Kind::activity, std::span<const Row>(activities)}}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(::testing::Message()
                         << "kind " << static_cast<int>(kind) << ", found " << static_cast<int>(row.found)
                         << (row.copy ? ", copied" : "") << (row.facts ? "" : ", no facts"));
            check(kind, row);
        }
    }
}

// A ride the open left out whose chapters the rider copied under names of their own ("Stelvio 1.mp4", "Stelvio
// 2.mp4") came in as two bare rides without a word: chapters were grouped by the camera's names alone. Each file's
// own media are a chapter of the kept ride, so they make that ride, in its order, with its edits.
TEST(Import, AKeptRideComesBackFromItsChaptersUnderAnyNames) {
    ImportFixture f;
    const fs::path card = f.scratch / "card";
    fs::create_directories(card);
    std::vector<fs::path> chapters;
    for (int n = 1; n <= 2; ++n) {
        quarrow::testing::CameraChapter made;
        made.firstSecondOfDay += 2 * (n - 1);
        chapters.push_back(card / ("GX0" + std::to_string(n) + "0045.mp4"));
        quarrow::testing::writeCameraChapter(chapters.back(), made);
    }
    ProjectDocument document;
    ProjectDocument::RideEntry ride;
    for (const auto& chapter : chapters) ride.paths.push_back(chapter.string());
    noteFacts(ride, *Ride::load(chapters));
    ride.clipStart = 1;
    ride.clipEnd = 3.5;
    document.rides.push_back(ride);
    document.timeline = {ClipEntry::forRide(0, 1.5, 3)};
    const fs::path file = f.scratch / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    document.write(file);

    const fs::path laptop = f.scratch / "laptop";
    fs::create_directories(laptop);
    const std::vector<fs::path> copies = {laptop / "Stelvio 1.mp4", laptop / "Stelvio 2.mp4"};
    for (std::size_t i = 0; i < 2; ++i) fs::copy_file(chapters[i], copies[i]);
    fs::remove_all(card);
    openAndWait(f.model, file);
    ASSERT_TRUE(f.model.rides().empty());
    f.model.setErrorMessage(std::nullopt);

    f.import({copies[1], copies[0]});
    ASSERT_EQ(f.model.rides().size(), 1u);
    const auto& back = *f.model.rides().front();
    EXPECT_EQ(back.cameraRide()->urls(), copies);
    EXPECT_EQ(back.clip(), (ClosedRange{1, 3.5}));
    ASSERT_EQ(f.model.timeline().size(), 1u);
    EXPECT_EQ(f.model.timeline()[0].sourceID, back.id());
    EXPECT_TRUE(f.model.leftOutIDs().empty());
    EXPECT_FALSE(f.model.errorMessage()) << f.model.errorMessage().value_or("");
}

// A ride the rider renamed on the card came back with its edits but without its engine reading, which the
// project's folder holds under the name the ride had: a retune lost to the rename.
TEST(Import, ARideTakenBackUnderAnotherNameKeepsItsEngineReading) {
    namespace kept = testing::kept;
    const base::Date analyzedAt{1'700'000'123};
    const auto reading = [&](const AppModel& model) {
        const auto& rides = model.rides();
        return rides.size() == 1 && rides.front()->engine() && rides.front()->engine()->analyzedAt == analyzedAt;
    };
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied into the project" : "where it lies");
        kept::Project project(kept::Kind::ride);
        {
            ModelFixture first;
            project.write(first.model, true);
            const auto ride = first.model.rides().front();
            EngineAnalysis analysis;
            analysis.analyzedAt = analyzedAt;
            analysis.clip = EngineAnalysis::Clip::of(ride->cameraRide()->urls(), ride->cameraRide()->duration());
            ride->setEngine(std::make_shared<const EngineAnalysis>(std::move(analysis)));
            saveEngine(first.model, *ride);
            const auto stored = engineFile(first.model, *ride);
            ASSERT_TRUE(stored && testing::waitFor([&] { return fs::exists(*stored); }));
        }
        project.takeOut();
        {
            ImportFixture f;
            project.open(f.model);
            ASSERT_EQ(f.model.leftOutIDs().size(), 1u);
            project.putBack();
            if (copy) f.model.settings().setImportCopy(ImportCopy::always);
            f.import({project.put(kept::Found::renamed)}, copy);
            f.scheduler.advance(1);
            ASSERT_TRUE(project.holdsEdited(f.model));
            EXPECT_TRUE(reading(f.model));
            // Saved, the reading lies under the ride's new name, where the next open looks.
            ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
            ASSERT_TRUE(testing::readingsWritten(f.model));
        }
        ModelFixture later;
        project.open(later.model);
        EXPECT_TRUE(testing::waitFor([&] { return reading(later.model); }));
    }
}

TEST(Import, AnImportWaitingForAnOpenThatIsOvertakenEndsWithoutAddingAnything) {
    ImportFixture f;
    auto& session = ProjectSession::of(f.model);
    ASSERT_TRUE(session.open(severalRides(), f.scratch / "Trip" / "Trip.json"));
    bool imported = false;
    MediaLibrary::of(f.model).importURLs({testing::samplePhoto()->url()}, false, [&] { imported = true; });
    session.newProject();
    ASSERT_TRUE(testing::waitFor([&] { return imported; }));
    EXPECT_TRUE(f.model.photos().empty());
    EXPECT_TRUE(f.model.rides().empty());
    EXPECT_FALSE(session.isEdited());
    EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 0);
}

// A song chosen with Add Music while a project opened loaded into the project being read ("Music: …") and
// went with it when the open ended.
TEST(Import, ASongChosenWhileAProjectOpensBecomesItsMusicOnceItHasOpened) {
    const struct {
        const char* name;
        bool overtaken;  // by New Project before the open ends
    } rows[] = {{"the open ends", false}, {"New Project overtakes the open", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ImportFixture f;
        auto& session = ProjectSession::of(f.model);
        bool opened = false;
        bool chosen = false;
        ASSERT_TRUE(session.open(severalRides(), f.scratch / "Trip" / "Trip.json", [&] { opened = true; }));
        MediaLibrary::of(f.model).useChosenSong(testing::toneSong(), [&] { chosen = true; });
        if (row.overtaken) session.newProject();
        ASSERT_TRUE(testing::waitFor([&] { return chosen && (opened || row.overtaken); }));
        EXPECT_FALSE(f.model.musicLoading());
        if (row.overtaken) {
            EXPECT_FALSE(f.model.music());
            EXPECT_FALSE(session.isEdited());
            continue;
        }
        EXPECT_EQ(f.model.rides().size(), 4u);
        ASSERT_TRUE(f.model.music());
        EXPECT_EQ(f.model.music()->url, testing::toneSong());
        EXPECT_EQ(f.model.toast(), "Music: tone");
        EXPECT_EQ(session.projectStatus(), "Edited · not saved");
    }
}

TEST(Import, AnUndoWhileAnImportLoadsEndsItThereAndKeepsRedo) {
    ImportFixture f;
    UndoManager manager;
    UndoTracker::of(f.model).history().attach(&manager);
    const auto kept = f.addPhoto(4);
    f.scheduler.advance(1);
    kept->setDuration(6);
    f.scheduler.advance(1);
    ASSERT_TRUE(UndoTracker::of(f.model).history().canUndo());

    const auto first = recording(f.scratch / "card", 1, "0045");
    const auto second = recording(f.scratch / "card", 1, "0046");
    bool done = false;
    MediaLibrary::of(f.model).importURLs({first[0], second[0]}, false, [&] { done = true; });
    UndoTracker::of(f.model).history().undo();
    EXPECT_EQ(kept->duration(), 4);
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    f.scheduler.advance(1);
    EXPECT_TRUE(f.model.rides().empty()) << "nothing lands on the state the undo put back";
    EXPECT_EQ(f.model.importing(), 0);
    EXPECT_EQ(UndoTracker::of(f.model).openWorkStepsForTesting(), 0);
    EXPECT_TRUE(UndoTracker::of(f.model).history().canRedo()) << "the import made no step over it";
    UndoTracker::of(f.model).history().redo();
    EXPECT_EQ(kept->duration(), 6);
    UndoTracker::of(f.model).history().attach(nullptr);
}

TEST(Import, NewRidesAreLinedUpWithTheProjectsActivities) {
    ImportFixture f;
    const auto activity = quarrow::testing::sharedFixture("activities/gpx/korita-zbevnica.gpx");
    f.import({activity});
    ASSERT_EQ(f.model.activities().size(), 1u);
    int passes = 0;
    QObject::connect(&f.model, &AppModel::changed, [&](AppModel::Field field) {
        if (field == AppModel::Field::aligning && f.model.aligning() > 0) ++passes;
    });
    f.import(recording(f.scratch / "card", 1));
    ASSERT_EQ(f.model.rides().size(), 1u);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(f.model.aligning(), 0);
}

TEST(Import, SourceNameFollowsTheItemAndIsNoneOnceItIsGone) {
    ModelFixture f;
    const auto ride = f.addRide();
    const auto photo = f.addPhoto();
    TimelineClip clip;
    clip.sourceID = ride->id();
    EXPECT_EQ(TimelineSet::of(f.model).sourceName(clip), "ride");
    clip.sourceID = photo->id();
    EXPECT_EQ(TimelineSet::of(f.model).sourceName(clip), photo->photo()->name());
    clip.sourceID = base::Uuid::random();
    EXPECT_FALSE(TimelineSet::of(f.model).sourceName(clip));
}

// The project was saved on a copy of the recording that had broken off; its card out, the open kept the ride. The
// whole recording imported from another folder came in as a ride of its own, without the edits and without a word:
// the copy made whole is the recording.
TEST(Import, TheWholeCopyOfARecordingSavedCutShortBringsBackItsEditsWhereverItLies) {
    namespace kept = testing::kept;
    kept::Project project(kept::Kind::ride);
    const fs::path whole = project.scratch / "whole" / project.medium.filename();
    fs::create_directories(whole.parent_path());
    fs::rename(project.medium, whole);
    quarrow::testing::writeBrokenCopy(whole, project.medium, 0.6);
    project.saved();
    fs::remove(project.medium);
    ImportFixture f;
    project.open(f.model);
    ASSERT_EQ(f.model.leftOutIDs().size(), 1u);
    f.model.setErrorMessage(std::nullopt);
    f.import({whole});
    EXPECT_TRUE(project.holdsEdited(f.model));
    EXPECT_TRUE(f.model.leftOutIDs().empty());
    EXPECT_EQ(f.model.errorMessage(), std::nullopt);
}

// A card swapped while the project is open: a file imported from the place of a ride, photo or activity the
// project holds was passed over without a word when it was another. It comes in as one of its own, said; the
// project's keeps its edits and what its file was. The project's own file, unchanged, brings nothing.
TEST(Import, AnotherFileInThePlaceOfOneTheProjectHoldsComesInAsOneOfItsOwn) {
    namespace kept = testing::kept;
    for (const auto kind : kept::kKinds) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind));
        kept::Project project(kind);
        const ProjectDocument written = project.saved();
        ImportFixture f;
        project.open(f.model);
        ASSERT_TRUE(project.holdsEdited(f.model));
        const auto items = [&] {
            return kind == kept::Kind::ride    ? f.model.rides().size()
                   : kind == kept::Kind::photo ? f.model.photos().size()
                                               : f.model.activities().size();
        };
        f.import({project.medium});
        EXPECT_EQ(items(), 1u);
        EXPECT_EQ(f.model.errorMessage(), std::nullopt);

        project.put(kept::Found::anotherLonger);
        f.import({project.medium});
        if (kind == kept::Kind::activity) {
            // Held whole in memory, the project's activity shows nothing of the file.
            EXPECT_EQ(items(), 2u) << "the other file comes in beside the project's";
            EXPECT_TRUE(project.holdsEdited(f.model));
        } else {
            // Whatever plays or shows the file now is the other one: the project's goes aside, as kept.
            EXPECT_TRUE(project.holdsBare(f.model)) << "the other file comes in as one of its own";
            EXPECT_EQ(f.model.leftOutIDs().size(), 1u);
        }
        EXPECT_EQ(f.model.errorTitle(), kind == kept::Kind::ride    ? "Imported as a new ride"
                                        : kind == kept::Kind::photo ? "Imported as a new photo"
                                                                    : "Imported as a new activity");
        EXPECT_EQ(f.model.errorMessage(), project.anotherSentence());
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
        // Written as the project's item is written, with no bookmarks Linux does not make.
        auto saved = ProjectDocument::read(project.file);
        for (auto& ride : saved.rides) ride.bookmarks.reset();
        EXPECT_TRUE(project.keepsEntry(saved, written)) << "with what its file was";
    }
}

// A ride on a GPX track that takes its activity's GPS lost the track at a save: the document took the track from
// the ride as shown, which the activity's GPS replaces, while the facts came from the recording as loaded; the next
// open read the camera's own GPS, and the save after it wrote other facts. Each save writes what the one before did.
TEST(Import, ARideOnATrackTakingItsActivitysGPSKeepsItsTrackAndEverySaveWritesTheSameBytes) {
    namespace kept = testing::kept;
    kept::Project project(kept::Kind::activity);
    const fs::path track = project.scratch / "track.gpx";
    kept::writeTrack(track, 20);
    ProjectDocument older = project.document();
    older.rides[0].gpx = track.string();
    older.rides[0].activityGPS = true;
    older.write(project.file);
    std::string first;
    {
        ModelFixture f;
        project.open(f.model);
        ASSERT_EQ(f.model.rides().size(), 1u);
        ASSERT_TRUE(f.model.rides()[0]->activityGPS());
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
        first = base::readFile(project.file);
        EXPECT_EQ(ProjectDocument::read(project.file).rides[0].gpx, track.string());
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(project.file));
        EXPECT_EQ(base::readFile(project.file), first);
    }
    ModelFixture again;
    project.open(again.model);
    ASSERT_TRUE(again.model.rides()[0]->cameraRide()->gpxURL());
    ASSERT_TRUE(ProjectSession::of(again.model).saveProject(project.file));
    EXPECT_EQ(base::readFile(project.file), first) << "nor does the next open and save change them";
}

}  // namespace
}  // namespace quarrow::app
