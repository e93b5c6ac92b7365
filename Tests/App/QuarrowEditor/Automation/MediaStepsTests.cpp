// The chain's media, overlay and selection options: each one's effect on the model after its step, the exact
// words they take, numbers read whatever the process's locale, and the "GPS " report.

#include "Automation/GPSLine.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Automation/LaunchChain.h"
#include "ProjectFiles/MediaLibrary.h"
#include "QuarrowEditor/Automation/ChainFixture.h"
#include "QuarrowKit/Activity/ActivityFile.h"
#include "QuarrowKit/Render/ImageLook.h"
#include "QuarrowKit/Widgets/WidgetKind.h"
#include "Support/Fixtures.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <set>
#include <string>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::Chain;
using ::testing::ElementsAre;
using testing::waitFor;

// Given relative to the shared fixtures folder; it stands in for an activity recorded by another
// device.
constexpr const char* kTrack = "activities/gpx/korita-zbevnica.gpx";

/// A ride of `seconds` named `name`, with camera GPS throughout or none at all.
std::shared_ptr<const Ride> namedRide(std::string name, bool gps = true, double seconds = 30) {
    testing::RideShape shape;
    shape.chapters = {seconds};
    if (gps) shape.gps = testing::fixes(0, seconds);
    shape.name = std::move(name);
    return testing::makeRide(shape);
}

// Loads the shared track and adds it to the model's activities. The setter takes the whole list,
// so the present one is copied, extended and set back. The item is returned for linking rides to
// it.
std::shared_ptr<ActivityItem> addTrack(AppModel& model) {
    const fs::path file = quarrow::testing::sharedFixture(kTrack);
    auto item = std::make_shared<ActivityItem>(file, std::make_shared<const Activity>(ActivityFile::load(file)));
    auto list = model.activities();
    list.push_back(item);
    model.setActivities(std::move(list));
    return item;
}

// Links the ride to the activity with a default alignment, straight on the item and without the
// chain. The id in the link and the data passed beside it must come from the same activity.
void link(AppModel& model, const std::shared_ptr<RideItem>& ride, const ActivityItem& activity) {
    ride->apply(DataLink{activity.id(), ActivityAlignment{}}, activity.activity(), model.overlay().units);
}

// Makes a title that runs five seconds from its start, so 20 gives 20 to 25. Each has a fresh
// random id, by which the tests tell titles apart.
TextOverlay title(std::string text, double start) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, {}, start, start + 5);
}

/// Sets LC_NUMERIC to a locale whose decimal point is a comma for the life of the object, as a person's
/// German desktop would; `available` is false where the system lacks every such locale.
class CommaLocale {
public:
    // Asking with a null name changes nothing and returns the current locale. The answer is copied
    // into a string because a later setlocale call may overwrite the buffer it points to.
    CommaLocale() : before_(std::setlocale(LC_NUMERIC, nullptr)) {
        // Systems spell the same locale differently, so the names are tried in turn until one is
        // accepted. A refused name leaves the locale as it was.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name)) {
                available_ = true;
                break;
            }
    }
    // The locale belongs to the whole process, so it is put back even when a failed assertion
    // leaves the test early; otherwise later tests would run with a decimal comma.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, before_.c_str()); }
    bool available() const { return available_; }

private:
    std::string before_;
    bool available_ = false;
};

