#include "ApplicationModel/AppSettings.h"

#include "ApplicationModel/AppModel.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Json.h"
#include "Support/Fixtures.h"
#include "Support/ManualScheduler.h"
#include "Support/MemorySettingsStore.h"
#include "Support/SettingsStore.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::app {
namespace {

using base::Json;
using quarrow::testing::ScratchDirectory;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::MemorySettingsStore;
using Path = std::filesystem::path;

EngineProfile bike(std::string name, double idleRPM = 1500) {
    EngineProfile profile;
    profile.id = base::Uuid::random();
    profile.name = std::move(name);
    profile.idleRPM = idleRPM;
    profile.maxRPM = 9000;
    return profile;
}

std::vector<std::string> names(const std::vector<EngineProfile>& bikes) {
    std::vector<std::string> result;
    for (const auto& profile : bikes) result.push_back(profile.name);
    return result;
}

void touch(const Path& file, int ageSeconds = 0) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "{}";
    std::filesystem::last_write_time(file,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
}

// The test program's home is a scratch folder of its own; this one is removed after each test.
class AppSettingsTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::filesystem::remove_all(AppSettings::moviesFolder() / "Olvara");
        std::filesystem::remove_all(AppSettings::moviesFolder() / "Quarrow Editor");
    }
};

TEST_F(AppSettingsTest, AFirstStartUsesTheDefaultsAndStoresTheScanOfTheProjectsFolder) {
    const auto defaults = AppSettings::moviesFolder() / "Olvara";
    touch(defaults / "Ride" / "Ride.json", 20);
    touch(defaults / "loose.json", 10);
    MemorySettingsStore store;
    const AppSettings settings(store);
    EXPECT_EQ(settings.projectsFolder(), defaults);
    EXPECT_EQ(settings.exportsFolder(), defaults);
    EXPECT_TRUE(settings.exportsPerProject());
    EXPECT_EQ(settings.importCopy(), ImportCopy::never);
    EXPECT_THAT(settings.savedLooks(), IsEmpty());
    EXPECT_THAT(settings.bikes(), IsEmpty());
    EXPECT_THAT(settings.recentProjects(), ElementsAre(defaults / "loose.json", defaults / "Ride" / "Ride.json"));
    EXPECT_TRUE(settings.isDefault());
    EXPECT_EQ(store.stored()["recentProjectPaths"],
              (Json{(defaults / "loose.json").string(), (defaults / "Ride" / "Ride.json").string()}));
    EXPECT_EQ(store.stored()["recentProjectBookmarks"], (Json{"", ""}));
    EXPECT_FALSE(store.stored().contains("projectsFolderPath"));

    // Later starts read the stored list and never scan again, an emptied one included.
    touch(defaults / "newer.json");
    EXPECT_EQ(AppSettings(store).recentProjects().size(), 2u);
    AppSettings(store).setRecentProjects({});
    EXPECT_THAT(AppSettings(store).recentProjects(), IsEmpty());
    EXPECT_EQ(store.stored()["recentProjectBookmarks"], Json::array());
}

TEST_F(AppSettingsTest, TheOlderFolderIsTheDefaultOnlyWhenItAloneExists) {
    const auto movies = AppSettings::moviesFolder();
    EXPECT_EQ(AppSettings::defaultFolder(), movies / "Olvara");
    EXPECT_FALSE(std::filesystem::exists(movies / "Olvara"));  // reading it creates nothing
    std::filesystem::create_directories(movies / "Quarrow Editor");
    EXPECT_EQ(AppSettings::defaultFolder(), movies / "Quarrow Editor");
    std::filesystem::create_directories(movies / "Olvara");
    EXPECT_EQ(AppSettings::defaultFolder(), movies / "Olvara");
}

TEST_F(AppSettingsTest, ValuesReadBackAsWrittenThroughTheSettingsFile) {
    const ScratchDirectory folder;
    const Path file = folder / "settings.json";
    const auto projects = folder / "Projects";
    touch(projects / "A" / "A.json");
    const EngineProfile idle = bike("Idle at zero", 0.0);
    {
        FileSettingsStore store(file);
        AppSettings settings(store);
        settings.setExportsPerProject(false);
        settings.setImportCopy(ImportCopy::removable);
        settings.setProjectsFolder(projects);
        settings.setSavedLooks({});
        settings.setBikes({idle});
        settings.setRecentProjects({projects / "A" / "A.json"});
    }
    FileSettingsStore store(file);
    const AppSettings settings(store);
    EXPECT_FALSE(settings.exportsPerProject());
    EXPECT_EQ(settings.importCopy(), ImportCopy::removable);
    EXPECT_EQ(settings.projectsFolder(), projects);
    EXPECT_THAT(settings.savedLooks(), IsEmpty());
    ASSERT_EQ(settings.bikes().size(), 1u);
    EXPECT_EQ(settings.bikes()[0], idle);
    EXPECT_EQ(settings.bikes()[0].idleRPM, 0.0);
    EXPECT_THAT(settings.recentProjects(), ElementsAre(projects / "A" / "A.json"));
    const Json stored = base::parseJson(base::readFile(file));
    EXPECT_EQ(stored["exportsPerProject"], false);
    EXPECT_EQ(stored["savedLooks"], Json::array());
    EXPECT_FALSE(stored.contains("projectsFolderBookmark"));
}

