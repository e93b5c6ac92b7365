/*
 * Operates the controls of the overlay inspector and checks that the model's overlay and the
 * controls agree afterwards. An edit goes from a control into the model, and the controls then
 * refresh from the model, which is also how undo, redo and changes made elsewhere reach them. The
 * tests cover single ride mode and compare mode, which offers fewer sections and widgets, and the
 * last one measures whether the texts fit the inspector's width. Number formats depend on the
 * default locale, so it has to be set before the controls are built.
 */
#include "Inspectors/Views/OverlaySections.h"

#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "ApplicationModel/UndoTracker.h"
#include "Inspectors/OverlayOutput.h"
#include "Inspectors/OverlayWidgetRows.h"
#include "Inspectors/Views/EngineReadingNote.h"
#include "Inspectors/Views/OverlayInspector.h"
#include "Inspectors/Views/SpotMenu.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"
#include "Support/Views/FormSection.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

using enum WidgetKind;

/// The sections of one ride's overlay, shown, in an English locale so that numbers read one way.
struct Panel : testing::ModelFixture {
    // The model fixture is a base class and so is ready before this member is initialised. In
    // compare mode the ride still exists in the model but is not handed to the sections.
    std::shared_ptr<RideItem> ride = addRide(10);
    QWidget window;
    OverlaySections* sections;

    explicit Panel(bool compare = false) {
        // Fixes the grouping of digits, so 8000 reads \"8,000\" on any machine. The destructor
        // sets the C locale and not the one that was there before.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        sections = new OverlaySections(
            model, compare,
            compare ? std::vector<std::shared_ptr<RideItem>>{} : std::vector<std::shared_ptr<RideItem>>{ride}, &window);
        // No layout is set on the window, so the sections get their size by hand. The height
        // leaves room for the sections without scrolling.
        window.resize(300, 2400);
        sections->resize(300, 2400);
        window.show();
    }
    ~Panel() { QLocale::setDefault(QLocale::c()); }

    // Changes a copy and sets it whole, which stands for an edit that comes from somewhere other
    // than the controls.
    void overlay(const std::function<void(OverlayConfig&)>& change) {
        auto o = model.overlay();
        change(o);
        model.setOverlay(o);
    }
    // Types into a field as a person does: focus, select all, the keys, Return.
    void type(OverlayNumber field, const QString& text) {
        // Null in compare mode for the three fields asked for there, so `type` is meant for a
        // panel in single mode.
        QLineEdit* edit = sections->numberField(field);
        edit->setFocus();
        edit->selectAll();
        // Deletes the selected text first. With an empty `text` no further keys are sent, so
        // Return then commits an emptied field.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Measured against the sections, so only hiding inside them counts, whether or not the window
    // is on the screen.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(sections); }
};

TEST(OverlaySections, TheRedlineFieldKeepsOnlyARedlineFrom500AndShowsTheAutomaticOneAsItsPrompt) {
    Panel p;
    p.overlay([](OverlayConfig& o) { o.redline = 8000; });
    QLineEdit* redline = p.sections->numberField(OverlayNumber::redline);
    EXPECT_EQ(redline->text(), "8,000");
    EXPECT_EQ(redline->placeholderText(), "auto");

    // One below the limit. The value is not just refused: the 8000 held before is cleared too, and
    // the redline becomes automatic again.
    p.type(OverlayNumber::redline, "499");
    EXPECT_FALSE(p.model.overlay().redline);
    EXPECT_EQ(redline->text(), "") << "the field shows that nothing was kept";

    // Nothing changes in the model this time, yet the field still drops what was typed.
    p.type(OverlayNumber::redline, "499");
    EXPECT_EQ(redline->text(), "");

    // The limit itself is accepted, which pins it as 500 and up.
    p.type(OverlayNumber::redline, "500");
    EXPECT_EQ(p.model.overlay().redline, 500);
    p.type(OverlayNumber::redline, "12500");
    EXPECT_EQ(p.model.overlay().redline, 12500);
    EXPECT_EQ(redline->text(), "12,500");
    // Text that is no number is treated differently from a number that is too low: the old value
    // stays and the field returns to it. Only an emptied field or a low number clears the redline.
    p.type(OverlayNumber::redline, "lots");
    EXPECT_EQ(p.model.overlay().redline, 12500) << "text that is no number changes nothing";
    EXPECT_EQ(redline->text(), "12,500");
    p.type(OverlayNumber::redline, "");
    EXPECT_FALSE(p.model.overlay().redline);

    // A reading of the ride gives the prompt its number.
    EngineAnalysis reading;
    // The prompt is worked out from the reading and is lower than its highest RPM: 11500 gives
    // 10,800. It is only a prompt, and the model's redline stays unset.
    reading.profile.maxRPM = 11500;
    p.ride->setEngine(std::make_shared<const EngineAnalysis>(reading));
    EXPECT_EQ(redline->placeholderText(), "10,800");
}