TEST(MediaSteps, SportAndCutOnTakeOnlyTheirExactWords) {
    // The widgets of a fresh overlay, which is what a model must still show after a word that was
    // refused.
    const std::set<WidgetKind> start = OverlayConfig().widgets;
    // Another letter case, an unknown word, a space before or after, an empty value and a missing
    // value all leave the model as it was. In the last row the next option is not taken as the
    // value.
    const struct {
        std::vector<std::string> arguments;
        std::set<WidgetKind> widgets;
        BeatSnap snap;
    } rows[] = {
        {{"--sport", "cycling", "--cut-on", "beat"}, widgets(WidgetPreset::cycling), BeatSnap::beat},
        {{"--sport=motorcycling", "--cut-on=bar"}, widgets(WidgetPreset::motorcycling), BeatSnap::bar},
        {{"--sport", "Cycling", "--cut-on", "Beat"}, start, BeatSnap::off},
        {{"--sport", "running", "--cut-on", "every beat"}, start, BeatSnap::off},
        {{"--sport= cycling", "--cut-on=beat "}, start, BeatSnap::off},
        {{"--sport=", "--cut-on="}, start, BeatSnap::off},
        {{"--sport", "--cut-on", "--quit"}, start, BeatSnap::off},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.arguments));
        Chain c;
        c.start(row.arguments);
        // Neither option sleeps or awaits anything, so the run is over when start returns.
        EXPECT_TRUE(c.finished);
        EXPECT_EQ(c.model.overlay().widgets, row.widgets);
        EXPECT_EQ(c.model.musicSettings().snap, row.snap);
    }

    // "off" turns an earlier snap off; the sport replaces the widgets only, not the rest of the overlay.
    Chain c;
    auto settings = c.model.musicSettings();
    // Set beforehand, since a fresh model already has the snap off and would not show that "off"
    // does anything.
    settings.snap = BeatSnap::bar;
    c.model.setMusicSettings(settings);
    // The logo and the FTP value sit in the same overlay as the widgets, so they would be lost if
    // the sport replaced the overlay as a whole.
    c.start({"--logo", "l.png", "--ftp=200", "--sport", "cycling", "--cut-on", "off"});
    EXPECT_EQ(c.model.musicSettings().snap, BeatSnap::off);
    EXPECT_EQ(c.model.overlay().widgets, widgets(WidgetPreset::cycling));
    ASSERT_TRUE(c.model.overlay().logo);
    EXPECT_EQ(c.model.overlay().logo->path, "l.png");
    EXPECT_EQ(c.model.overlay().ftp, 200.0);
}

