// Every way the editor writes its project file, held to one rule: nothing the file held and the editor did not
// load is lost, a file a newer version wrote is not written over, and a project another editor holds is left
// alone.

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectLock.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowEditor/Automation/ChainFixture.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::Chain;
using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Optional;
using testing::waitFor;
namespace fs = std::filesystem;

// A ride on a card that is not there: an open leaves it out.
constexpr const char* kMissingRide = "/card-not-there/DCIM/100GOPRO/GX019999.MP4";

/// How the rider reaches the project's file.
enum class Place {
    folder,  // in the folder of its name
    link,    // a symbolic link in the folder of its name, to the file kept elsewhere
    loose,   // a file received by mail, in Downloads: in no folder of its name
};

const char* nameOf(Place place) {
    switch (place) {
    case Place::folder:
        return "in its folder";
    case Place::link:
        return "through a symbolic link";
    case Place::loose:
        return "loose in Downloads";
    }
    return "";
}

/// The project "Trip" (in the projects folder, unless loose), naming a ride in its folder (or none), a photo
/// outside it and, when asked, the ride on the card that is not there.
struct Scene : Chain {
    fs::path projects = scratch / "Projects";
    fs::path file = projects / "Trip" / "Trip.json";
    fs::path other = projects / "Other" / "Other.json";
    fs::path insideRide;
    fs::path outsidePhoto = scratch / "Outside" / "photo.jpg";
    fs::path stored;                          // the file `file` leads to
    std::unique_ptr<ProjectLock> othersHold;  // another editor's hold

    explicit Scene(Place place = Place::folder) {
        if (place == Place::loose) file = scratch / "Downloads" / "Trip.json";
        insideRide = model.settings().projectFolder(file) / "media" / "ride.mp4";
        stored = file;
        // A project's own folder is made by the tests, which open some projects before it is there.
        if (place == Place::link) {
            fs::create_directories(file.parent_path());
            stored = scratch / "Elsewhere" / "Trip.json";
            fs::create_directories(stored.parent_path());
            fs::create_symlink("../../Elsewhere/Trip.json", file);
        }
        fs::create_directories(outsidePhoto.parent_path());
        fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), outsidePhoto);
    }
    // A move to the Trash a save left running ends before its scratch folder goes.
    ~Scene() {
        waitFor([] { return WorkPools::runningCount() == 0; });
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    ProjectDocument document(bool inside, bool missing) const {
        ProjectDocument document;
        if (inside) {
            ProjectDocument::RideEntry ride;
            ride.paths = {insideRide.string()};
            document.rides.push_back(ride);
        }
        if (missing) {
            ProjectDocument::RideEntry ride;
            ride.paths = {kMissingRide};
            ride.clipStart = 1;
            ride.clipEnd = 2;
            document.rides.push_back(ride);
            document.timeline = {ClipEntry::forRide(static_cast<std::int64_t>(document.rides.size()) - 1, 1, 2)};
        }
        ProjectDocument::PhotoEntry photo;
        photo.path = outsidePhoto.string();
        document.photos.push_back(photo);
        return document;
    }

    void placeInsideRide() {
        fs::create_directories(insideRide.parent_path());
        fs::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), insideRide);
    }

    void open(const ProjectDocument& document) {
        bool done = false;
        ASSERT_TRUE(ProjectSession::of(model).open(document, file, [&] { done = true; }));
        ASSERT_TRUE(waitFor([&] { return done; }));
        model.setErrorMessage(std::nullopt);
    }

    /// The project files under the scratch folder kept beside another ("… (before save).json").
    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::recursive_directory_iterator(scratch.path()))
            if (entry.path().filename().string().find("(before save") != std::string::npos)
                kept.push_back(entry.path());
        return kept;
    }

    /// What the run said: the alert, and the automation's lines.
    std::string said() const {
        std::string text = model.errorMessage().value_or("");
        for (const auto& line : output.lines()) text += "\n" + line;
        return text;
    }
};

struct Writer {
    const char* name;
    bool inside;  // the project holds a ride in its own folder, which the write moves
    std::function<void(Scene&)> write;
    std::function<fs::path(const Scene&)> written;  // the file it writes when it may
    std::function<fs::path(const Scene&)> held;     // the file whose editor must be asked
    bool refused = false;  // another project stands where it writes: refused by name, nothing written
};