TEST(OverlaySections, AFieldBeingTypedInIsNotOverwrittenByAnotherEdit) {
    Panel p;
    QLineEdit* ftp = p.sections->numberField(OverlayNumber::ftp);
    ftp->setFocus();
    // No Return yet, so \"25\" exists in the field alone and the model knows nothing of it.
    QTest::keyClicks(ftp, "25");
    p.overlay([](OverlayConfig& o) { o.scale = 1.3; });  // something else changes the overlay meanwhile
    EXPECT_EQ(ftp->text(), "25");
    // The typing goes on where it was. Had the refresh replaced the text, this key would not
    // complete 250.
    QTest::keyClicks(ftp, "0");
    QTest::keyClick(ftp, Qt::Key_Return);
    EXPECT_EQ(p.model.overlay().ftp, 250);
    // Return must change the one value in the overlay as it is now. Writing back a copy taken when
    // typing began would lose this scale.
    EXPECT_EQ(p.model.overlay().scale, 1.3);
    // The other fields follow the model.
    p.overlay([](OverlayConfig& o) { o.maxHeartRate = 182; });
    EXPECT_EQ(p.sections->numberField(OverlayNumber::maxHeartRate)->text(), "182");
}

TEST(OverlaySections, ThePickedAccentIsStoredOpaqueForRiderAToo) {
    Panel p;
    // The click returns with the dialog open instead of blocking, which lets the test find it and
    // fill it in.
    p.sections->accentWell()->click();
    auto* dialog = p.sections->findChild<QColorDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    // An alpha of 0.3 is handed in although the dialog offers no such setting, to show that the
    // stored colour is made opaque regardless.
    dialog->setCurrentColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.3f));
    dialog->accept();
    const OverlayColor accent = p.model.overlay().accent;
    // The tolerance leaves room for rounding a channel to 8 bits, which moves it by at most 1/510,
    // about 0.00196. For example 0.5 becomes 128/255, about 0.50196.
    EXPECT_NEAR(accent.r, 0.25, 2e-3);
    EXPECT_NEAR(accent.g, 0.5, 2e-3);
    EXPECT_NEAR(accent.b, 0.75, 2e-3);
    EXPECT_EQ(accent.a, 1.0);
    // The accent is also the first rider's colour, and the two must stay equal after a pick.
    EXPECT_EQ(p.model.overlay().riderColors[0], accent);
}

TEST(OverlaySections, TheTracePickerShowsWhileTheTraceIsOnAndItsChannelStays) {
    Panel p;
    QComboBox* picker = p.sections->tracePicker();
    // The picker is there from the start and only hidden, so its pointer stays good while the
    // trace goes on and off.
    EXPECT_FALSE(p.shown(picker));
    p.sections->widgetSwitch(trace)->click();
    EXPECT_TRUE(p.model.overlay().contains(trace));
    EXPECT_TRUE(p.shown(picker));
    picker->setCurrentIndex(picker->findText("Engine RPM"));
    // `setCurrentIndex` alone does not emit `activated`, so the pick is announced by hand.
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_EQ(p.model.overlay().traceChannel, TraceChannel::rpm);
    p.sections->widgetSwitch(trace)->click();
    EXPECT_FALSE(p.shown(picker));
    // Switching the widget off hides the picker but leaves its channel, so switching it on again
    // brings back the same trace.
    EXPECT_EQ(p.model.overlay().traceChannel, TraceChannel::rpm);
}

