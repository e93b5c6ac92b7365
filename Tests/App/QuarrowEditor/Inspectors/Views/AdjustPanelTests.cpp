/*
 * Drives the adjustment panel in a shown window with mouse and key events, then checks the stored
 * settings, the labels and which controls show. The fixture gives the panel a getter and a setter
 * for one ride's settings, and a change to the ride comes back to the panel as a refresh. With the
 * scope set to all, edits go to the model's look instead. Auto's measuring is replaced by a
 * callback that the test keeps and answers when it likes, so the time between press and answer can
 * be tested too.
 */
#include "Inspectors/Views/AdjustPanel.h"

#include "ApplicationModel/RideItem.h"
#include "Inspectors/Views/AdjustSlider.h"
#include "Inspectors/Views/SpotPad.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace quarrow::app {
namespace {

using Key = ImageAdjustments::Key;

// As the first base of the fixture it is constructed before the model and the widgets, so these
// are built with the dark colours already in place.
struct DarkLook {
    DarkLook() { Colors::useDarkLook(); }
};

/// The panel of one ride's clip (or, without footage, of a photo) in a 300 px wide inspector column, shown.
struct Panel : DarkLook, testing::ModelFixture {
    std::shared_ptr<RideItem> ride = addRide();
    // Auto's answer function, empty until the button is pressed. A test calls it with a proposal,
    // or with nullopt for a failed measurement.
    std::function<void(std::optional<ImageAdjustments>)> pendingAuto;
    // Declared after the ride and the pending answer, so it is destroyed before them and takes the
    // panel, its child, along while what the panel's callbacks use still exists.
    QWidget window;
    AdjustPanel* panel;

