/*
 * Shows the playhead's clock and frame, the playback buttons and the filmstrip's zoom controls in
 * three alternative layouts held by a FittingRow. The controls act on the session or its viewport
 * and not on each other. Observers of the session, the viewport and the ride item then call
 * `refresh`, which writes the current state into all three layouts, whether on screen or not.
 */
#include "RideEditor/Views/TransportBar.h"

#include "ApplicationModel/RideItem.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/TransportMath.h"
#include "Support/Views/BarButton.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FittingRow.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace quarrow::app {

namespace {

// The slider counts in whole steps while the zoom position is a fraction, so 0.25 stands at step
// 250 and step 500 is passed on as 0.5.
constexpr int kSliderSteps = 1000;

}  // namespace

TransportBar::TransportBar(EditorSession& session, QWidget* parent)
    : QWidget(parent), session_(session), row_(new FittingRow(this)) {
    auto* outer = new QVBoxLayout(this);
    const int side = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    outer->setContentsMargins(side, 8, side, 2);
    outer->addWidget(row_);
    // Sized before the loop, because `makeVariant` fills the entries through references into the
    // vector. `refresh` uses the widgets of every entry without testing them, the slider excepted,
    // so it can run only once all three are made.
    variants_.resize(3);
    std::array<QWidget*, 3> made{};
    for (int kind = 0; kind < 3; ++kind) made[static_cast<std::size_t>(kind)] = makeVariant(kind);
    // The readouts take their texts before the row measures the variants: a variant that was never shown
    // does not pass its labels' new widths on, and the row would keep too small a minimum.
    refresh();
    for (QWidget* variant : made) row_->addVariant(variant);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // All three sources lead to the same `refresh`, which reads everything anew, so the order in
    // which notices arrive does not matter.
    observe(&session_, {EditorSession::Field::playhead, EditorSession::Field::playing}, this, [this] { refresh(); });
    observe(&session_.viewport(), {TrimViewport::Field::span, TrimViewport::Field::start}, this, [this] { refresh(); });
    observe(session_.item().get(), {RideItem::Field::ride, RideItem::Field::clipStart, RideItem::Field::clipEnd}, this,
            [this] { refresh(); });
}

int TransportBar::variant() const { return row_->currentIndex(); }

// Kinds 0 and 1 put everything on one line, 0 with the slider and wider gaps; kind 2 sets the
// transport buttons on a second line. The carrier has no parent here; the constructor passes it to
// the row.
QWidget* TransportBar::makeVariant(int kind) {
    auto* carrier = new QWidget;
    Variant& parts = variants_[static_cast<std::size_t>(kind)];
    if (kind < 2) {
        auto* line = new QHBoxLayout(carrier);
        line->setContentsMargins(0, 0, 0, 0);
        const int gap = kind == 0 ? 16 : 12;
        const int least = kind == 0 ? 8 : 4;
        line->setSpacing(gap);
        line->addWidget(makeReadout(parts, carrier));
        bars::addFlexibleSpace(line, least);
        line->addWidget(makeTransport(parts, carrier));
        bars::addFlexibleSpace(line, least);
        line->addWidget(makeZoom(parts, kind == 0, carrier));
    } else {
        auto* rows = new QVBoxLayout(carrier);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        first->addWidget(makeReadout(parts, carrier));
        bars::addFlexibleSpace(first, 4);
        first->addWidget(makeZoom(parts, false, carrier));
        rows->addLayout(first);
        rows->addWidget(makeTransport(parts, carrier), 0, Qt::AlignHCenter);
    }
    return carrier;
}

QWidget* TransportBar::makeReadout(Variant& parts, QWidget* parent) {
    auto* readout = new QWidget(parent);
    auto* line = new QHBoxLayout(readout);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    parts.clock = new QLabel(readout);
    QFont clockFont = styledFont(TextStyle::title3);
    clockFont.setWeight(QFont::Medium);
    parts.clock->setFont(clockFont);
    parts.frame = new QLabel(readout);
    parts.frame->setFont(styledFont(TextStyle::caption));
    Colors::dimText(parts.frame);
    // The two labels differ in font size; aligning their baselines lets the clock and the frame
    // read as one line.
    line->addWidget(parts.clock, 0, Qt::AlignBaseline);
    line->addWidget(parts.frame, 0, Qt::AlignBaseline);
    // The readout keeps to its size hint, so spare width goes to the flexible space beside it.
    readout->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    parts.readout = readout;
    return readout;
}

