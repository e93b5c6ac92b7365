#pragma once

// A project of one ride, photo or activity on a card, with the rider's edits of it, saved as this editor saves it
// (noting what its file is) or as an earlier version did; and what may lie at its place when the project opens or
// the card comes back: the same file, a copy cut short, another recording longer or shorter. For the tables of
// how an open and an import tell the project's media from other files of the same name.

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/NumberText.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "Support/Command.h"
#include "Support/Fixtures.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quarrow::app::testing {

namespace kept {

namespace fs = std::filesystem;

enum class Kind { ride, photo, activity };
inline constexpr Kind kKinds[] = {Kind::ride, Kind::photo, Kind::activity};

/// What lies at the medium's place, or where the rider imports it from.
enum class Found {
    same,            // the file the project was edited on
    renamed,         // that file under another name beside it; nothing at its place
    cutShort,        // a copy of it that broke off
    anotherLonger,   // another recording of the same name, longer
    anotherShorter,  // another recording of the same name, shorter
    anotherReal,     // a real recording of another device under that name
    untold,          // another file of that name that no metadata tells apart (a photo without a camera date): only
                     // its picture does
};

inline bool isAnother(Found found) {
    return found == Found::anotherLonger || found == Found::anotherShorter || found == Found::anotherReal;
}

/// A camera-like recording of 4 s, its index first so that a copy can break off in it; `later` moves its clock and
/// GPS on by that many seconds and `seconds` makes it longer or shorter.
inline void writeRecording(const fs::path& file, double seconds = 4, int later = 0) {
    quarrow::testing::CameraChapter made;
    made.seconds = seconds;
    made.rate = "25";
    made.indexFirst = true;
    made.firstSecondOfDay += later;
    const int created = 8 * 3600 + 29 * 60 + 58 + later;
    made.creationTime = base::formatted("2024-05-01T%02d:%02d:%02dZ", created / 3600, created / 60 % 60, created % 60);
    quarrow::testing::writeCameraChapter(file, made);
}

/// A copy of the real photo `fixture` at `file`, given the camera's time of another day than the project's photo.
inline void datedPhoto(const char* fixture, const fs::path& file) {
    fs::copy_file(quarrow::testing::sharedFixture(fixture), file);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    quarrow::testing::runCommand("exiv2 -q -M'set Exif.Photo.DateTimeOriginal 2019:07:14 09:30:00' '" + file.string() +
                                 "'");
}

/// A GPX track of `points` seconds from 08:00 UTC on 2024-05-01.
inline void writeTrack(const fs::path& file, int points) {
    std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"tests\"><trk><trkseg>\n";
    for (int t = 0; t < points; ++t)
        gpx += base::formatted("<trkpt lat=\"%.6f\" lon=\"14.5\"><time>2024-05-01T08:%02d:%02dZ</time></trkpt>\n",
                               46.0 + 1e-4 * t, t / 60, t % 60);
    gpx += "</trkseg></trk></gpx>\n";
    base::writeFileAtomically(file, gpx);
}

inline TextOverlay title() {
    return TextOverlay(base::Uuid::parse("6F1C2A4E-0000-4000-8000-000000000021").value(), "Up the pass", "",
                       TextOverlay::Style::title, 1, TextOverlay::Tint::white, {}, 0, 1);
}

/// The project: the medium on the card, edited, and for an activity a ride of the rider's own tied to it.
struct Project {
    Kind kind;
    quarrow::testing::ScratchDirectory scratch;
    fs::path card = scratch / "card";
    fs::path away = scratch / "card-away";
    fs::path file = scratch / "Trip" / "Trip.json";
    fs::path medium;                   // on the card
    fs::path kept = scratch / "kept";  // a copy of it, to put back

