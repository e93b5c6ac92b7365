#include "ProjectFiles/ProjectLock.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/FileReading.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectLeftovers.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Project/ProjectDocument.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/Fixtures.h"
#include "Support/KilledChild.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using quarrow::testing::ChildAtWork;
using quarrow::testing::dieNow;
using quarrow::testing::killedWhile;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ModelFixture;
using ::testing::Not;
using ::testing::Optional;
using ::testing::StartsWith;
using testing::waitFor;

/// Opens `file` as the rider does and waits until it is open: false when it was refused at once.
bool opened(AppModel& model, const fs::path& file) {
    model.setErrorMessage(std::nullopt);
    // Shared: an open that asks first keeps its `done` for the answer, after this returns.
    auto done = std::make_shared<bool>(false);
    if (!ProjectSession::of(model).open(ProjectDocument::read(file), file, [done] { *done = true; })) return false;
    EXPECT_TRUE(waitFor([&] { return *done; }));
    return *done;
}

std::optional<bool> renamed(AppModel& model, std::string_view name) {
    std::optional<bool> result;
    ProjectSession::of(model).renameProject(name, [&](bool ok) { result = ok; });
    EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
    return result;
}

/// The model said that the project is open in another window, under `title`.
void expectHeldElsewhere(const AppModel& model, const char* title) {
    EXPECT_EQ(model.errorTitle(), title);
    EXPECT_THAT(model.errorMessage(), Optional(HasSubstr("is open in another window")));
}

/// A lock file another editor's QLockFile makes beside `file`.
QLockFile othersLock(const fs::path& file) {
    return QLockFile(QFile::decodeName(QByteArray(ProjectLock::lockFile(file).c_str())));
}

/// Two editors on one home folder, and the project "Ride1" the first one saved and holds.
struct TwoEditors {
    quarrow::testing::ScratchDirectory folder;
    fs::path ride1 = folder / "Ride1" / "Ride1.json";
    std::unique_ptr<ModelFixture> first = std::make_unique<ModelFixture>();
    ModelFixture second;

    TwoEditors() { EXPECT_TRUE(ProjectSession::of(first->model).saveProject(ride1)); }
    /// A project of `name` in the scratch folder, written when missing, held by no one.
    fs::path other(const std::string& name) const {
        const fs::path file = folder / name / (name + ".json");
        if (!fs::exists(file)) {
            fs::create_directories(file.parent_path());
            ProjectDocument().write(file);
        }
        return file;
    }
};

TEST(ProjectLock, ASecondEditorIsRefusedTheProjectAndKeepsWhatItHas) {
    struct Row {
        const char* name;
        bool ownProject;
    };
    for (const Row row : {Row{"the untitled project of an editor just started", false},
                          Row{"a project of its own, with a ride", true}}) {
        SCOPED_TRACE(row.name);
        TwoEditors editors;
        auto& second = editors.second.model;
        std::optional<fs::path> own;
        if (row.ownProject) {
            editors.second.addRide(20);
            own = editors.folder / "Own" / "Own.json";
            ASSERT_TRUE(ProjectSession::of(second).saveProject(*own));
        }
        const auto rides = second.rides();
        const auto generation = second.projectGeneration();

        EXPECT_FALSE(opened(second, editors.ride1));
        expectHeldElsewhere(second, "Couldn't open");
        EXPECT_THAT(second.errorMessage(), Optional(HasSubstr("\u2068Ride1\u2069")));
        EXPECT_EQ(second.projectURL(), own);
        EXPECT_EQ(second.rides(), rides);
        EXPECT_EQ(second.projectGeneration(), generation) << "the project it had was never left";
        EXPECT_THAT(ProjectSession::of(second).projectStatus(), StartsWith(row.ownProject ? "Saved" : "New project"));
        EXPECT_EQ(editors.first->model.projectURL(), editors.ride1);
    }
}

