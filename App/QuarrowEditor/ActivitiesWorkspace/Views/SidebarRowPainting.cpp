/*
 * Paints an activity's sidebar row from top to bottom: an icon on the left, then three lines of
 * text, the coverage bar and a status line beside it. ActivityRow::height() and
 * ActivityRow::paint() add up the same line heights and gaps separately, so a change to one needs
 * the same change in the other. Fonts are measured on every call and no state is kept between
 * calls. The painting of bar and row is wrapped in save() and restore(), so the caller's painter
 * settings survive.
 */
#include "ActivitiesWorkspace/Views/SidebarRowPainting.h"

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "Support/Views/BadgeCapsule.h"
#include "Support/Views/Colors.h"
#include "Support/Views/MeasuredText.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quarrow::app {

namespace {

constexpr int kIconWidth = 64;
constexpr int kIconHeight = 36;
constexpr int kSpacing = 10;  // between the icon and the texts
constexpr int kLineGap = 2;
constexpr int kBarHeight = 8;

int lineHeight(TextStyle style) { return QFontMetrics(styledFont(style)).height(); }

void drawLine(QPainter& painter, const QRect& rect, const std::string& line, TextStyle style, const QColor& color,
              Qt::TextElideMode elide = Qt::ElideRight) {
    const QFont font = styledFont(style);
    painter.setFont(font);
    painter.setPen(color);
    // The text is shortened before drawing because drawText() does not elide; the width is held at
    // zero or more for very narrow rows.
    const QString shown = elidedText(QFontMetrics(font), measurableText(line, elide), elide, std::max(0, rect.width()));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace

QColor toneColor(SidebarTone tone, const RowInk& ink) {
    switch (tone) {
    case SidebarTone::orange:
        return Colors::orange();
    case SidebarTone::green:
        return Colors::green();
    case SidebarTone::tertiary:
        return ink.tertiary;
    case SidebarTone::secondary:
        // Leaves the switch for the shared return below, which also covers a value outside the
        // listed tones.
        break;
    }
    return ink.secondary;
}

int ActivityBadge::height() { return BadgeCapsule::height(); }

int ActivityBadge::width(const std::string& title) { return BadgeCapsule::width(title); }

int ActivityBadge::paint(QPainter& painter, int x, int centerY, const std::string& title, const std::string& symbol,
                         const QColor& color, const QPalette& palette) {
    return BadgeCapsule::paint(painter, x, centerY, symbol, title, color, palette);
}

void CoverageBar::paint(QPainter& painter, const QRectF& rect, double activityDuration,
                        const std::vector<CoverageClip>& clips, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Cuts off blocks at the bar's left and right ends, with one pixel spare above and below for
    // smoothed edges.
    painter.setClipRect(rect.adjusted(0, -1, 0, 1));
    painter.setPen(Qt::NoPen);
    QColor track = Colors::primary(palette);
    track.setAlphaF(0.12);
    painter.setBrush(track);
    // The track is 4 high and centred, so in a bar 8 high it fills 2 to 6 while the blocks take
    // the full height.
    painter.drawRoundedRect(QRectF(rect.left(), rect.center().y() - 2, rect.width(), 4), 2, 2);
    for (const auto& block : coverageBlocks(activityDuration, clips, rect.width())) {
        painter.setBrush(block.needsCheck ? Colors::orange() : Colors::green());
        painter.drawRoundedRect(QRectF(rect.left() + block.x, rect.top(), block.width, rect.height()), 2, 2);
    }
    painter.restore();
}

int ActivityRow::height() {
    // With line heights of 16, 13 and 12 for headline, caption and caption2, the texts take 71,
    // more than the icon's 36, and the row becomes 75 with its margin of 2 above and below.
    const int texts = lineHeight(TextStyle::headline) + kLineGap + lineHeight(TextStyle::caption) + kLineGap +
                      lineHeight(TextStyle::caption2) + kLineGap + 2 + kBarHeight + kLineGap +
                      lineHeight(TextStyle::caption2);
    return std::max(kIconHeight, texts) + 2 * 2;
}

void ActivityRow::paint(QPainter& painter, const QRect& rect, const AppModel& model, const ActivityItem& item,
                        const RowInk& ink, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int top = rect.top() + 2;
    const QRect icon(rect.left(), top, kIconWidth, kIconHeight);
    QColor fill = ink.primary;
    fill.setAlphaF(BadgeCapsule::kFill);
    QPainterPath box;
    box.addRoundedRect(QRectF(icon), 5, 5);
    painter.fillPath(box, fill);
    // The symbol's square follows the title3 line height, so it grows with the font while the box
    // stays fixed.
    const int symbol = lineHeight(TextStyle::title3);
    Symbols::tinted("waveform.path.ecg", ink.accent)
        .paint(&painter, QRect(icon.center().x() - symbol / 2, icon.center().y() - symbol / 2, symbol, symbol),
               Qt::AlignCenter);

    // QRect::right() is the last column inside the rectangle, hence the 1: a row starting at 0 has
    // its texts at 74.
    const int x = icon.right() + 1 + kSpacing;
    const int width = std::max(0, rect.right() - x);
    int y = top;
    // Each call moves y past its line and the gap, so the order of the calls is the layout.
    const auto line = [&](const std::string& text, TextStyle style, const QColor& color) {
        const int h = lineHeight(style);
        drawLine(painter, QRect(x, y, width, h), text, style, color);
        y += h + kLineGap;
    };
    const auto& activity = *item.activity();
    line(activity.name, TextStyle::headline, ink.primary);
    line(item.summary(model.overlay().units), TextStyle::caption, ink.secondary);
    line(item.metricsText(), TextStyle::caption2, ink.secondary);
    // Fetched once for both the bar and the status line, so the two describe the same clips.
    const auto clips = coverageClips(model, item);
    y += 2;
    CoverageBar::paint(painter, QRectF(x, y, width, kBarHeight), activity.duration(), clips, palette);
    y += kBarHeight + kLineGap;
    // One placement per clip, in the same order; without clips the list passed on is empty.
    std::vector<ActivityAlignment> placements;
    for (const auto& clip : clips) placements.push_back(clip.alignment);
    const auto status = activityStatus(placements);
    line(status.text, TextStyle::caption2, toneColor(status.tone, ink));
    painter.restore();
}

}  // namespace quarrow::app