void saveAs(Scene& s, const fs::path& target) {
    fs::create_directories(target.parent_path());  // --save-as makes no folder
    s.start({"--save-as", target.string()});
    ASSERT_TRUE(waitFor([&] { return s.finished; }));
}

/// A symbolic link at `link` to the project `file`, which is written (empty) when missing.
fs::path linked(const fs::path& link, const fs::path& file) {
    fs::create_directories(link.parent_path());
    if (!fs::exists(file)) {
        fs::create_directories(file.parent_path());
        ProjectDocument().write(file);
    }
    if (!fs::is_symlink(link)) fs::create_symlink(fs::relative(file, link.parent_path()), link);
    return link;
}

const std::vector<Writer>& writers() {
    static const auto own = [](const Scene& s) { return s.file; };
    static const auto other = [](const Scene& s) { return s.other; };
    static const auto renamed = [](const Scene& s) { return s.projects / "Renamed" / "Renamed.json"; };
    static const auto rename = [](Scene& s) {
        bool done = false;
        ProjectSession::of(s.model).renameProject("Renamed", [&](bool) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    };
    static const std::vector<Writer> rows = {
        {"Save", true, [](Scene& s) { ProjectSession::of(s.model).saveProject(s.file); }, own, own},
        {"Save As", true, [](Scene& s) { ProjectSession::of(s.model).saveProject(s.other); }, other, other},
        {"Rename, moving the media in the folder", true, rename, renamed, own},
        {"Rename, with no media in the folder", false, rename, renamed, own},
        {"Copy Media into Project and its reopen", true,
         [](Scene& s) {
             bool done = false;
             MediaLibrary::of(s.model).copyMediaIntoProject([&] { done = true; });
             ASSERT_TRUE(waitFor([&] { return done; }));
         },
         own, own},
        {"--save-as over the project's file", true, [](Scene& s) { saveAs(s, s.file); }, own, own},
        {"--save-as to another file", true, [](Scene& s) { saveAs(s, s.other); }, other, other},
        // The lock, the refusals and the copy kept aside concern the file a link names, never the link.
        // Where the Save sheet says another project is there, its button is Replace.
        {"Save As onto a link to another project", true,
         [](Scene& s) {
             ProjectSession::of(s.model).saveProject(linked(s.projects / "Linked" / "Linked.json", s.other),
                                                     ProjectSession::Existing::replace);
         },
         other, other},
        {"--save-as onto a link to another project", true,
         [](Scene& s) { saveAs(s, linked(s.scratch / "Links" / "Other.json", s.other)); }, other, other, true},
        {"--save-as onto a link to the project's file", true,
         [](Scene& s) { saveAs(s, linked(s.scratch / "Links" / "Trip.json", s.file)); }, own, own},
    };
    return rows;
}

TEST(ProjectWriters, KeepWhatTheOpenLeftOut) {
    for (const auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        Scene s;
        if (writer.inside) s.placeInsideRide();
        fs::create_directories(s.file.parent_path());
        s.document(writer.inside, true).write(s.file);
        s.open(ProjectDocument::read(s.file));
        ASSERT_EQ(s.model.rides().size(), writer.inside ? 1u : 0u);

        writer.write(s);
        if (writer.refused) {
            EXPECT_THAT(s.said(), HasSubstr("save-as: not written: there's already a file called"));
            continue;
        }
        ASSERT_TRUE(fs::exists(writer.written(s))) << s.said();
        // Written back as the file held it, trim and timeline clip too, and not named again by a reopen.
        const ProjectDocument written = ProjectDocument::read(writer.written(s));
        const auto ride = std::find_if(written.rides.begin(), written.rides.end(), [](const auto& entry) {
            return entry.paths == std::vector<std::string>{kMissingRide};
        });
        ASSERT_NE(ride, written.rides.end());
        EXPECT_EQ(ride->clipStart, 1);
        EXPECT_EQ(ride->clipEnd, 2);
        const auto index = static_cast<std::int64_t>(ride - written.rides.begin());
        EXPECT_THAT(written.allTimelines().front().clips, Contains(Field(&ClipEntry::ride, Optional(index))));
        EXPECT_THAT(s.keptAside(), IsEmpty()) << "nothing was lost that a copy would have to keep";
        EXPECT_EQ(s.model.errorMessage(), std::nullopt);
        EXPECT_EQ(s.model.rides().size(), writer.inside ? 1u : 0u);
    }
}

/// The engine reading of the ride whose one chapter is `chapter`, written into the analysis folder of the
/// project `file` (as it is once the ride was read there), made at `analyzedAt`.
void writeReading(const fs::path& file, const fs::path& chapter, double analyzedAt) {
    testing::ModelFixture f;
    f.model.setProjectURL(file);
    const auto ride = f.addRide(Ride::load({chapter}));
    EngineAnalysis reading;
    reading.analyzedAt = base::Date{analyzedAt};
    reading.clip = EngineAnalysis::Clip::of(ride->cameraRide()->urls(), ride->cameraRide()->duration());
    ride->setEngine(std::make_shared<const EngineAnalysis>(std::move(reading)));
    saveEngine(f.model, *ride);
    ASSERT_TRUE(testing::readingsWritten(f.model));
}

// Save As carried the readings of the rides the project had loaded only, and Copy Media with the card back
// copied only their files: what the open had left out lost its reading, or still named the card.
TEST(ProjectWriters, TreatWhatTheOpenLeftOutAsTheProjectsOwn) {
    for (const auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        Scene s;
        const fs::path loaded = s.scratch / "dock" / "GX010045.mp4";
        const fs::path card = s.scratch / "card" / "GX010046.mp4";
        ProjectDocument document;
        for (const auto& chapter : {loaded, card}) {
            fs::create_directories(chapter.parent_path());
            quarrow::testing::writeCameraChapter(chapter, {});
            ProjectDocument::RideEntry ride;
            ride.paths = {chapter.string()};
            document.rides.push_back(ride);
        }
        fs::create_directories(s.file.parent_path());
        document.write(s.file);
        writeReading(s.file, loaded, 1'700'000'001);
        writeReading(s.file, card, 1'700'000'002);
        // Opened with the card out, written once it is back.
        fs::rename(card.parent_path(), s.scratch / "away");
        s.open(ProjectDocument::read(s.file));
        ASSERT_EQ(s.model.rides().size(), 1u);
        fs::rename(s.scratch / "away", card.parent_path());

        writer.write(s);
        if (writer.refused) {
            EXPECT_THAT(s.said(), HasSubstr("save-as: not written: there's already a file called"));
            continue;
        }
        const fs::path written = writer.written(s);
        ASSERT_TRUE(fs::exists(written)) << s.said();
        // The readings the write asked for land a moment after the project file.
        ASSERT_TRUE(testing::readingsWritten(s.model));
        // Opened from a copy of its folder, as another editor would: this one holds it.
        testing::ModelFixture other;
        const fs::path copy = s.scratch / "reopened" / written.parent_path().filename() / written.filename();
        fs::create_directories(copy.parent_path());
        fs::copy(written.parent_path(), copy.parent_path(), fs::copy_options::recursive);
        fs::remove(ProjectLock::lockFile(copy));
        bool opened = false;
        ASSERT_TRUE(ProjectSession::of(other.model).open(ProjectDocument::read(copy), copy, [&] { opened = true; }));
        ASSERT_TRUE(waitFor([&] { return opened; }));
        ASSERT_EQ(other.model.rides().size(), 2u) << other.model.errorMessage().value_or("");
        const auto readingOf = [&](const fs::path& name) -> std::optional<double> {
            for (const auto& ride : other.model.rides())
                if (ride->cameraRide()->urls().front().filename() == name && ride->engine())
                    return ride->engine()->analyzedAt.secondsSince1970;
            return std::nullopt;
        };
        const auto loadedReading = readingOf(loaded.filename());
        EXPECT_EQ(readingOf(card.filename()).has_value(), loadedReading.has_value())
            << "the readings go where the others go";
        if (loadedReading) {
            EXPECT_EQ(readingOf(card.filename()), 1'700'000'002);
        }
        // And its media go where the others go: into the project when they are copied.
        const auto saved = ProjectDocument::read(written);
        ASSERT_EQ(saved.rides.size(), 2u);
        EXPECT_EQ(liesInside(saved.rides[1].paths.front(), written.parent_path()),
                  liesInside(saved.rides[0].paths.front(), written.parent_path()));
    }
}

// Opened through a symbolic link, the file as opened was lost: the link was moved aside and the file it named
// written over, and the project's name led nowhere.
TEST(ProjectWriters, KeepTheFileAsOpenedWhenADamagedPartCannotBeWrittenBack) {
    for (const Place place : {Place::folder, Place::link}) {
        for (const auto& writer : writers()) {
            SCOPED_TRACE(std::string(nameOf(place)) + ", " + writer.name);
            Scene s(place);
            if (writer.inside) s.placeInsideRide();
            fs::create_directories(s.file.parent_path());
            std::string original = s.document(writer.inside, false).encoded();
            original.insert(1, R"("bike": {"name": 3},)");
            base::writeFileAtomically(s.file, original);
            s.open(ProjectDocument::read(s.file));

            writer.write(s);
            ASSERT_TRUE(fs::exists(writer.written(s))) << s.said();
            bool kept = false;
            for (const auto& entry : fs::recursive_directory_iterator(s.scratch.path()))
                if (entry.is_regular_file() && !entry.is_symlink() && entry.path().extension() == ".json")
                    kept = kept || base::readFile(entry.path()) == original;
            EXPECT_TRUE(kept) << "the damaged bike is written nowhere else";
            if (place == Place::link && writer.written(s) == s.file) {
                EXPECT_TRUE(fs::is_symlink(s.file)) << "the project's name stays a link";
                EXPECT_TRUE(fs::equivalent(s.file, s.stored));
                EXPECT_NE(base::readFile(s.stored), original);
            }
        }
    }
}

// A loose file a newer version wrote was saved as this version's file in a new folder and taken to the Trash,
// with "Saved"; through a link to the project's file, --save-as wrote over it.
TEST(ProjectWriters, NeverWriteOverAFileANewerVersionWrote) {
    for (const Place place : {Place::folder, Place::link, Place::loose}) {
        for (const auto& writer : writers()) {
            SCOPED_TRACE(std::string(nameOf(place)) + ", " + writer.name);
            Scene s(place);
            if (writer.inside) s.placeInsideRide();
            fs::create_directories(s.file.parent_path());
            ProjectDocument newer = s.document(writer.inside, false);
            newer.version = ProjectDocument().version + 1;
            newer.write(s.file);
            const std::string bytes = base::readFile(s.file);
            s.open(ProjectDocument::read(s.file));

            writer.write(s);
            ASSERT_TRUE(fs::exists(s.file));
            EXPECT_EQ(base::readFile(s.file), bytes);
            EXPECT_EQ(fs::is_symlink(s.file), place == Place::link);
            if (writer.held(s) == s.file) {
                EXPECT_THAT(s.said(), HasSubstr("newer version"));
                if (place == Place::loose) {
                    EXPECT_FALSE(fs::exists(s.model.settings().projectFolder(s.file) / s.file.filename()))
                        << "nothing was saved in a new folder";
                }
            } else {
                EXPECT_TRUE(fs::exists(writer.written(s))) << "a copy elsewhere is saved: " << s.said();
            }
        }
    }
}

TEST(ProjectWriters, NeverWriteWhileAnotherEditorHoldsTheProject) {
    for (const auto& writer : writers()) {
        SCOPED_TRACE(writer.name);
        Scene s;
        // Opened while its folder was not there, the project got no lock file; another editor took it since.
        s.open(s.document(false, false));
        ASSERT_EQ(s.model.projectURL(), s.file);
        const fs::path held = writer.held(s);
        fs::create_directories(held.parent_path());
        ProjectDocument().write(held);
        const std::string bytes = base::readFile(held);
        s.othersHold = std::make_unique<ProjectLock>(held);

        writer.write(s);
        ASSERT_TRUE(fs::exists(held));
        EXPECT_EQ(base::readFile(held), bytes);
        EXPECT_THAT(s.said(), HasSubstr("is open in another window"));
        EXPECT_FALSE(fs::exists(s.projects / "Renamed"));
    }
}

}  // namespace
}  // namespace quarrow::app
