/*
 * Pushes frames into a PlayerView through its frame sink and reads back the painted pixels, the
 * picture rectangle and the frame it holds. Frames often come from a second thread that is joined
 * before the checks; the paint itself follows in the main thread's event loop, so tests wait on
 * PaintCounter. Further tests swap players, let the sink outlive its view, and hover to reveal the
 * controls. The last one seeks a real camera clip through a player instead of using painted
 * frames.
 */
#include "Support/Views/PlayerView.h"

#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"
#include "Support/Fixtures.h"
#include "Support/PlayerControls.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quarrow::app {
namespace {

using testing::waitFor;

// A frame whose top half is `top` and bottom half `bottom`, written as the engine writes pixels: blue,
// green, red, alpha.
std::shared_ptr<const media::VideoFrame> twoToneFrame(media::Size size, QColor top, QColor bottom) {
    // The pool handle is a temporary that ends with this statement, so the frame has to stay
    // usable without it.
    std::shared_ptr<media::VideoFrame> frame = media::VideoFramePool::make(size)->acquire();
    for (int y = 0; y < size.height; ++y) {
        // Integer division gives an odd height its extra row at the bottom: of 9 rows, 4 are top
        // and 5 are bottom.
        const QColor color = y < size.height / 2 ? top : bottom;
        // The row pointer is fetched anew for each y, so nothing here assumes that rows follow
        // each other without padding.
        std::uint8_t* row = frame->mutableRow(y);
        for (int x = 0; x < size.width; ++x) {
            row[4 * x + 0] = static_cast<std::uint8_t>(color.blue());
            row[4 * x + 1] = static_cast<std::uint8_t>(color.green());
            row[4 * x + 2] = static_cast<std::uint8_t>(color.red());
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

// Counts the paints a widget gets.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets the event go on to the widget, so counting a paint does not
        // suppress it.
        return false;
    }
};

// A player without an item whose frames go to `view`.
std::shared_ptr<media::Player> playerFor(const PlayerView& view) {
    // The sink is wired in when the player is built. This does not make it the view's player; a
    // test that needs that calls setPlayer itself.
    media::Player::Options options;
    options.frameSink = view.frameSink();
    return std::make_shared<media::Player>(std::move(options));
}

struct ShownView {
    ShownView() {
        view.resize(400, 300);
        view.show();
        // EXPECT instead of ASSERT, because a failing ASSERT returns from its function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        waitFor([&] { return counter.paints > 0; });
        QApplication::processEvents();
        // Dropping the paints of the first showing makes a later count above zero mean a paint
        // caused by the test.
        counter.paints = 0;
    }
    PlayerView view;
    // Declared after the view because it installs itself on it while being built; members are
    // initialised in this order and destroyed in reverse.
    PaintCounter counter{&view};
};

const QColor kOrange(0xe0, 0x80, 0x20);
const QColor kTeal(0x10, 0x90, 0xa0);

// Allows 2 steps per channel for rounding while the picture is scaled. Alpha is not compared.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

TEST(PlayerView, AFrameFromAnotherThreadIsPaintedFittedOnBlack) {
    struct Row {
        const char* what;
        media::Size frame;
        QRect picture;  // where it must land in the 400 × 300 view
    };
    // The first row scales by 400 / 160 = 2.5 to 400 × 225 and leaves 75 rows for the bars, 37
    // above and 38 below. The second scales by 300 / 160 = 1.875, so 90 becomes 168.75, rounded to
    // 169, with 115 columns on the left.
    const Row rows[] = {
        {"wide frame: bars above and below", {160, 90}, {0, 37, 400, 225}},
        {"tall frame: bars at the sides", {90, 160}, {115, 0, 169, 300}},
        {"the view's own shape: no bars", {800, 600}, {0, 0, 400, 300}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ShownView shown;
        const media::Player::FrameSink sink = shown.view.frameSink();
        // Joining at once keeps the references captured by the lambda valid and ensures the frame
        // is handed over before the wait starts.
        std::thread([&] { sink(twoToneFrame(row.frame, kOrange, kTeal)); }).join();
        ASSERT_TRUE(waitFor([&] { return shown.counter.paints > 0; }));
        EXPECT_EQ(shown.view.pictureRect(), QRectF(row.picture));

        const QImage image = shown.view.grab().toImage();
        // The positions below are in view units, which match image pixels only when the grab has
        // one pixel per unit.
        ASSERT_EQ(image.size(), QSize(400, 300));
        const QRect& p = row.picture;
        const int middle = p.center().x();
        // A quarter and three quarters of the height lie well away from the seam, where scaling
        // may mix the two colours.
        EXPECT_TRUE(near(image.pixelColor(middle, p.top() + p.height() / 4), kOrange)) << "top half on top";
        EXPECT_TRUE(near(image.pixelColor(middle, p.top() + 3 * p.height() / 4), kTeal));
        EXPECT_TRUE(near(image.pixelColor(p.left(), p.top()), kOrange)) << "the picture reaches its corner";
        EXPECT_TRUE(near(image.pixelColor(p.right(), p.bottom()), kTeal));
        if (p.top() > 0) {
            EXPECT_EQ(image.pixelColor(middle, p.top() - 1), QColor(Qt::black));
            EXPECT_EQ(image.pixelColor(middle, p.bottom() + 1), QColor(Qt::black));
        }
        if (p.left() > 0) {
            EXPECT_EQ(image.pixelColor(p.left() - 1, p.center().y()), QColor(Qt::black));
            EXPECT_EQ(image.pixelColor(p.right() + 1, p.center().y()), QColor(Qt::black));
        }
    }
}

TEST(PlayerView, AFrameIsScaledToTheViewWhereItIsHandedOverAndARedrawAfterAResizeStillFitsIt) {
    ShownView shown;
    const media::Player::FrameSink sink = shown.view.frameSink();
    std::thread([&] { sink(twoToneFrame({800, 450}, kOrange, kTeal)); }).join();
    ASSERT_TRUE(waitFor([&] { return shown.counter.paints > 0; }));
    // The frame is 800 × 450, so this shows that what gets drawn has already been halved to the
    // picture's size.
    EXPECT_EQ(shown.view.drawnSizeForTesting(), QSize(400, 225));

    // Resized while the frame stays: it is drawn fitted to the new size until a frame of that size comes.
    shown.view.resize(200, 300);
    // Samples one pixel inside the top and bottom edges, where the rounded fit cannot blend in the
    // bars, and one pixel outside, which must be pure black.
    const auto fits = [&](QRect picture) {
        const QImage image = shown.view.grab().toImage();
        return near(image.pixelColor(picture.center().x(), picture.top() + 1), kOrange) &&
               near(image.pixelColor(picture.center().x(), picture.bottom() - 1), kTeal) &&
               image.pixelColor(picture.center().x(), picture.top() - 1) == QColor(Qt::black) &&
               image.pixelColor(picture.center().x(), picture.bottom() + 1) == QColor(Qt::black);
    };
    // 800 × 450 at a width of 200 is 112.5 high, rounded to 113; of the remaining 187 rows, 93 lie
    // above.
    EXPECT_EQ(shown.view.pictureRect(), QRectF(0, 93, 200, 113));
    EXPECT_TRUE(fits({0, 93, 200, 113}));
    std::thread([&] { sink(twoToneFrame({800, 450}, kOrange, kTeal)); }).join();
    // No events run between the join and this check, so the scaling to the new size cannot have
    // waited for a later paint.
    EXPECT_EQ(shown.view.drawnSizeForTesting(), QSize(200, 113));
    EXPECT_TRUE(fits({0, 93, 200, 113}));
}

TEST(PlayerView, ManyFramesBetweenPaintsGiveOnePaintOfTheNewest) {
    ShownView shown;
    const media::Player::FrameSink sink = shown.view.frameSink();
    std::shared_ptr<const media::VideoFrame> last;
    // The main thread is blocked in join while all 200 frames arrive, so none of them can be
    // painted in between.
    std::thread([&] {
        for (int i = 0; i < 200; ++i) {
            const QColor color(i, 255 - i, 40);
            auto frame = twoToneFrame({64, 36}, color, color);
            // Kept so that the view can be checked for holding this very frame, by pointer and not
            // by colour alone.
            if (i == 199) last = frame;
            sink(std::move(frame));
        }
    }).join();
    ASSERT_TRUE(waitFor([&] { return shown.counter.paints > 0; }));
    QApplication::processEvents();
    QApplication::processEvents();
    // Two rather than one leaves room for a repaint that the window system asks for on its own.
    EXPECT_LE(shown.counter.paints, 2) << "frames coalesce into one repaint";
    EXPECT_EQ(shown.view.currentFrame(), last);
    // The last pass of the loop has i = 199, which gives (199, 255 - 199, 40) = (199, 56, 40).
    EXPECT_TRUE(near(shown.view.grab().toImage().pixelColor(200, 150), QColor(199, 56, 40)));
}

TEST(PlayerView, TheSamePlayerKeepsThePictureAndAnotherReplacesIt) {
    ShownView shown;
    const auto first = playerFor(shown.view);
    const auto second = playerFor(shown.view);
    shown.view.setPlayer(first);
    // Called on the main thread; currentFrame must return the frame right away, without any events
    // being processed.
    shown.view.frameSink()(twoToneFrame({16, 9}, kOrange, kOrange));
    const auto frame = shown.view.currentFrame();
    ASSERT_NE(frame, nullptr);
    shown.view.setPlayer(first);
    EXPECT_EQ(shown.view.currentFrame(), frame);
    shown.view.setPlayer(second);
    EXPECT_EQ(shown.view.currentFrame(), nullptr);
    EXPECT_EQ(shown.view.grab().toImage().pixelColor(200, 150), QColor(Qt::black));
}

TEST(PlayerView, FramesAfterTheViewIsGoneAreDropped) {
    media::Player::FrameSink sink;
    // Weak, so that the test itself does not keep the frame alive and expiry tells whether anyone
    // else does.
    std::weak_ptr<const media::VideoFrame> shown;
    {
        PlayerView view;
        sink = view.frameSink();
        auto frame = twoToneFrame({16, 9}, kOrange, kOrange);
        shown = frame;
        // Moving gives up the test's last strong reference; from here on the frame lives only if
        // the view's side holds it.
        sink(std::move(frame));
        EXPECT_FALSE(shown.expired()) << "the view holds the frame it shows";
    }
    EXPECT_TRUE(shown.expired()) << "the frame goes with the view";
    // The player may still be running: its next frames are let go at once, and nothing is delivered.
    std::weak_ptr<const media::VideoFrame> late;
    std::thread([&] {
        auto frame = twoToneFrame({16, 9}, kTeal, kTeal);
        late = frame;
        sink(std::move(frame));
    }).join();
    EXPECT_TRUE(late.expired()) << "no frame is kept for a view that is gone";
    // A delivery still queued for the destroyed view would run here.
    QApplication::processEvents();
}

TEST(PlayerView, ControlsShowOnHoverOnlyWithAPlayerAndWithoutAnEditingOverlay) {
    ShownView shown;
    // The slider stands for the controls as a whole: its visibility is what the hover checks look
    // at.
    auto* scrubber = shown.view.findChild<QSlider*>();
    ASSERT_NE(scrubber, nullptr);
    const auto hover = [&] {
        // Sent straight to the view, so the outcome does not depend on where the real pointer is.
        QEnterEvent enter(QPointF(200, 150), QPointF(200, 150), QPointF(200, 150));
        QApplication::sendEvent(&shown.view, &enter);
    };
    const auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&shown.view, &event);
    };
    hover();
    EXPECT_FALSE(scrubber->isVisible()) << "nothing to steer without a player";
    leave();

    shown.view.setPlayer(playerFor(shown.view));
    hover();
    EXPECT_TRUE(scrubber->isVisible());
    leave();
    EXPECT_FALSE(scrubber->isVisible());

    shown.view.setEditingOverlay(true);
    hover();
    EXPECT_FALSE(scrubber->isVisible()) << "the overlay takes the pointer";
    // No leave is sent before the next hover, so a second enter in a row has to bring the controls
    // back.
    shown.view.setEditingOverlay(false);
    hover();
    EXPECT_TRUE(scrubber->isVisible());
}

TEST(PlayerView, ShowsACameraChapterWhereItsPlayerStandsWithItsTime) {
    const auto ride = Ride::load({quarrow::testing::sharedFixture("camera/max-heromode.mp4")});
    OverlayConfig overlay;
    overlay.widgets.clear();
    const BuiltComposition built =
        CompositionFactory::single(ride, 0, ride->duration(), overlay, ride->naturalSize(), std::nullopt, {},
                                   Framing::centered(), {}, std::nullopt, {}, std::nullopt);
    ShownView shown;
    const auto player = playerFor(shown.view);
    player->replaceCurrentItem(built.makePlayerItem());
    shown.view.setPlayer(player);
    // Shared and atomic because the seek may finish on another thread, or after a failed ASSERT
    // has already left the test; the callback's copy keeps the flag alive.
    auto seeked = std::make_shared<std::atomic<bool>>(false);
    player->seek(media::MediaTime(5, 1), [seeked](bool done) { *seeked = done; });
    // Waits for both: the completed seek alone does not show that a frame has reached the view.
    ASSERT_TRUE(waitFor([&] { return seeked->load() && shown.view.currentFrame(); }));
    ASSERT_TRUE(waitFor([&] { return shown.counter.paints > 0; }));

    // 848 × 480 in 400 × 300: 400 × 226, bars of 37 above and below.
    EXPECT_EQ(shown.view.pictureRect(), QRectF(0, 37, 400, 226));
    const QImage image = shown.view.grab().toImage();
    // Rows 37 to 262 hold the picture, so 36 and 263 are the nearest rows of the bars.
    EXPECT_EQ(image.pixelColor(200, 36), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(200, 263), QColor(Qt::black));
    // The picture itself: sky above pavement, nothing flat or black.
    int lightest = 0;
    int darkest = 255;
    for (int y = 40; y < 260; y += 20) {
        for (int x = 10; x < 400; x += 40) {
            const int value = image.pixelColor(x, y).value();
            lightest = std::max(lightest, value);
            darkest = std::min(darkest, value);
        }
    }
    EXPECT_GT(lightest - darkest, 100);

    QEnterEvent enter(QPointF(200, 150), QPointF(200, 150), QPointF(200, 150));
    QApplication::sendEvent(&shown.view, &enter);
    const auto* scrubber = shown.view.findChild<QSlider*>();
    ASSERT_NE(scrubber, nullptr);
    // The slider counts milliseconds: the seek to 5 / 1 seconds gives 5000.
    EXPECT_EQ(scrubber->value(), 5000);
    EXPECT_EQ(scrubber->maximum(), scrubberMaximum(player->endTime()));
    bool timeShown = false;
    for (const QLabel* label : shown.view.findChildren<QLabel*>()) timeShown |= label->text() == "0:05 / 0:10";
    EXPECT_TRUE(timeShown);
}

}  // namespace
}  // namespace quarrow::app
