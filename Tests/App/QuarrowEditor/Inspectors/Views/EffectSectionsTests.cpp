/*
 * Runs the effect sections on a real timeline clip and checks rows, editor, notes and selection
 * after clicks, slider moves and new inputs. The sections read and write the clip's effects
 * through a binding to the model, while the selected effect's id is kept in the model itself.
 * Times that the sections ask to have shown are collected in a list. The clip has to be on the
 * timeline before the sections are built, because the binding reads its first entry.
 */
#include "Inspectors/Views/EffectSections.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "Inspectors/EffectRules.h"
#include "Inspectors/Views/SpotPad.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quarrow::app {
namespace {

using base::Uuid;

// Comes first among the fixture's bases, so the colours are set before any widget exists.
struct DarkLook {
    DarkLook() { Colors::useDarkLook(); }
};

/// The effects of the only clip (0…20 s of a 60 s ride) of the timeline, with a slow motion 10…12 and a
/// rush 14…16, in the sections as the timeline inspector holds them, at the inspector's width.
struct Effects : DarkLook, testing::ModelFixture {
    std::shared_ptr<RideItem> ride = addRide(60);
    std::vector<double> shown;
    // Declared last, so the sections go first on destruction, while the list and the model that
    // their callbacks use are still there.
    std::unique_ptr<EffectSections> sections;

    Effects() {
        ride->setClip(0, 20);
        TimelineSet::of(model).addToTimeline(ride, false);
        ClipEffects effects;
        effects.speeds = {SpeedChange(Uuid::random(), 10, 12, 0.5, 0.4)};
        effects.rushes = {SpeedRush(Uuid::random(), 14, 16, 0.8, 1.06, 0.3, 0, 0, 0)};
        set(effects);
        // Whatever the steps above selected, the tests begin with no selection and so with the
        // editor hidden.
        model.setSelectedEffectID(std::nullopt);
        sections = std::make_unique<EffectSections>(
            model, EffectsBinding{[this] { return get(); }, [this](ClipEffects e) { set(std::move(e)); }},
            EffectInputs{{0, 20}, 5, EdgeBlur(0, 0, 0, 0, 0, 0)}, [this](double t) { shown.push_back(t); });
        sections->resize(300, 900);
        sections->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sections.get()));
    }
    // Returns a copy, so a change to it has no effect until it is passed to set.
    ClipEffects get() const { return model.timeline().at(0).effects; }
    void set(ClipEffects effects) {
        auto clips = model.timeline();
        clips.at(0).effects = std::move(effects);
        model.setTimeline(std::move(clips));
    }
    bool editorShown() const { return sections->editorSection()->isVisibleTo(sections.get()); }
    // Gives null for an index out of range, so a test can stop with a clear failure.
    QSlider* slider(int index) const {
        auto sliders = sections->editorBody()->findChildren<QSlider*>();
        return index < sliders.size() ? sliders[index] : nullptr;
    }
};

TEST(EffectSections, RowsSelectAndDeselectAndTheEditorFollows) {
    Effects e;
    ASSERT_EQ(e.sections->rows().size(), 2u);
    EXPECT_FALSE(e.editorShown());
    QTest::mouseClick(e.sections->rows()[1], Qt::LeftButton);
    // Row 0 is the slow motion at 10 s and row 1 the rush at 14 s. The click selects the rush and
    // asks once for its start.
    EXPECT_EQ(e.model.selectedEffectID(), e.get().rushes[0].id());
    EXPECT_EQ(e.shown, std::vector<double>{14});
    ASSERT_TRUE(e.editorShown());
    EXPECT_EQ(e.sections->editorSection()->titleLabel()->text(), QStringLiteral("Speed rush 80%"));
    EXPECT_EQ(e.sections->deleteButton()->text(), QStringLiteral("Delete Speed Rush"));
    EXPECT_TRUE(e.sections->editorBody()->findChild<SpotPad*>(QStringLiteral("StreamsOutFrom")));

    // Another kind gets its own editor.
    QTest::mouseClick(e.sections->rows()[0], Qt::LeftButton);
    EXPECT_EQ(e.sections->editorSection()->titleLabel()->text(), QStringLiteral("Slow motion \u00bd\u00d7"));
    // The pad belonged to the rush's editor, so finding none proves that the old editor's widgets
    // are gone and not just hidden.
    EXPECT_FALSE(e.sections->editorBody()->findChild<SpotPad*>());

    QTest::mouseClick(e.sections->rows()[0], Qt::LeftButton);
    EXPECT_EQ(e.model.selectedEffectID(), std::nullopt);
    EXPECT_FALSE(e.editorShown());
}

