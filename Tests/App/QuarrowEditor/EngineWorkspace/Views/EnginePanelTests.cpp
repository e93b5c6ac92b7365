/*
 * Runs the engine panel on a manual clock with scripted services, so a re-tune finishes inside the
 * call that asks for it and can be counted. The slider, the line boxes, the spectrum's menu and
 * the launch options change the tuning in the panel's state. After a pause on the clock the state
 * asks for a re-tune, and its result is set on the ride. The tests therefore check the state right
 * after an input, and the ride's reading only once the clock has moved.
 */
#include "EngineWorkspace/Views/EnginePanel.h"

#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineTabState.h"
#include "EngineWorkspace/Views/EngineSections.h"
#include "EngineWorkspace/Views/GearSpectrumChart.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingOutput.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace quarrow::app {
namespace {

// A reading of 30 s: 1st gear for 10 s, 2nd for 20 s, at 10 m/s.
EngineAnalysis twoGearReading() {
    EngineAnalysis engine;
    engine.rate = 10;
    engine.profile.name = "Trail";
    engine.profile.idleRPM = 1500;
    engine.profile.maxRPM = 12000;
    engine.duration = 30;
    // At 10 samples a second, 300 samples fill the 30 s. Samples 0 to 99 are on the first line and
    // 100 to 299 on the second. The value stored in line is a place in the list of lines, counted
    // from 0, not a gear number.
    for (int i = 0; i < 300; ++i) {
        const int line = i < 100 ? 0 : 1;
        engine.rpm.push_back(line == 0 ? 6000 : 4000);
        engine.source.push_back(1);
        engine.confidence.push_back(80);
        engine.line.push_back(line);
        // Speed is held in tenths, so 100 is 10 m/s. That is what makes the two lines below fit
        // the rpm: 600 x 10 = 6000 and 400 x 10 = 4000.
        engine.speed.push_back(100);
    }
    GearLine first;
    first.rpmPerMps = 600;
    GearLine second;
    second.rpmPerMps = 400;
    engine.lines = {first, second};
    return engine;
}

/// An Engine tab on a ride with that reading, whose evidence is cached at once and whose re-tunes are
/// counted and stored as the working copy.
struct PanelFixture : testing::ModelFixture {
    std::shared_ptr<RideItem> item;
    int retunes = 0;
    testing::RecordingOutput output;
    // Declared last so that it is destroyed first: the panel holds a pointer to output, and its
    // services capture this fixture.
    std::unique_ptr<EnginePanel> panel;