TEST(MediaSteps, LanesAreTheKindsNamedExactlyAndAreStoredEvenWhenNone) {
    using enum DataLaneKind;
    const auto all = base::allCases<DataLaneKind>();
    // The value is split at commas and each piece must be a kind's exact name: in "lean, gForce"
    // the second piece begins with a space and is dropped. Empty pieces and repeats fall away. The
    // word "all" stands for every kind, in lower case only. Where no piece matches, the result is
    // an empty set, not the earlier lanes.
    const struct {
        const char* value;
        std::set<DataLaneKind> lanes;
        std::vector<std::string> stored;
    } rows[] = {
        {"lean,,gForce", {lean, gForce}, {"gForce", "lean"}},
        {"lean, gForce", {lean}, {"lean"}},
        {",sounds,heartRate,sounds,", {sounds, heartRate}, {"heartRate", "sounds"}},
        {"Lean,GFORCE,heartrate", {}, {}},
        {"ALL", {}, {}},
        {"", {}, {}},
        {"all", std::set<DataLaneKind>(all.begin(), all.end()), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        Chain c;
        // A lane that no row but "all" asks for, so the check fails if the old set is kept or
        // merely added to.
        c.model.setVisibleLanes({rpm});
        c.start({std::string("--lanes=") + row.value});
        EXPECT_EQ(c.model.visibleLanes(), row.lanes);
        // Reading the key with at fails if it is absent, so an empty set must be stored as an
        // empty list.
        const auto stored = c.store.stored().at("visibleLanes").get<std::vector<std::string>>();
        // For "all" only the number of stored names is checked, which is why that row leaves its
        // stored column empty. A new lane kind changes this number.
        if (row.lanes.size() == all.size())
            EXPECT_EQ(stored.size(), 14u);
        else
            EXPECT_EQ(stored, row.stored);
    }

    // Without a value the lanes and the stored key stay.
    Chain c;
    c.model.setVisibleLanes({rpm});
    // The number of writes is compared as well, because writing the same lanes again would leave
    // the value looking untouched.
    const int writes = c.store.writes();
    c.start({"--lanes", "--print-gps"});
    EXPECT_EQ(c.model.visibleLanes(), std::set<DataLaneKind>{rpm});
    EXPECT_EQ(c.store.writes(), writes);
}

TEST(MediaSteps, InspectorWordsPickTheirTabAtTheirOwnStep) {
    // A fresh model already has the widgets tab, so for the word "widgets" the tab alone proves
    // nothing. That no inspector is shown tells that the word is not taken.
    const struct {
        std::vector<std::string> arguments;
        EditorInspectorTab tab;
        bool shown;
    } rows[] = {
        {{"--inspector", "data"}, EditorInspectorTab::data, true},
        {{"--inspector=adjust"}, EditorInspectorTab::adjust, true},
        {{"--inspector", "engine"}, EditorInspectorTab::engine, true},
        {{"--inspector", "text"}, EditorInspectorTab::text, true},
        {{"--inspector", "widgets"}, EditorInspectorTab::widgets, false},
        {{"--inspector", "Data"}, EditorInspectorTab::widgets, false},
        {{"--inspector", "Text"}, EditorInspectorTab::widgets, false},
        {{"--inspector", "--quit"}, EditorInspectorTab::widgets, false},
        {{"--inspector=data "}, EditorInspectorTab::widgets, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.arguments));
        Chain c;
        c.start(row.arguments);
        EXPECT_EQ(c.model.editorInspectorTab(), row.tab);
        EXPECT_EQ(c.host.whats(), row.shown ? std::vector<std::string>{"show inspector"} : std::vector<std::string>{});
    }

    // "data" is taken before the GPS report, "text" only after it.
    for (const auto& [word, linesBefore] : {std::pair{"data", 0u}, std::pair{"text", 2u}}) {
        SCOPED_TRACE(word);
        Chain c;
        c.addRide(namedRide("a"));
        // Stays empty if the tab never changes, and then equals neither expected count.
        std::optional<std::size_t> entriesAtChange;
        // The model signals the change as it happens, so the length of the output at that moment
        // places the step before or after the report.
        QObject::connect(&c.model, &AppModel::changed, [&](AppModel::Field field) {
            if (field == AppModel::Field::editorInspectorTab) entriesAtChange = c.output.entries.size();
        });
        c.start({"--print-gps", std::string("--inspector=") + word});
        EXPECT_EQ(entriesAtChange, linesBefore);
    }
}

TEST(MediaSteps, LookTakesTheBuiltInLookByNameOrIdWholeAndNothingElse) {
    const ImageLook dust = *ImageLook::named("dust-cut");
    // Differs from the built-in look, so a look that was left alone can be told from one that was
    // replaced.
    ImageAdjustments mine;
    mine.set(ImageAdjustments::Key::exposure, 0.4);
    // The built-in look is found by name or id in any letter case, but only as a whole: two spaces
    // in the name, or "dust" alone, find nothing and the project look stays.
    const struct {
        const char* value;
        ImageAdjustments look;
    } rows[] = {
        {"Dust cut", dust.adjustments},
        {"dust-cut", dust.adjustments},
        {"DUST CUT", dust.adjustments},
        {"Dust  cut", mine},
        {"dust", mine},
        {"Summer", mine},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        Chain c;
        c.model.settings().setSavedLooks({ImageLook("summer", "Summer", mine)});
        c.model.setLook(mine);
        c.start({"--look", row.value});
        // A found look replaces the whole project look, not merged with it.
        EXPECT_EQ(c.model.look(), row.look);
    }
}

