#include "RideEditor/Views/SensorBadges.h"

#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace quarrow::app {

namespace {

constexpr int kPadding = 5;     // left and right of a capsule
constexpr int kIconGap = 3;     // between the icon and the title
constexpr double kFill = 0.07;  // the capsule's opacity of the primary colour

// The badges' type: 9 points medium beside a body text of 13, scaled with the application's font.
QFont badgeFont() {
    QFont font = styledFont(TextStyle::body);
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 9.0 / 13.0));
    font.setWeight(QFont::Medium);
    return font;
}

int iconSize() { return QFontMetrics(badgeFont()).height() - 3; }

QColor tintColor(SensorBadge::Tint tint, const QPalette& palette, const QColor& textColor) {
    switch (tint) {
    case SensorBadge::Tint::orange:
        return Colors::orange();
    case SensorBadge::Tint::secondary:
        return Colors::secondary(palette);
    case SensorBadge::Tint::primary:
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
    updateGeometry();
    update();
}

int SensorBadges::badgeHeight() { return QFontMetrics(badgeFont()).height() + 2; }

int SensorBadges::badgeWidth(const SensorBadge& badge, bool compact) {
    const int icon = iconSize();
    if (compact) return kPadding + icon + kPadding;
    return kPadding + icon + kIconGap +
           QFontMetrics(badgeFont()).horizontalAdvance(QString::fromStdString(badge.title)) + kPadding;
}

int SensorBadges::paint(QPainter& painter, int x, int centerY, const SensorBadge& badge, bool compact,
                        const QPalette& palette, const QColor& textColor) {
    const int w = badgeWidth(badge, compact);
    const int h = badgeHeight();
    const QRect capsule(x, centerY - h / 2, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Colors::primary(palette);
    fill.setAlphaF(kFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(capsule), h / 2.0, h / 2.0);
    const QColor ink = tintColor(badge.tint, palette, textColor);
    const int icon = iconSize();
    const QIcon symbol = Symbols::tinted(badge.symbol, ink);
    if (!symbol.isNull()) symbol.paint(&painter, QRect(x + kPadding, centerY - icon / 2, icon, icon), Qt::AlignCenter);
    if (!compact) {
        painter.setFont(badgeFont());
        painter.setPen(ink);
        painter.drawText(QRect(x + kPadding + icon + kIconGap, capsule.top(), w, h), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(badge.title));
    }
    painter.restore();
    return w;
}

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
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace quarrow::app
