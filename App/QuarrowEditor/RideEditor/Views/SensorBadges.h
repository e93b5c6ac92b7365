#pragma once

#include "QuarrowKit/Project/Ride.h"
#include "RideEditor/SensorBadgeList.h"

#include <QWidget>

#include <memory>
#include <vector>

class QPainter;

namespace quarrow::app {

/// The small capsules that tell which kind of GPS and which motion sensors a ride's camera recorded
/// (`sensorBadges`), each with its tooltip; `compact` shows icons only. The sidebar's rows paint the same
/// capsules with `paint`. GUI thread only.
class SensorBadges final : public QWidget {
    Q_OBJECT
public:
    SensorBadges(std::shared_ptr<const Ride> ride, bool showsGPS, bool compact, QWidget* parent = nullptr);

    void setRide(std::shared_ptr<const Ride> ride);
    const std::vector<SensorBadge>& badges() const { return badges_; }

    /// Space between two badges of a row.
    static constexpr int kSpacing = 4;
    /// The height of a badge in the application's font.
    static int badgeHeight();
    static int badgeWidth(const SensorBadge& badge, bool compact);
    /// Draws one badge with its left edge at `x`, centred on `centerY`; `textColor` is the colour of
    /// primary badges (the secondary text of the palette, or of a selected row). Returns its width.
    static int paint(QPainter& painter, int x, int centerY, const SensorBadge& badge, bool compact,
                     const QPalette& palette, const QColor& textColor);
    /// The badge under `x` of a row of badges starting at `left`, or -1.
    static int badgeAt(const std::vector<SensorBadge>& badges, bool compact, int left, int x);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::shared_ptr<const Ride> ride_;
    bool showsGPS_;
    bool compact_;
    std::vector<SensorBadge> badges_;
};

}  // namespace quarrow::app
