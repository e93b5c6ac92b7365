#pragma once

#include "ActivitiesWorkspace/ActivityRowRules.h"
#include "ActivitiesWorkspace/SidebarTone.h"

#include <QColor>
#include <QPalette>

#include <string>
#include <vector>

class QPainter;
class QRect;
class QRectF;

namespace quarrow::app {

class ActivityItem;
class AppModel;

/// The colours a sidebar row is painted with: the palette's own, or the highlighted text's on a selected row.
struct RowInk {
    QColor primary;
    QColor secondary;
    QColor tertiary;
    QColor accent;
};

/// A tone's colour: orange and green stay, the neutral ones follow the row.
QColor toneColor(SidebarTone tone, const RowInk& ink);

/// The capsules of the activities' badges in the sidebar rows: a symbol and a title in 9-point medium type,
/// padded 5 left and right and 1 above and below, on the primary colour at 7 %.
namespace ActivityBadge {
int height();
int width(const std::string& title);
/// Paints one at `x`, centred on `centerY`; returns its width.
int paint(QPainter& painter, int x, int centerY, const std::string& title, const std::string& symbol,
          const QColor& color, const QPalette& palette);
}  // namespace ActivityBadge

/// Which stretches of an activity lined-up clips cover: a thin rounded track with a block per clip, orange
/// where a placement needs checking, green elsewhere, later clips over earlier ones.
namespace CoverageBar {
void paint(QPainter& painter, const QRectF& rect, double activityDuration, const std::vector<CoverageClip>& clips,
           const QPalette& palette);
}

/// The sidebar row of an activity recording: its icon, name, summary, channels, coverage bar and how many
/// clips are lined up with it. Painted by the sidebar's delegate into the row's label rectangle.
namespace ActivityRow {
int height();
void paint(QPainter& painter, const QRect& rect, const AppModel& model, const ActivityItem& item, const RowInk& ink,
           const QPalette& palette);
}  // namespace ActivityRow

}  // namespace quarrow::app