// A slider writes while it is dragged: each write rebuilds nothing under the pointer, so the drag goes on,
// the label follows the stored (rounded) value and the slider stays where the pointer put it.
TEST(EffectSections, ASliderDraggedWritesRoundedValuesAndKeepsItsDrag) {
    Effects e;
    const Uuid slow = e.get().speeds[0].id();
    e.model.setSelectedEffectID(slow);
    // The guarded pointer turns null if the slider is deleted, so a rebuild during the drag shows
    // up as a failed check instead of a dangling pointer.
    QPointer<QSlider> ease = e.slider(0);
    ASSERT_TRUE(ease);
    // Marks the slider as held without a mouse press, which is the state a rebuild or a write-back
    // of the value would disturb.
    ease->setSliderDown(true);
    ease->setValue(126);  // 1.26 s
    EXPECT_EQ(e.get().speeds[0].ease(), 1.3);
    ASSERT_TRUE(ease) << "the slider under the pointer was rebuilt";
    EXPECT_EQ(e.slider(0), ease.data());
    EXPECT_TRUE(ease->isSliderDown());
    // The slider counts hundredths while the effect stores tenths: 126 is stored as 1.3 s. Setting
    // the slider from the stored value would make it jump to 130 under the pointer.
    EXPECT_EQ(ease->value(), 126);
    const auto labels = e.sections->editorBody()->findChildren<QLabel*>();
    EXPECT_TRUE(std::ranges::any_of(labels, [](QLabel* l) { return l->text() == "Ease in and out 1.3 s"; }));
    ease->setValue(113);
    EXPECT_EQ(e.get().speeds[0].ease(), 1.1);
    ease->setSliderDown(false);
}

TEST(EffectSections, ARefusedAddShowsItsNoteUntilThePlayheadLeaves) {
    Effects e;
    // The playhead moves to 20, the clip's end, where a freeze frame is refused.
    e.sections->setInputs({{0, 20}, 20, EdgeBlur(0, 0, 0, 0, 0, 0)});
    QTest::mouseClick(e.sections->addTile(EffectKind::freezeFrame), Qt::LeftButton);
    ASSERT_TRUE(e.sections->noteLabel()->isVisibleTo(e.sections.get()));
    EXPECT_EQ(e.sections->noteLabel()->text().toStdString(), effectRules::kFreezeAtEndNote);
    EXPECT_EQ(e.get().freezes.size(), 0u);
    e.sections->setInputs({{0, 20}, std::nullopt, EdgeBlur(0, 0, 0, 0, 0, 0)});
    EXPECT_FALSE(e.sections->noteLabel()->isVisibleTo(e.sections.get()));
}

TEST(EffectSections, DeleteRemovesTheEffectAndItsEditor) {
    Effects e;
    QTest::mouseClick(e.sections->addTile(EffectKind::punchIn), Qt::LeftButton);
    // The new effect is selected at once, so its editor, with the delete button used next, is
    // already showing.
    ASSERT_EQ(e.get().punches.size(), 1u);
    ASSERT_TRUE(e.editorShown());
    EXPECT_EQ(e.sections->rows().size(), 3u);
    QTest::mouseClick(e.sections->deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(e.get().punches.empty());
    // Deleting also clears the selection; otherwise the model would keep the id of an effect that
    // no longer exists.
    EXPECT_EQ(e.model.selectedEffectID(), std::nullopt);
    EXPECT_FALSE(e.editorShown());
    EXPECT_EQ(e.sections->rows().size(), 2u);
}

}  // namespace
}  // namespace quarrow::app