TEST_F(AppSettingsTest, AValueOfTheWrongTypeReadsAsTheDefault) {
    const struct {
        const char* stored;
    } rows[] = {
        {R"({"exportsPerProject": "no", "importCopy": "sometimes"})"},
        {R"({"exportsPerProject": 0, "importCopy": 2, "projectsFolderPath": 7, "exportsFolderPath": ""})"},
        {R"({"savedLooks": "[]", "bikes": {"id": 1}, "recentProjectPaths": "a.json"})"},
        {R"({"savedLooks": [1, "x"], "bikes": [null], "recentProjectPaths": ["a.json", 3]})"},
        {R"({"projectsFolderBookmark": "AAAA", "recentProjectBookmarks": [1, 2]})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        MemorySettingsStore store(base::parseJson(row.stored));
        const AppSettings settings(store);
        EXPECT_TRUE(settings.isDefault());
        EXPECT_THAT(settings.savedLooks(), IsEmpty());
        EXPECT_THAT(settings.bikes(), IsEmpty());
        EXPECT_THAT(settings.recentProjects(), IsEmpty());  // the scan of a projects folder that is not there
    }
}

TEST_F(AppSettingsTest, FoldersAreStoredByPathAndTheDefaultFolderRemovesTheKeys) {
    MemorySettingsStore store(Json{{"exportsFolderBookmark", "AAAA"}});
    AppSettings settings(store);
    int notices = 0;
    QObject context;
    observe(&settings, {AppSettings::Field::exportsFolder}, &context, [&] { ++notices; });
    settings.setExportsFolder("/media/card/exports");
    EXPECT_EQ(store.stored()["exportsFolderPath"], "/media/card/exports");
    EXPECT_FALSE(store.stored().contains("exportsFolderBookmark"));
    const int writes = store.writes();
    settings.setExportsFolder("/media/card/exports");  // an equal value is written all the same, silently
    EXPECT_EQ(store.writes(), writes + 1);
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(settings.isDefault());
    settings.resetLocations();
    EXPECT_TRUE(settings.isDefault());
    EXPECT_FALSE(store.stored().contains("exportsFolderPath"));
    EXPECT_FALSE(store.stored().contains("projectsFolderPath"));
    EXPECT_EQ(store.stored()["exportsPerProject"], true);
    EXPECT_EQ(store.stored()["importCopy"], "never");
}

TEST_F(AppSettingsTest, NoteRecentPutsTheProjectFirstOnceAndDropsWhatIsGone) {
    const ScratchDirectory folder;
    std::vector<Path> projects;
    for (int i = 0; i < 12; ++i) {
        projects.push_back(folder / ("P" + std::to_string(i)) / ("P" + std::to_string(i) + ".json"));
        touch(projects.back());
    }
    MemorySettingsStore store;
    AppSettings settings(store);
    settings.setRecentProjects({projects[1], projects[2], projects[3]});

    // The same file named through "." and ".." steps is one project.
    const Path roundabout = folder / "P9" / ".." / "P2" / "." / "P2.json";
    settings.noteRecent(roundabout);
    EXPECT_THAT(settings.recentProjects(), ElementsAre(roundabout, projects[1], projects[3]));

    std::filesystem::remove(projects[1]);
    settings.noteRecent(projects[0]);
    EXPECT_THAT(settings.recentProjects(), ElementsAre(projects[0], roundabout, projects[3]));
    EXPECT_THAT(settings.existingRecents(), ElementsAre(projects[0], roundabout, projects[3]));

    for (int i = 4; i < 12; ++i) settings.noteRecent(projects[i]);
    ASSERT_EQ(settings.recentProjects().size(), AppSettings::kRecentLimit);
    EXPECT_EQ(settings.recentProjects().front(), projects[11]);
    EXPECT_EQ(settings.recentProjects().back(), roundabout);  // projects[3] fell off the end

    // A listed file that is gone stays stored until the next note, but is not offered.
    std::filesystem::remove(projects[11]);
    EXPECT_EQ(settings.existingRecents().size(), AppSettings::kRecentLimit - 1);
    EXPECT_EQ(store.stored()["recentProjectPaths"].size(), AppSettings::kRecentLimit);
}

TEST_F(AppSettingsTest, TwoEditorsOnOneSettingsFileKeepEachOthersRecentProjects) {
    const ScratchDirectory folder;
    const Path file = folder / "settings.json";
    const auto project = [&](const std::string& name) {
        const Path path = folder / name / (name + ".json");
        touch(path);
        return path;
    };
    const Path ride = project("Ride1");
    const Path other = project("Other");
    const Path trip = project("Trip");
    const Path loop = project("Loop");
    const auto stored = [&] {
        const Json json = base::parseJson(base::readFile(file));
        std::vector<Path> paths;
        for (const auto& path : json["recentProjectPaths"]) paths.emplace_back(path.get<std::string>());
        return paths;
    };
    FileSettingsStore firstStore(file);
    FileSettingsStore secondStore(file);
    AppSettings first(firstStore);
    AppSettings second(secondStore);

    // One editor makes "Other"; the other, which never heard of it, opens "Ride1".
    first.noteRecent(other);
    firstStore.waitUntilWrittenForTesting();
    second.noteRecent(ride);
    secondStore.waitUntilWrittenForTesting();
    EXPECT_THAT(stored(), ElementsAre(ride, other));
    // Each editor learns of the other's projects when it next writes the file.
    second.noteRecent(ride);
    EXPECT_THAT(second.recentProjects(), ElementsAre(ride, other));

    // Both at once, as when both quit: whichever writes last, it writes into what the other wrote.
    first.noteRecent(trip);
    second.noteRecent(loop);
    firstStore.waitUntilWrittenForTesting();
    secondStore.waitUntilWrittenForTesting();
    EXPECT_THAT(stored(), ::testing::UnorderedElementsAre(ride, other, trip, loop));

    // An editor starting writes the list back as the file holds it then, not as it read it.
    FileSettingsStore starting(file);
    first.noteRecent(ride);
    firstStore.waitUntilWrittenForTesting();
    const AppSettings started(starting);
    starting.waitUntilWrittenForTesting();
    EXPECT_EQ(stored().front(), ride);
    EXPECT_EQ(stored().size(), 4u);
}

TEST_F(AppSettingsTest, IsDefaultWeighsBothFoldersAndBothPoliciesOnlyAndResetBringsItBack) {
    const Path movies = AppSettings::moviesFolder();
    const struct {
        const char* change;
        bool olderFolderExists;
        std::function<void(AppSettings&)> apply;
        bool isDefault;
    } rows[] = {
        {"nothing", false, [](AppSettings&) {}, true},
        {"the default folder written another way", false,
         [&](AppSettings& s) {
             s.setProjectsFolder(movies / "Olvara" / "");
             s.setExportsFolder(movies / "x" / ".." / "Olvara" / ".");
         },
         true},
        {"bikes and recent projects", false,
         [](AppSettings& s) {
             s.saveBike(bike("R1"));
             s.setRecentProjects({"/P/Ride/Ride.json"});
         },
         true},
        {"another projects folder", false, [&](AppSettings& s) { s.setProjectsFolder(movies / "Elsewhere"); }, false},
        {"another exports folder", false, [](AppSettings& s) { s.setExportsFolder("/media/card"); }, false},
        {"exports in one folder", false, [](AppSettings& s) { s.setExportsPerProject(false); }, false},
        {"copies from cards", false, [](AppSettings& s) { s.setImportCopy(ImportCopy::removable); }, false},
        {"always copies", false, [](AppSettings& s) { s.setImportCopy(ImportCopy::always); }, false},
        // Where only the older folder exists, it is the default, and the current one is a folder like another.
        {"the current folder while only the older exists", true,
         [&](AppSettings& s) { s.setProjectsFolder(movies / "Olvara"); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        std::filesystem::remove_all(movies / "Quarrow Editor");
        if (row.olderFolderExists) std::filesystem::create_directories(movies / "Quarrow Editor");
        MemorySettingsStore store;
        AppSettings settings(store);
        ASSERT_TRUE(settings.isDefault());
        row.apply(settings);
        EXPECT_EQ(settings.isDefault(), row.isDefault);

        const auto bikes = names(settings.bikes());
        const auto recents = settings.recentProjects();
        settings.resetLocations();
        EXPECT_TRUE(settings.isDefault());
        EXPECT_EQ(names(settings.bikes()), bikes);
        EXPECT_EQ(settings.recentProjects(), recents);
        EXPECT_EQ(settings.projectsFolder(), AppSettings::defaultFolder());
        EXPECT_EQ(settings.exportsFolder(), AppSettings::defaultFolder());
        EXPECT_TRUE(AppSettings(store).isDefault());  // as the next start reads it
    }
}

TEST_F(AppSettingsTest, ProjectFoldersSafeNamesAndTheExportsFolderFollowTheirRules) {
    MemorySettingsStore store;
    AppSettings settings(store);
    settings.setProjectsFolder("/P");
    EXPECT_EQ(settings.projectFolder(Path("/P/Ride/Ride.json")), Path("/P/Ride"));
    EXPECT_EQ(settings.projectFolder(Path("/P/Ride.json")), Path("/P/Ride"));
    EXPECT_EQ(settings.projectFolder(Path("/P/ride/Ride.json")), Path("/P/ride/Ride"));
    EXPECT_EQ(settings.projectFolder(std::nullopt), Path("/P/Untitled"));
    EXPECT_EQ(settings.projectExportsFolder(std::nullopt), Path("/P/Untitled/exports"));
    EXPECT_EQ(settings.projectExportsFolder(Path("/P/Ride/Ride.json")), Path("/P/Ride/exports"));
    settings.setExportsFolder("/E");
    settings.setExportsPerProject(false);
    EXPECT_EQ(settings.projectExportsFolder(Path("/P/Ride/Ride.json")), Path("/E"));

    const struct {
        const char* typed;
        const char* safe;
    } names[] = {
        {"Ride 1/2: Day", "Ride 1-2- Day"}, {"  Enduro \n", "Enduro"},        {"", "Untitled Project"},
        {"   ", "Untitled Project"},        {" .hidden", "Untitled Project"}, {"What? a\\b", "What? a\\b"},
        {"\u00a0Alps\u2028", "Alps"},       {"Trip.2024", "Trip.2024"},
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(AppSettings::safeName(row.typed), row.safe);
    }
}

TEST_F(AppSettingsTest, ProjectFilesListsTheTenNewestProjectsOfAFolder) {
    const ScratchDirectory folder;
    touch(folder / "notes.JSON", 5);                       // a loose JSON file counts, whatever it holds
    std::filesystem::create_directories(folder / "Trip");  // a folder without Trip/Trip.json does not
    touch(folder / "Trip" / "other.json");
    touch(folder / ".hidden.json", 0);
    touch(folder / "readme.txt", 0);
    for (int i = 0; i < 11; ++i)
        touch(folder / ("R" + std::to_string(i)) / ("R" + std::to_string(i) + ".json"), 100 + i);
    const auto files = AppSettings::projectFiles(folder.path());
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(files[0], folder / "notes.JSON");
    EXPECT_EQ(files[1], folder / "R0" / "R0.json");
    EXPECT_EQ(files[9], folder / "R8" / "R8.json");
    EXPECT_THAT(AppSettings::projectFiles(folder / "missing"), IsEmpty());
    EXPECT_EQ(AppSettings::prepare(folder / "a" / "b"), folder / "a" / "b");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a" / "b"));
}

TEST_F(AppSettingsTest, BikesAreSavedInPlaceAndRemovedByIdentifier) {
    MemorySettingsStore store;
    AppSettings settings(store);
    int notices = 0;
    QObject context;
    observe(&settings, {AppSettings::Field::bikes}, &context, [&] { ++notices; });
    auto first = bike("Husky");
    settings.saveBike(first);
    settings.saveBike(bike("Beta"));
    first.name = "Husky 300";
    settings.saveBike(first);
    EXPECT_THAT(names(settings.bikes()), ElementsAre("Husky 300", "Beta"));
    settings.removeBike(bike("Nobody's"));  // nobody's: nothing goes, but it is written and told
    settings.removeBike(first);
    EXPECT_THAT(names(settings.bikes()), ElementsAre("Beta"));
    EXPECT_EQ(notices, 5);
    EXPECT_THAT(names(AppSettings(store).bikes()), ElementsAre("Beta"));
}

TEST_F(AppSettingsTest, TwoProcessesAddingBikesToOneFileKeepBoth) {
    const ScratchDirectory folder;
    FileSettingsStore firstStore(folder / "settings.json");
    FileSettingsStore secondStore(folder / "settings.json");
    AppSettings first(firstStore);
    AppSettings second(secondStore);
    first.saveBike(bike("Husky"));
    firstStore.waitUntilWrittenForTesting();
    second.saveBike(bike("Beta"));
    secondStore.waitUntilWrittenForTesting();
    // Each process learns of the other's bikes when it next writes the file.
    second.removeBike(bike("Nobody's"));
    EXPECT_THAT(names(second.bikes()), ElementsAre("Husky", "Beta"));
    first.removeBike(bike("Nobody's"));
    firstStore.waitUntilWrittenForTesting();
    first.removeBike(bike("Nobody's"));
    EXPECT_THAT(names(first.bikes()), ElementsAre("Husky", "Beta"));
    EXPECT_THAT(names(AppSettings(secondStore).bikes()), ElementsAre("Husky", "Beta"));
}

std::vector<std::string> lookNames(const std::vector<ImageLook>& looks) {
    std::vector<std::string> result;
    for (const auto& look : looks) result.push_back(look.name);
    return result;
}

TEST_F(AppSettingsTest, UnreadableLooksAndBikesStayInTheirPlacesWhenTheListIsRewritten) {
    // A look of a newer program whose name is no text, and a bike missing its id, between readable ones.
    const Json brokenLook = {{"id", "later"}, {"name", {{"en", "Dusk"}}}, {"adjustments", {{"exposure", 0.5}}}};
    Json brokenBike = bike("Nameless").toJson();
    brokenBike.erase("id");
    const ImageLook warm("a", "Warm", ImageAdjustments::fromKeys({{ImageAdjustments::Key::temperature, 30}}));
    const ImageLook cool("b", "Cool", ImageAdjustments::fromKeys({{ImageAdjustments::Key::temperature, -30}}));
    const ImageLook mono("c", "Mono", ImageAdjustments::fromKeys({{ImageAdjustments::Key::saturation, -100}}));
    ImageLook coolRenamed = cool;
    coolRenamed.name = "Cool 2";
    const EngineProfile husky = bike("Husky");
    const EngineProfile beta = bike("Beta");
    MemorySettingsStore store(Json{{"savedLooks", {warm.toJson(), brokenLook, cool.toJson()}},
                                   {"bikes", {husky.toJson(), brokenBike, beta.toJson()}}});
    AppSettings settings(store);
    EXPECT_THAT(settings.savedLooks(), ElementsAre(warm, cool));
    EXPECT_THAT(names(settings.bikes()), ElementsAre("Husky", "Beta"));

    const struct {
        const char* name;
        std::function<void()> change;
        Json stored;
        std::vector<std::string> shown;
    } rows[] = {
        {"the whole list set",
         [&] {
             settings.setSavedLooks({warm, coolRenamed});
         },
         Json{warm.toJson(), brokenLook, coolRenamed.toJson()},
         {"Warm", "Cool 2"}},
        {"a look added",
         [&] { settings.addSavedLook(mono); },
         Json{warm.toJson(), brokenLook, coolRenamed.toJson(), mono.toJson()},
         {"Warm", "Cool 2", "Mono"}},
        {"a look removed",
         [&] { settings.removeSavedLooks("b"); },
         Json{warm.toJson(), brokenLook, mono.toJson()},
         {"Warm", "Mono"}},
        {"the unreadable entry's id removes nothing",
         [&] { settings.removeSavedLooks("later"); },
         Json{warm.toJson(), brokenLook, mono.toJson()},
         {"Warm", "Mono"}},
        {"a shorter list set", [&] { settings.setSavedLooks({mono}); }, Json{brokenLook, mono.toJson()}, {"Mono"}},
        {"an empty list set", [&] { settings.setSavedLooks({}); }, Json{brokenLook}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_EQ(store.stored()["savedLooks"], row.stored);
        EXPECT_EQ(lookNames(settings.savedLooks()), row.shown);
        EXPECT_EQ(lookNames(AppSettings(store).savedLooks()), row.shown);
    }

    settings.setBikes({beta});
    EXPECT_EQ(store.stored()["bikes"], (Json{brokenBike, beta.toJson()}));
}

TEST_F(AppSettingsTest, SavingAndRemovingABikeKeepsAnUnreadableBikeAsStored) {
    // A bike whose RPM is text: listed with what reads, and every write keeps it where and as it was.
    Json broken = bike("Broken").toJson();
    broken["idleRPM"] = "fast";
    auto husky = bike("Husky");
    const EngineProfile beta = bike("Beta");
    MemorySettingsStore store(Json{{"bikes", {husky.toJson(), broken, beta.toJson()}}});
    AppSettings settings(store);
    EXPECT_THAT(names(settings.bikes()), ElementsAre("Husky", "Broken", "Beta"));
    EXPECT_THAT(settings.unreadBikeKeys(1), ElementsAre("idleRPM"));

    husky.name = "Husky 300";
    settings.saveBike(husky);
    const EngineProfile gasgas = bike("GasGas");
    settings.saveBike(gasgas);
    EXPECT_EQ(store.stored()["bikes"], (Json{husky.toJson(), broken, beta.toJson(), gasgas.toJson()}));
    settings.removeBike(beta);
    EXPECT_EQ(store.stored()["bikes"], (Json{husky.toJson(), broken, gasgas.toJson()}));
    EXPECT_THAT(names(settings.bikes()), ElementsAre("Husky 300", "Broken", "GasGas"));
    EXPECT_THAT(names(AppSettings(store).bikesReadWhole()), ElementsAre("Husky 300", "GasGas"));
}

TEST_F(AppSettingsTest, TwoProcessesSavingLooksToOneFileKeepBoth) {
    const ScratchDirectory folder;
    FileSettingsStore firstStore(folder / "settings.json");
    FileSettingsStore secondStore(folder / "settings.json");
    AppSettings first(firstStore);
    AppSettings second(secondStore);
    int notices = 0;
    QObject context;
    observe(&second, {AppSettings::Field::savedLooks}, &context, [&] { ++notices; });
    first.addSavedLook(ImageLook("a", "Dusk", ImageAdjustments()));
    firstStore.waitUntilWrittenForTesting();
    second.addSavedLook(ImageLook("b", "Dusk", ImageAdjustments()));
    secondStore.waitUntilWrittenForTesting();
    // Each process learns of the other's looks when it next writes the file.
    second.removeSavedLooks("nobody's");
    EXPECT_THAT(lookNames(second.savedLooks()), ElementsAre("Dusk", "Dusk"));
    second.removeSavedLooks("a");
    secondStore.waitUntilWrittenForTesting();
    EXPECT_EQ(notices, 3);
    ASSERT_EQ(second.savedLooks().size(), 1u);
    EXPECT_EQ(second.savedLooks()[0].id, "b");
    first.removeSavedLooks("nobody's");
    firstStore.waitUntilWrittenForTesting();
    first.removeSavedLooks("nobody's");
    ASSERT_EQ(first.savedLooks().size(), 1u);
    EXPECT_EQ(first.savedLooks()[0].id, "b");
}

TEST_F(AppSettingsTest, AnUnreadableFileIsMovedAsideAndUnreadableLooksAndBikesAreKept) {
    const ScratchDirectory folder;
    base::writeFileAtomically(folder / "settings.json", "{\"bikes\": [");
    {
        FileSettingsStore store(folder / "settings.json");
        AppSettings settings(store);  // writes the recent list, which replaces the unreadable file
        EXPECT_THAT(settings.bikes(), IsEmpty());
    }
    EXPECT_EQ(base::readFile(folder / "settings (unreadable).json"), "{\"bikes\": [");

    // A bike of a newer program (a cycle this one does not know) and a look missing its name.
    const EngineProfile kept = bike("Husky");
    Json newer = bike("Electric").toJson();
    newer["cycle"] = "electric";
    const Json brokenLook = {{"id", "mine"}, {"adjustments", Json::object()}};
    const ImageLook look("dusk", "Dusk", ImageAdjustments());
    base::writeFileAtomically(
        folder / "settings.json",
        Json{{"bikes", {newer, kept.toJson()}}, {"savedLooks", {brokenLook, look.toJson()}}}.dump());
    FileSettingsStore store(folder / "settings.json");
    AppSettings settings(store);
    // The newer bike is listed with what reads, its engine kept as stored and never read with.
    EXPECT_THAT(names(settings.bikes()), ElementsAre("Electric", "Husky"));
    EXPECT_THAT(settings.unreadBikeKeys(0), ElementsAre("cycle"));
    EXPECT_THAT(settings.unreadBikeKeys(1), IsEmpty());
    EXPECT_THAT(names(settings.bikesReadWhole()), ElementsAre("Husky"));
    EXPECT_THAT(settings.savedLooks(), ElementsAre(look));

    settings.saveBike(bike("Beta"));
    settings.setSavedLooks({});
    store.waitUntilWrittenForTesting();
    const Json stored = base::parseJson(base::readFile(folder / "settings.json"));
    EXPECT_EQ(stored["bikes"].size(), 3u);
    EXPECT_EQ(stored["bikes"][0], newer);
    EXPECT_EQ(stored["savedLooks"], (Json{brokenLook}));
    EXPECT_THAT(names(AppSettings(store).bikes()), ElementsAre("Electric", "Husky", "Beta"));
}

/// The bike as it learned the gears of a ride `id`.
EngineProfile learning(EngineProfile bike, const std::string& id) {
    LearnedGears gears = bike.learned.value_or(LearnedGears{});
    gears.add({id, "ride " + id, {std::nullopt, 120.0, 95.0}});
    bike.learned = std::move(gears);
    return bike;
}

std::vector<std::string> learnedIDs(const EngineProfile& bike) {
    std::vector<std::string> ids;
    if (bike.learned)
        for (const auto& ride : bike.learned->rides) ids.push_back(ride.id);
    return ids;
}

/// The bikes the settings file holds now.
std::vector<EngineProfile> storedBikes(const Path& file) {
    std::vector<EngineProfile> bikes;
    const auto stored = base::parseJson(base::readFile(file));
    for (const auto& entry : stored.at("bikes")) bikes.push_back(EngineProfile::fromJson(entry));
    return bikes;
}

TEST_F(AppSettingsTest, TwoEditorsChangingOneBikeKeepWhatTheOtherChanged) {
    const ScratchDirectory folder;
    const Path file = folder / "settings.json";
    auto husky = bike("Husky");
    Json future = husky.toJson();
    future["sound"] = "quiet";  // a key of a newer version
    base::writeFileAtomically(file, Json{{"bikes", {future}}}.dump());
    FileSettingsStore firstStore(file);
    FileSettingsStore secondStore(file);
    AppSettings first(firstStore);
    AppSettings second(secondStore);
    const auto listed = [](const AppSettings& settings) { return settings.bikes().at(0); };

    // The bike editor of the first editor: a name and an RPM range.
    auto edited = listed(first);
    edited.name = "Husky 300";
    edited.idleRPM = 1400;
    edited.maxRPM = 11000;
    first.saveBike(edited);
    firstStore.waitUntilWrittenForTesting();
    // Save Gears to Bike in the second, which read the bike before that edit.
    second.saveBike(learning(listed(second), "r1"));
    secondStore.waitUntilWrittenForTesting();
    auto stored = storedBikes(file).at(0);
    EXPECT_EQ(stored.name, "Husky 300");
    EXPECT_EQ(stored.idleRPM, 1400);
    EXPECT_EQ(stored.maxRPM, 11000);
    EXPECT_EQ(learnedIDs(stored), (std::vector<std::string>{"r1"}));

    // The other way round: the first, which never saw r1, edits the engine and learns r2, the second forgets
    // r1 in its bike editor.
    edited = listed(first);
    edited.cylinders = 2;
    first.saveBike(edited);
    first.saveBike(learning(edited, "r2"));
    firstStore.waitUntilWrittenForTesting();
    auto forgotten = listed(second);
    forgotten.learned.reset();
    second.saveBike(forgotten);
    secondStore.waitUntilWrittenForTesting();
    stored = storedBikes(file).at(0);
    EXPECT_EQ(stored.name, "Husky 300");
    EXPECT_EQ(stored.idleRPM, 1400);
    EXPECT_EQ(stored.cylinders, 2);
    EXPECT_EQ(learnedIDs(stored), (std::vector<std::string>{"r2"}));
    EXPECT_EQ(base::parseJson(base::readFile(file))["bikes"][0]["sound"], "quiet");

    // The bike editor saves what was edited since it opened: a ride learned here meanwhile stays.
    const auto opened = listed(first);
    first.saveBike(learning(opened, "r3"));
    auto renamed = opened;
    renamed.name = "Husky 250";
    first.saveBikeChanges(opened, renamed);
    firstStore.waitUntilWrittenForTesting();
    stored = storedBikes(file).at(0);
    EXPECT_EQ(stored.name, "Husky 250");
    EXPECT_EQ(learnedIDs(stored), (std::vector<std::string>{"r2", "r3"}));

    // Forgetting the last ride leaves no learned gears at all.
    forgotten = listed(first);
    forgotten.learned.reset();
    first.saveBike(forgotten);
    firstStore.waitUntilWrittenForTesting();
    EXPECT_FALSE(storedBikes(file).at(0).learned);
}

TEST_F(AppSettingsTest, ABikeAnotherEditorRemovedComesBackOnlyWhenTheRiderSaysSo) {
    const ScratchDirectory folder;
    const Path file = folder / "settings.json";
    const auto husky = bike("Husky");
    const auto beta = bike("Beta");
    base::writeFileAtomically(file, Json{{"bikes", {husky.toJson(), beta.toJson()}}}.dump());
    FileSettingsStore firstStore(file);
    FileSettingsStore secondStore(file);
    AppSettings first(firstStore);
    AppSettings second(secondStore);
    first.removeBike(husky);
    firstStore.waitUntilWrittenForTesting();

    // The second still lists it, and saves gears to it.
    const auto learned = learning(second.bikes().at(0), "r1");
    second.saveBike(learned);
    secondStore.waitUntilWrittenForTesting();
    EXPECT_THAT(names(storedBikes(file)), ElementsAre("Beta"));
    ASSERT_TRUE(testing::waitFor([&] { return second.removedBike().has_value(); }));
    EXPECT_EQ(second.removedBike()->to, learned);
    EXPECT_EQ(second.removedBike()->from, husky);
    EXPECT_THAT(names(second.bikes()), ElementsAre("Beta"));

    // Not added back: saving it again (now that it is no longer listed) asks again.
    second.setRemovedBike(std::nullopt);
    second.saveBike(learning(learned, "r2"));
    secondStore.waitUntilWrittenForTesting();
    EXPECT_THAT(names(storedBikes(file)), ElementsAre("Beta"));
    ASSERT_TRUE(testing::waitFor([&] { return second.removedBike().has_value(); }));

    // Added back: whole, as it was to be saved, at the end.
    second.addBikeBack(*second.removedBike());
    secondStore.waitUntilWrittenForTesting();
    const auto stored = storedBikes(file);
    EXPECT_THAT(names(stored), ElementsAre("Beta", "Husky"));
    EXPECT_EQ(learnedIDs(stored.at(1)), (std::vector<std::string>{"r1", "r2"}));

    // A bike this editor removed itself, or never listed, is added when saved, as before.
    second.removeBike(beta);
    second.saveBike(beta);
    const auto gasgas = bike("GasGas");
    second.saveBike(gasgas);
    secondStore.waitUntilWrittenForTesting();
    EXPECT_THAT(names(storedBikes(file)), ElementsAre("Husky", "Beta", "GasGas"));
}

TEST_F(AppSettingsTest, AnotherEditorsBikesShowHereWithoutARestart) {
    const ScratchDirectory scratch;
    // A first start: the settings folder comes with the first write, and the watch follows it from then on.
    const Path file = scratch / "Olvara" / "settings.json";
    FileSettingsStore firstStore(file);
    FileSettingsStore secondStore(file);
    AppSettings first(firstStore);
    AppSettings second(secondStore);
    int notices = 0;
    QObject context;
    observe(&second, {AppSettings::Field::bikes}, &context, [&] { ++notices; });

    const auto husky = bike("Husky");
    first.saveBike(husky);
    ASSERT_TRUE(testing::waitFor([&] { return names(second.bikes()) == std::vector<std::string>{"Husky"}; }));
    auto faster = husky;
    faster.maxRPM = 11500;
    first.saveBikeChanges(husky, faster);
    ASSERT_TRUE(testing::waitFor([&] { return second.bikes().at(0).maxRPM == 11500; }));
    // A hand edit, written in place.
    {
        Json edited = base::parseJson(base::readFile(file));
        edited["bikes"][0]["name"] = "Husky 300";
        std::ofstream(file) << edited.dump();
    }
    ASSERT_TRUE(testing::waitFor([&] { return second.bikes().at(0).name == "Husky 300"; }));
    first.removeBike(first.bikes().at(0));
    ASSERT_TRUE(testing::waitFor([&] { return second.bikes().empty(); }));
    EXPECT_EQ(notices, 4);

    // Removed there while listed here, it is not added back unasked.
    second.saveBikeChanges(faster, learning(faster, "r1"));
    ASSERT_TRUE(testing::waitFor([&] { return second.removedBike().has_value(); }));
    EXPECT_THAT(storedBikes(file), IsEmpty());
}

/// One editor's window over a settings file that another editor, or another version, shares.
struct Window {
    testing::ManualScheduler scheduler;
    FileSettingsStore store;
    AppModel model{scheduler, store};
    explicit Window(const Path& file) : store(file) {}
    AppSettings& settings() { return model.settings(); }
};

/// The bikes of the settings table: "$X" and "$Y" are two ids, "$engine" a two-stroke single's engine and RPM
/// range ("$cylinders" without its cycle), "$r1" and "$r2" two learned rides.
std::string expanded(std::string text) {
    const std::pair<std::string, std::string> words[] = {
        {"$X", "6F1A2B3C-4D5E-4F60-8172-8394A5B6C7D8"},
        {"$Y", "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"},
        {"$engine", R"("cycle":"twoStroke","cylinders":1,"idleRPM":1500,"maxRPM":9000)"},
        {"$cylinders", R"("cylinders":1,"idleRPM":1500,"maxRPM":9000)"},
        {"$r1", R"({"id":"r1","name":"ride r1","rpmPerMps":[null,120,95]})"},
        {"$r2", R"({"id":"r2","name":"ride r2","rpmPerMps":[130,null,90]})"},
        {"$g1", R"({"driving":14,"driven":32})"},
        {"$g2", R"({"driving":17,"driven":29})"},
        {"$g3", R"({"driving":19,"driven":25})"},
        {"$g4", R"({"driving":21,"driven":23})"},
        {"$g5", R"({"driving":23,"driven":22})"},
        {"$drive", R"("primary":{"driving":26,"driven":72},"finalDrive":{"driving":14,"driven":50},
             "tireCircumference":2.14)"},
    };
    for (const auto& [word, meaning] : words)
        for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + meaning.size()))
            text.replace(at, word.size(), meaning);
    return text;
}

Json parsed(const char* text) { return base::parseJson(expanded(text)); }

TEST_F(AppSettingsTest, EachWindowWritesOnlyWhatItChangedInTheSettingsFileAsItStands) {
    enum class Act { edit, remove, lane };
    const struct {
        const char* name;
        const char* stored;  // the file both windows open
        const char* other;   // the file as another window or a newer version wrote it since (null: left alone)
        Act act;             // what this window does, to its listed bike `listed` or to the lane `change` names:
        std::size_t listed;
        const char* change;          // for an edit, what changes in the bike (a JSON merge patch)
        const char* then;            // the file as another window wrote it while this one asks to add the bike back
        const char* expected;        // what the file then holds under these keys
        const char* said = nullptr;  // what the alert then says of a change not made, null for none
    } rows[] = {
        {"a rename keeps another window's RPM range and a newer version's key",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine}]})",
         R"({"bikes":[{"id":"$X","name":"Husky","cycle":"twoStroke","cylinders":1,"idleRPM":1500,
             "maxRPM":11000,"sound":"quiet"}]})",
         Act::edit, 0, R"({"name":"Husky 300"})", nullptr,
         R"({"bikes":[{"id":"$X","name":"Husky 300","cycle":"twoStroke","cylinders":1,"idleRPM":1500,
             "maxRPM":11000,"sound":"quiet"}]})"},
        {"a tire edit keeps another window's rear sprocket and a newer version's key in the gearing",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[{"driving":13,"driven":33}],
             "primary":{"driving":26,"driven":72},"finalDrive":{"driving":14,"driven":50},
             "tireCircumference":2.14,"tireSize":"140/80-18"}}]})",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[{"driving":13,"driven":33}],
             "primary":{"driving":26,"driven":72},"finalDrive":{"driving":14,"driven":52},
             "tireCircumference":2.14,"tireSize":"140/80-18","chain":"520"}}]})",
         Act::edit, 0, R"({"gearing":{"tireCircumference":2.06,"tireSize":"140/80R17"}})", nullptr,
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[{"driving":13,"driven":33}],
             "primary":{"driving":26,"driven":72},"finalDrive":{"driving":14,"driven":52},
             "tireCircumference":2.06,"tireSize":"140/80R17","chain":"520"}}]})"},
        {"forgetting the last ride this window knew keeps the ride another window learned",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"learned":{"rides":[$r1]}}]})",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"learned":{"rides":[$r1,$r2]}}]})", Act::edit, 0,
         R"({"learned":null})", nullptr, R"({"bikes":[{"id":"$X","name":"Husky",$engine,"learned":{"rides":[$r2]}}]})"},
        {"gears saved to a bike a newer version gave an unknown engine go into that bike",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine}]})",
         R"({"bikes":[{"id":"$X","name":"Husky","cycle":"electric",$cylinders}]})", Act::edit, 0,
         R"({"learned":{"rides":[$r1]}})", nullptr,
         R"({"bikes":[{"id":"$X","name":"Husky","cycle":"electric",$cylinders,"learned":{"rides":[$r1]}}]})"},
        {"Add Back merges with the bike another window stored again, learned rides and unknown engine too",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine},{"id":"$Y","name":"Beta",$engine}]})",
         R"({"bikes":[{"id":"$Y","name":"Beta",$engine}]})", Act::edit, 0, R"({"learned":{"rides":[$r1]}})",
         R"({"bikes":[{"id":"$Y","name":"Beta",$engine},
             {"id":"$X","name":"Husky","cycle":"electric",$cylinders,"learned":{"rides":[$r2]}}]})",
         R"({"bikes":[{"id":"$Y","name":"Beta",$engine},
             {"id":"$X","name":"Husky","cycle":"electric",$cylinders,"learned":{"rides":[$r2,$r1]}}]})"},
        {"Add Back of a bike nobody stored again adds it whole, last",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine},{"id":"$Y","name":"Beta",$engine}]})",
         R"({"bikes":[{"id":"$Y","name":"Beta",$engine}]})", Act::edit, 0, R"({"learned":{"rides":[$r1]}})",
         R"({"bikes":[{"id":"$Y","name":"Beta","newer":true,$engine}]})",
         R"({"bikes":[{"id":"$Y","name":"Beta","newer":true,$engine},
             {"id":"$X","name":"Husky",$engine,"learned":{"rides":[$r1]}}]})"},
        {"of two bikes sharing an id, the second is renamed alone",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine},{"id":"$X","name":"Husky copy",$engine}]})", nullptr,
         Act::edit, 1, R"({"name":"Beta"})", nullptr,
         R"({"bikes":[{"id":"$X","name":"Husky",$engine},{"id":"$X","name":"Beta",$engine}]})"},
        {"of two bikes sharing an id, the first is removed alone, the second as another window renamed it",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine},{"id":"$X","name":"Husky copy",$engine}]})",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine},{"id":"$X","name":"Beta",$engine}]})", Act::remove, 0, nullptr,
         nullptr, R"({"bikes":[{"id":"$X","name":"Beta",$engine}]})"},
        {"of two bikes sharing an id, the second is removed alone",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine},{"id":"$X","name":"Husky copy",$engine}]})", nullptr,
         Act::remove, 1, nullptr, nullptr, R"({"bikes":[{"id":"$X","name":"Husky",$engine}]})"},
        {"a bike whose id a hand edit wrote in small letters is still that bike",
         R"({"bikes":[{"id":"6f1a2b3c-4d5e-4f60-8172-8394a5b6c7d8","name":"Husky",$engine}]})", nullptr, Act::edit, 0,
         R"({"name":"Husky 300"})", nullptr,
         R"({"bikes":[{"id":"6f1a2b3c-4d5e-4f60-8172-8394a5b6c7d8","name":"Husky 300",$engine}]})"},
        {"gears corrected in two windows keep both corrections",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[$g1,$g2,$g3,$g4,$g5],$drive}}]})",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[$g1,$g2,$g3,$g4,
             {"driving":24,"driven":22}],$drive}}]})",
         Act::edit, 0, R"({"gearing":{"gears":[$g1,$g2,{"driving":19,"driven":24},$g4,$g5],$drive}})", nullptr,
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[$g1,$g2,{"driving":19,"driven":24},$g4,
             {"driving":24,"driven":22}],$drive}}]})"},
        {"a gear another window added is not undone by a correction here, which says so",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[$g1,$g2,$g3,$g4,$g5],$drive}}]})",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[$g1,$g2,$g3,$g4,$g5,
             {"driving":25,"driven":21}],$drive}}]})",
         Act::edit, 0,
         R"({"name":"Husky 300","gearing":{"gears":[$g1,$g2,{"driving":19,"driven":24},$g4,$g5],$drive}})", nullptr,
         R"({"bikes":[{"id":"$X","name":"Husky 300",$engine,"gearing":{"gears":[$g1,$g2,$g3,$g4,$g5,
             {"driving":25,"driven":21}],$drive}}]})",
         "another window changed its gears meanwhile"},
        {"a lane shown keeps a newer version's lanes", R"({"visibleLanes":["audio","lean","wind"]})", nullptr,
         Act::lane, 0, "power", nullptr, R"({"visibleLanes":["audio","lean","power","wind"]})"},
        {"a lane hidden keeps the lanes another window showed since", R"({"visibleLanes":["audio","lean"]})",
         R"({"visibleLanes":["audio","lean","rpm"]})", Act::lane, 0, "lean", nullptr,
         R"({"visibleLanes":["audio","rpm"]})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory folder;
        const Path file = folder / "settings.json";
        base::writeFileAtomically(file, parsed(row.stored).dump());
        Window window(file);
        FileSettingsStore other(file);
        window.store.waitUntilWrittenForTesting();
        if (row.other) {
            other.change([next = parsed(row.other)](Json& object) { object = next; });
            other.waitUntilWrittenForTesting();
        }

        auto& settings = window.settings();
        switch (row.act) {
        case Act::edit: {
            ASSERT_LT(row.listed, settings.bikes().size());
            const EngineProfile opened = settings.bikes()[row.listed];
            Json edited = opened.toJson();
            edited.merge_patch(parsed(row.change));
            settings.saveBikeChanges(opened, EngineProfile::fromJson(edited), settings.copyOf(row.listed));
            break;
        }
        case Act::remove:
            ASSERT_LT(row.listed, settings.bikes().size());
            settings.removeBike(settings.bikes()[row.listed], settings.copyOf(row.listed));
            break;
        case Act::lane: {
            auto lanes = window.model.visibleLanes();
            const auto lane = *base::fromStoredText<DataLaneKind>(row.change);
            if (!lanes.erase(lane)) lanes.insert(lane);
            window.model.setVisibleLanes(lanes);
            break;
        }
        }
        bool stored = false;
        settings.whenStored([&] { stored = true; });
        ASSERT_TRUE(testing::waitFor([&] { return stored; }));
        // Asked to add the bike back only where another window had removed it.
        if (row.then) {
            ASSERT_TRUE(testing::waitFor([&] { return settings.removedBike().has_value(); }));
            other.change([next = parsed(row.then)](Json& object) { object = next; });
            other.waitUntilWrittenForTesting();
            settings.addBikeBack(*settings.removedBike());
            window.store.waitUntilWrittenForTesting();
        } else {
            EXPECT_FALSE(settings.removedBike());
        }
        const Json written = base::parseJson(base::readFile(file));
        const Json expected = parsed(row.expected);
        for (const auto& [key, value] : expected.items()) EXPECT_EQ(written[key], value) << key;
        if (row.said) {
            EXPECT_TRUE(testing::waitFor([&] { return window.model.errorMessage().has_value(); }, 10));
            EXPECT_THAT(window.model.errorMessage().value_or(""), ::testing::HasSubstr(row.said));
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(window.model.errorMessage(), std::nullopt);
        }
    }
}