TEST(MediaSteps, NumbersReadAsTheCLocaleReadsThemWhateverTheProcessLocale) {
    // The whole value must be one finite number with a point for its decimals. A unit, a space on
    // either side or a comma refuses it, and "1e999" is refused as too large for a double. A
    // negative number needs the joined form: "--ftp=-5" gives -5, while "--ftp" followed by "-5"
    // has no value.
    const struct {
        std::vector<std::string> arguments;
        std::optional<double> value;
    } rows[] = {
        {{"--ftp", "250"}, 250},   {{"--ftp", "250.5"}, 250.5}, {{"--ftp=-5"}, -5},
        {{"--ftp=+2.5e2"}, 250},   {{"--ftp", "-5"}, 180},  // a separate value that begins with "-" is no value
        {{"--ftp", "250W"}, 180},  {{"--ftp", " 250"}, 180},    {{"--ftp", "250 "}, 180},
        {{"--ftp", "250,5"}, 180}, {{"--ftp="}, 180},           {{"--ftp=inf"}, 180},  // a project file cannot hold it
        {{"--ftp=nan"}, 180},      {{"--ftp=1e999"}, 180},
    };
    const auto check = [&] {
        for (const auto& row : rows) {
            SCOPED_TRACE(::testing::PrintToString(row.arguments));
            // The same rows serve both options by exchanging the five characters of "--ftp" at the
            // start of an argument: "--ftp=-5" becomes "--max-hr=-5", and a separate value stays
            // as it is.
            for (const std::string option : {"--ftp", "--max-hr"}) {
                std::vector<std::string> arguments = row.arguments;
                for (auto& argument : arguments)
                    if (argument.starts_with("--ftp")) argument.replace(0, 5, option);
                Chain c;
                auto overlay = c.model.overlay();
                // Both fields start from 180, so a refused value is seen as 180 kept rather than
                // as a field cleared.
                overlay.ftp = 180;
                overlay.maxHeartRate = 180;
                c.model.setOverlay(overlay);
                c.start(arguments);
                EXPECT_EQ(option == "--ftp" ? c.model.overlay().ftp : c.model.overlay().maxHeartRate, row.value)
                    << option;
                // The other field must not move, which would show up if the two options were mixed
                // up.
                EXPECT_EQ(option == "--ftp" ? c.model.overlay().maxHeartRate : c.model.overlay().ftp, 180.0);
            }
        }
    };
    // Once in the locale the process has, then again under a decimal comma. The same rows must
    // give the same numbers, so "250.5" is still read and "250,5" still refused.
    check();
    const CommaLocale german;
    if (!german.available()) GTEST_FAIL() << "no German locale (de_DE.UTF-8) on this system (scripts/deps makes it)";
    check();
}

TEST(MediaSteps, LogoIsThePathAsWrittenInThisOverlayOnly) {
    Chain c;
    // A logo from earlier use, with a position unlike the default, so the test shows that the
    // option neither takes over its settings nor replaces what is stored.
    LogoOverlay remembered;
    remembered.path = "/earlier/logo.png";
    remembered.position = LogoOverlay::Position::bottomRight;
    c.model.setLogo(remembered);
    const auto storedBefore = c.store.stored().at("logo");

    c.start({"--logo", "logo.png"});
    const auto& logo = c.model.overlay().logo;
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->path, "logo.png");
    EXPECT_EQ(logo->bookmark, std::nullopt);
    // The default corner, not the remembered bottom right: the option starts a new logo and sets
    // only its path.
    EXPECT_EQ(logo->position, LogoOverlay::Position::topLeft);
    EXPECT_EQ(logo->size, 0.18);
    EXPECT_EQ(logo->opacity, 1.0);
    EXPECT_EQ(c.store.stored().at("logo"), storedBefore);

    // A path is not trimmed, expanded or tested for existence.
    Chain d;
    d.start({"--logo= ~/missing dir/ä.png "});
    ASSERT_TRUE(d.model.overlay().logo);
    EXPECT_EQ(d.model.overlay().logo->path, " ~/missing dir/ä.png ");

    // Bytes that are not UTF-8 text are passed over: the project file could not hold them, and every later
    // save would fail.
    Chain e;
    // Saving a copy in the same run shows that the document can still be written after the path
    // was passed over.
    e.start({"--logo", "/media/\xff\xfe.png", "--save-as", (e.scratch / "copy.json").string()});
    EXPECT_FALSE(e.model.overlay().logo);
    EXPECT_TRUE(fs::exists(e.scratch / "copy.json"));
}