TEST(OverlaySections, ASpotChosenInTheMenuMovesTheWidgetAndBringsUpResetPositions) {
    Panel p;
    SpotMenu* spot = p.sections->spotMenu(speedometer);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->toolTip(), "Speedometer: bottom left. Click to move it.");
    // With nothing moved there is nothing to reset, so the button is hidden.
    EXPECT_FALSE(p.shown(p.sections->resetPositionsButton()));

    QAction* topRight = nullptr;
    for (QAction* action : spot->menu()->actions()) {
        // Found by its text, so the order of the menu does not matter here; if no action has it,
        // the ASSERT below stops the test before the null is used.
        if (action->text() == "Top right") topRight = action;
    }
    ASSERT_NE(topRight, nullptr);
    topRight->trigger();
    EXPECT_EQ(p.model.overlay().slot(speedometer), WidgetSlot::topRight);
    EXPECT_EQ(spot->toolTip(), "Speedometer: top right. Click to move it.");
    EXPECT_TRUE(topRight->isChecked());
    EXPECT_TRUE(p.shown(p.sections->resetPositionsButton()));

    // Off and on again, the widget keeps its spot.
    p.sections->widgetSwitch(speedometer)->click();
    p.sections->widgetSwitch(speedometer)->click();
    // The spot belongs to the layout and not to the set of widgets that are on, so leaving that
    // set does not lose it.
    EXPECT_EQ(p.model.overlay().slot(speedometer), WidgetSlot::topRight);

    p.sections->resetPositionsButton()->click();
    // The layout holds the moved widgets only. Emptying it sends the speedometer back to its usual
    // place at the bottom left.
    EXPECT_TRUE(p.model.overlay().layout.empty());
    EXPECT_FALSE(p.shown(p.sections->resetPositionsButton()));
    EXPECT_EQ(spot->toolTip(), "Speedometer: bottom left. Click to move it.");
}

TEST(OverlaySections, TheFullScaleStepperShowsWithAFixedRangeAndStopsAt20And300) {
    Panel p;
    QCheckBox* automatic = p.sections->autoGaugeRange();
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_FALSE(p.shown(p.sections->fullScaleLabel()));
    // Leaving the automatic range fills in a fixed one, here 60, and that value being set is what
    // brings up the label.
    automatic->click();
    EXPECT_EQ(p.model.overlay().gaugeMax, 60);
    EXPECT_TRUE(p.shown(p.sections->fullScaleLabel()));
    EXPECT_EQ(p.sections->fullScaleLabel()->text(), "Full scale 60 mph");
    p.overlay([](OverlayConfig& o) { o.units = UnitSystem::metric; });
    // Only the unit's name changes with the system. The number is not converted: 60 mph becomes 60
    // km/h.
    EXPECT_EQ(p.sections->fullScaleLabel()->text(), "Full scale 60 km/h");

    // Clicks beyond the limit are harmless, as `click()` on a disabled button does nothing. What
    // matters is that the value ends at exactly 20 and the button is off.
    for (int i = 0; i < 10; ++i) p.sections->gaugeStepper(false)->click();
    EXPECT_EQ(p.model.overlay().gaugeMax, 20);
    EXPECT_FALSE(p.sections->gaugeStepper(false)->isEnabled());
    for (int i = 0; i < 40; ++i) p.sections->gaugeStepper(true)->click();
    EXPECT_EQ(p.model.overlay().gaugeMax, 300);
    EXPECT_FALSE(p.sections->gaugeStepper(true)->isEnabled());
    // Going back to automatic clears the fixed value instead of keeping it aside.
    automatic->click();
    EXPECT_FALSE(p.model.overlay().gaugeMax);
    EXPECT_FALSE(p.shown(p.sections->fullScaleLabel()));
}

