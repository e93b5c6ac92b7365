/*
 * Checks the functions that edit a project's OverlayConfig, from widget presets, positions and
 * number fields to the speedometer range and rider colours, along with the texts shown for them.
 * An accepted edit changes the model's overlay at once and should end up as one undo step.
 * OverlayProject supplies the frame for this: setOverlay() prepares a state, then expectEdit()
 * runs a single edit and takes it through undo and redo. The scheduler has to be moved on with
 * settle() before undo steps are counted.
 */
#include "Inspectors/OverlayEdits.h"

#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using enum WidgetKind;
using testing::ModelFixture;

// Comma and point swap roles between these two locales: "10.800" is ten thousand eight hundred in
// German, while English writes that number as "10,800".
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

/// A project of one ride on the timeline whose history is bound to a real undo manager.
struct OverlayProject : ModelFixture {
    UndoManager manager;
    std::shared_ptr<RideItem> ride = addRide();

    // The ride member is initialised before this body runs. The manager is attached last, after
    // the ride has been put on the timeline.
    OverlayProject() {
        TimelineSet::of(model).addToTimeline(ride, false);
        UndoTracker::of(model).history().attach(&manager);
    }
    // The history was given a pointer to `manager`. A destructor body runs before the members are
    // destroyed, so the history lets go of the manager while it still exists.
    ~OverlayProject() { UndoTracker::of(model).history().attach(nullptr); }
    // Moves the fixture's scheduler on by 0.3, so that the undo step of an edit is recorded before
    // anyone counts steps.
    void settle() { scheduler.advance(0.3); }

    // Changes a copy of the overlay and writes it back as a whole. Settling at the end keeps this
    // preparation apart from the edit under test.
    void setOverlay(const std::function<void(OverlayConfig&)>& change) {
        auto overlay = model.overlay();
        change(overlay);
        model.setOverlay(overlay);
        settle();
    }

    /// Runs `change` and checks the overlay after it, after undo (the overlay before) and after redo,
    /// with exactly one step recorded.
    void expectEdit(const std::function<void()>& change, const std::function<void(const OverlayConfig&)>& check) {
        // Closes whatever earlier changes left pending, so that the count taken next includes them
        // and they are not mixed up with `change`.
        settle();
        const auto steps = manager.undoCount();
        const OverlayConfig before = model.overlay();
        change();
        // Read before settling: the edit has to show in the model at once, even if its undo step
        // comes later.
        const OverlayConfig after = model.overlay();
        {
            SCOPED_TRACE("after the edit");
            check(after);
        }
        settle();
        // An edit that changes nothing would add no step, and one written in two parts could add
        // two. The undo below relies on exactly one, so a mismatch ends this helper here; the
        // calling test itself goes on.
        ASSERT_EQ(manager.undoCount(), steps + 1);
        UndoTracker::of(model).history().undo();
        EXPECT_TRUE(model.overlay() == before) << "after undo";
        UndoTracker::of(model).history().redo();
        EXPECT_TRUE(model.overlay() == after) << "after redo";
        SCOPED_TRACE("after redo");
        // `check` runs a second time here, so the callbacks that tests pass in must not rely on
        // being called once.
        check(model.overlay());
    }
};

// Goes over every kind, shown or hidden, so comparing two of these maps also catches a hidden
// widget whose slot has changed.
std::map<WidgetKind, WidgetSlot> slots(const OverlayConfig& overlay) {
    std::map<WidgetKind, WidgetSlot> result;
    for (const WidgetKind kind : base::allCases<WidgetKind>()) result[kind] = overlay.slot(kind);
    return result;
}

