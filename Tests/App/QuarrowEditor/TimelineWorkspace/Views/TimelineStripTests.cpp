/*
 * Exercises the timeline strip with its cards, the chips between them and the popover a chip
 * opens, and also the separate fade control. Most tests share a project of five clips, named A to
 * E by their first order, and act on it through drops, clicks, the playhead or edits of the model.
 * Reordering and transitions are written to the model and come back to the strip from there, while
 * selection and playhead are set on the strip by its owner. Two tests also log paint events and
 * compare the screen with a fresh drawing, to hold repaints to what really changed.
 */
#include "TimelineWorkspace/Views/TimelineStrip.h"

#include "../StripEditing.h"
#include "PaintLog.h"
#include "TimelineWorkspace/Views/ClipCard.h"
#include "TimelineWorkspace/Views/FadeControl.h"
#include "TimelineWorkspace/Views/TransitionChip.h"
#include "TimelineWorkspace/Views/TransitionControls.h"
#include "TimelineWorkspace/Views/TransitionPopover.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::StripProject;

/// Five clips A … E on a strip whose thumbnails never load.
struct Strip : StripProject {
    // Declared before the strip, and so initialised first: the clips are in the model by the time
    // the strip is built.
    std::vector<base::Uuid> ids = addClips(5);
    // The loader ignores its callback, so no thumbnail arrives late to cause a repaint that the
    // paint tests would count.
    TimelineStrip strip{model, [](const ClipCardThumb::Source&, const QObject*, std::function<void(Image)>) {}};

    Strip() {
        // Five clips of 2 s each, so that clip C covers 4 to 6 s.
        strip.setTiming(MontageTiming({2, 2, 2, 2, 2}, 0));
        strip.resize(1400, TimelineStrip::kHeight);
        strip.show();
    }