TEST(MediaSteps, BeforeAfterIsSwitchedOnByTheExactFlagOnly) {
    // The option is a plain flag: a joined value stops it from matching, even one that says false,
    // and so does another letter case.
    const struct {
        const char* argument;
        bool on;
    } rows[] = {{"--before-after", true}, {"--before-after=false", false}, {"--Before-After", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.argument);
        Chain c;
        c.start({row.argument});
        EXPECT_EQ(c.model.beforeAfter(), row.on);
    }
}

TEST(MediaSteps, SelectRideTakesTheFirstRideOfTheWholeName) {
    Chain c;
    const auto first = c.addRide(namedRide("Morning loop"));
    // Has the same name as the first ride and is selected before each row, so a match must move
    // the selection to the first of the two.
    const auto second = c.addRide(namedRide("Morning loop"));
    const auto accented = c.addRide(namedRide("Caf\u00e9"));  // composed
    // Tells a name from a position: "1" finds this ride by name, and "0" finds nothing although
    // there is a first ride.
    const auto numbered = c.addRide(namedRide("1"));
    const auto photo = c.addPhoto();
    const struct {
        const char* name;
        std::shared_ptr<RideItem> selected;
    } rows[] = {
        {"Morning loop", first},  {"morning loop", nullptr}, {"Morning", nullptr}, {"Morning loop ", nullptr},
        {"Cafe\u0301", accented},  // decomposed: canonically the same
        {"0", nullptr},           {"1", numbered},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both selections are set again for each row, since a matching row moves the ride and
        // clears the photo. A name that is not found must leave the two untouched.
        c.model.setSelectedRideID(second->id());
        c.model.setSelectedPhotoID(photo->id());
        c.start({"--select-ride", row.name});
        if (row.selected) {
            EXPECT_EQ(c.model.selectedRideID(), row.selected->id());
            EXPECT_EQ(c.model.selectedPhotoID(), std::nullopt);
        } else {
            EXPECT_EQ(c.model.selectedRideID(), second->id());
            EXPECT_EQ(c.model.selectedPhotoID(), photo->id());
        }
    }
}

