/*
 * Draws a song's loudness as bars with a frame over the part that plays, and turns a drag into
 * proposed starts. The canvas paints and handles the mouse; the outer widget adds the two times
 * and passes the canvas's callback on as a signal. A drag does not move the frame itself: the
 * start goes out through onStart and startChosen, and the frame follows when setWindow comes back
 * with a value.
 */
#include "TimelineWorkspace/Views/MusicWaveform.h"

#include "QuarrowKit/Core/TimeFormat.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"
#include "TimelineWorkspace/MusicSectionRules.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <utility>

namespace quarrow::app {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

/// The strip itself: the bars, the window and the drag.
class WaveformCanvas final : public QWidget {
public:
    explicit WaveformCanvas(QWidget* parent) : QWidget(parent) {
        setFixedHeight(MusicWaveform::kStripHeight);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::OpenHandCursor);
    }

    // Gathers the present width, song length and window into the one value that both painting and
    // dragging compute from, so the frame on screen and the mouse use the same geometry.
    WaveformStrip strip() const { return {static_cast<double>(width()), duration_, start_, length_}; }

    void setSong(std::vector<float> envelope, double duration) {
        // The host may hand over the same song again with each change of a setting. Comparing the
        // envelopes keeps the computed peaks in that case.
        if (envelope != envelope_) {
            envelope_ = std::move(envelope);
            peaks_.clear();
            // No bar count is expected to be -1, so the next paint computes the peaks anew even at
            // an unchanged width.
            peakCount_ = -1;
        }
        duration_ = duration;
        update();
    }
    void setWindow(double start, double length) {
        start_ = start;
        length_ = length;
        update();
    }
    double start() const { return start_; }
    double duration() const { return duration_; }

    std::function<void(double)> onStart;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const WaveformStrip shape = strip();
        // The peaks change only with the song or the strip's width, never while the window is dragged.
        if (const int count = waveformBarCount(width()); count != peakCount_) {
            peaks_ = waveformPeaks(envelope_, count);
            peakCount_ = count;
        }
        const QColor accent = Colors::accent(palette());
        QColor quiet = Colors::secondary(palette());
        quiet.setAlphaF(quiet.alphaF() * 0.4f);
        for (const WaveformBar& bar : waveformBars(peaks_, shape, height())) {
            painter.fillRect(QRectF(bar.x, bar.y, kWaveformBarWidth, bar.height), bar.inWindow ? accent : quiet);
        }
        const WaveformWindow window = waveformWindow(shape);
        constexpr double kBorder = 1.5;
        QPen pen(accent, kBorder);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The border lies inside the window's edge.
        const QRectF frame(window.x + kBorder / 2, kBorder / 2, window.width - kBorder, height() - kBorder);
        painter.drawRoundedRect(frame, 3, 3);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        pressX_ = event->position().x();
        // Ends a drag that may still be open, for instance when its release never arrived, so that
        // the new press does not continue from the old origin.
        drag_.end();
        setCursor(Qt::ClosedHandCursor);
        // A press alone already proposes a start, with a movement of 0, so a click beside the
        // window works without dragging.
        choose(pressX_);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Without an origin no drag is under way, as after a press with another button, and the
        // move goes to the base class.
        if (!drag_.origin()) return QWidget::mouseMoveEvent(event);
        choose(event->position().x());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
        drag_.end();
        setCursor(Qt::OpenHandCursor);
    }

private:
    void choose(double x) {
        // Written as a negation so that a NaN length is refused along with 0 and negative ones. No
        // start is proposed then.
        if (!(duration_ > 0)) return;
        // The distance is measured from the press and not from the last move, so small steps add
        // up no rounding: a press at 100 and a pointer at 130 give 30, however many moves lay
        // between.
        const double start = drag_.moved(strip(), pressX_, x - pressX_);
        if (onStart) onStart(start);
    }

    std::vector<float> envelope_;
    std::vector<float> peaks_;
    int peakCount_ = -1;
    double duration_ = 0;
    double start_ = 0;
    double length_ = 0;
    double pressX_ = 0;
    WindowDrag drag_;
};

MusicWaveform::MusicWaveform(QWidget* parent) : QWidget(parent) {
    setToolTip(qs(std::string(kWaveformToolTip)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    canvas_ = new WaveformCanvas(this);
    canvas_->setObjectName(QStringLiteral("MusicWaveformStrip"));
    canvas_->onStart = [this](double start) { Q_EMIT startChosen(start); };
    column->addWidget(canvas_);

    auto* times = new QHBoxLayout;
    times->setContentsMargins(0, 0, 0, 0);
    const QFont small = monospacedDigits(styledFont(TextStyle::caption2, font()));
    startLabel_ = new QLabel;
    startLabel_->setObjectName(QStringLiteral("MusicWaveformStart"));
    durationLabel_ = new QLabel;
    durationLabel_->setObjectName(QStringLiteral("MusicWaveformDuration"));
    for (QLabel* label : {startLabel_, durationLabel_}) {
        label->setFont(small);
        Colors::dimText(label);
    }
    times->addWidget(startLabel_);
    times->addStretch(1);
    times->addWidget(durationLabel_);
    column->addLayout(times);
    // Fills both labels for the empty state; it reads the canvas and writes the labels, so it has
    // to come after they are created.
    showTimes();
}

QWidget* MusicWaveform::strip() const { return canvas_; }

void MusicWaveform::setSong(std::vector<float> envelope, double duration) {
    canvas_->setSong(std::move(envelope), duration);
    showTimes();
}

void MusicWaveform::setWindow(double start, double length) {
    canvas_->setWindow(start, length);
    showTimes();
}

// Reads the times back from the canvas, which holds the only copy, so the labels cannot differ
// from what is drawn.
void MusicWaveform::showTimes() {
    startLabel_->setText(qs(startsAtText(canvas_->start())));
    durationLabel_->setText(qs(TimeFormat::clock(canvas_->duration())));
}

}  // namespace quarrow::app