// A newer version may keep a preference in another form than this one writes (an object where it writes a
// list, learned gears as a list): a change here never writes over it. The file keeps it, the window keeps the
// change for as long as it runs, and the alert says so, once.
TEST_F(AppSettingsTest, AValueANewerVersionKeepsInAnotherFormIsNeverWrittenOver) {
    const struct {
        const char* name;
        const char* stored;  // the file as a newer version wrote it
        const char* key;     // where it keeps the value this window changes
        std::function<void(Window&)> change;
        std::function<bool(Window&)> shown;  // the change, as this window shows it
        const char* said;                    // what the alert names
    } rows[] = {
        {"a bike added beside bikes kept as an object", R"({"bikes":{"$X":{"name":"Husky"}},"importCopy":"always"})",
         "bikes", [beta = bike("Beta")](Window& w) { w.settings().saveBike(beta); },
         [](Window& w) { return names(w.settings().bikes()) == std::vector<std::string>{"Beta"}; }, "the bikes"},
        {"gears saved to a bike whose learned gears are kept as a list",
         R"({"bikes":[{"id":"$X","name":"Husky",$engine,"learned":[{"ride":"r0","ratios":[1,2]}]}]})", "bikes",
         [](Window& w) {
             const auto& listed = w.settings().bikes().at(0);
             w.settings().saveBikeChanges(listed, learning(listed, "r1"));
         },
         [](Window& w) { return learnedIDs(w.settings().bikes().at(0)) == std::vector<std::string>{"r1"}; },
         "its learned gears"},
        {"a lane shown beside lanes kept as an object", R"({"visibleLanes":{"lean":{"height":40}}})", "visibleLanes",
         [](Window& w) {
             w.model.setVisibleLanes({DataLaneKind::lean, DataLaneKind::rpm});
         },
         [](Window& w) { return w.model.visibleLanes().contains(DataLaneKind::rpm); }, "the data lanes shown"},
        {"a look saved beside looks kept as an object", R"({"savedLooks":{"warm":{"name":"Warm"}}})", "savedLooks",
         [](Window& w) {
             ImageLook look;
             look.id = "cool";
             look.name = "Cool";
             w.settings().setSavedLooks({look});
         },
         [](Window& w) { return w.settings().savedLooks().size() == 1; }, "the saved looks"},
        {"the divider dragged where its height is kept as an object",
         R"({"editorPanelHeight":{"edit":240,"timeline":180}})", "editorPanelHeight",
         [](Window& w) { w.settings().setEditorPanelHeight(300); },
         [](Window& w) { return w.settings().editorPanelHeight() == 300; }, "the height of the editor's bottom panel"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory folder;
        const Path file = folder / "settings.json";
        base::writeFileAtomically(file, parsed(row.stored).dump());
        const Json kept = parsed(row.stored)[row.key];
        Window window(file);
        row.change(window);
        window.store.waitUntilWrittenForTesting();
        EXPECT_EQ(base::parseJson(base::readFile(file))[row.key], kept) << "the file keeps the newer form";
        EXPECT_TRUE(testing::waitFor([&] { return window.model.errorMessage().has_value(); }, 10));
        EXPECT_THAT(window.model.errorMessage().value_or(""), ::testing::HasSubstr(row.said));
        EXPECT_THAT(window.model.errorMessage().value_or(""), ::testing::HasSubstr("newer version"));
        EXPECT_TRUE(row.shown(window)) << "the change stays in this window";
        // Said once: the same change again writes nothing over it and asks nothing more.
        window.model.setErrorMessage(std::nullopt);
        row.change(window);
        window.store.waitUntilWrittenForTesting();
        QCoreApplication::processEvents();
        EXPECT_EQ(base::parseJson(base::readFile(file))[row.key], kept);
        EXPECT_EQ(window.model.errorMessage(), std::nullopt);
        EXPECT_EQ(base::parseJson(base::readFile(file)).value("importCopy", "never"),
                  parsed(row.stored).value("importCopy", "never"));
    }
}

// Two bikes share an id (a block copied by hand). One window's bike sheet is open on one of them while another
// window removes the other, or that one: the edit goes into the bike the sheet was opened on, found by what it
// held, whether this window has taken the removal in before the save or not; one removed asks to be added back.
TEST_F(AppSettingsTest, OneOfTwoBikesSharingAnIdIsEditedAsTheSheetFoundItWhateverAnotherWindowRemoved) {
    const struct {
        const char* name;
        std::size_t edited;   // which of the two the sheet opened on
        std::size_t removed;  // which of the two another window removed meanwhile
        bool seen;            // this window took the removal in before the sheet saved
        const char* expected;
        bool asked;  // the edited bike was the one removed: Add Back is asked, and adds it back
    } rows[] = {
        {"the second edited, the first removed, unseen", 1, 0, false, R"([{"id":"$X","name":"Beta",$engine}])", false},
        {"the second edited, the first removed, seen", 1, 0, true, R"([{"id":"$X","name":"Beta",$engine}])", false},
        {"the first edited, the second removed, unseen", 0, 1, false, R"([{"id":"$X","name":"Beta",$engine}])", false},
        {"the first edited, the second removed, seen", 0, 1, true, R"([{"id":"$X","name":"Beta",$engine}])", false},
        {"the first edited and removed, unseen", 0, 0, false,
         R"([{"id":"$X","name":"Husky copy",$engine},{"id":"$X","name":"Beta",$engine}])", true},
        {"the second edited and removed, seen", 1, 1, true,
         R"([{"id":"$X","name":"Husky",$engine},{"id":"$X","name":"Beta",$engine}])", true},
    };
    const Json both = parsed(R"([{"id":"$X","name":"Husky",$engine},{"id":"$X","name":"Husky copy",$engine}])");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory folder;
        const Path file = folder / "settings.json";
        base::writeFileAtomically(file, Json{{"bikes", both}}.dump());
        Window window(file);
        FileSettingsStore other(file);
        auto& settings = window.settings();
        ASSERT_EQ(settings.bikes().size(), 2u);
        const EngineProfile opened = settings.bikes()[row.edited];
        const auto copy = settings.copyOf(row.edited);

        Json left = both;
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(row.removed));
        other.change([left](Json& object) { object["bikes"] = left; });
        other.waitUntilWrittenForTesting();
        if (row.seen) {
            ASSERT_TRUE(testing::waitFor([&] { return settings.bikes().size() == 1; }));
        }

        auto renamed = opened;
        renamed.name = "Beta";
        settings.saveBikeChanges(opened, renamed, copy);
        window.store.waitUntilWrittenForTesting();
        if (row.asked) {
            EXPECT_TRUE(testing::waitFor([&] { return settings.removedBike().has_value(); }, 10));
            if (settings.removedBike()) settings.addBikeBack(*settings.removedBike());
            window.store.waitUntilWrittenForTesting();
        } else {
            QCoreApplication::processEvents();
            EXPECT_FALSE(settings.removedBike());
        }
        EXPECT_EQ(base::parseJson(base::readFile(file))["bikes"], parsed(row.expected));
    }
}

