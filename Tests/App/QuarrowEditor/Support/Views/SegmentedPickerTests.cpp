/*
 * Drives a segmented picker over a small enum and checks which segment is checked, how a click
 * reaches the owner's value, how the width is divided and how the colours contrast. Bound plays
 * the owner: a click runs the picker's callback, which stores the value and sets it back on the
 * picker, while show() sets the picker from outside. The tests then read the buttons of the
 * underlying control, so they see what the user would see.
 */
#include "Support/Views/SegmentedPicker.h"

#include "Support/Contrast.h"
#include "Support/Views/Colors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::app {
namespace {

// Some tests offer off and others leave it out of the options, which is how a value without a
// segment comes about.
enum class Sync { route, marks, off };

QString title(const Sync& sync) {
    switch (sync) {
    case Sync::route:
        return "Route";
    case Sync::marks:
        return "Marks";
    // Breaking out to the return below the switch gives every path a result, even a value outside
    // the enumerators.
    case Sync::off:
        break;
    }
    return "Off";
}

// One entry per segment in order, so a comparison also pins the number of segments and shows two
// checked at once, which a selected index could not.
std::vector<bool> checkedSegments(const SegmentedControl& control) {
    std::vector<bool> checked;
    for (int i = 0; i < control.count(); ++i) checked.push_back(control.segment(i)->isChecked());
    return checked;
}

// The picker bound to a value as the views bind it: the owner shows the value and writes back clicks.
struct Bound {
    Bound(std::vector<Sync> options) : picker("Sync", std::move(options), title) {
        // The callback captures this, so the Bound has to stay where it was constructed for as
        // long as clicks can arrive.
        picker.onChoose([this](const Sync& chosen) {
            ++writes;
            value = chosen;
            picker.setValue(value);
        });
        picker.resize(300, 30);
        picker.show();
    }
    void show(Sync v) {
        value = v;
        picker.setValue(v);
    }
    SegmentedPicker<Sync> picker;
    // The constructor does not pass this to the picker; the two agree only after show() or a
    // click.
    Sync value = Sync::route;
    // Counts callbacks from the picker only. show() does not touch it, so a rise means the picker
    // reported a choice.
    int writes = 0;
};

TEST(SegmentedPicker, AValueThatIsNoOptionChecksNoSegmentAndAClickChoosesAgain) {
    Bound bound({Sync::route, Sync::marks});
    SegmentedControl& control = *bound.picker.control();
    bound.show(Sync::marks);
    EXPECT_EQ(checkedSegments(control), (std::vector{false, true}));

    // An exclusive group never unchecks its last button by itself.
    bound.show(Sync::off);
    EXPECT_EQ(checkedSegments(control), (std::vector{false, false}));
    EXPECT_EQ(control.selectedIndex(), -1);

    QTest::mouseClick(control.segment(0), Qt::LeftButton);
    // The callback itself calls setValue(), so a count of exactly 1 also shows that setting the
    // value does not report another choice.
    EXPECT_EQ(bound.writes, 1);
    EXPECT_EQ(bound.value, Sync::route);
    EXPECT_EQ(checkedSegments(control), (std::vector{true, false}));
    // Still exclusive after being emptied.
    QTest::mouseClick(control.segment(1), Qt::LeftButton);
    EXPECT_EQ(bound.value, Sync::marks);
    EXPECT_EQ(checkedSegments(control), (std::vector{false, true}));
}

TEST(SegmentedPicker, TheOptionsMayChangeUnderTheValue) {
    Bound bound({Sync::route, Sync::marks});
    SegmentedControl& control = *bound.picker.control();
    bound.show(Sync::off);
    // The button pointers are kept to compare identity after the options change; equal labels
    // alone would not tell a kept button from a rebuilt one.
    QAbstractButton* first = control.segment(0);
    QAbstractButton* second = control.segment(1);

    bound.picker.setOptions({Sync::route, Sync::marks, Sync::off});
    EXPECT_EQ(control.labels(), (QStringList{"Route", "Marks", "Off"}));
    EXPECT_EQ(control.segment(0), first) << "segments that stay keep their buttons";
    EXPECT_EQ(control.segment(1), second);
    EXPECT_EQ(checkedSegments(control), (std::vector{false, false, true})) << "the value is now an option";

    // Marks moves from index 1 to index 0, and the value off loses its segment again, so nothing
    // is checked.
    bound.picker.setOptions({Sync::marks});
    EXPECT_EQ(control.labels(), (QStringList{"Marks"}));
    EXPECT_EQ(checkedSegments(control), (std::vector{false}));
    // Index 0 stood for Route in the earlier lists. A click handler that held on to an old list
    // would write Route here.
    QTest::mouseClick(control.segment(0), Qt::LeftButton);
    EXPECT_EQ(bound.value, Sync::marks) << "a click reads the options as they are now";
}

// Segments share the width equally while each has room for the widest label; narrower, each keeps the room its
// own label asks for (or its bare text, narrower still) and the rest is shared out, so that "Route" is not cut
// where "Off" leaves room to spare.
TEST(SegmentedPicker, SegmentsShareTheWidthEquallyWhileTheWidestLabelFits) {
    Bound bound({Sync::route, Sync::marks, Sync::off});
    SegmentedControl& control = *bound.picker.control();
    int widestLabel = 0;
    int labels = 0;
    for (int i = 0; i < control.count(); ++i) {
        widestLabel = std::max(widestLabel, control.segment(i)->sizeHint().width());
        labels += control.segment(i)->sizeHint().width();
    }
    ASSERT_LT(labels, 3 * widestLabel) << "\"Off\" needs less room than \"Route\"";
    // The widths run from ample to cramped: three times the widest label is the least at which
    // equal shares fit, and the sum of the labels is the least at which each keeps its own. The
    // last two go below that sum or to a small fixed width. 301 does not divide by three, so an
    // equal split has to place a spare pixel, as in 100, 100 and 101.
    for (const int width : {1000, 3 * widestLabel, 301, labels, labels - 10, 90}) {
        SCOPED_TRACE(width);
        control.resize(width, 28);
        int left = 0;
        int narrowest = width;
        int widest = 0;
        for (int i = 0; i < control.count(); ++i) {
            const QRect segment = control.segment(i)->geometry();
            EXPECT_EQ(segment.left(), left) << "no gaps, no overlaps";
            // QRect::right() is the last column inside the rectangle, so the next segment starts
            // one further: left 0 and width 100 give right 99 and a next left of 100.
            left = segment.right() + 1;
            narrowest = std::min(narrowest, segment.width());
            widest = std::max(widest, segment.width());
            if (width >= labels) {
                EXPECT_GE(segment.width(), control.segment(i)->sizeHint().width());
            }
        }
        // With the left edges checked in the loop, this proves that the segments fill the control
        // to its last pixel.
        EXPECT_EQ(left, width);
        if (width >= 3 * widestLabel) {
            // Whole pixels allow a difference of one: 1000 over three segments is 333, 333 and
            // 334.
            EXPECT_LE(widest - narrowest, 1);
        } else {
            EXPECT_GT(control.segment(0)->width(), control.segment(2)->width()) << "Route beside Off";
        }
    }
    // It asks for room for the widest label on every segment.
    EXPECT_EQ(control.sizeHint().width(), 3 * widestLabel);
    EXPECT_LT(control.minimumSizeHint().width(), control.sizeHint().width());
}

TEST(SegmentedPicker, TheCheckedSegmentStandsOutFromTheOthers) {
    struct Row {
        const char* look;
        QPalette palette;
    };
    const Row rows[] = {{"the application's dark palette", Colors::darkPalette()}, {"Qt's own", QPalette()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.look);
        Bound bound({Sync::route, Sync::marks, Sync::off});
        bound.picker.setPalette(row.palette);
        bound.show(Sync::marks);
        SegmentedControl& control = *bound.picker.control();
        // The probe below uses widget coordinates as image pixels, which coincide at a device
        // pixel ratio of 1.
        const QImage image = control.grab().toImage();
        // Beside the label, halfway down: the segment's own face.
        const auto face = [&](int index) {
            const QRect segment = control.segment(index)->geometry();
            return image.pixelColor(segment.left() + 5, segment.center().y());
        };
        // Marks is the middle segment, so the checked face is compared with a neighbour on either
        // side.
        EXPECT_GE(testing::contrastRatio(face(1), face(0)), 2);
        EXPECT_GE(testing::contrastRatio(face(1), face(2)), 2);
        EXPECT_EQ(face(0), face(2));
        // Its label still reads on it.
        EXPECT_GE(testing::contrastRatio(face(1), row.palette.color(QPalette::HighlightedText)), 3);
    }
}

}  // namespace
}  // namespace quarrow::app