TEST(ProjectLock, TheProjectOpensElsewhereOnceItsEditorLeavesIt) {
    struct Row {
        const char* name;
        std::function<void(TwoEditors&)> leave;
    };
    const std::vector<Row> rows = {
        {"New Project", [](TwoEditors& e) { ProjectSession::of(e.first->model).newProject(); }},
        {"another project opened", [](TwoEditors& e) { EXPECT_TRUE(opened(e.first->model, e.other("Other"))); }},
        {"an open of a document without file",
         [](TwoEditors& e) { ProjectSession::of(e.first->model).open(ProjectDocument(), std::nullopt); }},
        {"saved as another project",
         [](TwoEditors& e) {
             EXPECT_TRUE(ProjectSession::of(e.first->model).saveProject(e.folder / "Other" / "Other.json"));
         }},
        {"the editor quits", [](TwoEditors& e) { e.first.reset(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TwoEditors editors;
        // Opening its own project again keeps the first editor's hold.
        ASSERT_TRUE(opened(editors.first->model, editors.ride1));
        ASSERT_FALSE(opened(editors.second.model, editors.ride1));
        row.leave(editors);
        EXPECT_FALSE(fs::exists(ProjectLock::lockFile(editors.ride1)));
        EXPECT_TRUE(opened(editors.second.model, editors.ride1));
        EXPECT_EQ(editors.second.model.projectURL(), editors.ride1);
        EXPECT_EQ(editors.second.model.errorMessage(), std::nullopt);
        // Now the second editor holds it.
        if (editors.first) {
            EXPECT_FALSE(opened(editors.first->model, editors.ride1));
        }
    }
}

TEST(ProjectLock, OnlyALiveEditorInAnotherProcessKeepsTheProject) {
    quarrow::testing::ScratchDirectory folder;
    const fs::path file = folder / "Ride1" / "Ride1.json";
    fs::create_directories(file.parent_path());
    ProjectDocument().write(file);
    {
        SCOPED_TRACE("an editor at work in another process");
        ChildAtWork other([&](const std::function<void()>& hold) {
            auto lock = othersLock(file);
            if (lock.tryLock()) hold();
        });
        ASSERT_TRUE(other.working());
        ModelFixture editor;
        EXPECT_FALSE(opened(editor.model, file));
        expectHeldElsewhere(editor.model, "Couldn't open");
    }
    {
        SCOPED_TRACE("an editor that crashed: its lock file names a process that is gone");
        ASSERT_TRUE(killedWhile([&] {
            auto lock = othersLock(file);
            if (lock.tryLock()) dieNow();
        }));
        ASSERT_TRUE(fs::exists(ProjectLock::lockFile(file)));
        ModelFixture editor;
        EXPECT_TRUE(opened(editor.model, file));
        EXPECT_EQ(editor.model.errorMessage(), std::nullopt);
        ModelFixture second;
        EXPECT_FALSE(opened(second.model, file)) << "the crashed editor's lock was taken over, not ignored";
    }
}

TEST(ProjectLock, ASaveOverAProjectOpenElsewhereIsRefused) {
    TwoEditors editors;
    auto& second = editors.second.model;
    editors.second.addRide(10);
    const auto bytes = base::readFile(editors.ride1);

    EXPECT_FALSE(ProjectSession::of(second).saveProject(editors.ride1));
    expectHeldElsewhere(second, "Couldn't save");
    EXPECT_EQ(base::readFile(editors.ride1), bytes);
    EXPECT_EQ(second.projectURL(), std::nullopt);
}

// Renamed without a lock, the project could be opened again under its old name's folder by another editor,
// and the old name's lock was left in the renamed folder.
TEST(ProjectLock, ARenameMovesTheHoldToTheNewName) {
    struct Row {
        const char* name;
        bool mediaInside;  // the rename rewrites the file and reopens it
    };
    for (const Row row :
         {Row{"a project whose ride lies in its folder", true}, Row{"a project without media", false}}) {
        SCOPED_TRACE(row.name);
        quarrow::testing::ScratchDirectory folder;
        const fs::path ride1 = folder / "Ride1" / "Ride1.json";
        auto first = std::make_unique<ModelFixture>();
        if (row.mediaInside) {
            const fs::path media = folder / "Ride1" / "media" / "GX010001.MP4";
            fs::create_directories(media.parent_path());
            fs::copy_file(quarrow::testing::sharedFixture("camera/max-heromode.mp4"), media);
            first->addRide(Ride::load({media}));
        }
        ASSERT_TRUE(ProjectSession::of(first->model).saveProject(ride1));
        ModelFixture second;

        ASSERT_EQ(renamed(first->model, "Trail2"), true);
        const fs::path trail2 = folder / "Trail2" / "Trail2.json";
        EXPECT_EQ(first->model.projectURL(), trail2);
        std::vector<std::string> hidden;
        for (const auto& entry : fs::directory_iterator(trail2.parent_path()))
            if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path().filename().string());
        EXPECT_THAT(hidden, ElementsAre(".Trail2.json.lock"));

        EXPECT_FALSE(opened(second.model, trail2));
        expectHeldElsewhere(second.model, "Couldn't open");
        // The old name is free: another editor makes a new project under it.
        ASSERT_TRUE(ProjectSession::of(second.model).saveProject(ride1));
        EXPECT_EQ(ProjectDocument::read(trail2).rides.size(), row.mediaInside ? 1u : 0u) << "the renamed one stays";

        // The first editor's end lets go of the new name only.
        first.reset();
        EXPECT_FALSE(fs::exists(ProjectLock::lockFile(trail2)));
        EXPECT_TRUE(fs::exists(ProjectLock::lockFile(ride1)));
        ModelFixture third;
        EXPECT_FALSE(opened(third.model, ride1));
        EXPECT_TRUE(opened(third.model, trail2));
    }
}

TEST(ProjectLock, TheLockFileIsNeitherMediaNorALeftover) {
    TwoEditors editors;
    auto& first = editors.first->model;
    const fs::path projectFolder = editors.ride1.parent_path();
    const fs::path lock = ProjectLock::lockFile(editors.ride1);
    EXPECT_EQ(lock, projectFolder / ".Ride1.json.lock");

    std::optional<std::vector<fs::path>> removed;
    removeProjectLeftovers(first, editors.ride1, [&](std::vector<fs::path> gone) { removed = std::move(gone); });
    ASSERT_TRUE(waitFor([&] { return removed.has_value(); }));
    EXPECT_THAT(*removed, Not(Contains(lock)));
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_THAT(AppSettings::projectFiles(editors.folder.path()), ElementsAre(editors.ride1));
    EXPECT_THAT(ProjectSession::exportFiles(projectFolder), Not(Contains(lock)));

    // Copy Media into Project reopens the project from its folder, holding it throughout.
    editors.first->addRide(Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")}));
    ASSERT_TRUE(ProjectSession::of(first).saveProject(editors.ride1));
    bool copied = false;
    MediaLibrary::of(first).copyMediaIntoProject([&] { copied = true; });
    ASSERT_TRUE(waitFor([&] { return copied; }));
    EXPECT_EQ(MediaLibrary::of(first).mediaOutsideCount(), 0);
    EXPECT_EQ(first.projectURL(), editors.ride1);
    EXPECT_FALSE(fs::exists(projectFolder / "media" / lock.filename()));
    EXPECT_FALSE(opened(editors.second.model, editors.ride1));
}

// The hold was on the name: a project opened through a symbolic link was held beside the link, and a second
// editor opened it by the other name.
TEST(ProjectLock, TheHoldFollowsTheFileNotTheNameItWasReachedBy) {
    struct Row {
        const char* name;
        bool firstThroughLink;  // else the second tries the link
    };
    for (const Row row :
         {Row{"the second editor opens a link to it", false}, Row{"the first editor opened it through a link", true}}) {
        SCOPED_TRACE(row.name);
        TwoEditors editors;
        const fs::path link = editors.folder / "Desktop" / "Ride1.json";
        fs::create_directories(link.parent_path());
        fs::create_symlink("../Ride1/Ride1.json", link);
        if (row.firstThroughLink) {
            ProjectSession::of(editors.first->model).newProject();
            ASSERT_TRUE(opened(editors.first->model, link));
        }

        EXPECT_FALSE(opened(editors.second.model, row.firstThroughLink ? editors.ride1 : link));
        expectHeldElsewhere(editors.second.model, "Couldn't open");
        EXPECT_FALSE(fs::exists(ProjectLock::lockFile(link)));
        EXPECT_TRUE(fs::is_symlink(link));

        editors.first.reset();
        EXPECT_FALSE(fs::exists(ProjectLock::lockFile(editors.ride1)));
        EXPECT_TRUE(opened(editors.second.model, row.firstThroughLink ? editors.ride1 : link));
    }
}

// On a drive that ignores letter case (exFAT, FAT: action cameras' cards), ".ride1.json.lock" and
// ".Ride1.json.lock" are one file, and a case-only rename was refused by the project's own lock as "open in
// another window". Two names of one lock file stand for such a drive here.
TEST(ProjectLock, ACaseOnlyRenameWhereBothNamesAreOneLockFileKeepsTheHold) {
    TwoEditors editors;
    auto& first = editors.first->model;
    fs::create_hard_link(ProjectLock::lockFile(editors.ride1), editors.folder / "Ride1" / ".ride1.json.lock");

    EXPECT_EQ(renamed(first, "ride1"), true);
    EXPECT_EQ(first.errorMessage(), std::nullopt);
    const fs::path renamedFile = editors.folder / "ride1" / "ride1.json";
    EXPECT_EQ(first.projectURL(), renamedFile);
    EXPECT_TRUE(fs::exists(renamedFile));

    EXPECT_FALSE(opened(editors.second.model, renamedFile));
    expectHeldElsewhere(editors.second.model, "Couldn't open");
    editors.first.reset();
    EXPECT_TRUE(opened(editors.second.model, renamedFile));
}

/// A lock file as an editor elsewhere left it beside `file`, one line each: its process, program, computer,
/// machine and boot ids, then (from this version on) when it took the project and its process namespace.
void leaveLock(const fs::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(ProjectLock::lockFile(file));
    for (const auto& line : lines) out << line << "\n";
}

// A project on a drive carried over from another computer after a crash there was refused for ever as "open
// in another window", naming a window that did not exist. Now the open asks, naming the computer and since
// when, and opens on "Open Anyway"; a lock that an editor of this computer left when it died, or before the
// computer restarted, is taken over without a word. Earlier versions kept the lock's `flock` too (QLockFile):
// their lock file, which nobody holds, was refused when its process number now belonged to another program.
TEST(ProjectLock, AHolderOutOfSightIsAskedAboutAndADeadOneOfThisComputerTakenOver) {
    const std::string host = QSysInfo::machineHostName().toStdString();
    const std::string boot = QSysInfo::bootUniqueId().toStdString();
    const std::string machine = QSysInfo::machineUniqueId().toStdString();
    struct Row {
        const char* name;
        std::vector<std::string> lock;
        std::optional<std::string> asksAbout;  // the computer the question names; none: opens at once
    };
    const std::vector<Row> rows = {
        {"another computer",
         {"4242", "QuarrowEditor", "trail-laptop", "77aa", "5b1e0f9c", "1765000000", "pid:[4026531836]"},
         "trail-laptop"},
        {"another computer, an earlier version",
         {"4242", "QuarrowEditor", "trail-laptop", "77aa", "5b1e0f9c"},
         "trail-laptop"},
        {"an earlier version in a sandbox of this boot",
         {"2", "QuarrowEditor", "sandbox", machine, boot},
         std::nullopt},
        {"an earlier version of this computer, its process number now another program's",
         {"1", "QuarrowEditor", host, machine, boot},
         std::nullopt},
        {"an earlier version of this computer, its process number now this editor's",
         {std::to_string(::getpid()), "QuarrowEditor", host},
         std::nullopt},
        {"this computer before it restarted",
         {"4242", "QuarrowEditor", host, machine, "5b1e0f9c", "1765000000", "pid:[1]"},
         std::nullopt},
        {"an editor of this computer that died",
         {"999999999", "QuarrowEditor", host, machine, boot, "1765000000", "pid:[1]"},
         std::nullopt},
        {"half written", {""}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        quarrow::testing::ScratchDirectory folder;
        const fs::path file = folder / "Ride1" / "Ride1.json";
        fs::create_directories(file.parent_path());
        ProjectDocument().write(file);
        leaveLock(file, row.lock);
        ModelFixture editor;

        const bool openedAtOnce = opened(editor.model, file);
        EXPECT_EQ(editor.model.errorMessage(), std::nullopt);
        if (!row.asksAbout) {
            EXPECT_TRUE(openedAtOnce);
            EXPECT_EQ(editor.model.openAnywayQuestion(), std::nullopt);
        } else {
            EXPECT_FALSE(openedAtOnce);
            ASSERT_TRUE(editor.model.openAnywayQuestion());
            EXPECT_EQ(editor.model.openAnywayQuestion()->projectFile, file);
            EXPECT_THAT(editor.model.openAnywayQuestion()->message,
                        AllOf(HasSubstr("\u2068" + *row.asksAbout + "\u2069"), HasSubstr(" since "),
                              Not(HasSubstr("another window"))));
            EXPECT_EQ(editor.model.projectURL(), std::nullopt) << "nothing opened before the answer";
            ProjectSession::of(editor.model).openAnyway();
            EXPECT_EQ(editor.model.openAnywayQuestion(), std::nullopt);
            ASSERT_TRUE(waitFor([&] { return editor.model.projectURL() == file; }));
        }
        EXPECT_EQ(editor.model.projectURL(), file);
        // The lock is this editor's now: a second one is refused as before.
        ModelFixture second;
        EXPECT_FALSE(opened(second.model, file));
        expectHeldElsewhere(second.model, "Couldn't open");
        EXPECT_EQ(second.model.openAnywayQuestion(), std::nullopt);
    }
}

}  // namespace
}  // namespace quarrow::app