// Window B adds or removes a gear; window A's Edit Bike sheet, open since before, corrects gear 3, whether or not A's
// list has followed the file by then. The gears cannot take the correction without undoing B's change: the rest of
// A's edit goes in, and the correction left out is said, each time a new one is, not only the first time its words
// come up in the window.
TEST_F(AppSettingsTest, AGearCorrectionTheGearsCannotTakeIsSaidEveryTime) {
    const struct {
        const char* name;
        const char* other;  // the gears as window B saved them
        bool followed;      // A's list had taken B's change in before A saved
    } rows[] = {
        {"a gear added there, the list followed here", "[$g1,$g2,$g3,$g4,$g5,{\"driving\":25,\"driven\":21}]", true},
        {"a gear added there, the list not followed yet", "[$g1,$g2,$g3,$g4,$g5,{\"driving\":25,\"driven\":21}]",
         false},
        {"a gear removed there, the list followed here", "[$g1,$g2,$g3,$g4]", true},
        {"a gear removed there, the list not followed yet", "[$g1,$g2,$g3,$g4]", false},
    };
    const std::string stored = R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[$g1,$g2,$g3,$g4,
        $g5],$drive}}]})";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory folder;
        const Path file = folder / "settings.json";
        base::writeFileAtomically(file, parsed(stored.c_str()).dump());
        Window window(file);
        FileSettingsStore other(file);
        auto& settings = window.settings();
        const EngineProfile opened = settings.bikes().at(0);
        const Json gears = parsed(row.other);
        other.change([gears](Json& object) { object["bikes"][0]["gearing"]["gears"] = gears; });
        other.waitUntilWrittenForTesting();
        if (row.followed) {
            ASSERT_TRUE(testing::waitFor([&] { return settings.bikes().at(0).gearing->gears.size() == gears.size(); }));
        }

        const auto corrected = [&](std::size_t gear, int driving) {
            auto bike = opened;
            bike.name = "Husky 300";
            bike.gearing->gears.at(gear).driving = driving;
            return bike;
        };
        // Whether the alert says something once the write has been told what it refused.
        const auto save = [&](const EngineProfile& edited) {
            window.model.setErrorMessage(std::nullopt);
            settings.saveBikeChanges(opened, edited);
            window.store.waitUntilWrittenForTesting();
            QCoreApplication::processEvents();
            return window.model.errorMessage().has_value();
        };
        EXPECT_TRUE(save(corrected(2, 20))) << "the correction of gear 3 is said";
        EXPECT_THAT(window.model.errorMessage().value_or(""),
                    ::testing::HasSubstr("another window changed its gears meanwhile"));
        const Json written = base::parseJson(base::readFile(file))["bikes"][0];
        EXPECT_EQ(written["name"], "Husky 300") << "the rest of the edit goes in";
        EXPECT_EQ(written["gearing"]["gears"], gears) << "window B's gears stay";

        EXPECT_TRUE(save(corrected(3, 22))) << "another correction left out, in the same words, is said too";
        EXPECT_FALSE(save(corrected(3, 22))) << "the same one again loses nothing new";
        EXPECT_EQ(base::parseJson(base::readFile(file))["bikes"][0]["gearing"]["gears"], gears);
    }
}