TEST(OverlayEdits, CyclingAfterMotorcyclingSwapsTheWidgetsAndKeepsEverySlot) {
    OverlayProject p;
    p.setOverlay([](OverlayConfig& o) {
        o.widgets = widgets(WidgetPreset::motorcycling);
        o.move(speedometer, WidgetSlot::topCenter, std::nullopt);
        o.move(power, WidgetSlot::middleLeft, std::nullopt);  // hidden now, shown by the preset
        o.accent = OverlayColor{0.1, 0.2, 0.3, 1};
    });
    const OverlayConfig before = p.model.overlay();
    // Without a custom layout, comparing the layouts after the preset would prove little.
    ASSERT_TRUE(before.hasCustomLayout());
    p.expectEdit([&] { applyWidgetPreset(p.model, WidgetPreset::cycling); },
                 [&](const OverlayConfig& o) {
                     for (const WidgetKind off : {averageSpeed, lean, gForce, tachometer, gear}) {
                         EXPECT_FALSE(o.contains(off)) << base::title(off);
                     }
                     for (const WidgetKind on : {power, heartRate, cadence, gradient, gap, label}) {
                         EXPECT_TRUE(o.contains(on)) << base::title(on);
                     }
                     // The preset replaces the whole set of widgets, so nothing beyond its own
                     // list may be left over.
                     EXPECT_EQ(o.widgets, widgets(WidgetPreset::cycling));
                     // A preset decides which widgets show, not where they sit. Power was moved to
                     // the middle left while hidden, so that is where it has to appear now.
                     EXPECT_EQ(o.layout, before.layout);
                     EXPECT_EQ(slots(o), slots(before));
                     EXPECT_EQ(o.accent, before.accent);
                 });
}

TEST(OverlayEdits, AWidgetTurnedOffAndOnComesBackToItsSpot) {
    OverlayProject p;
    p.setOverlay([](OverlayConfig& o) { o.move(speedometer, WidgetSlot::topRight, std::nullopt); });
    // Taken after the move, so it holds the custom spot that has to survive both hiding and
    // showing the widget.
    const auto layout = p.model.overlay().layout;
    p.expectEdit([&] { setWidgetShown(p.model, speedometer, false); },
                 [&](const OverlayConfig& o) {
                     EXPECT_FALSE(o.contains(speedometer));
                     EXPECT_EQ(o.slot(speedometer), WidgetSlot::topRight);
                     EXPECT_EQ(o.layout, layout);
                 });
    p.expectEdit([&] { setWidgetShown(p.model, speedometer, true); },
                 [&](const OverlayConfig& o) {
                     EXPECT_TRUE(o.contains(speedometer));
                     EXPECT_EQ(o.slot(speedometer), WidgetSlot::topRight);
                     EXPECT_EQ(o.layout, layout);
                 });
}