QWidget* TransportBar::makeTransport(Variant& parts, QWidget* carrier) {
    auto* group = new QWidget(carrier);
    auto* line = new QHBoxLayout(group);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    // The handlers copy this pointer, so the session must outlive the bar, as the `session_`
    // reference already requires.
    EditorSession* session = &session_;
    // `add` captures locals by reference and is called only before the function returns. The
    // action is copied into the connection and must therefore capture by value.
    const auto add = [&](std::string_view symbol, int size, const char* help, QKeySequence keys, auto action) {
        auto* button = bars::iconButton(symbol, size, tr(help), group);
        connect(button, &QToolButton::clicked, this, action);
        bars::bindKeys(button, keys, this);
        line->addWidget(button);
        return button;
    };
    // The clip is read at the click and not when the button is made, so the jump follows a trim
    // made since.
    add("backward.end.fill", 14, "Go to the clip's In point (Shift+I)", QKeySequence(Qt::SHIFT | Qt::Key_I),
        [session] { session->goTo(session->item()->clip().lower); });
    add("gobackward", 14, "Back 1 second (Shift+Left); Alt+Left for 10 seconds", QKeySequence(Qt::SHIFT | Qt::Key_Left),
        [session] { session->nudge(-1); });
    add("backward.frame.fill", 14, "Previous frame (Left)", QKeySequence(Qt::Key_Left),
        [session] { session->step(-1); });
    parts.play =
        add("play.fill", 17, "Play / pause (Space)", QKeySequence(Qt::Key_Space), [session] { session->togglePlay(); });
    // A fixed width keeps the neighbouring buttons in place when `refresh` swaps the play and
    // pause icons.
    parts.play->setFixedWidth(34);
    add("forward.frame.fill", 14, "Next frame (Right)", QKeySequence(Qt::Key_Right), [session] { session->step(1); });
    add("goforward", 14, "Forward 1 second (Shift+Right); Alt+Right for 10 seconds",
        QKeySequence(Qt::SHIFT | Qt::Key_Right), [session] { session->nudge(1); });
    add("forward.end.fill", 14, "Go to the clip's Out point (Shift+O)", QKeySequence(Qt::SHIFT | Qt::Key_O),
        [session] { session->goTo(session->item()->clip().upper); });
    // The 10-second jumps have no control of their own; they follow the variant on screen.
    bars::bindHiddenKeys(carrier, QKeySequence(Qt::ALT | Qt::Key_Left), this, [session] { session->nudge(-10); });
    bars::bindHiddenKeys(carrier, QKeySequence(Qt::ALT | Qt::Key_Right), this, [session] { session->nudge(10); });
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return group;
}