// Two windows correct one gear's teeth, one its driving sprocket, the other its driven one: the gear holds the pair
// one of them entered (the one saved last), never a ratio neither did.
TEST_F(AppSettingsTest, AGearsTeethChangeAsOneValue) {
    const std::string stored = R"({"bikes":[{"id":"$X","name":"Husky",$engine,"gearing":{"gears":[$g1,$g2,$g3,$g4,
        $g5],$drive}}]})";
    for (const bool drivingLast : {false, true}) {
        SCOPED_TRACE(drivingLast ? "the driving correction saved last" : "the driven correction saved last");
        const ScratchDirectory folder;
        const Path file = folder / "settings.json";
        base::writeFileAtomically(file, parsed(stored.c_str()).dump());
        Window first(file);
        Window second(file);
        auto driving = first.settings().bikes().at(0);
        auto driven = second.settings().bikes().at(0);
        const auto openedFirst = driving;
        const auto openedSecond = driven;
        driving.gearing->gears.at(2) = EngineProfile::Teeth::pair(18, 25);
        driven.gearing->gears.at(2) = EngineProfile::Teeth::pair(19, 31);
        auto& earlier = drivingLast ? second : first;
        auto& later = drivingLast ? first : second;
        earlier.settings().saveBikeChanges(drivingLast ? openedSecond : openedFirst, drivingLast ? driven : driving);
        earlier.store.waitUntilWrittenForTesting();
        later.settings().saveBikeChanges(drivingLast ? openedFirst : openedSecond, drivingLast ? driving : driven);
        later.store.waitUntilWrittenForTesting();
        const auto gear = storedBikes(file).at(0).gearing->gears.at(2);
        EXPECT_EQ(gear, drivingLast ? EngineProfile::Teeth::pair(18, 25) : EngineProfile::Teeth::pair(19, 31));
    }
}