    explicit Project(Kind kind) : kind(kind) {
        fs::create_directories(card);
        fs::create_directories(file.parent_path());
        switch (kind) {
        case Kind::ride:
            medium = card / "GX010045.MP4";
            writeRecording(medium);
            break;
        case Kind::photo:
            medium = card / "IMG_0045.JPG";
            fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), medium);
            break;
        case Kind::activity:
            medium = card / "Morning Ride.gpx";
            fs::copy_file(quarrow::testing::sharedFixture("activities/gpx/cerknicko-jezero.gpx"), medium);
            fs::create_directories(scratch / "own");
            writeRecording(scratch / "own" / "GX010001.MP4");
            break;
        }
        fs::create_directories(kept);
        fs::copy_file(medium, kept / medium.filename());
    }

    /// The project file as an earlier version wrote it, without what its files are.
    ProjectDocument document() const {
        ProjectDocument document;
        TimelineEntry main;
        main.id = ProjectDocument::firstTimelineID();
        main.name = "Main";
        switch (kind) {
        case Kind::ride: {
            ProjectDocument::RideEntry ride;
            ride.paths = {medium.string()};
            ride.clipStart = 0.5;
            ride.clipEnd = 3.5;
            document.rides = {ride};
            main.clips = {ClipEntry::forRide(0, 1, 2)};
            main.rideTexts = IndexTextMap{{"0", {title()}}};
            ProjectDocument::CompareEntry compare;
            compare.a = 0;
            document.compare = compare;
            break;
        }
        case Kind::photo: {
            ProjectDocument::PhotoEntry photo;
            photo.path = medium.string();
            photo.duration = 3;
            document.photos = {photo};
            main.clips = {ClipEntry::forPhoto(0, 3)};
            main.photoTexts = IndexTextMap{{"0", {title()}}};
            break;
        }
        case Kind::activity: {
            ProjectDocument::ActivityEntry activity;
            activity.path = medium.string();
            activity.timeShift = 30;
            document.activities = {activity};
            ProjectDocument::RideEntry ride;
            ride.paths = {(scratch / "own" / "GX010001.MP4").string()};
            ride.activity = 0;
            ActivityAlignment alignment;
            alignment.offset = 12.5;
            ride.alignment = alignment;
            document.rides = {ride};
            break;
        }
        }
        document.timelines = std::vector<TimelineEntry>{main};
        document.activeTimelineID = main.id;
        return document.showing(main);
    }

    /// Writes the project file, as saved by this editor with the card in when `facts`, else as written by an
    /// earlier version; returns it as written.
    ProjectDocument write(AppModel& model, bool facts) const {
        ProjectDocument written = document();
        written.write(file);
        if (facts) {
            open(model);
            written = ProjectSession::of(model).makeDocument(false);
            written.write(file);
        }
        return written;
    }

    /// Writes the project file as an editor that then closes saves it with the card in; returns it as written.
    ProjectDocument saved() const {
        ModelFixture editor;
        return write(editor.model, true);
    }

    void open(AppModel& model) const {
        bool done = false;
        ASSERT_TRUE(ProjectSession::of(model).open(ProjectDocument::read(file), file, [&] { done = true; }));
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    /// Opens the project in a new window and checks that it comes back whole: the medium with the rider's edits, and
    /// nothing said.
    void opensWhole() const {
        ModelFixture fresh;
        open(fresh.model);
        EXPECT_TRUE(holdsEdited(fresh.model));
        EXPECT_EQ(fresh.model.errorMessage(), std::nullopt);
    }

    /// The file the project was edited on back at its place.
    void restore() const {
        fs::remove(medium);
        fs::copy_file(kept / medium.filename(), medium);
    }
    void takeOut() const { fs::rename(card, away); }
    void putBack() const { fs::rename(away, card); }

    /// Puts `found` at the medium's place; returns the file the rider would import.
    fs::path put(Found found) const {
        const fs::path other = scratch / ("other" + medium.extension().string());
        switch (found) {
        case Found::same:
            return medium;
        case Found::renamed: {
            const fs::path renamed = card / ("renamed by the rider" + medium.extension().string());
            fs::rename(medium, renamed);
            return renamed;
        }
        case Found::cutShort: {
            const fs::path whole = scratch / "whole.mp4";
            fs::rename(medium, whole);
            quarrow::testing::writeBrokenCopy(whole, medium, 0.6);
            return medium;
        }
        case Found::anotherLonger:
        case Found::anotherShorter:
            if (kind == Kind::ride)
                writeRecording(other, found == Found::anotherLonger ? 6 : 2, 600);
            else if (kind == Kind::activity)
                writeTrack(other, found == Found::anotherLonger ? 600 : 60);
            else
                datedPhoto(found == Found::anotherLonger ? "photos/67-0_length_string.jpg" : "photos/portrait_6.jpg",
                           other);
            break;
        case Found::anotherReal:
            fs::copy_file(
                quarrow::testing::sharedFixture(kind == Kind::ride       ? "camera/max-heromode.mp4"
                                                : kind == Kind::activity ? "activities/gpx/korita-zbevnica.gpx"
                                                                         : "photos/DSCN0010.jpg"),
                other);
            break;
        case Found::untold:
            fs::copy_file(quarrow::testing::sharedFixture("photos/67-0_length_string.jpg"), other);
            break;
        }
        fs::remove(medium);
        fs::rename(other, medium);
        return medium;
    }

    /// The sentence that says `name` is another file than the project's: "… the project keeps its ride as it was."
    std::string anotherSentence() const {
        const std::string name = isolatedName(medium.filename().string());
        switch (kind) {
        case Kind::ride:
            return name +
                   " is another recording than the one this project was edited on: the project keeps its "
                   "ride as it was.";
        case Kind::photo:
            return name +
                   " is another photo than the one this project was edited on: the project keeps its "
                   "photo as it was.";
        case Kind::activity:
            return name +
                   " is another recording than the one this project was edited on: the project keeps its "
                   "activity as it was.";
        }
        return {};
    }

    /// Whether the model holds the medium with the rider's edits, or a medium without any.
    bool holdsEdited(const AppModel& model) const {
        switch (kind) {
        case Kind::ride:
            return std::any_of(model.rides().begin(), model.rides().end(), [&](const auto& ride) {
                return ride->clipStart() == 0.5 && model.compareAID() == ride->id() && !ride->texts().empty() &&
                       model.timeline().size() == 1 && model.timeline()[0].sourceID == ride->id();
            });
        case Kind::photo:
            return std::any_of(model.photos().begin(), model.photos().end(), [&](const auto& photo) {
                return photo->duration() == 3 && !photo->texts().empty() && model.timeline().size() == 1 &&
                       model.timeline()[0].sourceID == photo->id();
            });
        case Kind::activity:
            return std::any_of(model.activities().begin(), model.activities().end(), [&](const auto& activity) {
                const auto& own = model.rides();
                return activity->timeShift() == 30 && own.size() == 1 && own[0]->link() &&
                       own[0]->link()->activityID == activity->id() && own[0]->link()->alignment.offset == 12.5;
            });
        }
        return false;
    }
    bool holdsBare(const AppModel& model) const {
        switch (kind) {
        case Kind::ride:
            return model.rides().size() == 1 && model.rides()[0]->clipStart() == 0 &&
                   model.rides()[0]->texts().empty() && model.timeline().empty() &&
                   model.compareAID() != model.rides()[0]->id();
        case Kind::photo:
            return model.photos().size() == 1 && model.photos()[0]->duration() == 4 &&
                   model.photos()[0]->texts().empty() && model.timeline().empty();
        case Kind::activity:
            return model.activities().size() == 1 && model.activities()[0]->timeShift() == 0 &&
                   model.rides().size() == 1 && !model.rides()[0]->link();
        }
        return false;
    }

    /// The entries of the medium's file in `document`.
    std::size_t entriesNamingIt(const ProjectDocument& document) const {
        const std::string path = medium.string();
        return static_cast<std::size_t>(std::count_if(document.rides.begin(), document.rides.end(),
                                                      [&](const auto& entry) { return entry.paths.front() == path; }) +
                                        std::count_if(document.photos.begin(), document.photos.end(),
                                                      [&](const auto& entry) { return entry.path == path; }) +
                                        std::count_if(document.activities.begin(), document.activities.end(),
                                                      [&](const auto& entry) { return entry.path == path; }));
    }
    /// Whether `document` holds `written`'s entry of the medium as it was, with the facts it was written with.
    bool keepsEntry(const ProjectDocument& document, const ProjectDocument& written) const {
        switch (kind) {
        case Kind::ride:
            return std::count(document.rides.begin(), document.rides.end(), written.rides[0]) == 1;
        case Kind::photo:
            return std::count(document.photos.begin(), document.photos.end(), written.photos[0]) == 1;
        case Kind::activity:
            return std::count(document.activities.begin(), document.activities.end(), written.activities[0]) == 1;
        }
        return false;
    }
};

}  // namespace kept
}  // namespace quarrow::app::testing