// Without `slider` the entry's slider pointer stays unset, which `refresh` tests before using it.
// The buttons exist in each variant.
QWidget* TransportBar::makeZoom(Variant& parts, bool slider, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* line = new QHBoxLayout(group);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    const auto add = [&](std::string_view symbol, const char* help, QKeySequence keys, auto action) {
        auto* button = bars::iconButton(symbol, 14, tr(help), group);
        connect(button, &QToolButton::clicked, this, action);
        bars::bindKeys(button, keys, this);
        line->addWidget(button);
        return button;
    };
    parts.zoomOut = add("minus.magnifyingglass", "Zoom out (Ctrl+−)", QKeySequence(Qt::CTRL | Qt::Key_Minus),
                        [this] { zoomBy(1.6); });
    if (slider) {
        parts.slider = new QSlider(Qt::Horizontal, group);
        parts.slider->setRange(0, kSliderSteps);
        parts.slider->setFixedWidth(110);
        parts.slider->setFocusPolicy(Qt::NoFocus);
        parts.slider->setToolTip(tr("Zoom the filmstrip — from the whole ride down to a few seconds"));
        connect(parts.slider, &QSlider::valueChanged, this, [this](int value) {
            // Read at each change, so the handler works with the duration of the moment. The test
            // below is written as a negation so that a duration that is not a number also resets
            // the slider.
            const double duration = session_.duration();
            transport::slide(session_.viewport(), static_cast<double>(value) / kSliderSteps, anchor(), duration);
            // A ride of 3 s or less does not zoom: the slider goes back to the whole ride.
            if (!(duration > 3)) refresh();
        });
        line->addWidget(parts.slider);
    }
    parts.zoomIn = add("plus.magnifyingglass", "Zoom in (Ctrl+=)", QKeySequence(Qt::CTRL | Qt::Key_Equal),
                       [this] { zoomBy(1 / 1.6); });
    auto* divider = new QFrame(group);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    line->addSpacing(2);
    line->addWidget(divider);
    line->addSpacing(2);
    add("arrow.left.and.line.vertical.and.arrow.right", "Zoom to the clip (Z)", QKeySequence(Qt::Key_Z),
        [this] { session_.viewport().fit(session_.item()->clip(), session_.duration()); });
    // An absent span stands for the whole ride, whatever its length; `refresh` disables the button
    // while that is already so.
    parts.wholeRide =
        add("arrow.down.right.and.arrow.up.left", "Show the whole ride (Shift+Z)", QKeySequence(Qt::SHIFT | Qt::Key_Z),
            [this] { session_.viewport().setSpan(std::nullopt, anchor(), session_.duration()); });
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return group;
}

// The time that zooming works around, which `zoomAnchor` picks from the visible window and the
// playhead. It is worked out for each zoom, since both may have moved.
double TransportBar::anchor() const {
    const double duration = session_.duration();
    return transport::zoomAnchor(session_.viewport().window(duration), session_.playhead());
}

// A factor above 1 widens the span and so zooms out: 10 s times 1.6 is 16 s, and 1 / 1.6 leads
// back to 10 s unless the viewport limits the span. `currentSpan` first turns an absent span into
// a number that can be multiplied.
void TransportBar::zoomBy(double factor) {
    const double duration = session_.duration();
    const double span = transport::currentSpan(session_.viewport().span(), duration);
    session_.viewport().setSpan(span * factor, anchor(), duration);
}

// Works out the values once and then writes them to every variant, so that one coming on screen
// later is already up to date.
void TransportBar::refresh() {
    const double duration = session_.duration();
    const auto& span = session_.viewport().span();
    const auto readout = transport::readout(session_.playhead(), session_.frameRate());
    const QString clock = QString::fromStdString(readout.clock);
    const QString frame = tr("frame %1").arg(readout.frameInSecond);
    const QString help = QString::fromStdString(readout.help);
    const bool playing = session_.isPlaying();
    // Rounded rather than cut: 0.2996 gives step 300, where a bare cast would give 299 and let the
    // slider slip back.
    const int position = static_cast<int>(std::lround(transport::sliderPosition(span, duration) * kSliderSteps));
    for (Variant& parts : variants_) {
        bars::setSteadyText(parts.clock, clock);
        bars::setSteadyText(parts.frame, frame);
        parts.readout->setToolTip(help);
        parts.play->setIcon(Symbols::icon(playing ? "pause.fill" : "play.fill"));
        // Without a span the whole ride is in view, so there is nothing further to zoom out to.
        parts.zoomOut->setEnabled(span.has_value());
        parts.wholeRide->setEnabled(span.has_value());
        parts.zoomIn->setEnabled(transport::canZoomIn(span, duration));
        if (parts.slider) {
            // `setValue` would otherwise emit `valueChanged`, whose handler moves the viewport to
            // the rounded step: a zoom standing at 0.4567 would be pulled to 0.457 merely by being
            // displayed.
            const QSignalBlocker blocker(parts.slider);
            parts.slider->setValue(position);
        }
    }
}

}  // namespace quarrow::app