// Of two identical bikes (a block copied by hand), another window removes one while this window's sheet is open on
// the other: the rename goes into the copy that is left, which cannot be told from the one the sheet was opened on,
// rather than be refused as made to a bike another window removed. Whether this window's list has followed the file
// by then or not.
TEST_F(AppSettingsTest, OfTwoIdenticalBikesTheOneLeftTakesTheRenameOfEither) {
    const Json both = parsed(R"([{"id":"$X","name":"Husky",$engine},{"id":"$X","name":"Husky",$engine}])");
    for (const std::size_t edited : {0u, 1u}) {
        for (const bool seen : {false, true}) {
            SCOPED_TRACE(std::string(edited == 0 ? "the first" : "the second") + " renamed, the other removed there" +
                         (seen ? ", seen here" : ", not seen here yet"));
            const ScratchDirectory folder;
            const Path file = folder / "settings.json";
            base::writeFileAtomically(file, Json{{"bikes", both}}.dump());
            Window window(file);
            FileSettingsStore other(file);
            auto& settings = window.settings();
            ASSERT_EQ(settings.bikes().size(), 2u);
            const EngineProfile opened = settings.bikes()[edited];
            const auto copy = settings.copyOf(edited);

            Json left = both;
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(1 - edited));
            other.change([left](Json& object) { object["bikes"] = left; });
            other.waitUntilWrittenForTesting();
            if (seen) {
                ASSERT_TRUE(testing::waitFor([&] { return settings.bikes().size() == 1; }));
            }
            auto renamed = opened;
            renamed.name = "Beta";
            settings.saveBikeChanges(opened, renamed, copy);
            window.store.waitUntilWrittenForTesting();
            QCoreApplication::processEvents();
            EXPECT_EQ(base::parseJson(base::readFile(file))["bikes"], parsed(R"([{"id":"$X","name":"Beta",$engine}])"));
            EXPECT_FALSE(settings.removedBike()) << "nothing asks to be added back";
            EXPECT_EQ(window.model.errorMessage(), std::nullopt);
        }
    }
}

