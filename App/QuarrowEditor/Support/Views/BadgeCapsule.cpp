/*
 * Measures and paints a small rounded capsule that holds a symbol and an optional title. width(),
 * height() and paint() all derive from the one font(), so a layout that reserves width() by
 * height() gets the area that paint() fills. Nothing is cached: the metrics are worked out afresh
 * on each call.
 */
#include "Support/Views/BadgeCapsule.h"

#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>

#include <algorithm>

namespace quarrow::app::BadgeCapsule {

namespace {

constexpr int kPadding = 5;  // left and right of a capsule
constexpr int kIconGap = 3;  // between the symbol and the title

int iconSize() { return QFontMetrics(font()).height() - 3; }

}  // namespace

QFont font() {
    QFont font = styledFont(TextStyle::body);
    // A 13-point body gives 9 points. The floor of 7 takes over below a body of about 10.1 points,
    // and also for a font sized in pixels, whose point size reads -1.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 9.0 / 13.0));
    font.setWeight(QFont::Medium);
    return font;
}

int height() { return QFontMetrics(font()).height() + 2; }

int width(const std::string& title) {
    if (title.empty()) return kPadding + iconSize() + kPadding;
    return kPadding + iconSize() + kIconGap + QFontMetrics(font()).horizontalAdvance(QString::fromStdString(title)) +
           kPadding;
}

int paint(QPainter& painter, int x, int centerY, const std::string& symbol, const std::string& title, const QColor& ink,
          const QPalette& palette) {
    const int w = width(title);
    const int h = height();
    const QRect capsule(x, centerY - h / 2, w, h);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Colors::primary(palette);
    fill.setAlphaF(kFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(capsule), h / 2.0, h / 2.0);
    const int icon = iconSize();
    const QIcon tinted = Symbols::tinted(symbol, ink);
    if (!tinted.isNull()) tinted.paint(&painter, QRect(x + kPadding, centerY - icon / 2, icon, icon), Qt::AlignCenter);
    if (!title.empty()) {
        painter.setFont(font());
        painter.setPen(ink);
        // The rectangle is wider than the room left, but the text starts at its left edge and
        // width() has already counted the title's advance.
        painter.drawText(QRect(x + kPadding + icon + kIconGap, capsule.top(), w, h), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(title));
    }
    painter.restore();
    return w;
}

}  // namespace quarrow::app::BadgeCapsule
