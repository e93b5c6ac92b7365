/*
 * Resizes a FittingRow and checks which of its variants is current and which sizes it asks for.
 * Variants are added widest first, and the row settles on the first that fits, or on the last when
 * none does. Most tests share the Row fixture; one builds its own row so that text can change
 * inside a hidden variant. Events have to run between a change and its check, because Qt posts
 * layout requests instead of handling them at once.
 */
#include "Support/Views/FittingRow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

// A variant that asks for a given width.
class Variant final : public QWidget {
public:
    explicit Variant(int width, int height = 24) : width_(width), height_(height) {}
    QSize sizeHint() const override { return {width_, height_}; }
    // Differs from the hint in both directions, so a test can tell the two apart: the narrow
    // variant hints 100 × 52 and has a minimum of 50 × 48.
    QSize minimumSizeHint() const override { return {width_ / 2, height_ - 4}; }
    void ask(int width) {
        width_ = width;
        // Qt does not notice a changed hint by itself; without this call the row would not be told
        // to choose again.
        updateGeometry();
    }

private:
    int width_;
    int height_;
};

struct Row {
    FittingRow row;
    Variant* wide = new Variant(300);
    Variant* middle = new Variant(200);
    Variant* narrow = new Variant(100, 52);  // two rows
    Row() {
        row.addVariant(wide);
        row.addVariant(middle);
        row.addVariant(narrow);
        row.show();
    }
    void widen(int width) {
        row.resize(width, 30);
        QApplication::processEvents();
    }
};

TEST(FittingRow, ShowsTheFirstVariantThatFitsItsWidth) {
    Row fixture;
    struct Case {
        int width;
        int shown;
    };
    // Both sides of each boundary: 300 still fits the 300 variant, 299 falls to the 200 one. 40 is
    // below even the narrowest minimum and still shows the last. The closing 301 jumps straight
    // back from the narrowest to the widest.
    const Case cases[] = {{400, 0}, {300, 0}, {299, 1}, {200, 1}, {199, 2}, {100, 2}, {40, 2}, {301, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        fixture.widen(c.width);
        EXPECT_EQ(fixture.row.currentIndex(), c.shown);
        EXPECT_TRUE(fixture.row.layout()->itemAt(c.shown)->widget()->isVisible());
    }
}

TEST(FittingRow, AsksForTheWidestAndShrinksToTheNarrowest) {
    Row fixture;
    EXPECT_EQ(fixture.row.sizeHint().width(), 300);
    EXPECT_EQ(fixture.row.minimumSizeHint().width(), 50);
}

TEST(FittingRow, IsAsTallAsTheVariantItShows) {
    // A header over a panel gives the room of two rows back when one row fits again.
    Row fixture;
    fixture.widen(100);
    EXPECT_EQ(fixture.row.sizeHint().height(), 52);
    EXPECT_EQ(fixture.row.minimumSizeHint().height(), 48);
    fixture.widen(300);
    EXPECT_EQ(fixture.row.sizeHint().height(), 24);
    EXPECT_EQ(fixture.row.minimumSizeHint().height(), 20);
}

TEST(FittingRow, ChoosesAgainWhenAVariantAsksForAnotherWidth) {
    Row fixture;
    fixture.widen(250);
    EXPECT_EQ(fixture.row.currentIndex(), 1);
    // At 250 a hint of 240 fits and one of 260 does not, so the width of the row itself never has
    // to change.
    fixture.wide->ask(240);
    QApplication::processEvents();
    EXPECT_EQ(fixture.row.currentIndex(), 0);
    fixture.wide->ask(260);
    QApplication::processEvents();
    EXPECT_EQ(fixture.row.currentIndex(), 1);
}

TEST(FittingRow, ChoosesAgainWhenTheContentsOfAHiddenVariantChange) {
    // The full variant is a label whose text shortens while the short variant shows.
    FittingRow row;
    auto* full = new QWidget;
    auto* label = new QLabel(QString(60, u'm'), full);
    (new QHBoxLayout(full))->addWidget(label);
    row.addVariant(full);
    row.addVariant(new Variant(10));
    row.show();
    // Half the label's own hint is too narrow for sixty letters, yet ample for the single one set
    // below.
    row.resize(label->sizeHint().width() / 2, 30);
    QApplication::processEvents();
    ASSERT_EQ(row.currentIndex(), 1);
    label->setText("m");
    QApplication::processEvents();
    // The second pass picks up events posted while the first was being handled.
    QApplication::processEvents();
    EXPECT_EQ(row.currentIndex(), 0);
}

}  // namespace
}  // namespace quarrow::app