TEST(OverlaySections, TheEngineNoteFollowsTheRideAndNamesOnlyRidesWithoutAReading) {
    Panel p;
    EngineReadingNote* note = p.sections->engineNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(p.shown(note));
    EXPECT_EQ(note->content().text, "This ride has no engine reading yet.");

    const auto read = std::make_shared<RideItem>(testing::rideWithGPS(10));
    // An analysis with nothing in it still counts as a reading, so this ride is left out of the
    // count and of the list of missing ones.
    read->setEngine(std::make_shared<const EngineAnalysis>());
    const auto unread = std::make_shared<RideItem>(testing::rideWithGPS(10));
    p.sections->setRides({p.ride, read, unread});
    EXPECT_EQ(note->content().text, "2 of 3 rides have no engine reading yet.");
    // Compares the pointers themselves, so these must be the same ride objects, in the order in
    // which they were given to `setRides`.
    EXPECT_EQ(note->content().missing, (std::vector<std::shared_ptr<RideItem>>{p.ride, unread}));
    EXPECT_TRUE(p.shown(note->analyzeButton()));
    EXPECT_TRUE(note->analyzeButton()->isEnabled());
    EXPECT_EQ(note->analyzeButton()->toolTip(), QStringLiteral("Work out RPM and gear from the engine's sound"));
    note->analyzeButton()->click();
    ASSERT_TRUE(p.model.engineSheet()) << "the button asks for the engine sheet for the rides without a reading";
    // The sheet gets ids for the two unread rides only; the ride that has been read is not
    // analysed again.
    EXPECT_EQ(p.model.engineSheet()->rides, (std::vector{p.ride->id(), unread->id()}));
    p.sections->setRides({p.ride});

    EngineJob job;
    job.id = p.ride->id();
    job.name = "Pass";
    // 0.125 is 12.5 percent and is shown as 13%, so the half is rounded up.
    job.progress = 0.125;
    // The job carries the ride's id, and while it runs its progress takes the place of the text
    // about a missing reading.
    p.model.setEngineJobs({job});
    EXPECT_EQ(note->content().text, "Reading the engine sound of Pass… 13%");
    EXPECT_TRUE(p.shown(note));

    p.model.setEngineJobs({});
    EngineAnalysis named;
    named.lines.resize(1);
    // One line with a gear is enough for the note to have nothing left to report about this ride.
    named.lines[0].gear = 1;
    p.ride->setEngine(std::make_shared<const EngineAnalysis>(named));
    EXPECT_EQ(note->content().kind, EngineReadingNoteContent::Kind::none);
    EXPECT_FALSE(p.shown(note)) << "the row goes when the note has nothing to say";
}

TEST(OverlaySections, EachModeHasItsSectionsInOrderWithTheLogoLast) {
    const auto titles = [](const OverlaySections& sections) {
        QStringList names;
        // `findChildren` follows the order of the child objects, so the list shows the order in
        // which the sections were added to their parent.
        for (const FormSection* section : sections.findChildren<FormSection*>()) names << section->titleLabel()->text();
        return names;
    };
    // The temporary panel lives until the whole expression is done. The titles are copies, so they
    // stay good after it is gone.
    EXPECT_EQ(titles(*Panel().sections),
              (QStringList{"Output", "Widgets", "Rider data", "Motion", "Engine", "Style", "Logo"}));
    EXPECT_EQ(titles(*Panel(true).sections), (QStringList{"Output", "Widgets", "Style", "Logo"}));
}

TEST(OverlaySections, CompareModeOffersTheComparisonsWidgetsAndTwoRiderColours) {
    Panel p(true);
    EXPECT_EQ(p.sections->presetButton(), nullptr);
    EXPECT_EQ(p.sections->engineNote(), nullptr);
    for (const OverlayNumber field : {OverlayNumber::ftp, OverlayNumber::maxHeartRate, OverlayNumber::redline}) {
        EXPECT_EQ(p.sections->numberField(field), nullptr);
    }
    // Goes through the whole enum and not just the offered kinds, so a widget that turns up in
    // compare mode without being listed fails as well.
    for (const WidgetKind kind : base::allCases<WidgetKind>()) {
        const bool offered =
            std::find(kCompareWidgetKinds.begin(), kCompareWidgetKinds.end(), kind) != kCompareWidgetKinds.end();
        EXPECT_EQ(p.sections->widgetSwitch(kind) != nullptr, offered) << base::title(kind);
        // Compare mode has no way to move a widget, so even an offered kind has no menu of spots.
        EXPECT_EQ(p.sections->spotMenu(kind), nullptr);
    }
    EXPECT_EQ(p.sections->accentWell()->accessibleName(), "Rider A color");
    ASSERT_NE(p.sections->riderBWell(), nullptr);

    p.sections->riderBWell()->click();
    auto* dialog = p.sections->findChild<QColorDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor::fromRgbF(0.1f, 0.2f, 0.3f, 0.5f));
    dialog->accept();
    const OverlayColor b = p.model.overlay().riderColors[1];
    EXPECT_NEAR(b.g, 0.2, 2e-3);
    EXPECT_EQ(b.a, 1.0);
    EXPECT_EQ(p.model.overlay().accent, OverlayConfig{}.accent) << "rider B leaves the accent alone";
}