TEST(MediaSteps, GPSLineTellsWhereEachRidesGPSComesFrom) {
    testing::ModelFixture f;
    const auto track = addTrack(f.model);
    // The second argument is the share of good camera GPS, which the line prints as a whole
    // percentage: 0.875 gives 87.5 and is printed as 88%.
    const auto good = std::make_shared<RideItem>(namedRide("Morning loop"), 0.875);
    const auto blind = std::make_shared<RideItem>(namedRide("Tunnel", false), 0.125);
    const auto chosen = std::make_shared<RideItem>(namedRide("Chosen"), 1.0);
    const auto linkedGood = std::make_shared<RideItem>(namedRide("Linked"), 0.005);
    link(f.model, blind, *track);
    link(f.model, chosen, *track);
    link(f.model, linkedGood, *track);
    // The camera's GPS is good here, so the activity plays only because it was chosen. The next
    // ride has the same kind of link without the choice and keeps its camera.
    chosen->setActivityGPS(true);
    // Chosen but without a link: the line reports the choice as it was made, while the camera
    // still plays because there is no activity to use.
    const auto unlinkedChoice = std::make_shared<RideItem>(namedRide("Alone"), 0.0);
    unlinkedChoice->setActivityGPS(true);

    // 12.5 and 0.5 percent: halves round away from zero, not to even.
    const struct {
        std::shared_ptr<RideItem> item;
        const char* line;
    } rows[] = {
        {good, "GPS Morning loop: camera good 88% fix=true linked=false chosen=false uses=camera plays=gopro"},
        // No camera fix: the activity's track plays, and fix= speaks of the camera's series, not the ride's.
        {blind, "GPS Tunnel: camera good 13% fix=false linked=true chosen=false uses=activity plays=activity"},
        {chosen, "GPS Chosen: camera good 100% fix=true linked=true chosen=true uses=activity plays=activity"},
        {linkedGood, "GPS Linked: camera good 1% fix=true linked=true chosen=false uses=camera plays=gopro"},
        {unlinkedChoice, "GPS Alone: camera good 0% fix=true linked=false chosen=true uses=camera plays=gopro"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(gpsLine(*row.item), row.line);
    }
}

TEST(MediaSteps, ActivityGPSSwitchesTheNamedRidesBeforeTheReportIsPrinted) {
    Chain c;
    const auto track = addTrack(c.model);
    const auto a = c.addRide(namedRide("A"));
    const auto twin = c.addRide(namedRide("A"));
    const auto b = c.addRide(namedRide("B"));
    link(c.model, a, *track);
    link(c.model, twin, *track);

    // The list is split at commas, and empty pieces and names of no ride are skipped. Each name
    // switches only the first ride that bears it, so the second "A" keeps its camera.
    c.start({"--activity-gps=,A,,nobody,B", "--print-gps"});
    EXPECT_TRUE(a->activityGPS());
    EXPECT_FALSE(twin->activityGPS());
    EXPECT_TRUE(b->activityGPS());
    // Only the toast of the last ride switched is left. It names the camera because B has no
    // activity, though its choice is now on.
    EXPECT_EQ(c.model.toast(), "B now uses the camera's GPS");
    // B has no activity: it keeps playing its camera's GPS.
    EXPECT_THAT(c.output.entries,
                ElementsAre("GPS A: camera good 100% fix=true linked=true chosen=true uses=activity plays=activity",
                            "GPS A: camera good 100% fix=true linked=true chosen=false uses=camera plays=gopro",
                            "GPS B: camera good 100% fix=true linked=false chosen=true uses=camera plays=gopro",
                            testing::RecordingOutput::kFlush));

    // Without rides the report is the flush alone; without the flag nothing at all.
    Chain empty;
    // The flush comes even with no lines before it, so a script reading the output is not left
    // waiting on a buffer.
    empty.start({"--print-gps"});
    EXPECT_THAT(empty.output.entries, ElementsAre(testing::RecordingOutput::kFlush));
    Chain quiet;
    quiet.addRide(namedRide("A"));
    // A joined value stops "--print-gps" from counting as the flag, and "--activity-gps" without
    // names switches nothing and shows no toast.
    quiet.start({"--print-gps=yes", "--activity-gps"});
    EXPECT_TRUE(quiet.output.entries.empty());
    EXPECT_FALSE(quiet.model.toast());
}

TEST(MediaSteps, SelectTextTakesTheSelectedRidesFirstStoredTitleOrClears) {
    Chain c;
    const auto titled = c.addRide(namedRide("Titled"));
    c.addRide(namedRide("Bare"));
    const TextOverlay late = title("late", 20);
    // The title that starts at 20 is stored before the one that starts at 1, so picking by time
    // would give the wrong id.
    titled->setTexts({late, title("early", 1)});
    // An id that belongs to no title: it survives only where the step does not run, which tells
    // "cleared" from "left alone".
    const auto earlier = base::Uuid::random();

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        AppModel::OptionalId selected;
    } rows[] = {
        {"first in stored order, not in time", {"--select-ride", "Titled", "--select-text"}, late.id},
        {"a ride without titles clears", {"--select-ride", "Bare", "--select-text"}, std::nullopt},
        {"no ride selected clears", {"--select-text"}, std::nullopt},
        {"without the flag nothing changes", {"--select-ride", "Titled", "--select-text=1"}, earlier},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the ride that the row before selected. Otherwise the row without "--select-ride"
        // would still find one.
        c.model.setSelectedRideID(std::nullopt);
        c.model.setSelectedTextID(earlier);
        c.start(row.arguments);
        EXPECT_EQ(c.model.selectedTextID(), row.selected);
    }
}