TEST(OverlayEdits, ResetPositionsClearsEveryCustomSpotAndStackingOrder) {
    struct Row {
        const char* name;
        // Each change makes the layout custom in its own way. In the second one the widget stays
        // in its slot and only the stacking order differs, so a reset that looked at slots alone
        // would miss it.
        std::function<void(OverlayConfig&)> custom;
    };
    const std::vector<Row> rows = {
        {"a widget in another spot", [](OverlayConfig& o) { o.move(map, WidgetSlot::bottomLeft, std::nullopt); }},
        // Odometer, average speed and timer share the bottom right; putting the first last reorders them.
        {"another order within a spot",
         [](OverlayConfig& o) { o.move(averageSpeed, WidgetSlot::bottomRight, std::nullopt); }},
        {"a hidden widget moved", [](OverlayConfig& o) { o.move(temperature, WidgetSlot::middleRight, std::nullopt); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OverlayProject p;
        // A new project has to start without a custom layout, so that `custom` alone accounts for
        // the flag checked next.
        EXPECT_FALSE(p.model.overlay().hasCustomLayout());
        p.setOverlay(row.custom);
        ASSERT_TRUE(p.model.overlay().hasCustomLayout());
        p.expectEdit([&] { resetWidgetPositions(p.model); },
                     [&](const OverlayConfig& o) {
                         EXPECT_TRUE(o.layout.empty());
                         EXPECT_FALSE(o.hasCustomLayout());
                         for (const WidgetKind kind : base::allCases<WidgetKind>()) {
                             // With the layout empty, slot() falls back to defaultSlot(), for
                             // hidden widgets as well.
                             EXPECT_EQ(o.slot(kind), defaultSlot(kind)) << base::title(kind);
                         }
                     });
    }
}

TEST(OverlayEdits, MovingIntoASpotStacksAfterItsWidgetsAndLeavesTheOthers) {
    OverlayProject p;
    // Gives the stacking order within the bottom right, counting only the widgets that are shown.
    const auto bottomRight = [](const OverlayConfig& o) {
        return o.arrangement(std::vector<WidgetKind>(o.widgets.begin(), o.widgets.end())).at(WidgetSlot::bottomRight);
    };
    const std::vector<WidgetKind> there = bottomRight(p.model.overlay());
    // With several widgets already in the spot, the check can tell stacking after them from
    // stacking before or between them.
    ASSERT_GE(there.size(), 2u);
    const OverlayConfig before = p.model.overlay();
    p.expectEdit([&] { moveWidget(p.model, speedometer, WidgetSlot::bottomRight); },
                 [&](const OverlayConfig& o) {
                     std::vector<WidgetKind> expected = there;
                     expected.push_back(speedometer);
                     EXPECT_EQ(bottomRight(o), expected);
                     for (const WidgetKind kind : base::allCases<WidgetKind>()) {
                         if (kind != speedometer) {
                             EXPECT_EQ(o.slot(kind), before.slot(kind)) << base::title(kind);
                         }
                     }
                 });
    // A hidden widget moves the same way and keeps the spot for when it is shown.
    p.expectEdit([&] { moveWidget(p.model, rpm, WidgetSlot::middleLeft); },
                 [&](const OverlayConfig& o) {
                     EXPECT_FALSE(o.contains(rpm));
                     EXPECT_EQ(o.slot(rpm), WidgetSlot::middleLeft);
                 });
}

TEST(OverlayEdits, NumberFieldsStoreWhatIsTypedAndTheRedlineOnlyFrom500) {
    struct Row {
        OverlayNumber field;
        const char* text;
        QLocale locale;
        std::optional<double> stored;
    };
    // A redline below 500 is accepted as an entry but clears the field: "499" and "-9000" both
    // take away the 8000 set beforehand, just as blank text does. Grouping and decimal marks
    // follow the locale, so "10,800" in English and "10.800" in German both store 10800, while
    // "1,5" in German stores 1.5.
    const std::vector<Row> rows = {
        {OverlayNumber::redline, "499", kEnglish, std::nullopt},
        {OverlayNumber::redline, "500", kEnglish, 500},
        {OverlayNumber::redline, "", kEnglish, std::nullopt},
        {OverlayNumber::redline, "  ", kEnglish, std::nullopt},
        {OverlayNumber::redline, "-9000", kEnglish, std::nullopt},
        {OverlayNumber::redline, "10,800", kEnglish, 10800},
        {OverlayNumber::redline, "10.800", kGerman, 10800},
        {OverlayNumber::redline, "9500.5", kEnglish, 9500.5},
        {OverlayNumber::ftp, "250", kEnglish, 250},
        {OverlayNumber::ftp, "", kEnglish, std::nullopt},
        {OverlayNumber::ftp, "1,5", kGerman, 1.5},
        {OverlayNumber::maxHeartRate, "185", kEnglish, 185},
        {OverlayNumber::maxHeartRate, "", kEnglish, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " into field " + std::to_string(static_cast<int>(row.field)) + " (" +
                     row.locale.name().toStdString() + ")");
        OverlayProject p;
        // Each field starts set, so storing nothing is a change too.
        p.setOverlay([](OverlayConfig& o) {
            o.ftp = 300;
            o.maxHeartRate = 190;
            o.redline = 8000;
        });
        // enterNumber() returns true for text that clears the field too; false is kept for text
        // that is no number.
        p.expectEdit([&] { EXPECT_TRUE(enterNumber(p.model, row.field, row.text, row.locale)); },
                     [&](const OverlayConfig& o) {
                         // numberValue() reads the model rather than `o`. The two agree because
                         // expectEdit() calls this check while the model holds that very overlay.
                         EXPECT_EQ(numberValue(p.model, row.field), row.stored);
                         // The other fields stay.
                         if (row.field != OverlayNumber::ftp) {
                             EXPECT_EQ(o.ftp, 300);
                         }
                         if (row.field != OverlayNumber::redline) {
                             EXPECT_EQ(o.redline, 8000);
                         }
                     });
    }
}

TEST(OverlayEdits, TextThatIsNoNumberChangesNothing) {
    // Covers letters, also after digits, the names of special values, and 1e999, which is too
    // large for a double.
    for (const char* text : {"abc", "12abc", "inf", "nan", "1e999"}) {
        SCOPED_TRACE(text);
        OverlayProject p;
        p.setOverlay([](OverlayConfig& o) { o.redline = 8000; });
        const auto steps = p.manager.undoCount();
        EXPECT_FALSE(enterNumber(p.model, OverlayNumber::redline, text, kEnglish));
        // Refused text leaves the stored number alone, whereas blank text would have cleared it.
        EXPECT_EQ(p.model.overlay().redline, 8000);
        // Gives a step recorded late the chance to show up before the count is compared.
        p.settle();
        EXPECT_EQ(p.manager.undoCount(), steps);
    }
}

TEST(OverlayEdits, NumberFieldsShowTheValueInTheLocalesFormat) {
    EXPECT_EQ(numberFieldText(std::nullopt, kEnglish), "");
    EXPECT_EQ(numberFieldText(250, kEnglish), "250");
    EXPECT_EQ(numberFieldText(10800, kEnglish), "10,800");
    EXPECT_EQ(numberFieldText(10800, kGerman), "10.800");
    EXPECT_EQ(numberFieldText(187.5, kGerman), "187,5");
    // What a field shows reads back as the same number.
    for (const double value : {250.0, 10800.0, 187.5, 0.1}) {
        SCOPED_TRACE(value);
        OverlayProject p;
        // The round trip runs in German, where 10800 is shown as "10.800" and 187.5 as "187,5", so
        // writing and reading have to agree on both marks.
        ASSERT_TRUE(enterNumber(p.model, OverlayNumber::ftp, numberFieldText(value, kGerman), kGerman));
        EXPECT_EQ(p.model.overlay().ftp, value);
    }
}

// Builds a reading with only the top RPM filled in, the one figure that the rows below vary.
std::shared_ptr<const EngineAnalysis> readingFor(double maxRPM) {
    EngineAnalysis reading;
    reading.profile.maxRPM = maxRPM;
    return std::make_shared<const EngineAnalysis>(std::move(reading));
}

TEST(OverlayEdits, TheAutomaticRedlineIsNinetyPercentOfTheFirstReadBikesTopInTheLocalesGrouping) {
    struct Row {
        const char* name;
        std::vector<std::optional<double>> bikes;  // per ride: its reading's top RPM, or no reading
        QLocale locale;
        std::string expected;
    };
    // The top RPM is first raised to a whole thousand, then 90 percent is taken: 11,500 becomes
    // 12,000 and gives 10,800, while 8,000 stays and gives 7,200. A top of 0 gives 900, which is
    // 90 percent of 1,000, so the raised figure does not drop below one thousand. "auto" is the
    // text when no ride has a reading.
    const std::vector<Row> rows = {
        {"no rides", {}, kEnglish, "auto"},
        {"no ride read", {std::nullopt, std::nullopt}, kEnglish, "auto"},
        {"11,500 goes up to 12,000", {11500}, kEnglish, "10,800"},
        {"German grouping", {11500}, kGerman, "10.800"},
        {"a whole thousand stays", {12000}, kEnglish, "10,800"},
        {"no top RPM", {0}, kEnglish, "900"},
        {"the first read ride", {std::nullopt, 8000, 15000}, kEnglish, "7,200"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::shared_ptr<RideItem>> rides;
        for (const auto& bike : row.bikes) {
            auto ride = std::make_shared<RideItem>(testing::rideWithGPS(10));
            // A ride without a reading stays in the list, so autoRedline() has to pass over it. In
            // the last row it must take the 8,000 that follows and not the larger 15,000.
            if (bike) ride->setEngine(readingFor(*bike));
            rides.push_back(ride);
        }
        EXPECT_EQ(autoRedline(rides, row.locale), row.expected);
    }
}

TEST(OverlayEdits, TheAutomaticSpeedometerRangeAndItsStepper) {
    OverlayProject p;
    // An unset gaugeMax means that the range is automatic. Turning that off stores 60 as the
    // number to step from.
    EXPECT_FALSE(p.model.overlay().gaugeMax);
    p.expectEdit([&] { setAutoGaugeRange(p.model, false); }, [](const OverlayConfig& o) { EXPECT_EQ(o.gaugeMax, 60); });
    EXPECT_EQ(fullScaleLabel(60, UnitSystem::imperial), "Full scale 60 mph");
    EXPECT_EQ(fullScaleLabel(60, UnitSystem::metric), "Full scale 60 km/h");
    // The fraction is cut off, not rounded: 64.9 reads 64.
    EXPECT_EQ(fullScaleLabel(64.9, UnitSystem::metric), "Full scale 64 km/h");

    p.expectEdit([&] { stepGaugeMax(p.model, true); }, [](const OverlayConfig& o) { EXPECT_EQ(o.gaugeMax, 70); });
    p.expectEdit([&] { setAutoGaugeRange(p.model, true); }, [](const OverlayConfig& o) { EXPECT_FALSE(o.gaugeMax); });

    // The stepper stops at 20 and 300, and brings a stored number outside them back inside.
    struct Row {
        double from;
        bool up;
        std::optional<double> to;  // nothing: the step is refused
    };
    // A step is 10 and its result is held to the limits: 25 down would be 15 and becomes 20, 295
    // up would be 305 and becomes 300, and 500 down would be 490 and becomes 300. A step that
    // leads further away from the range is refused, such as 500 up or 10 down.
    const std::vector<Row> rows = {
        {30, false, 20}, {20, false, std::nullopt}, {290, true, 300},  {300, true, std::nullopt},
        {25, false, 20}, {295, true, 300},          {500, false, 300}, {500, true, std::nullopt},
        {10, true, 20},  {10, false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + (row.up ? " up" : " down"));
        OverlayProject q;
        q.setOverlay([&](OverlayConfig& o) { o.gaugeMax = row.from; });
        // canStepGaugeMax() and stepGaugeMax() have to agree. A refused step leaves the number as
        // it was, even one outside the limits.
        EXPECT_EQ(canStepGaugeMax(row.from, row.up), row.to.has_value());
        stepGaugeMax(q.model, row.up);
        EXPECT_EQ(q.model.overlay().gaugeMax, row.to ? *row.to : row.from);
    }
    // Nothing to step while the range is automatic.
    OverlayProject automatic;
    // There is no number to start from, and the step must not switch the automatic range off by
    // storing one.
    stepGaugeMax(automatic.model, true);
    EXPECT_FALSE(automatic.model.overlay().gaugeMax);
}

TEST(OverlayEdits, TheAccentIsRiderAsColourAndRiderBHasItsOwn) {
    OverlayProject p;
    const OverlayColor picked{0.2, 0.4, 0.6, 1};
    // Copied before the edits, to show that setting the accent leaves the second rider's colour
    // alone.
    const OverlayColor b = p.model.overlay().riderColors[1];
    p.expectEdit([&] { setAccentColor(p.model, picked); },
                 [&](const OverlayConfig& o) {
                     EXPECT_EQ(o.accent, picked);
                     // The accent is held twice, as `accent` and as the first rider colour, and
                     // one edit has to change both.
                     EXPECT_EQ(o.riderColors, (std::vector<OverlayColor>{picked, b}));
                 });
    const OverlayColor other{0.9, 0.1, 0.1, 1};
    p.expectEdit([&] { setRiderBColor(p.model, other); },
                 [&](const OverlayConfig& o) {
                     EXPECT_EQ(o.accent, picked);
                     EXPECT_EQ(o.riderColors, (std::vector<OverlayColor>{picked, other}));
                 });

    // An overlay holding fewer than two rider colours gets both before either is set.
    OverlayProject q;
    q.setOverlay([](OverlayConfig& o) { o.riderColors.clear(); });
    setRiderBColor(q.model, other);
    // The first colour is filled in from a default OverlayConfig; the second is the one just set.
    EXPECT_EQ(q.model.overlay().riderColors, (std::vector<OverlayColor>{OverlayConfig{}.riderColors[0], other}));
}

}  // namespace
}  // namespace quarrow::app
