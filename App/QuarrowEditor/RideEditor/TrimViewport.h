#pragma once

#include "QuarrowKit/Core/ClosedRange.h"
#include "Support/Observable.h"

#include <QObject>

#include <optional>

namespace quarrow::app {

/// The zoom window of a trim strip over ride time: the whole ride, or a span of at least 3 s from a start
/// time. One per ride editor, shared by the transport bar and the trim strip, so a zoom made in one shows
/// in the other. The ride's duration is never stored: each operation takes it, so the viewport stays
/// valid when the ride gets shorter. GUI thread only.
///
/// Non-finite spans, anchors, durations and times are ignored: one NaN read from a launch argument would
/// otherwise poison every window drawn afterwards.
class TrimViewport final : public QObject, public Observable<TrimViewport> {
    Q_OBJECT
public:
    enum class Field { span, start };

    explicit TrimViewport(QObject* parent = nullptr) : QObject(parent) {}

    /// Length of the visible window in seconds; none shows the whole ride.
    const std::optional<double>& span() const { return span_; }
    /// Ride time at the window's left edge while zoomed; may lie past the end, `window` clamps it.
    double start() const { return start_; }

    void setSpan(std::optional<double> span);
    void setStart(double start);

    /// The visible part of the ride; the only way views read the window.
    ClosedRange window(double duration) const;

    /// Zooms to `span` seconds (none or within 2 % of the ride: the whole ride; never below 3 s), keeping
    /// `anchor` at its fraction of the old window unless that would leave the ride.
    void setSpan(std::optional<double> span, double anchor, double duration);
    /// Zooms so that the clip fills two thirds of a window of at least 10 s, centred.
    void fit(ClosedRange clip, double duration);
    /// Pages a zoomed window so that `time` shows.
    void reveal(double time, double duration);

Q_SIGNALS:
    void changed(quarrow::app::TrimViewport::Field field);

private:
    friend class Observable<TrimViewport>;

    std::optional<double> span_;
    double start_ = 0;
};

}  // namespace quarrow::app
