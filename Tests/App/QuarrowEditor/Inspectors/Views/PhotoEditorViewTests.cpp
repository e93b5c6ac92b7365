/*
 * Drives the photo editor and its duration and slow zoom controls through real widgets, then reads
 * back what they show and announce. The timing controls are tested alone, through their signals
 * and geometry. The editor tests share EditorFixture, which puts an editor on a model with one
 * active timeline, waits until its preview is built, and lets the test send keys to the window. A
 * key can change the preview, the model, the checked actions and the overlays on the preview area,
 * so several of these are compared after it. Playback starts and stops asynchronously and is
 * waited for.
 */
#include "Inspectors/Views/PhotoEditorView.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "Inspectors/PhotoPreview.h"
#include "Inspectors/Views/PhotoTimingControls.h"
#include "Support/ModelSamples.h"
#include "Support/Views/CropBar.h"
#include "Support/Views/CropOverlay.h"
#include "Support/Views/PreviewArea.h"
#include "Support/WaitFor.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quarrow::app {
namespace {

using testing::waitFor;

TEST(PhotoTimingControlsTest, TheSliderWritesHalfSecondsAndTheStepperStepsWithinItsRange) {
    PhotoTimingControls controls;
    std::vector<double> written;
    QObject::connect(&controls, &PhotoTimingControls::durationChanged, [&](double s) { written.push_back(s); });
    controls.setDuration(4);
    EXPECT_TRUE(written.empty()) << "showing the bound value announces nothing";
    EXPECT_EQ(controls.stepper()->text(), QStringLiteral("4.0 s"));

    // The slider counts hundredths of a second and the value goes to the nearest half: 426 is 4.26
    // s and gives 4.5, 424 is 4.24 s and gives 4.0.
    controls.slider()->setValue(426);
    controls.slider()->setValue(424);
    EXPECT_EQ(written, (std::vector<double>{4.5, 4.0}));

    written.clear();
    controls.setDuration(4);
    controls.stepper()->stepUp();
    EXPECT_EQ(written, (std::vector<double>{4.5}));
    // The log is not cleared here. The 4.5 from the step above must still stand alone, so neither
    // the step down at 1 nor the step up at 30 may announce a value.
    controls.setDuration(1);
    controls.stepper()->stepDown();
    controls.setDuration(30);
    controls.stepper()->stepUp();
    EXPECT_EQ(written, (std::vector<double>{4.5})) << "never below 1 or above 30";

    // Starts true, and setSlowZoom(true) cannot make it false, so the false below has to come from
    // the click's signal.
    bool zoom = true;
    QObject::connect(&controls, &PhotoTimingControls::slowZoomChanged, [&](bool on) { zoom = on; });
    controls.setSlowZoom(true);
    controls.slowZoomSwitch()->click();
    EXPECT_FALSE(zoom);
}

TEST(PhotoTimingControlsTest, ANarrowColumnPutsSlowZoomOnALineOfItsOwnInsteadOfCuttingItOff) {
    // Inside a column, as its hosts place it (a window of its own would hold its layout's minimum width).
    QWidget column;
    // The column is the parent and deletes the controls, hence no delete here.
    auto& controls = *new PhotoTimingControls(&column);
    column.resize(800, 200);
    column.show();
    // Activating the layout applies the new width at once, so geometry can be read without going
    // back to the event loop.
    const auto laidOut = [&](int width) {
        controls.resize(width, controls.minimumSizeHint().height());
        controls.layout()->activate();
    };
    const QCheckBox* zoom = controls.slowZoomSwitch();
    const QWidget* stepper = controls.stepper();

    laidOut(controls.minimumSizeHint().width());
    EXPECT_TRUE(controls.isWrapped());
    EXPECT_GT(zoom->geometry().top(), stepper->geometry().bottom()) << "under the slider and stepper";
    EXPECT_LE(zoom->geometry().left() + zoom->sizeHint().width(), controls.width()) << "whole";

    laidOut(600);
    EXPECT_FALSE(controls.isWrapped());
    EXPECT_LT(std::abs(zoom->geometry().center().y() - stepper->geometry().center().y()), 4) << "on the one line";
}

// The editor on a photo in a window of its own, the keys going to that window.
struct EditorFixture {
    // Failed waits are reported with EXPECT because gtest's ASSERT macros return from the
    // function, which a constructor does not allow.
    EditorFixture() {
        item = fixture.addPhoto(4);
        ProjectTimeline main;
        main.id = base::Uuid::random();
        main.name = "Main";
        fixture.model.setTimelines({main});
        fixture.model.setActiveTimelineID(main.id);
        // As the main window shows it: its actions in a toolbar above it.
        view = new PhotoEditorView(fixture.model, item, {}, &window);
        auto* toolbar = new QToolBar(&window);
        toolbar->addActions(view->toolbarActions());
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(toolbar);
        layout->addWidget(view, 1);
        window.resize(1100, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The preview is built in the background. Waiting here lets a test dereference built()
        // straight away.
        EXPECT_TRUE(waitFor([&] { return view->preview().built() && !view->preview().building(); }));
    }
    // The destructor's body runs while the members are still alive, so the player is paused before
    // the window deletes the view.
    ~EditorFixture() { view->preview().player()->pause(); }

    // Looks an action up by object name. An unknown name gives null, so callers must pass a name
    // the view really uses.
    QAction* action(const char* name) const { return view->findChild<QAction*>(QString::fromLatin1(name)); }
    // Compares by pointer. The list is kept in one local, so the search result and held.end()
    // belong to the same container.
    bool overlaid(QWidget* overlay) const {
        const auto held = view->previewArea()->overlays();
        return std::ranges::find(held, overlay) != held.end();
    }

    // Members are destroyed in reverse order: the window goes first and takes its child view with
    // it, then the photo, then the fixture with the model the view refers to.
    testing::ModelFixture fixture;
    std::shared_ptr<PhotoItem> item;
    QWidget window;
    PhotoEditorView* view = nullptr;
};

TEST(PhotoEditorViewTest, CTurnsCropModeOnAndOffAndTheBarsDoneEndsIt) {
    EditorFixture f;
    auto* overlay = f.view->findChild<CropOverlay*>();
    auto* bar = f.view->findChild<CropBar*>();
    ASSERT_TRUE(overlay && bar);

    QTest::keyClick(&f.window, Qt::Key_C);
    EXPECT_TRUE(f.view->preview().cropping());
    EXPECT_TRUE(f.action("CropAction")->isChecked());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(f.overlaid(overlay));
    EXPECT_EQ(overlay->lanes().size(), 1U);
    QTest::keyClick(&f.window, Qt::Key_C);
    EXPECT_FALSE(f.view->preview().cropping());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(f.overlaid(overlay));

    // The second press left crop mode off, so this third one turns it on again for the Done button
    // to end.
    QTest::keyClick(&f.window, Qt::Key_C);
    QPushButton* done = nullptr;
    for (auto* button : bar->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Done")) done = button;
    ASSERT_TRUE(done);
    done->click();
    EXPECT_FALSE(f.view->preview().cropping());
    EXPECT_FALSE(f.action("CropAction")->isChecked());
}

TEST(PhotoEditorViewTest, BeforeAfterShowsTheDividerOnlyOutsideCropMode) {
    EditorFixture f;
    QTest::keyClick(&f.window, Qt::Key_Backslash);
    EXPECT_TRUE(f.fixture.model.beforeAfter());
    EXPECT_EQ(f.view->previewArea()->overlays().size(), 1U) << "the divider";
    // Before/after is still on in the model here. Crop mode has to take the divider's place, not
    // add a second overlay beside it.
    QTest::keyClick(&f.window, Qt::Key_C);
    const auto held = f.view->previewArea()->overlays();
    ASSERT_EQ(held.size(), 1U);
    EXPECT_TRUE(qobject_cast<CropOverlay*>(held.front())) << "the crop frame alone";
    EXPECT_FALSE(f.view->preview().built()->lanes.front().adjust->split()) << "no split drawn";
}

TEST(PhotoEditorViewTest, AAddsThePhotoAndTheHelpNamesTheTarget) {
    EditorFixture f;
    EXPECT_EQ(f.action("AddAction")->toolTip(), QStringLiteral("Add this photo to the timeline (A)"));
    auto* others = f.view->findChild<QToolButton*>(QStringLiteral("OtherTimelinesButton"));
    ASSERT_TRUE(others);
    EXPECT_FALSE(others->isVisible()) << "no other timeline to add to";

    QTest::keyClick(&f.window, Qt::Key_A);
    ASSERT_EQ(f.fixture.model.timeline().size(), 1U);

    // The copy carries the first timeline's id and the clip just added, so both are replaced to
    // make an empty timeline of its own.
    ProjectTimeline second = f.fixture.model.timelines().front();
    second.id = base::Uuid::random();
    second.name = "Shorts";
    second.clips.clear();
    f.fixture.model.setTimelines({f.fixture.model.timelines().front(), second});
    // With Shorts active, Main becomes the other timeline, which is what brings the button out.
    // The help names the target now that there are two.
    f.fixture.model.setActiveTimelineID(second.id);
    EXPECT_EQ(f.action("AddAction")->toolTip(), QStringLiteral("Add this photo to Shorts (A)"));
    EXPECT_TRUE(others->isVisible());
}

TEST(PhotoEditorViewTest, TheInspectorButtonHidesTheColumnAndANewEditorShowsItAgain) {
    EditorFixture f;
    auto* inspector = f.view->findChild<QWidget*>(QStringLiteral("PhotoInspector"));
    ASSERT_TRUE(inspector);
    EXPECT_TRUE(inspector->isVisible());
    f.action("InspectorAction")->trigger();
    EXPECT_FALSE(inspector->isVisible());

    // Built on the same model after the column was hidden, so a hidden state kept there would show
    // up here. Being declared after f, it is destroyed before that model.
    PhotoEditorView next(f.fixture.model, f.fixture.addPhoto(), {});
    next.show();
    EXPECT_TRUE(next.findChild<QWidget*>(QStringLiteral("PhotoInspector"))->isVisible());
    EXPECT_EQ(next.tab(), PhotoEditorView::Tab::photo);
    EXPECT_FALSE(next.preview().cropping());
    EXPECT_EQ(next.preview().split(), 0.5);
}

TEST(PhotoEditorViewTest, SpacePlaysAndPausesTheShownPhoto) {
    EditorFixture f;
    QTest::keyClick(&f.window, Qt::Key_Space);
    // Must hold before going on: if the photo were not yet playing, the second Space would not be
    // testing a pause.
    ASSERT_TRUE(waitFor([&] { return f.view->preview().playing(); }));
    QTest::keyClick(&f.window, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return !f.view->preview().playing(); }));
}

}  // namespace
}  // namespace quarrow::app
