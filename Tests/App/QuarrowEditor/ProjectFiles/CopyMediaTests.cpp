/*
 * Tests how a project's media is told apart by where it lies and gathered into the media folder
 * beside the project's file. The tests build rides and photos in a scratch folder, give the model
 * a project path by setting it, saving or opening, and then ask MediaLibrary to describe or copy
 * what lies outside. Imports, opens and copies finish through a callback, so the tests wait for a
 * flag before they look at the model. Tests of rewritten paths read the saved document as well,
 * because a path changed only in memory would be lost.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/KeptPlayheads.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Geometry.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/FakeVolumes.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::ModelFixture;

/// A ride whose chapters are the given files (their bytes never read as video).
std::shared_ptr<const Ride> rideOf(const std::vector<fs::path>& files) {
    // Chapters are laid end to end at 10 seconds each, so three files start at 0, 10 and 20. The
    // files need not exist, which lets tests name missing media.
    std::vector<Ride::Chapter> chapters;
    double start = 0;
    for (const auto& file : files) {
        chapters.push_back({file, nullptr, start, 10, {}, std::nullopt});
        start += 10;
    }
    return std::make_shared<const Ride>("ride", std::move(chapters), base::Size{1920, 1080}, media::Transform{}, 30,
                                        std::nullopt, Telemetry{}, std::nullopt, 0, RideExtras{});
}

void writeBytes(const fs::path& file, std::size_t count) {
    // Made first because an ofstream does not create folders.
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test measures it. Only the size counts.
    std::ofstream(file) << std::string(count, 'x');
}

TEST(CopyMedia, LocationTellsTheProjectFolderACardAndOtherFoldersApart) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    auto volumes = std::make_shared<testing::FakeVolumes>();
    // The fake reports this folder as a volume named CARD, so the test needs no real card.
    volumes->add(scratch / "card", "CARD");
    MediaLibrary::of(f.model).setVolumes(volumes);
    // The project folder is the parent of this path; the JSON itself is not written.
    f.model.setProjectURL(scratch / "Trip" / "Trip.json");
    const std::string home = std::getenv("HOME");
    // Each row pairs a path with its expected location. The second path goes out and back in
    // through `..`, so it has to be resolved before it is compared with the project folder.
    const struct {
        fs::path file;
        FileLocation location;
    } rows[] = {
        {scratch / "Trip" / "media" / "a.mp4", FileLocation::inProject()},
        {scratch / "Trip" / ".." / "Trip" / "b.mp4", FileLocation::inProject()},
        // A sibling whose name begins with the project folder's is not inside it.
        {scratch / "Trip 2" / "c.mp4", FileLocation::folder(homeAbbreviated(scratch / "Trip 2"))},
        {scratch / "card" / "DCIM" / "d.mp4", FileLocation::removable("CARD")},
        {fs::path(home) / "Videos" / "e.mp4", FileLocation::folder("~/Videos")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.string());
        // None of the scratch files in the table has been written, so a location has to come from
        // the path even when the file is not there.
        EXPECT_EQ(MediaLibrary::of(f.model).location(row.file), row.location);
    }
}

TEST(CopyMedia, TheSummaryCountsWhatIsOutsideAndMeasuresTheNearestExistingFolder) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    // The two card files add up to the 1500 bytes expected below; the third lies in the project
    // folder and must add neither a file nor its 300 bytes.
    writeBytes(scratch / "card" / "GX010045.MP4", 1000);
    writeBytes(scratch / "card" / "GX020045.MP4", 500);
    writeBytes(scratch / "Deep" / "Trip" / "media" / "GX010046.MP4", 300);
    f.addRide(rideOf({scratch / "card" / "GX010045.MP4", scratch / "card" / "GX020045.MP4"}));
    // This file is not written, so it belongs in missing and adds no bytes.
    f.addRide(rideOf({scratch / "gone" / "GX010047.MP4"}));
    f.addRide(rideOf({scratch / "Deep" / "Trip" / "media" / "GX010046.MP4"}));
    f.model.setProjectURL(scratch / "Deep" / "Trip" / "Trip.json");

    const auto summary = MediaLibrary::of(f.model).mediaOutsideProject();
    // Files are listed per chapter, so the first ride gives two entries, in chapter order.
    EXPECT_EQ(summary.files,
              (std::vector<fs::path>{scratch / "card" / "GX010045.MP4", scratch / "card" / "GX020045.MP4"}));
    EXPECT_EQ(summary.missing, (std::vector<fs::path>{scratch / "gone" / "GX010047.MP4"}));
    EXPECT_EQ(summary.bytes, 1500);
    EXPECT_EQ(summary.bytesNeeded, 0) << "the card and the project share the scratch volume";
    EXPECT_TRUE(summary.available);

    // A project folder not made yet is measured on its nearest existing parent's volume.
    f.model.setProjectURL(scratch / "Not" / "Yet" / "There" / "Trip.json");
    const auto ahead = MediaLibrary::of(f.model).mediaOutsideProject();
    // The rides are the same, but Deep / Trip is no longer the project folder, so its file joins
    // the card's two.
    EXPECT_EQ(ahead.files.size(), 3u);
    EXPECT_EQ(ahead.bytesNeeded, 0);
    EXPECT_TRUE(ahead.available);
}

// Four cases, each with a fresh model so that no message or prompt carries over from the one
// before. Each asks once and expects one outcome: the Save sheet, the names of missing files, the
// word that nothing is outside, or the prompt.
TEST(CopyMedia, AskingSaysWhatItCanAndCannotDo) {
    const quarrow::testing::ScratchDirectory scratch;
    {
        ModelFixture f;  // never saved: the Save sheet comes first
        // This file does not exist either, so the check for a project path has to come before the
        // one for missing media.
        f.addRide(rideOf({scratch / "card" / "a.MP4"}));
        MediaLibrary::of(f.model).askToCopyMedia();
        EXPECT_EQ(f.model.saveSheet(), SaveSheetRequest::beforeCopyMedia());
        EXPECT_FALSE(f.model.copyMediaPrompt());
    }
    {
        ModelFixture f;  // only missing files: named, nothing asked
        f.addRide(rideOf({scratch / "card" / "GX010045.MP4"}));
        f.addRide(rideOf({scratch / "other" / "GX010046.MP4"}));
        f.model.setProjectURL(scratch / "Trip" / "Trip.json");
        MediaLibrary::of(f.model).askToCopyMedia();
        // The names appear without their folders, joined in the order of the rides.
        EXPECT_EQ(f.model.errorMessage(),
                  "Couldn't find GX010045.MP4, GX010046.MP4. Connect the card or drive "
                  "they're on, then try again.");
        EXPECT_FALSE(f.model.copyMediaPrompt());
    }
    {
        ModelFixture f;  // everything inside
        // Written to disk so that missing media plays no part in the answer.
        writeBytes(scratch / "Trip" / "media" / "a.MP4", 10);
        f.addRide(rideOf({scratch / "Trip" / "media" / "a.MP4"}));
        f.model.setProjectURL(scratch / "Trip" / "Trip.json");
        MediaLibrary::of(f.model).askToCopyMedia();
        EXPECT_EQ(f.model.errorMessage(), "Everything this project uses is already in its folder.");
    }
    {
        ModelFixture f;  // something to copy: the question, with the missing ones listed
        writeBytes(scratch / "card" / "b.MP4", 10);
        f.addRide(rideOf({scratch / "card" / "b.MP4"}));
        f.addRide(rideOf({scratch / "gone" / "c.MP4"}));
        f.model.setProjectURL(scratch / "Trip" / "Trip.json");
        MediaLibrary::of(f.model).askToCopyMedia();
        ASSERT_TRUE(f.model.copyMediaPrompt());
        EXPECT_EQ(f.model.copyMediaPrompt()->files.size(), 1u);
        // A missing file does not hold up the question about the rest; it is listed in the prompt
        // and not reported as an error.
        EXPECT_EQ(f.model.copyMediaPrompt()->missing.size(), 1u);
        EXPECT_FALSE(f.model.errorMessage());
    }
}

TEST(CopyMedia, CopyingGathersTheMediaRewritesThePathsAndSaves) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    // Two chapters of one recording: the names share 0045 and differ in the part number before it.
    std::vector<fs::path> chapters = {scratch / "card" / "GX010045.mp4", scratch / "card" / "GX020045.mp4"};
    fs::create_directories(scratch / "card");
    for (const auto& chapter : chapters) quarrow::testing::writeCameraChapter(chapter, {});
    const auto photo = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    bool imported = false;
    // Only the first chapter is handed over; the second is picked up from beside it, as the single
    // ride and the later count of 3 show: two chapters and a photo.
    MediaLibrary::of(f.model).importURLs({chapters[0], photo}, false, [&] { imported = true; });
    ASSERT_TRUE(testing::waitFor([&] { return imported; }));
    ASSERT_EQ(f.model.rides().size(), 1u);
    const fs::path file = scratch / "Trip" / "Trip.json";
    // The copies need a project folder to go to, so the project is saved first.
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(file));
    ASSERT_EQ(MediaLibrary::of(f.model).mediaOutsideCount(), 3);

    bool done = false;
    MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    EXPECT_EQ(MediaLibrary::of(f.model).mediaOutsideCount(), 0);
    ASSERT_EQ(f.model.rides().size(), 1u);
    // The ride must keep both chapters in their order after the paths change.
    EXPECT_EQ(f.model.rides()[0]->cameraRide()->urls(),
              (std::vector<fs::path>{scratch / "Trip" / "media" / "GX010045.mp4",
                                     scratch / "Trip" / "media" / "GX020045.mp4"}));
    ASSERT_EQ(f.model.photos().size(), 1u);
    EXPECT_EQ(f.model.photos()[0]->photo()->url(), scratch / "Trip" / "media" / "Canon_40D.jpg");
    EXPECT_EQ(f.model.toast(), "Copied 3 files into the project");
    // The test does not save after the copy, so an unedited project means that the copy saved it.
    EXPECT_FALSE(ProjectSession::of(f.model).isEdited());
    // The file on disk names the copies.
    const auto saved = ProjectDocument::decode(base::readFile(file));
    ASSERT_EQ(saved.rides.size(), 1u);
    EXPECT_EQ(saved.rides[0].paths.front(), (scratch / "Trip" / "media" / "GX010045.mp4").string());
    // The originals stay where they were.
    EXPECT_TRUE(fs::exists(chapters[0]));
    EXPECT_TRUE(fs::exists(photo));
}

// Copy Media with the card back copied only what the open had loaded, and its reopen loaded the rest from
// the card, so the project still named the card.
TEST(CopyMedia, WhatTheOpenLeftOutIsCopiedWithTheRestOnceItsCardIsBack) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    // Two folders, so that one can vanish while the other stays: the dock is there for the open,
    // the card is not.
    const fs::path dock = scratch / "dock" / "GX010045.mp4";
    const fs::path card = scratch / "card" / "GX010046.mp4";
    const fs::path photo = scratch / "card" / "photo.jpg";
    for (const auto& chapter : {dock, card}) {
        fs::create_directories(chapter.parent_path());
        quarrow::testing::writeCameraChapter(chapter, {});
    }
    fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), photo);
    const fs::path file = scratch / "Trip" / "Trip.json";
    // Written by hand and not saved from a model, so the entries are given a path and nothing else
    // about their files.
    ProjectDocument document;
    for (const auto& chapter : {dock, card}) {
        ProjectDocument::RideEntry ride;
        ride.paths = {chapter.string()};
        document.rides.push_back(ride);
    }
    ProjectDocument::PhotoEntry still;
    still.path = photo.string();
    document.photos.push_back(still);
    fs::create_directories(file.parent_path());
    document.write(file);

    // Renaming the folder puts the card's ride and photo out of reach, as an unplugged card would,
    // and renaming it back restores them unchanged.
    fs::rename(scratch / "card", scratch / "away");
    bool opened = false;
    ASSERT_TRUE(ProjectSession::of(f.model).open(ProjectDocument::read(file), file, [&] { opened = true; }));
    ASSERT_TRUE(testing::waitFor([&] { return opened; }));
    // Only the dock's ride loads; the card's entries stay with the project without appearing among
    // the model's rides.
    ASSERT_EQ(f.model.rides().size(), 1u);
    fs::rename(scratch / "away", scratch / "card");
    // Three are the dock's ride, which is loaded, and the card's ride and photo, which are not.
    EXPECT_EQ(MediaLibrary::of(f.model).mediaOutsideCount(), 3) << "the card's files are the project's too";

    bool done = false;
    MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    EXPECT_EQ(f.model.toast(), "Copied 3 files into the project");
    // The ride and the photo left out by the open are now loaded too, so the copy brought them
    // into the model and not just into the folder.
    EXPECT_EQ(f.model.rides().size(), 2u);
    EXPECT_EQ(f.model.photos().size(), 1u);
    EXPECT_EQ(MediaLibrary::of(f.model).mediaOutsideCount(), 0);
    const auto saved = ProjectDocument::read(file);
    ASSERT_EQ(saved.rides.size(), 2u);
    // Both rides are checked, since one path still on the card would leave the project depending
    // on it.
    for (const auto& ride : saved.rides)
        EXPECT_TRUE(liesInside(ride.paths.front(), scratch / "Trip")) << ride.paths.front();
    ASSERT_EQ(saved.photos.size(), 1u);
    EXPECT_EQ(saved.photos[0].path, (scratch / "Trip" / "media" / "photo.jpg").string());
}

// Copy Media copied a video a copy that broke off had cut short, and a kept entry's file that held less than its
// entry noted, into the project and pointed the project at the copies: the reopen could not read them, and the whole
// file back on the card no longer helped. Only what reads whole is copied; the rest keeps its place and is named.
TEST(CopyMedia, OnlyWhatReadsWholeIsCopiedAndTheRestKeepsItsPlaceAndIsNamed) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    // With the index ahead of the pictures, a copy that lost its end still has the index, which is
    // what lets it load in part.
    quarrow::testing::CameraChapter recording;
    recording.seconds = 10;
    recording.rate = "25";
    recording.indexFirst = true;
    const fs::path whole = scratch / "whole.mp4";
    quarrow::testing::writeCameraChapter(whole, recording);
    const fs::path sound = scratch / "card" / "GX010045.MP4";   // reads whole
    const fs::path broken = scratch / "card" / "GX010046.MP4";  // a copy that broke off, loaded in part
    const fs::path kept = scratch / "card" / "GX010047.MP4";    // kept by the open: its card was out
    const fs::path photo = scratch / "card" / "IMG_0001.JPG";   // kept too, unreadable once back
    fs::create_directories(scratch / "card");
    fs::copy_file(whole, sound);
    fs::copy_file(whole, kept);
    // Cut before its entry is noted, unlike the kept video and the photo, which are noted whole
    // and cut later. That covers both a file already known to be short and a file that holds less
    // than its entry says.
    quarrow::testing::writeBrokenCopy(whole, broken, 0.4);
    fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), photo);
    // What each entry noted of its file, as a save notes it.
    ProjectDocument document;
    {
        // A separate model loads the files and produces the entries, so the model under test first
        // meets them through the open. It is gone before the project is opened.
        testing::ModelFixture noting;
        for (const auto& chapter : {sound, broken, kept}) noting.addRide(Ride::load({chapter}));
        noting.model.setPhotos({std::make_shared<PhotoItem>(Photo::load(photo))});
        document = ProjectSession::of(noting.model).makeDocument(false);
    }
    const fs::path file = scratch / "Trip" / "Trip.json";
    fs::create_directories(file.parent_path());
    document.write(file);
    // Opened with the last two away, as with their card out: the project keeps them.
    fs::create_directories(scratch / "away");
    fs::rename(kept, scratch / "away" / kept.filename());
    fs::rename(photo, scratch / "away" / photo.filename());
    bool opened = false;
    ASSERT_TRUE(ProjectSession::of(f.model).open(ProjectDocument::read(file), file, [&] { opened = true; }));
    ASSERT_TRUE(testing::waitFor([&] { return opened; }));
    // The whole video and the one cut to 0.4 both load, so loading alone does not show that a file
    // is complete. The third ride and the photo exist only as kept entries.
    ASSERT_EQ(f.model.rides().size(), 2u);
    ASSERT_EQ(f.model.photos().size(), 0u);
    // Cleared so that a message found later can only come from the copy.
    f.model.setErrorMessage(std::nullopt);
    // Their card back: the video cut short at its first picture, the photo's bytes cut in half.
    quarrow::testing::writeBrokenCopy(whole, kept, 0);
    // Cut from the whole photo in the away folder, which stays there for the restoration at the
    // end.
    quarrow::testing::writeBrokenCopy(scratch / "away" / "IMG_0001.JPG", photo, 0.5);

    bool done = false;
    MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    const auto saved = ProjectDocument::read(file);
    ASSERT_EQ(saved.rides.size(), 3u);
    // The entries keep their order: the first now points into the media folder, the other two
    // still at the card.
    EXPECT_EQ(saved.rides[0].paths, std::vector<std::string>{(scratch / "Trip" / "media" / "GX010045.MP4").string()});
    EXPECT_EQ(saved.rides[1].paths, std::vector<std::string>{broken.string()});
    EXPECT_EQ(saved.rides[2].paths, std::vector<std::string>{kept.string()});
    ASSERT_EQ(saved.photos.size(), 1u);
    EXPECT_EQ(saved.photos[0].path, photo.string());
    // Not even a partial copy may stay behind in the media folder, where it could be taken for the
    // real file.
    EXPECT_FALSE(fs::exists(scratch / "Trip" / "media" / "GX010046.MP4"));
    EXPECT_FALSE(fs::exists(scratch / "Trip" / "media" / "GX010047.MP4"));
    EXPECT_FALSE(fs::exists(scratch / "Trip" / "media" / "IMG_0001.JPG"));
    EXPECT_EQ(f.model.errorTitle(), "Not copied");
    const std::string said = f.model.errorMessage().value_or("");
    // U+2068 and U+2069 isolate the name, so that a file name in a right-to-left script does not
    // reorder the sentence around it.
    EXPECT_THAT(said, ::testing::HasSubstr("\u2068GX010046.MP4\u2069 is cut short: "));
    EXPECT_THAT(said, ::testing::HasSubstr("\u2068GX010047.MP4\u2069"));
    EXPECT_THAT(said, ::testing::HasSubstr("\u2068IMG_0001.JPG\u2069"));
    EXPECT_THAT(said, ::testing::EndsWith("They were not copied: the project goes on using them where they are."));

    // The whole files back where the project points: each opens whole.
    fs::copy_file(whole, broken, fs::copy_options::overwrite_existing);
    fs::copy_file(whole, kept, fs::copy_options::overwrite_existing);
    fs::copy_file(scratch / "away" / "IMG_0001.JPG", photo, fs::copy_options::overwrite_existing);
    // The first model turns to a new project before the second one opens the same document.
    ProjectSession::of(f.model).newProject();
    ModelFixture again;
    // The flag is still true from the first open; without the reset the wait below would return at
    // once.
    opened = false;
    ASSERT_TRUE(ProjectSession::of(again.model).open(ProjectDocument::read(file), file, [&] { opened = true; }));
    ASSERT_TRUE(testing::waitFor([&] { return opened; }));
    EXPECT_EQ(again.model.rides().size(), 3u) << again.model.errorMessage().value_or("");
    EXPECT_EQ(again.model.photos().size(), 1u);
    // The count of rides is not enough, since a cut video loads as well, as it did in the first
    // open.
    for (const auto& ride : again.model.rides()) EXPECT_FALSE(ride->cameraRide()->chapters().front().isCutShort());
}

// A photo without a camera date is dated by its file; its copy is born when the copy is made, and the date once
// moved to the time of Copy Media.
TEST(CopyMedia, APhotoWithoutACameraDateKeepsItsDateThroughTheCopy) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    const fs::path photo = scratch / "card" / "portrait.jpg";
    fs::create_directories(photo.parent_path());
    fs::copy_file(quarrow::testing::sharedFixture("photos/portrait_6.jpg"), photo);
    const timespec taken{1559383200, 0};  // 2019-06-01 10:00:00 UTC
    // utimensat takes the access time first and the modification time second; both get the same
    // moment.
    const std::array<timespec, 2> times{taken, taken};
    // Has to come before the import, which takes the photo's date from the file.
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times.data(), 0), 0);
    bool imported = false;
    MediaLibrary::of(f.model).importURLs({photo}, false, [&] { imported = true; });
    ASSERT_TRUE(testing::waitFor([&] { return imported; }));
    ASSERT_EQ(f.model.photos().size(), 1u);
    const auto before = f.model.photos()[0]->photo()->captureDate();
    // Equality with the time just set shows that the date came from the file; a photo with its own
    // camera date would make the rest of the test meaningless.
    EXPECT_EQ(before, base::Date{1559383200});
    // The displayed text is remembered too, so the test covers what the user sees as well as the
    // stored date.
    const std::string shown = f.model.photos()[0]->dateText();
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(scratch / "Trip" / "Trip.json"));

    bool done = false;
    MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    ASSERT_EQ(f.model.photos().size(), 1u);
    // Makes sure that the dates below belong to the copy and not to the original.
    ASSERT_EQ(f.model.photos()[0]->photo()->url(), scratch / "Trip" / "media" / "portrait.jpg");
    EXPECT_EQ(f.model.photos()[0]->photo()->captureDate(), before);
    EXPECT_EQ(f.model.photos()[0]->dateText(), shown);
}

TEST(CopyMedia, ThePreviewsStartWhereTheyStoodAfterTheCopy) {
    ModelFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    const std::vector<fs::path> rides = {scratch / "card" / "GX010045.mp4", scratch / "card" / "GX010046.mp4"};
    fs::create_directories(scratch / "card");
    for (const auto& ride : rides) quarrow::testing::writeCameraChapter(ride, {});
    bool imported = false;
    MediaLibrary::of(f.model).importURLs(rides, false, [&] { imported = true; });
    ASSERT_TRUE(testing::waitFor([&] { return imported; }));
    ASSERT_EQ(f.model.rides().size(), 2u);
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(scratch / "Trip" / "Trip.json"));
    const auto timeline = f.model.activeTimelineID();
    // The same object is used before and after the copy, so the notes have to outlast the reading
    // of the rides from their new places.
    auto& kept = KeptPlayheads::of(f.model);
    // The second ride's editor and the timeline had moved on; what the previews noted last counts.
    kept.note(f.model.rides()[1]->id(), 3.0);
    // Replaces the 3.0 noted for the same id, so the table below expects 7.5.
    kept.note(f.model.rides()[1]->id(), 7.5);
    kept.note(timeline, 12.25);

    bool done = false;
    MediaLibrary::of(f.model).copyMediaIntoProject([&] { done = true; });
    ASSERT_TRUE(testing::waitFor([&] { return done; }));
    ASSERT_EQ(f.model.rides().size(), 2u);
    // The second ride is still second, so index 1 below means the same recording as before the
    // copy.
    ASSERT_EQ(f.model.rides()[1]->cameraRide()->urls().front(), scratch / "Trip" / "media" / "GX010046.mp4");
    EXPECT_EQ(f.model.activeTimelineID(), timeline);
    // The ride ids are read after the copy, so the first row finds its playhead under whatever id
    // the ride has now. A ride without a note must give nothing, which differs from a playhead at
    // 0.
    const struct {
        const char* shown;
        base::Uuid id;
        std::optional<double> playhead;
    } rows[] = {
        {"the ride read again in the same place", f.model.rides()[1]->id(), 7.5},
        {"the ride the editor never showed", f.model.rides()[0]->id(), std::nullopt},
        {"the timeline", timeline, 12.25},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        // take hands out the note and removes it, so a position is restored once and does not pull
        // a later preview back.
        EXPECT_EQ(kept.take(row.id), row.playhead);
        EXPECT_EQ(kept.take(row.id), std::nullopt) << "taken once";
    }

    // Another project starts at 0:00 all through.
    kept.note(timeline, 4.0);
    ProjectSession::of(f.model).newProject();
    EXPECT_EQ(kept.take(timeline), std::nullopt);
}

}  // namespace
}  // namespace quarrow::app