    explicit Panel(bool footage = true, QString noun = QStringLiteral("clip")) {
        AdjustPanel::Inputs inputs;
        // Both functions hold their own shared pointer to the ride, so they don't depend on the
        // fixture's member.
        inputs.own = {[item = ride] { return item->adjust(); },
                      [item = ride](ImageAdjustments value) { item->setAdjust(std::move(value)); }};
        inputs.noun = std::move(noun);
        inputs.sourceID = ride->id();
        // Stores the answer function without calling it, which leaves the panel in its measuring
        // state until the test goes on.
        inputs.autoAdjust = [this](std::function<void(std::optional<ImageAdjustments>)> done) {
            pendingAuto = std::move(done);
        };
        // Left unset, the missing footage is what makes this a photo's panel; the noun affects
        // wording and is passed separately.
        if (footage) inputs.footage = FootageData{};
        auto* column = new QVBoxLayout(&window);
        panel = new AdjustPanel(model, std::move(inputs), &window);
        // Without this, a change made straight on the ride, as setOwn does, would have no route
        // from here to the panel's labels and sliders.
        observe(ride.get(), {RideItem::Field::adjust}, panel, [p = panel] { p->refresh(); });
        column->addWidget(panel);
        window.resize(300, 700);
        window.show();
        // EXPECT rather than ASSERT, because ASSERT returns from the function and can't be used in
        // a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Changes a copy and writes the whole set back, so keys that the change doesn't touch keep
    // their values.
    void setOwn(const std::function<void(ImageAdjustments&)>& change) {
        ImageAdjustments adjust = ride->adjust();
        change(adjust);
        ride->setAdjust(adjust);
    }
};

TEST(AdjustPanel, DoubleClickOnTheTitleResetsTheValue) {
    Panel p;
    p.setOwn([](ImageAdjustments& a) {
        a.exposure = 0.75;
        a.contrast = 20;
    });
    AdjustSlider* exposure = p.panel->slider(Key::exposure);
    EXPECT_EQ(exposure->valueLabel()->text(), QStringLiteral("+0.75"));
    // The colour is read before and after, since a value at its default is drawn in the secondary
    // colour and a changed one isn't.
    const QColor shownBefore = exposure->valueLabel()->palette().color(QPalette::WindowText);
    QTest::mouseDClick(exposure->titleLabel(), Qt::LeftButton);
    EXPECT_EQ(p.ride->adjust().exposure, 0);
    EXPECT_EQ(p.ride->adjust().contrast, 20);
    EXPECT_EQ(exposure->valueLabel()->text(), QStringLiteral("0.00"));
    const QColor shownAfter = exposure->valueLabel()->palette().color(QPalette::WindowText);
    EXPECT_EQ(shownAfter, Colors::secondary(exposure->palette()));
    EXPECT_NE(shownBefore, shownAfter);
}

TEST(AdjustPanel, SliderStepsLandOnTheKeysStep) {
    struct Row {
        Key key;
        int presses;
        double stored;
        const char* text;
    };
    // One press moves by the key's own step: three presses give 3 × 0.1 = 0.3 for straighten, 3 ×
    // 0.05 = 0.15 for exposure and 3 × 1 = 3 for contrast. The last row ignores its count and
    // takes the branch below.
    const Row rows[] = {{Key::straighten, 3, 0.3, "+0.3\u00B0"},
                        {Key::exposure, 3, 0.15, "+0.15"},
                        {Key::contrast, 3, 3, "+3"},
                        {Key::speedBlurBottom, 1, 0, "off"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(base::storedText(row.key));
        // A new panel for each row, so that counting starts from untouched settings.
        Panel p;
        // The options of the speed blur are hidden while there is no blur, and a hidden slider
        // would fail the visibility check below.
        if (row.key == Key::speedBlurBottom) p.setOwn([](ImageAdjustments& a) { a.speedBlur = 40; });
        AdjustSlider* slider = p.panel->slider(row.key);
        ASSERT_TRUE(slider->isVisibleTo(&p.window));
        slider->slider()->setFocus();
        if (row.key == Key::speedBlurBottom) {
            // One step up and one back must end at exactly zero, which the label shows as a word
            // instead of a number.
            QTest::keyClick(slider->slider(), Qt::Key_Right);
            QTest::keyClick(slider->slider(), Qt::Key_Left);
        } else {
            for (int i = 0; i < row.presses; ++i) QTest::keyClick(slider->slider(), Qt::Key_Right);
        }
        EXPECT_DOUBLE_EQ(p.ride->adjust()[row.key], row.stored);
        EXPECT_EQ(slider->valueLabel()->text(), QString::fromUtf8(row.text));
    }
}

TEST(AdjustPanel, PhotoShowsSpeedBlurAndHorizonLockOnlyForAllClips) {
    Panel p(false, QStringLiteral("photo"));
    // Asks whether the slider or a parent below the window is hidden. A slider that is merely
    // scrolled out of view still counts as shown.
    const auto shown = [&](Key key) { return p.panel->slider(key)->isVisibleTo(&p.window); };
    EXPECT_FALSE(shown(Key::speedBlur));
    EXPECT_FALSE(shown(Key::horizon));
    EXPECT_TRUE(shown(Key::straighten));
    EXPECT_TRUE(shown(Key::vignette));
    p.model.setAdjustScope(AdjustScope::all);
    EXPECT_TRUE(shown(Key::speedBlur));
    EXPECT_TRUE(shown(Key::horizon));
    // Without speed blur from the look there are no options to show.
    EXPECT_FALSE(p.panel->speedBlurOptions()->isVisibleTo(&p.window));
}

TEST(AdjustPanel, TheBlurHelpGivesTheFullBlurSpeedInTheChosenUnits) {
    Panel p;
    // The help is found by its opening words among the tooltips. The size check on the result
    // guards the call to front() and makes sure that just one widget carries it.
    const auto blurHelp = [&p] {
        QStringList found;
        for (QWidget* widget : p.panel->speedBlurOptions()->findChildren<QWidget*>())
            if (widget->toolTip().startsWith(QStringLiteral("With speed:"))) found << widget->toolTip();
        return found;
    };
    const struct {
        UnitSystem units;
        const char* speed;
    } rows[] = {{UnitSystem::metric, "(all of it from 40 km/h)"}, {UnitSystem::imperial, "(all of it from 25 mph)"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.speed);
        // Both rows use the same panel, so the second also proves that a change of units reaches a
        // help text already made. 40 km/h is about 24.9 mph, given as 25.
        auto overlay = p.model.overlay();
        overlay.units = row.units;
        p.model.setOverlay(overlay);
        const QStringList help = blurHelp();
        ASSERT_EQ(help.size(), 1);
        EXPECT_TRUE(help.front().contains(QString::fromUtf8(row.speed))) << help.front().toStdString();
    }
}

TEST(AdjustPanel, PadPressAndDragPutTheBlurCentreWhereThePointerIs) {
    Panel p;
    ImageAdjustments look;
    // The centre shown is the look's offset plus the clip's own. Here that is 80 + 0, so the pad
    // stands at 0.8 before it is touched.
    look.speedBlurX = 80;
    p.model.setLook(look);
    EXPECT_FALSE(p.panel->speedBlurOptions()->isVisibleTo(&p.window));
    p.setOwn([](ImageAdjustments& a) { a.speedBlur = 40; });
    ASSERT_TRUE(p.panel->speedBlurOptions()->isVisibleTo(&p.window));
    SpotPad* pad = p.panel->spotPad();
    EXPECT_EQ(pad->size(), QSize(150, 85));  // 16:9: 150 × 84.375
    EXPECT_DOUBLE_EQ(pad->x(), 0.8);

    // A press a quarter in from the right: the point is 0.5, the own offset what the look leaves to go.
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(113, 42));
    // The pad runs from −1 to 1 across, so 113 of 150 px is about 0.51, taken as 0.5. The look
    // already gives 80, so the own offset becomes 50 − 80 = −30.
    EXPECT_EQ(p.ride->adjust().speedBlurX, -30);
    EXPECT_DOUBLE_EQ(pad->x(), 0.5);
    // Dragged past the left edge: the offset is held to its range, and the dot shows where the centre is.
    QMouseEvent move(QEvent::MouseMove, QPointF(-40, 42), pad->mapToGlobal(QPointF(-40, 42)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pad, &move);
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(-40, 42));
    // The limit applies to the own offset and not to the sum: 80 − 100 = −20, so the dot rests at
    // −0.2 instead of the left edge. Height 42 of 85 is as good as the middle, so the vertical
    // offset stays 0.
    EXPECT_EQ(p.ride->adjust().speedBlurX, -100);
    EXPECT_DOUBLE_EQ(pad->x(), -0.2);
    EXPECT_EQ(p.ride->adjust().speedBlurY, 0);
}

TEST(AdjustPanel, AutoRunsOnceAndWritesItsSetWithANote) {
    Panel p;
    p.setOwn([](ImageAdjustments& a) { a.horizon = 30; });
    QPushButton* autoButton = p.panel->autoButton();
    ASSERT_TRUE(autoButton->isVisibleTo(&p.window));
    QTest::mouseClick(autoButton, Qt::LeftButton);
    ASSERT_TRUE(p.pendingAuto);
    // The button stays off until the answer arrives, so a second measurement can't start
    // meanwhile.
    EXPECT_FALSE(autoButton->isEnabled());

    ImageAdjustments proposal;
    proposal.exposure = 0.25;
    proposal.straighten = 3;
    // The exchange empties the slot before the call, so the next check of pendingAuto can't pass
    // on an old answer.
    std::exchange(p.pendingAuto, {})(proposal);
    EXPECT_TRUE(autoButton->isEnabled());
    EXPECT_EQ(p.ride->adjust().exposure, 0.25);
    // A lock of 30 leaves 70 % of the correction: 3 × 0.7 = 2.1. The proposal itself has no
    // horizon value, yet the clip's 30 is kept and listed in the note.
    EXPECT_DOUBLE_EQ(p.ride->adjust().straighten, 2.1);  // scaled by the horizon lock of 30
    EXPECT_EQ(p.ride->adjust().horizon, 30);
    EXPECT_TRUE(p.panel->noteLabel()->isVisibleTo(&p.window));
    EXPECT_EQ(p.panel->noteLabel()->text(),
              QString::fromUtf8("Auto: Exposure +0.25, Straighten +2.1\u00B0, Horizon lock +30. Straighten comes from "
                                "the camera's gravity sensor."));

    QTest::mouseClick(autoButton, Qt::LeftButton);
    // An empty answer means the pictures couldn't be read. The note changes, but the exposure from
    // the first run stays.
    std::exchange(p.pendingAuto, {})(std::nullopt);
    EXPECT_EQ(p.panel->noteLabel()->text(), QStringLiteral("Couldn't read this clip's pictures."));
    EXPECT_EQ(p.ride->adjust().exposure, 0.25);

    // Reset clears the note; Auto shows only for the clip's own settings.
    QTest::mouseClick(p.panel->resetButton(), Qt::LeftButton);
    EXPECT_TRUE(p.ride->adjust().isIdentity());
    EXPECT_FALSE(p.panel->noteLabel()->isVisibleTo(&p.window));
    p.model.setAdjustScope(AdjustScope::all);
    EXPECT_FALSE(autoButton->isVisibleTo(&p.window));
}

// Auto's proposal lands only on the clip of the project and undo state it measured: a project opened or an
// undo made while it runs leaves the settings as they are, the undo with a word.
TEST(AdjustPanel, AutoLandsNothingAfterAChangeOfProjectOrAnUndo) {
    struct Row {
        const char* change;
        // The model call made between the press and the answer, given as a member pointer so that
        // both rows share one test body.
        void (AppModel::*make)();
        const char* note;  // none: no note shows
    };
    const Row rows[] = {
        {"another project", &AppModel::nextProjectGeneration, nullptr},
        {"an undo", &AppModel::nextRestoreGeneration,
         "Auto wasn't applied: an undo changed the clip while it was measured. Try it again."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        Panel p;
        QTest::mouseClick(p.panel->autoButton(), Qt::LeftButton);
        ASSERT_TRUE(p.pendingAuto);
        (p.model.*row.make)();
        ImageAdjustments proposal;
        proposal.exposure = 0.25;
        std::exchange(p.pendingAuto, {})(proposal);
        EXPECT_TRUE(p.ride->adjust().isIdentity()) << "the proposal landed";
        // Dropping the answer must still release the button, or Auto would stay off after the
        // change.
        EXPECT_TRUE(p.panel->autoButton()->isEnabled());
        EXPECT_EQ(p.panel->noteLabel()->isVisibleTo(&p.window), row.note != nullptr);
        if (row.note) {
            EXPECT_EQ(p.panel->noteLabel()->text(), QString::fromUtf8(row.note));
        }
    }
}

TEST(AdjustPanel, CopyAndPasteFollowTheSetAndTheClipboard) {
    Panel p;
    // Copy and Reset need settings that differ from the default, and Paste needs something copied,
    // so a new panel has all three off.
    EXPECT_FALSE(p.panel->copyButton()->isEnabled());
    EXPECT_FALSE(p.panel->pasteButton()->isEnabled());
    EXPECT_FALSE(p.panel->resetButton()->isEnabled());
    p.setOwn([](ImageAdjustments& a) { a.straighten = 1.5; });
    ASSERT_TRUE(p.panel->copyButton()->isEnabled());
    QTest::mouseClick(p.panel->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(p.panel->pasteButton()->isEnabled());
    EXPECT_EQ(p.panel->noteLabel()->text(), QStringLiteral("Copied. Select another clip or photo and paste."));
    // Switching the scope changes where Paste writes: the copied set now lands in the model's
    // look. It also shows that the copied set outlasts the switch.
    p.model.setAdjustScope(AdjustScope::all);
    QTest::mouseClick(p.panel->pasteButton(), Qt::LeftButton);
    EXPECT_EQ(p.model.look().straighten, 1.5);
    EXPECT_EQ(p.panel->noteLabel()->text(), QStringLiteral("Pasted."));
}

TEST(AdjustPanel, GroupScrollsToTheTop) {
    Panel p;
    // The low window leaves the form something to scroll, and the events are processed so that the
    // new layout is in place before positions are read.
    p.window.resize(300, 360);
    QCoreApplication::processEvents();
    QWidget* viewport = p.panel->form()->viewport();
    p.panel->scrollToGroup(QStringLiteral("Color"));
    EXPECT_EQ(p.panel->section(ImageAdjustments::Group::color)->mapTo(viewport, QPoint(0, 0)).y(), 0);
    const int at = p.panel->form()->verticalScrollBar()->value();
    // No group goes by this spelling, and an unknown name must leave the scroll position where it
    // was.
    p.panel->scrollToGroup(QStringLiteral("Colour"));
    EXPECT_EQ(p.panel->form()->verticalScrollBar()->value(), at);
}

}  // namespace
}  // namespace quarrow::app