    explicit PanelFixture(bool withReading = true, std::vector<std::string> arguments = {"olvara"},
                          std::shared_ptr<const Ride> ride = nullptr)
        : item(ride ? addRide(std::move(ride)) : addRide(30)) {
        // The reading is put on the ride before the panel is made, so the panel finds it there
        // from the start.
        if (withReading) item->setEngine(std::make_shared<const EngineAnalysis>(twoGearReading()));
        EngineTabState::Services services;
        services.evidence = [](const RideItem&, const EngineProfile&, std::function<void()> done) { done(); };
        services.cachedRide = [this] { return std::optional(item->id()); };
        services.retune = [this](const RideItem&, const EngineProfile& bike, const EngineTuning& tuning,
                                 std::stop_token, std::function<void()> done) {
            ++retunes;
            // Starts from the ride's current reading and replaces just the bike, the tuning and
            // the time, so lines and samples stay the same whatever the tuning asks. The time
            // moves on by 1 s so that each result differs from the one before.
            auto engine = *item->engine();
            engine.profile = bike;
            engine.tuning = tuning;
            engine.analyzedAt = base::Date{engine.analyzedAt.secondsSince1970 + 1};
            item->setEngine(std::make_shared<const EngineAnalysis>(engine));
            done();
        };
        EnginePanel::Context context;
        context.playhead = [] { return 15.0; };
        context.services = services;
        context.bikeChoices = [] { return std::vector<EngineProfile>{}; };
        context.askToAnalyze = [](const auto&) {};
        context.arguments = LaunchArguments(std::move(arguments));
        context.output = &output;
        panel = std::make_unique<EnginePanel>(model, item, std::move(context));
        panel->resize(300, 900);
        panel->show();
        QCoreApplication::processEvents();
    }
};

// Sends one mouse event with the held buttons given separately. During a drag a move has to carry
// the left button as held, while a release carries none because the button is already up.
void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(EnginePanel, ARideWithoutAReadingShowsOnlyTheNotReadSection) {
    PanelFixture fixture(false);
    EXPECT_TRUE(fixture.panel->notReadSection()->isVisible());
    EXPECT_FALSE(fixture.panel->headerSection()->isVisible());
    EXPECT_FALSE(fixture.panel->settingsSection()->isVisible());
    // Far longer than the pause before a re-tune, so a count of 0 shows that none was even
    // waiting.
    fixture.scheduler.advance(1);
    EXPECT_EQ(fixture.retunes, 0);
}

// The tab offered "Analyze Engine Sound…" for a ride filmed without sound; the reading failed only later.
TEST(EnginePanel, ARideFilmedWithoutSoundSaysSoInPlaceOfTheAnalyzeButton) {
    struct Row {
        const char* name;
        std::function<std::shared_ptr<const Ride>()> ride;
        bool offersAnalyze;
    };
    // The third ride's files were never opened, so whether it has sound is not known. That counts
    // as possibly having it, and the button stays on offer.
    const std::vector<Row> rows = {
        {"filmed without sound", [] { return testing::filmedRide("silent", false); }, false},
        {"filmed with sound", [] { return testing::filmedRide("loud", true); }, true},
        {"files not opened (media offline)", [] { return testing::rideWithGPS(30); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PanelFixture fixture(false, {"olvara"}, row.ride());
        EngineNotReadSection* section = fixture.panel->notReadSection();
        ASSERT_TRUE(section->isVisible());
        EXPECT_EQ(section->analyzeButton()->isVisible(), row.offersAnalyze);
        EXPECT_EQ(section->analyzeButton()->isEnabled(), row.offersAnalyze);
        // The label and the button take turns: exactly one of them is visible. The label's text is
        // the same in every row, even where it is hidden.
        EXPECT_EQ(section->noSoundLabel()->isVisible(), !row.offersAnalyze);
        EXPECT_EQ(section->noSoundLabel()->text().toStdString(),
                  "This ride's video has no sound track, so there is no engine sound to read.");
    }
}

TEST(EnginePanel, ASliderDragRetunesOnce015SecondsAfterItStops) {
    PanelFixture fixture;
    ASSERT_TRUE(fixture.panel->state().ready());
    EXPECT_TRUE(fixture.panel->settingsSection()->isEnabled());
    QSlider* slider = fixture.panel->settingsSection()->smoothingSlider();
    const QPoint start(slider->width() / 2, slider->height() / 2);
    mouse(slider, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Each step waits 0.1 s, less than the 0.15 s pause, and each move starts the pause again. The
    // drag lasts a full second and must still not cause a re-tune.
    for (int step = 1; step <= 10; ++step) {
        mouse(slider, QEvent::MouseMove, start + QPoint(step * 5, 0), Qt::LeftButton);
        fixture.scheduler.advance(0.1);
    }
    mouse(slider, QEvent::MouseButtonRelease, start + QPoint(50, 0), Qt::NoButton);
    EXPECT_EQ(fixture.retunes, 0);
    EXPECT_GT(fixture.panel->state().tuning().smoothing, 0.5);
    // The last move was 0.1 s ago.
    fixture.scheduler.advance(0.049);
    EXPECT_EQ(fixture.retunes, 0);
    // The time since the last move is now 0.1 + 0.049 = 0.149 s, just short of the pause. These
    // 0.002 s bring it to 0.151 s, and the one re-tune runs.
    fixture.scheduler.advance(0.002);
    EXPECT_EQ(fixture.retunes, 1);
    EXPECT_DOUBLE_EQ(fixture.item->engine()->tuning.smoothing, fixture.panel->state().tuning().smoothing);
    fixture.scheduler.advance(1);
    EXPECT_EQ(fixture.retunes, 1);
}

TEST(EnginePanel, ClearingALineBoxHidesTheLineAndTheFixesListTheSpectrumPin) {
    PanelFixture fixture;
    auto* gears = fixture.panel->gearsSection();
    ASSERT_EQ(gears->lineBoxes().size(), 2u);
    gears->lineBoxes()[1]->click();
    // A hidden line is remembered by its rpm per m/s, 400 for the second line, not by its place in
    // the list.
    EXPECT_EQ(fixture.panel->state().tuning().hiddenLines, std::vector<double>{400});
    fixture.scheduler.advance(0.2);
    EXPECT_EQ(fixture.item->engine()->tuning.hiddenLines, std::vector<double>{400});
    // Lets the panel handle the new reading first. The boxes are then fetched again instead of
    // being kept, as they may have been rebuilt.
    QCoreApplication::processEvents();
    gears->lineBoxes()[1]->click();
    EXPECT_TRUE(fixture.panel->state().tuning().hiddenLines.empty());

    // A click on the first peak opens the pin menu; "2nd" pins that line in the middle of its stretch.
    GearSpectrumChart* spectrum = gears->spectrum();
    const auto domain = spectrum->width();
    ASSERT_GT(domain, 16);
    bool pinned = false;
    // Where a peak is drawn depends on the chart's width, so the loop clicks every second pixel
    // until the menu that opens is the first line's. Its headline ends in 0:10, while the second
    // line has 20 s. Any other menu is closed before the next click.
    for (int x = 9; x < spectrum->width() - 8 && !pinned; x += 2) {
        spectrum->clickAt(QPointF(x, 60));
        Popover* menu = spectrum->pinMenu();
        ASSERT_TRUE(menu);
        if (auto* gear = menu->findChild<QPushButton*>(QStringLiteral("gear2"))) {
            const auto* headline = menu->findChild<QLabel*>();
            // The first line: 10 s on it.
            if (headline && headline->text().endsWith(QStringLiteral(" · 0:10 on it"))) {
                gear->click();
                pinned = true;
            }
        }
        if (!pinned) menu->close();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(pinned);
    const auto& pins = fixture.panel->state().tuning().gearPins;
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].gear, 2);
    // The first line covers samples 0 to 99, that is 0.0 s to 9.9 s, so the pin lands at 4.95 s
    // wherever on the peak the click was.
    EXPECT_DOUBLE_EQ(pins[0].time, (0.0 + 9.9) / 2);
    fixture.scheduler.advance(0.2);
    QCoreApplication::processEvents();
    const auto rows = fixture.panel->fixesSection()->rowTexts();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral(" · 2nd gear"))) << rows[0].toStdString();
    EXPECT_FALSE(fixture.panel->fixesSection()->hint()->isVisible());
    fixture.panel->fixesSection()->removeButtons()[0]->click();
    EXPECT_TRUE(fixture.panel->state().tuning().gearPins.empty());
}

TEST(EnginePanel, TheDeveloperOptionsPinAGearAndPrintTheReading) {
    // The option holds two pins parted by a comma: gear 3 at 0:20, and "foo", which is no time and
    // must be reported without stopping the first.
    PanelFixture fixture(true, {"olvara", "--pin-gear=0:20=3,foo=2", "--print-engine"});
    // The waits and the re-tune's pause go through the manual clock.
    for (int step = 0; step < 100 && fixture.output.lines().size() < 3; ++step) {
        fixture.scheduler.advance(0.1);
        QCoreApplication::processEvents();
    }
    ASSERT_GE(fixture.output.lines().size(), 3u) << ::testing::PrintToString(fixture.output.lines());
    const auto& lines = fixture.output.lines();
    EXPECT_EQ(lines[0], "ENGINE no gear line for foo=2");
    // The scripted re-tune keeps the lines unnumbered: the lane at the pin is the line's place.
    EXPECT_TRUE(lines[1].starts_with("ENGINE - 268, - 179 | note: ")) << lines[1];
    // At 20 s the sample is number 200, which lies on the second line, hence 2 although the pin
    // asks for gear 3.
    EXPECT_TRUE(lines[1].ends_with(" | lane at pins: 20.0=2")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("ENGINE ride speed=camera lines: ")) << lines[2];
    EXPECT_NE(lines[2].find("| pins: 0:20.0=3 |"), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace quarrow::app
