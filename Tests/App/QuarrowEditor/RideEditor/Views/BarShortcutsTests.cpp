/*
 * Presses the keys of the transport and clip bars in a shown window and checks what they do to the
 * session, the clip and the timeline. Bars builds the model, the session and both bars in a known
 * state, keys lists the shortcuts with checks that rely on that state, and firings counts the
 * triggers around one press. Count and effect are checked together, because a toggle fired twice
 * can look like no press at all. Further tests cover a selected clip, disabled actions and typing
 * in a text field.
 */
#include "RideEditor/EditorSession.h"

#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/TimelineSet.h"
#include "RideEditor/Views/ClipBar.h"
#include "RideEditor/Views/TransportBar.h"
#include "Support/ModelSamples.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace quarrow::app {
namespace {

using testing::ModelFixture;

// A 60 s ride with In–Out 10–20, the playhead at 30 and the strip zoomed to 20 s, in a shown, active
// window holding both bars (as the panel does) at a given width.
struct Bars {
    // The values expected in keys() follow from the state set here; the zoom is centred on the
    // playhead, so the strip shows 20 … 40. The window is the Qt parent of both bars and the field
    // and deletes them, so the raw pointers own nothing.
    explicit Bars(int width) {
        item->setClip(10, 20);
        session.setPlayhead(30);
        session.viewport().setSpan(20, 30, 60);
        auto* layout = new QVBoxLayout(&window);
        transport = new TransportBar(session, &window);
        clipBar = new ClipBar(session, &window);
        field = new QLineEdit(&window);
        layout->addWidget(transport);
        layout->addWidget(clipBar);
        layout->addWidget(field);
        window.resize(width, 400);
        window.show();
        window.activateWindow();
        // Window shortcuts work only in the active window, so no key may be sent before this. It
        // is an EXPECT because gtest's ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Keeps the focus off the line edit, which would take the letter keys as text.
        window.setFocus();
    }

    /// How often the shortcuts of `keys` fired, counted over every bar action bound to them.
    int firings(const QKeySequence& keys, const std::function<void()>& press) {
        // Two enabled actions sharing a shortcut are ambiguous to Qt, which then triggers neither,
        // so such a clash shows up as 0 rather than 2.
        int fired = 0;
        std::vector<QMetaObject::Connection> connections;
        for (QWidget* bar : {static_cast<QWidget*>(transport), static_cast<QWidget*>(clipBar)}) {
            for (QAction* action : bar->actions()) {
                if (action->shortcut() == keys) {
                    connections.push_back(QObject::connect(action, &QAction::triggered, [&] { ++fired; }));
                }
            }
        }
        press();
        // The lambdas refer to the local counter, so they must be gone before this function
        // returns.
        for (const auto& connection : connections) QObject::disconnect(connection);
        return fired;
    }