TEST(MediaSteps, ImportAsPhotosKeepsOneCopyAndImportsIt) {
    const fs::path source = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    // The copy keeps the source's file name, and this is the path the project must refer to, not
    // the source's.
    const fs::path kept = MediaLibrary::photosCopiesFolder() / source.filename();
    // Each run has a new model but the same folder of copies, so the second one meets the copy
    // that the first one made.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Chain c;
        c.start({"--import-as-photos", source.string(), "--settings"});
        // The copy and the import are awaited before the later steps run.
        EXPECT_TRUE(c.host.events.empty());
        ASSERT_TRUE(waitFor([&] { return c.finished; }));
        EXPECT_EQ(c.host.whats(), std::vector<std::string>{"settings"});
        ASSERT_EQ(c.model.photos().size(), 1u);
        EXPECT_EQ(c.model.photos().front()->photo()->url(), kept);
        // The count of copies under way must return to zero, or the model would go on reporting
        // work that has ended.
        EXPECT_EQ(c.model.photosCopying(), 0);
        EXPECT_EQ(c.model.errorMessage(), std::nullopt);
    }
    // The second run found the first copy and made none of its own; the source stays.
    int copies = 0;
    // Counts files by the beginning of their stem, so a second copy under a name with something
    // added to it would be counted too.
    for (const auto& entry : fs::directory_iterator(MediaLibrary::photosCopiesFolder()))
        copies += entry.path().stem().string().starts_with(source.stem().string());
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(fs::exists(source));

    Chain missing;
    // A source that does not exist ends the step quietly: no photo, error, toast or output, and
    // the run still finishes.
    missing.start({"--import-as-photos", (missing.scratch / "nothing.jpg").string()});
    ASSERT_TRUE(waitFor([&] { return missing.finished; }));
    EXPECT_TRUE(missing.model.photos().empty());
    EXPECT_EQ(missing.model.errorMessage(), std::nullopt);
    EXPECT_EQ(missing.model.toast(), std::nullopt);
    EXPECT_EQ(missing.model.photosCopying(), 0);
    EXPECT_TRUE(missing.output.entries.empty());
}

TEST(MediaSteps, MusicIsAwaitedAndCutOnOverridesTheSnapASongWithoutBeatTurnedOff) {
    Chain c;
    auto settings = c.model.musicSettings();
    // Loading the song resets both of these, the offset from 4 to 0 and the snap. The cut option
    // therefore has to run after the song is loaded, or its beat would be lost again.
    settings.snap = BeatSnap::bar;
    settings.offset = 4;
    c.model.setMusicSettings(settings);
    c.start({"--music", testing::toneSong().string(), "--cut-on", "beat", "--settings"});
    // The song is still loading when start returns, and the settings step waits for it.
    EXPECT_TRUE(c.host.events.empty());
    ASSERT_TRUE(waitFor([&] { return c.finished; }));
    ASSERT_TRUE(c.model.music());
    EXPECT_EQ(c.model.musicSettings().offset, 0);
    EXPECT_EQ(c.model.musicSettings().snap, BeatSnap::beat);
    EXPECT_EQ(c.host.whats(), std::vector<std::string>{"settings"});

    // A song that cannot be loaded is the model's to report; the run goes on.
    Chain d;
    d.start({"--music", (d.scratch / "none.m4a").string(), "--settings"});
    ASSERT_TRUE(waitFor([&] { return d.finished; }));
    EXPECT_FALSE(d.model.music());
    // The failed load leaves its message in the model, and the settings step after it runs as
    // usual.
    EXPECT_TRUE(d.model.errorMessage());
    EXPECT_EQ(d.host.whats(), std::vector<std::string>{"settings"});
}

}  // namespace
}  // namespace quarrow::app