    // Letters belong to clips and not to places: A stays A wherever its card goes. A card for a
    // clip outside the first five makes the lookup throw, which fails the test.
    std::string order() const {
        std::map<base::Uuid, char> names;
        for (std::size_t i = 0; i < ids.size(); ++i) names[ids[i]] = static_cast<char>('A' + i);
        std::string result;
        for (const ClipCard* card : strip.cards()) result += names.at(card->clipID());
        return result;
    }
    // Looks the card up by its clip each time, so it is right after a reorder too; null once the
    // clip has no card.
    ClipCard* card(char name) const {
        for (ClipCard* card : strip.cards())
            if (card->clipID() == ids[static_cast<std::size_t>(name - 'A')]) return card;
        return nullptr;
    }
    /// Drops `text` in the middle of `target` as a drag from another widget would; whether it was taken.
    static bool drop(QWidget* target, const QString& text) {
        QMimeData data;
        data.setText(text);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // The events are sent straight to the widget, with no real drag. As in Qt, a target that
        // refuses the enter event never gets the drop.
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent event(at, Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    QString text(char name) const { return QString::fromStdString(ids[static_cast<std::size_t>(name - 'A')].text()); }
};

// A card dropped on another lands before it, and one dropped on the add tile goes last. A onto D
// turns ABCDE into BCADE, E onto B gives EBCAD, and B onto the tile gives ECADB. Dropping a card
// on itself, or text that is no clip's identifier, is refused and leaves the order alone.
TEST(TimelineStripView, DropsReorderTheCardsAndKeepEachCard) {
    Strip s;
    ASSERT_EQ(s.order(), "ABCDE");
    ClipCard* a = s.card('A');
    EXPECT_TRUE(Strip::drop(s.card('D'), s.text('A')));
    EXPECT_EQ(s.order(), "BCADE");
    EXPECT_EQ(s.card('A'), a) << "a reordered card is the same card, with its thumbnail";
    EXPECT_TRUE(Strip::drop(s.card('B'), s.text('E')));
    EXPECT_EQ(s.order(), "EBCAD");
    EXPECT_TRUE(Strip::drop(s.strip.addTile(), s.text('B')));
    EXPECT_EQ(s.order(), "ECADB");
    EXPECT_FALSE(Strip::drop(s.card('C'), s.text('C')));
    EXPECT_FALSE(Strip::drop(s.card('C'), "some text"));
    EXPECT_EQ(s.order(), "ECADB");
    // The cards' numbers follow their places.
    const auto cards = s.strip.cards();
    for (std::size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i]->content().number, std::to_string(i + 1));
}

TEST(TimelineStripView, ChipsStandBetweenCardsAndTheAddTileAlone) {
    Strip s;
    ASSERT_EQ(s.strip.chips().size(), 4U);
    // A chip's index is that of the clip its cut leads into, counted from 0, so the first chip has
    // 1 and the clip at 0 has none.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(s.strip.chips()[k]->index(), k + 1);
    TimelineSet::of(s.model).deleteClip(s.ids[4]);
    TimelineSet::of(s.model).deleteClip(s.ids[3]);
    TimelineSet::of(s.model).deleteClip(s.ids[2]);
    TimelineSet::of(s.model).deleteClip(s.ids[1]);
    EXPECT_EQ(s.strip.cards().size(), 1U);
    EXPECT_TRUE(s.strip.chips().empty());
    TimelineSet::of(s.model).deleteClip(s.ids[0]);
    EXPECT_TRUE(s.strip.cards().empty());
    EXPECT_TRUE(s.strip.chips().empty());
    EXPECT_TRUE(s.strip.addTile()->isVisible());
}

TEST(TimelineStripView, AClickOnACardAsksToSelectItAndOnlyThePlayingCardShowsProgress) {
    Strip s;
    std::vector<base::Uuid> selects;
    // The strip only reports the click. The test then sets the selection itself, in the place of
    // the strip's owner.
    QObject::connect(&s.strip, &TimelineStrip::selectClip, [&](const base::Uuid& id) { selects.push_back(id); });
    QTest::mouseClick(s.card('C'), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(selects, std::vector<base::Uuid>{s.ids[2]});
    s.strip.setSelectedClipID(s.ids[2]);
    s.strip.setPlayhead(5);
    for (const ClipCard* card : s.strip.cards()) {
        const bool c = card->clipID() == s.ids[2];
        EXPECT_EQ(card->selected(), c);
        EXPECT_EQ(card->progress().has_value(), c);
    }
    // At 5 s the playhead is 1 s into clip C, which runs from 4 to 6 s: half of it.
    EXPECT_DOUBLE_EQ(*s.card('C')->progress(), 0.5);
}

TEST(TimelineStripView, TheAdjustedBadgeFollowsTheSourcesOwnPictureSettings) {
    Strip s;
    // Reads the card's content afresh on each call, so it sees the badges as they are after the
    // ride's settings change.
    const auto adjusted = [&s] {
        const auto& badges = s.card('A')->content().badges;
        return std::ranges::any_of(badges, [](const auto& b) { return b.kind == clipcard::Badge::Kind::adjusted; });
    };
    ASSERT_FALSE(adjusted());
    ImageAdjustments brighter;
    brighter.exposure = 0.5;
    // The change is made on the ride and not on the clip; the card has to pick it up without an
    // edit of the timeline.
    s.model.rides().front()->setAdjust(brighter);
    EXPECT_TRUE(adjusted());
    s.model.rides().front()->setAdjust(ImageAdjustments());
    EXPECT_FALSE(adjusted());
}

TEST(TimelineStripView, FollowsThePlayingClipOnlyWhenItChanges) {
    Strip s;
    // Five 50-second clips on 200-point cards in a strip with room for about two.
    s.strip.setTiming(MontageTiming({50, 50, 50, 50, 50}, 0));
    s.strip.resize(450, TimelineStrip::kHeight);
    // Lets the resize take effect first, because the scroll bar's range depends on it.
    QCoreApplication::processEvents();
    QScrollBar* bar = s.strip.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0) << "showing the strip scrolls nowhere";
    s.strip.setPlayhead(230);  // in the fifth clip
    QCoreApplication::processEvents();
    const QRect last = s.card('E')->geometry();
    // The card's geometry is in the coordinates of the scrolled content, so the right edge of the
    // view is the scroll value plus the viewport's width.
    EXPECT_GE(bar->value() + s.strip.viewport()->width(), last.right()) << "the playing card is in view";
    bar->setValue(0);
    s.strip.setPlayhead(240);  // still the fifth clip: the user's scrolling stays
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    // The playing clip does change here, from the fifth to the first, but its card is already in
    // view at 0, so there is nothing to scroll.
    s.strip.setPlayhead(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "the first card is in view already";
}

// The strip follows the playing card by scrolling its pixels: a card that stays in view repaints at most its
// progress line, and what the screen shows matches the strip drawn afresh after every change.
TEST(TimelineStripView, FollowingThePlayheadRepaintsOnlyWhatMoved) {
    Strip s;
    // Five 50-second clips on 200-point cards in a strip with room for about two.
    s.strip.setTiming(MontageTiming({50, 50, 50, 50, 50}, 0));
    s.strip.resize(450, TimelineStrip::kHeight);
    // 75 s lies in clip B, halfway through its 50 to 100 s. The first paints are delivered before
    // the log starts, so they are not counted as results of the later steps.
    s.strip.setPlayhead(75);
    testing::deliverPaints();
    testing::PaintLog log;
    for (QWidget* card : s.strip.cards()) log.watch(card);
    for (QWidget* chip : s.strip.chips()) log.watch(chip);
    ClipCard* b = s.card('B');
    // The progress line lies along the bottom of the thumbnail. Subtracting it from what a card
    // painted leaves whatever was painted without need.
    const QRegion bar(0, ClipCard::kThumbHeight - ClipCard::kBarHeight, b->width(), ClipCard::kBarHeight);

    // Still in clip B, so nothing scrolls and just the bar grows, from 0.5 to 0.6 of the card.
    s.strip.setPlayhead(80);
    testing::deliverPaints();
    EXPECT_FALSE(log.painted(b).isEmpty()) << "the bar grew";
    EXPECT_TRUE((log.painted(b) - bar).isEmpty()) << "only the bar's line repaints: " << testing::text(log.painted(b));
    EXPECT_EQ(testing::stalePixels(s.strip), 0);

    log.clear();
    QScrollBar* scroll = s.strip.horizontalScrollBar();
    const int before = scroll->value();
    s.strip.setPlayhead(125);  // the third clip, out of view on the right
    testing::deliverPaints();
    ASSERT_GT(scroll->value(), before) << "the strip scrolls to the playing card";
    // Without this the next check could pass for the wrong reason, as a card scrolled wholly out
    // of view paints nothing.
    ASSERT_TRUE(b->visibleRegion().intersects(b->rect())) << "the second card stays partly in view";
    // The bar's line is still allowed, because B stops being the playing card and loses its
    // progress.
    EXPECT_TRUE((log.painted(b) - bar).isEmpty())
        << "a card in view before and after moves with the strip's pixels: " << testing::text(log.painted(b));
    EXPECT_FALSE(log.painted(s.card('C')).isEmpty()) << "the card brought into view is drawn";
    // The chip between A and B has no part in the change, so it must not be drawn again.
    EXPECT_TRUE(log.painted(s.strip.chips()[0]).isEmpty());
    EXPECT_EQ(testing::stalePixels(s.strip), 0);

    // A card that shows something new is drawn anew, not copied from what it showed before.
    ImageAdjustments brighter;
    brighter.exposure = 0.5;
    s.model.rides().front()->setAdjust(brighter);
    testing::deliverPaints();
    EXPECT_EQ(testing::stalePixels(s.strip), 0);
}

// Every edit of the timeline reaches every chip; only the chip whose cut looks different repaints.
TEST(TimelineStripView, AChipRepaintsOnlyWhenItsCutLooksDifferent) {
    Strip s;
    testing::deliverPaints();
    testing::PaintLog log;
    for (QWidget* chip : s.strip.chips()) log.watch(chip);
    auto clips = s.model.timeline();
    // Shortens the last clip at its end, which no cut follows, so no chip has a reason to look
    // different.
    clips[4].end -= 0.5;
    s.model.setTimeline(clips);
    testing::deliverPaints();
    for (const TransitionChip* chip : s.strip.chips())
        EXPECT_TRUE(log.painted(chip).isEmpty()) << "a trim left the cut into clip " << chip->index() << " as it was";

    // A transition is kept on the clip it leads into, so this one belongs to the chip with index
    // 2, the second on the strip. The log needs no clearing, as the loop above has just found it
    // empty.
    clips[2].transition = ClipTransition(TransitionKind::flash, 0.5);
    s.model.setTimeline(clips);
    testing::deliverPaints();
    for (const TransitionChip* chip : s.strip.chips())
        EXPECT_EQ(log.painted(chip).isEmpty(), chip->index() != 2) << "the cut into clip " << chip->index();
    EXPECT_EQ(testing::stalePixels(s.strip), 0);
}

TEST(TimelineStripView, ThePopoverEditsTheCutAndFollowsTheModel) {
    Strip s;
    // The first chip stands for the cut into the second clip, which is why the model is read at
    // index 1 below.
    TransitionChip* chip = s.strip.chips()[0];
    chip->click();
    TransitionPopover* popover = chip->popover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->titleLabel()->text(), "Clip 1 → Clip 2");
    EXPECT_EQ(popover->stateLabel()->text(), "Default");
    EXPECT_FALSE(popover->useDefaultButton()->isEnabled());
    // Asks whether the row was hidden explicitly, which holds whether or not the popover itself is
    // on screen.
    EXPECT_TRUE(popover->controls()->lengthSlider()->parentWidget()->isHidden()) << "a cut has no length";

    popover->controls()->kindButton(TransitionKind::dissolve)->click();
    // No length is given here, and the label below shows that a dissolve then starts at 0.8 s.
    EXPECT_EQ(s.model.timeline()[1].transition, ClipTransition(TransitionKind::dissolve));
    EXPECT_EQ(popover->stateLabel()->text(), "This cut");
    EXPECT_TRUE(popover->useDefaultButton()->isEnabled());
    EXPECT_TRUE(popover->controls()->kindButton(TransitionKind::dissolve)->isChecked());
    EXPECT_FALSE(popover->controls()->lengthSlider()->parentWidget()->isHidden());
    EXPECT_EQ(popover->controls()->lengthLabel()->text(), "Length 0.8 s");

    // The slider is finer than what is stored: 126 hundredths are 1.26 s, which is rounded to 1.3.
    popover->controls()->lengthSlider()->setValue(126);
    EXPECT_EQ(s.model.timeline()[1].transition, ClipTransition(TransitionKind::dissolve, 1.3));
    EXPECT_EQ(popover->controls()->lengthLabel()->text(), "Length 1.3 s");

    popover->useDefaultButton()->click();
    // Going back to the default clears the clip's own transition instead of storing a copy of the
    // default, so the popover shows a cut again.
    EXPECT_EQ(s.model.timeline()[1].transition, std::nullopt);
    EXPECT_EQ(popover->stateLabel()->text(), "Default");
    EXPECT_TRUE(popover->controls()->kindButton(TransitionKind::cut)->isChecked());
}

// The control reports what the user asks for, and its owner answers with setSeconds. Being set
// from outside must not count as a write, or the signal counts here would be higher: after
// setSeconds(1.0) the next one recorded is the slider's.
TEST(FadeControlView, TheSwitchWritesTheStandardLengthAndTheSliderShowsOnlyWhileOn) {
    FadeControl fade("Fade in from black", 1.0);
    QSignalSpy writes(&fade, &FadeControl::secondsChanged);
    fade.setSeconds(0);
    EXPECT_FALSE(fade.toggle()->isChecked());
    EXPECT_TRUE(fade.slider()->parentWidget()->isHidden());
    fade.toggle()->click();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0][0].toDouble(), 1.0);
    fade.setSeconds(1.0);
    EXPECT_TRUE(fade.toggle()->isChecked());
    EXPECT_FALSE(fade.slider()->parentWidget()->isHidden());
    EXPECT_EQ(fade.lengthLabel()->text(), "Length 1.0 s");
    // The slider counts in tenths of a second, so 25 is reported as 2.5.
    fade.slider()->setValue(25);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[1][0].toDouble(), 2.5);
    // Switching off is reported as a length of 0, the same value that showed the switch off at the
    // start.
    fade.toggle()->click();
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes[2][0].toDouble(), 0.0);
}

}  // namespace
}  // namespace quarrow::app