    // The order of these members matters: session is built from fixture and item, and window,
    // declared after session, is destroyed before it together with the bars that were built on it.
    ModelFixture fixture;
    std::shared_ptr<RideItem> item = fixture.addRide(60);
    EditorSession session{fixture.model, item, nullptr};
    QWidget window;
    TransportBar* transport = nullptr;
    ClipBar* clipBar = nullptr;
    QLineEdit* field = nullptr;
};

struct Key {
    const char* what;
    QKeyCombination keys;
    std::function<void(Bars&)> check;  // the effect of exactly one firing
};

std::vector<Key> keys() {
    // The wanted value is captured by copy because the check runs after this function has
    // returned. The tolerance absorbs rounding in sums such as 30 + 1.0 / 30.
    const auto playheadAt = [](double want) {
        return [want](Bars& b) { EXPECT_NEAR(b.session.playhead(), want, 1e-9); };
    };
    const auto spanIs = [](std::optional<double> want) {
        return [want](Bars& b) {
            // Ends the check here if one side has no value, so that an empty optional is not
            // dereferenced below.
            ASSERT_EQ(b.session.viewport().span().has_value(), want.has_value());
            if (want) {
                EXPECT_NEAR(*b.session.viewport().span(), *want, 1e-9);
            }
        };
    };
    // A zoom step is a factor of 1.6: 20 × 1.6 = 32 and 20 / 1.6 = 12.5. A frame step is 1/30 s,
    // so the previous frame from 30 is 29 + 29/30. Shift+A with nothing selected is still expected
    // to fire once; it just adds nothing.
    return {
        {"Set In", Qt::Key_I, [](Bars& b) { EXPECT_EQ(b.item->clipStart(), 19); }},  // 1 s before Out
        {"Set Out", Qt::Key_O, [](Bars& b) { EXPECT_EQ(b.item->clipEnd(), 30); }},
        {"Play clip", Qt::ShiftModifier | Qt::Key_Space, playheadAt(10)},
        {"Add", Qt::Key_A, [](Bars& b) { EXPECT_EQ(b.fixture.model.timeline().size(), 1u); }},
        {"Add after selected, nothing selected", Qt::ShiftModifier | Qt::Key_A,
         [](Bars& b) { EXPECT_TRUE(b.fixture.model.timeline().empty()); }},
        {"Go to In", Qt::ShiftModifier | Qt::Key_I, playheadAt(10)},
        {"Go to Out", Qt::ShiftModifier | Qt::Key_O, playheadAt(20)},
        {"Back 1 s", Qt::ShiftModifier | Qt::Key_Left, playheadAt(29)},
        {"Forward 1 s", Qt::ShiftModifier | Qt::Key_Right, playheadAt(31)},
        {"Previous frame", Qt::Key_Left, playheadAt(29 + 29.0 / 30)},
        {"Next frame", Qt::Key_Right, playheadAt(30 + 1.0 / 30)},
        {"Back 10 s", Qt::AltModifier | Qt::Key_Left, playheadAt(20)},
        {"Forward 10 s", Qt::AltModifier | Qt::Key_Right, playheadAt(40)},
        {"Play / pause", Qt::Key_Space, [](Bars&) {}},  // no player here: only the count tells
        {"Zoom out", Qt::ControlModifier | Qt::Key_Minus, spanIs(32)},
        {"Zoom in", Qt::ControlModifier | Qt::Key_Equal, spanIs(12.5)},
        {"Zoom to the clip", Qt::Key_Z,
         [](Bars& b) { EXPECT_NE(b.session.viewport().span(), std::optional<double>(20)); }},
        {"Whole ride", Qt::ShiftModifier | Qt::Key_Z, spanIs(std::nullopt)},
    };
}

TEST(BarShortcuts, EveryKeyFiresOnceInEveryLayout) {
    struct Width {
        int pixels;
        int transportVariant;
        int clipVariant;
    };
    // The widths are picked to bring out variants 0 and 2 of both bars. The ASSERTs below stop the
    // test if a width no longer gives its variant, since the keys would then be tried in a
    // different layout than intended.
    for (const Width width : {Width{1600, 0, 0}, Width{360, 2, 2}}) {
        for (const Key& key : keys()) {
            SCOPED_TRACE(std::to_string(width.pixels) + " px: " + key.what);
            // A new set for each key, because a press alters the clip, playhead, zoom or timeline
            // and the checks count from the starting state.
            Bars bars(width.pixels);
            ASSERT_EQ(bars.transport->variant(), width.transportVariant);
            ASSERT_EQ(bars.clipBar->variant(), width.clipVariant);
            const int fired = bars.firings(QKeySequence(key.keys), [&] {
                QTest::keyClick(&bars.window, key.keys.key(), key.keys.keyboardModifiers());
            });
            EXPECT_EQ(fired, 1);
            key.check(bars);
        }
    }
}

// The timeline starts as the session's ride, then the other, with the first selected. Adding after
// the selection gives ride, ride, other; adding at the end would give ride, other, ride and fail
// at index 1.
TEST(BarShortcuts, ShiftAAddsAfterTheSelectedClipOnlyWithOne) {
    Bars bars(1600);
    auto other = bars.fixture.addRide(30);
    TimelineSet::of(bars.fixture.model).addToTimeline(bars.item, false);
    TimelineSet::of(bars.fixture.model).addToTimeline(other, false);
    bars.fixture.model.setSelectedClipID(bars.fixture.model.timeline().front().id);
    QTest::keyClick(&bars.window, Qt::Key_A, Qt::ShiftModifier);
    ASSERT_EQ(bars.fixture.model.timeline().size(), 3u);
    EXPECT_EQ(bars.fixture.model.timeline()[1].sourceID, bars.item->id());
    EXPECT_EQ(bars.fixture.model.timeline()[2].sourceID, other->id());
}

// With the whole ride shown, zooming out and showing the whole ride have nothing to do. The count
// of 0 is stricter than the unchanged span, which an action that fired without effect would leave
// as well.
TEST(BarShortcuts, DisabledZoomKeysDoNothing) {
    Bars bars(1600);
    bars.session.viewport().setSpan(std::nullopt);
    for (const QKeyCombination key :
         {QKeyCombination(Qt::ControlModifier | Qt::Key_Minus), QKeyCombination(Qt::ShiftModifier | Qt::Key_Z)}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        EXPECT_EQ(
            bars.firings(QKeySequence(key), [&] { QTest::keyClick(&bars.window, key.key(), key.keyboardModifiers()); }),
            0);
        EXPECT_FALSE(bars.session.viewport().span());
    }
}

// The text contains i, o, a, z and spaces, which are shortcuts of the bars when pressed alone. It
// has to arrive whole, so no key was taken from the field, and the clip, timeline and zoom must
// stay as Bars set them.
TEST(BarShortcuts, TypingInATextFieldSetsNoInOrOut) {
    Bars bars(1600);
    bars.field->setFocus();
    QTest::keyClicks(bars.field, "io a z");
    EXPECT_EQ(bars.field->text(), "io a z");
    EXPECT_EQ(bars.item->clipStart(), 10);
    EXPECT_EQ(bars.item->clipEnd(), 20);
    EXPECT_TRUE(bars.fixture.model.timeline().empty());
    EXPECT_EQ(bars.session.viewport().span(), std::optional<double>(20));
}

}  // namespace
}  // namespace quarrow::app