// Of two identical bikes, window B renamed the first; window A, whose list had not followed yet, renamed the second,
// and the file ended with A's name on the first and the second as it was: B's rename was gone and nobody was told.
// A rename goes into the copy that still holds what it held; where none does, it is not made, and that is said.
TEST_F(AppSettingsTest, OfTwoIdenticalBikesARenameInOneWindowNeverUndoesAnothersChangeToTheOther) {
    const Json both = parsed(R"([{"id":"$X","name":"Husky",$engine},{"id":"$X","name":"Husky",$engine}])");
    const struct {
        const char* name;
        std::vector<std::pair<std::size_t, const char*>> others;  // B's renames: copy, name
        std::size_t renamed;                                      // the copy A renames "Gamma"
        const char* expected;
        bool said;
    } rows[] = {
        {"B the first, A the second",
         {{0, "Beta"}},
         1,
         R"([{"id":"$X","name":"Beta",$engine},{"id":"$X","name":"Gamma",$engine}])",
         false},
        // Copies that hold the same are one to whoever renames them: the file's first takes the first rename.
        {"B the second, A the first",
         {{1, "Beta"}},
         0,
         R"([{"id":"$X","name":"Beta",$engine},{"id":"$X","name":"Gamma",$engine}])",
         false},
        {"B both, A the second",
         {{0, "Beta"}, {1, "Delta"}},
         1,
         R"([{"id":"$X","name":"Beta",$engine},{"id":"$X","name":"Delta",$engine}])",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory folder;
        const Path file = folder / "settings.json";
        base::writeFileAtomically(file, Json{{"bikes", both}}.dump());
        Window a(file);
        ASSERT_EQ(a.settings().bikes().size(), 2u);
        const EngineProfile opened = a.settings().bikes()[row.renamed];
        const auto copy = a.settings().copyOf(row.renamed);
        {
            Window b(file);
            for (const auto& [index, name] : row.others) {
                const EngineProfile was = b.settings().bikes()[index];
                auto renamed = was;
                renamed.name = name;
                b.settings().saveBikeChanges(was, renamed, b.settings().copyOf(index));
                b.store.waitUntilWrittenForTesting();
            }
        }
        // A's list has not followed: nothing of the file's watch has reached it.
        ASSERT_EQ(names(a.settings().bikes()), (std::vector<std::string>{"Husky", "Husky"}));
        auto renamed = opened;
        renamed.name = "Gamma";
        a.settings().saveBikeChanges(opened, renamed, copy);
        a.store.waitUntilWrittenForTesting();
        QCoreApplication::processEvents();
        EXPECT_EQ(base::parseJson(base::readFile(file))["bikes"], parsed(row.expected));
        EXPECT_EQ(a.model.errorMessage().has_value(), row.said) << a.model.errorMessage().value_or("");
        if (row.said) {
            EXPECT_THAT(a.model.errorMessage().value_or(""), ::testing::HasSubstr("Gamma"));
        }
    }
}

// A newer version keeps a preference in a form this one does not write (the recent projects as objects, the
// projects folder with more than its path) or with fields this one does not read (the logo's): every writer of the
// settings file goes through the change helper, the one run at start included, and leaves it as it was. A change
// the rider made that the file cannot take is said; the app's own bookkeeping of recent projects is not.
TEST_F(AppSettingsTest, EveryWriterOfTheSettingsFileKeepsWhatANewerVersionWrote) {
    const char* recentsAsObjects =
        R"({"recentProjectPaths":{"r1":{"path":"/rides/Alps.json","pinned":true}},"recentProjectBookmarks":{"r1":"AAAA"}})";
    const char* recentsOfObjects =
        R"({"recentProjectPaths":[{"path":"/rides/Alps.json","pinned":true}],"recentProjectBookmarks":[{"data":"AAAA"}]})";
    const auto openProject = [](Window& w, const Path& scratch) {
        const Path project = scratch / "Trip" / "Trip.json";
        touch(project);
        w.model.setProjectURL(project);
    };
    const struct {
        const char* name;
        const char* stored;
        std::function<void(Window&, const Path& scratch)> act;  // none: the start alone
        const char* expected;                                   // the keys concerned, as the file then holds them
        const char* said;                                       // what the alert names; none: nothing said
    } rows[] = {
        {"the start, the recent projects kept as objects", recentsAsObjects, {}, recentsAsObjects, nullptr},
        {"the start, the recent projects' entries objects", recentsOfObjects, {}, recentsOfObjects, nullptr},
        {"a project opened, the recent projects kept as objects", recentsAsObjects, openProject, recentsAsObjects,
         nullptr},
        {"Clear Menu, the recent projects kept as objects", recentsAsObjects,
         [](Window& w, const Path&) { w.settings().setRecentProjects({}); }, recentsAsObjects, "the recent projects"},
        {"a projects folder chosen, the folder kept as an object",
         R"({"projectsFolderPath":{"path":"/rides","volume":"Card"}})",
         [](Window& w, const Path& scratch) { w.settings().setProjectsFolder(scratch / "Rides"); },
         R"({"projectsFolderPath":{"path":"/rides","volume":"Card"}})", "the projects folder"},
        {"the logo's opacity moved, the logo holding a field this version doesn't read",
         R"({"logo":{"path":"/logos/club.png","position":"topLeft","size":0.18,"opacity":1.0,"tint":"#ff0000"}})",
         [](Window& w, const Path&) {
             auto logo = *w.model.overlay().logo;
             logo.opacity = 0.5;
             w.model.setLogo(logo, true);
         },
         R"({"logo":{"path":"/logos/club.png","position":"topLeft","size":0.18,"opacity":0.5,"tint":"#ff0000"}})",
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScratchDirectory folder;
        const Path file = folder / "settings.json";
        base::writeFileAtomically(file, parsed(row.stored).dump());
        Window window(file);
        if (row.act) row.act(window, folder.path());
        window.store.waitUntilWrittenForTesting();
        QCoreApplication::processEvents();
        const Json written = base::parseJson(base::readFile(file));
        const Json expected = parsed(row.expected);
        for (const auto& [key, value] : expected.items())
            EXPECT_EQ(written.contains(key) ? written.at(key) : Json(), value) << key;
        if (row.said) {
            EXPECT_THAT(window.model.errorMessage().value_or(""), ::testing::HasSubstr(row.said));
            EXPECT_THAT(window.model.errorMessage().value_or(""), ::testing::HasSubstr("newer version"));
        } else {
            EXPECT_EQ(window.model.errorMessage(), std::nullopt);
        }
    }
}

}  // namespace
}  // namespace quarrow::app