// Each control writes the model at once, as one step that undo takes back and redo makes again; the
// controls follow the model through both.
TEST(OverlaySections, EachControlsEditIsOneStepThatTheControlFollowsThroughUndoAndRedo) {
    // One row for one control: how to operate it, and how to tell from the model and from the
    // control whether the edit is in. The two answers are kept apart so that a failure shows which
    // side lagged behind.
    struct Row {
        const char* name;
        std::function<void(Panel&)> drive;
        std::function<std::pair<bool, bool>(const Panel&)> edited;  // as the model and as the control tell
    };
    // Does both halves of a user's pick, as setting the index from code leaves `activated` unsent.
    // The text must be in the list, or `findText` gives -1.
    const auto choose = [](QComboBox* box, const QString& text) {
        box->setCurrentIndex(box->findText(text));
        Q_EMIT box->activated(box->currentIndex());
    };
    const std::vector<Row> rows = {
        {"format",
         [&](Panel& p) { choose(p.sections->formatPicker(), QString::fromStdString(ExportPreset::all()[0].title())); },
         [](const Panel& p) {
             return std::pair{
                 p.model.presetID() == ExportPreset::all()[0].id,
                 p.sections->formatCaption()->text().toStdString() == formatCaption(ExportPreset::all()[0])};
         }},
        {"preset", [](Panel& p) { p.sections->presetButton()->menu()->actions()[1]->trigger(); },  // Motorcycling
         [](const Panel& p) {
             // The model is compared by its whole set of widgets, while one switch, lean, stands
             // for the controls.
             return std::pair{p.model.overlay().widgets == widgets(WidgetPreset::motorcycling),
                              p.sections->widgetSwitch(lean)->isChecked()};
         }},
        {"widget switch", [](Panel& p) { p.sections->widgetSwitch(gear)->click(); },
         [](const Panel& p) {
             return std::pair{p.model.overlay().contains(gear), p.sections->widgetSwitch(gear)->isChecked()};
         }},
        {"spot", [](Panel& p) { p.sections->spotMenu(speedometer)->menu()->actions()[1]->trigger(); },  // Top center
         [](const Panel& p) {
             return std::pair{p.model.overlay().slot(speedometer) == WidgetSlot::topCenter,
                              p.sections->spotMenu(speedometer)->toolTip().contains("top center")};
         }},
        {"units", [&](Panel& p) { choose(p.sections->unitsPicker(), "km/h · km"); },
         [](const Panel& p) {
             return std::pair{p.model.overlay().units == UnitSystem::metric,
                              p.sections->unitsPicker()->currentText() == "km/h · km"};
         }},
        {"map", [&](Panel& p) { choose(p.sections->mapPicker(), "Satellite"); },
         [](const Panel& p) {
             return std::pair{p.model.overlay().mapStyle == MapStyle::satellite,
                              p.sections->mapPicker()->currentText() == "Satellite"};
         }},
        {"size", [](Panel& p) { p.sections->sizeSlider()->setValue(140); },
         [](const Panel& p) {
             // The slider counts in hundredths, so 140 is a scale of 1.4.
             return std::pair{p.model.overlay().scale == 1.4, p.sections->sizeSlider()->value() == 140};
         }},
        {"average includes stops", [](Panel& p) { p.sections->averageIncludesStops()->click(); },
         [](const Panel& p) {
             // Negated because this setting is on by default, so the edit is switching it off.
             return std::pair{!p.model.overlay().averageIncludesStops,
                              !p.sections->averageIncludesStops()->isChecked()};
         }},
        {"FTP", [](Panel& p) { p.type(OverlayNumber::ftp, "1250"); },
         [](const Panel& p) {
             return std::pair{p.model.overlay().ftp == 1250,
                              p.sections->numberField(OverlayNumber::ftp)->text() == "1,250"};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new panel for each row, so that no edit reaches the next row's starting state.
        Panel p;
        UndoManager manager;
        TimelineSet::of(p.model).addToTimeline(p.ride, false);
        UndoTracker::of(p.model).history().attach(&manager);
        // Lets the fixture's clock run on before the steps are counted, so that what the set-up
        // scheduled is not taken for part of the edit.
        p.scheduler.advance(0.3);
        const auto steps = manager.undoCount();
        const std::pair both{true, true};
        const std::pair neither{false, false};
        // Both answers must be no before the edit. A row whose edit was already in place would
        // otherwise pass without proving anything.
        EXPECT_EQ(row.edited(p), neither) << "before";
        row.drive(p);
        EXPECT_EQ(row.edited(p), both) << "after the edit";
        p.scheduler.advance(0.3);
        // Exactly one step more: none would mean the edit cannot be undone, two would mean that
        // one undo takes back only half of it.
        EXPECT_EQ(manager.undoCount(), steps + 1);
        UndoTracker::of(p.model).history().undo();
        EXPECT_EQ(row.edited(p), neither) << "after undo";
        UndoTracker::of(p.model).history().redo();
        EXPECT_EQ(row.edited(p), both) << "after redo";
        // The manager was declared after the panel and so is destroyed first; the history must let
        // go of it before that.
        UndoTracker::of(p.model).history().attach(nullptr);
    }
}

// The inspector column is 300 pixels wide: every line of text fits it, the longest state of each row shown.
TEST(OverlaySections, AtTheInspectorsWidthNoTextIsCut) {
    for (const bool compare : {false, true}) {
        SCOPED_TRACE(compare ? "compare" : "single");
        testing::ModelFixture f;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto ride = f.addRide(10);
        TimelineSet::of(f.model).newTimeline();
        auto o = f.model.overlay();
        // The settings below bring out rows that are hidden by default and long values: the trace
        // adds its picker, the moved map the reset button, and the fixed range its label with a
        // three digit number.
        o.widgets.insert(trace);
        o.move(map, WidgetSlot::bottomLeft, std::nullopt);
        o.gaugeMax = 300;
        o.units = UnitSystem::metric;
        o.redline = 12500;
        f.model.setOverlay(o);
        OverlayInspector inspector(
            f.model, compare,
            compare ? std::vector<std::shared_ptr<RideItem>>{} : std::vector<std::shared_ptr<RideItem>>{ride});
        inspector.resize(300, 900);
        inspector.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
        QWidget* content = inspector.sections();
        // A larger minimum width than the content has would mean that some row cannot shrink to
        // the column.
        EXPECT_LE(content->minimumSizeHint().width(), content->width());
        for (QLabel* label : content->findChildren<QLabel*>()) {
            // Hidden and empty labels show nothing to cut, and a label that wraps may be narrower
            // than its text on one line.
            if (!label->isVisibleTo(content) || label->text().isEmpty() || label->wordWrap()) continue;
            SCOPED_TRACE(label->text().toStdString());
            // Compares the label's width with the width of its text in its own font, as a label
            // that is too narrow cuts the text without any sign in its properties.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
            EXPECT_GE(label->mapTo(content, QPoint(label->width(), 0)).x(), 0);
            // The right edge is mapped into the content's coordinates, so labels nested at
            // different depths are measured against the same border.
            EXPECT_LE(label->mapTo(content, QPoint(label->width(), 0)).x(), content->width());
        }
        for (QWidget* control : content->findChildren<QWidget*>()) {
            // The search takes in children at every depth, among them the inner parts of Qt's own
            // controls; those hidden or without width are left out.
            if (!control->isVisibleTo(content) || control->width() == 0) continue;
            EXPECT_LE(control->mapTo(content, QPoint(control->width(), 0)).x(), content->width())
                << control->metaObject()->className() << " " << control->accessibleName().toStdString();
        }
        QLocale::setDefault(QLocale::c());
    }
}

}  // namespace
}  // namespace quarrow::app
