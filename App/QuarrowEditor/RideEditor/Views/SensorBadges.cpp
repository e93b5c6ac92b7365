/*
 * Lays out a row of capsules from left to right and finds the one under the pointer. `setRide`
 * derives the badge list, and the size hint, painting and tooltips walk it with the same widths
 * and `kSpacing`, so they agree on where each capsule lies. The static functions use no widget
 * state.
 */
#include "RideEditor/Views/SensorBadges.h"

#include "Support/Views/BadgeCapsule.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace quarrow::app {

namespace {

QColor tintColor(SensorBadge::Tint tint, const QPalette& palette, const QColor& textColor) {
    switch (tint) {
    case SensorBadge::Tint::orange:
        return Colors::orange();
    case SensorBadge::Tint::secondary:
        return Colors::secondary(palette);
    case SensorBadge::Tint::primary:
        // `primary` shares the return after the switch: the caller's text colour.
        break;
    }
    return textColor;
}

}  // namespace

SensorBadges::SensorBadges(std::shared_ptr<const Ride> ride, bool showsGPS, bool compact, QWidget* parent)
    : QWidget(parent), showsGPS_(showsGPS), compact_(compact) {
    setRide(std::move(ride));
}

void SensorBadges::setRide(std::shared_ptr<const Ride> ride) {
    ride_ = std::move(ride);
    badges_ = ride_ ? sensorBadges(*ride_, showsGPS_) : std::vector<SensorBadge>{};
    // A new list can change the size hint, which layouts read again only after this call; `update`
    // repaints even if the size stays.
    updateGeometry();
    update();
}

int SensorBadges::badgeHeight() { return BadgeCapsule::height(); }

int SensorBadges::badgeWidth(const SensorBadge& badge, bool compact) {
    return BadgeCapsule::width(compact ? std::string() : badge.title);
}

int SensorBadges::paint(QPainter& painter, int x, int centerY, const SensorBadge& badge, bool compact,
                        const QPalette& palette, const QColor& textColor) {
    return BadgeCapsule::paint(painter, x, centerY, badge.symbol, compact ? std::string() : badge.title,
                               tintColor(badge.tint, palette, textColor), palette);
}

// With `left` 0 and widths 20 and 30, x 0 to 19 gives 0, the gap from 20 to 23 gives -1, and 24 to
// 53 gives 1.
int SensorBadges::badgeAt(const std::vector<SensorBadge>& badges, bool compact, int left, int x) {
    int at = left;
    for (std::size_t i = 0; i < badges.size(); ++i) {
        const int w = badgeWidth(badges[i], compact);
        if (x >= at && x < at + w) return static_cast<int>(i);
        at += w + kSpacing;
    }
    return -1;
}

QSize SensorBadges::sizeHint() const {
    int width = 0;
    for (const auto& badge : badges_) width += badgeWidth(badge, compact_) + kSpacing;
    // The loop adds a gap after the last badge too, taken off here; without badges that would give
    // -4, hence the maximum.
    return {std::max(0, width - kSpacing), badges_.empty() ? 0 : badgeHeight()};
}

void SensorBadges::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    int x = 0;
    for (const auto& badge : badges_)
        x += paint(painter, x, height() / 2, badge, compact_, palette(), Colors::secondary(palette())) + kSpacing;
}

bool SensorBadges::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = badgeAt(badges_, compact_, 0, help->pos().x());
        if (index >= 0) {
            QToolTip::showText(help->globalPos(), QString::fromStdString(badges_[static_cast<std::size_t>(index)].help),
                               this);
        } else {
            // Hides a neighbour's tooltip that is still up; the ignored event can go on to the
            // parent.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quarrow::app
