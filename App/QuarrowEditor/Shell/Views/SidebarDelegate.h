#pragma once

#include "RideEditor/SensorBadgeList.h"
#include "Shell/SidebarContent.h"

#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <map>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class SidebarItemModel;

/// Paints the sidebar's rows from their `SidebarRow` alone, with the thumbnails of the model's items:
/// the disclosure row (`TreeRow`: a 12-point chevron column beside the label, the files beneath indented
/// under the label), the ride and photo labels (`RideRow`, `PhotoRow`: thumbnail, name with timeline
/// dots, date, summary, badges), file and export rows (`FileRow`, `ExportRow`), timelines and posts,
/// section headers and progress rows. It reads nothing from the disk: what a row says was decided
/// headless. GUI thread only.
class SidebarDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    SidebarDelegate(const AppModel& model, const SidebarItemModel& rows, QTreeView& view);

    /// What lies under a point of a row.
    enum class Part { none, chevron, stop, colorDot, dots, gpsBadge, dataBadge, engineBadge };
    Part partAt(const QModelIndex& index, const QRect& rect, const QPoint& point) const;

    /// Turns the busy indicators of the indeterminate progress rows by one step.
    void advanceSpinner() { spinnerPhase_ = (spinnerPhase_ + 1) % 12; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// The help of the ride's sensor, GPS, data or engine badge under a point of its row; empty elsewhere.
    QString badgeHelpAt(const QModelIndex& index, const QRect& rect, const QPoint& point) const;
    /// Where a ride row's GPS badge lies (empty for a row without one) and whether it opens the GPS chooser.
    QRect gpsBadgeRect(const QModelIndex& index, const QRect& rect) const;

private:
    struct Geometry {
        QRect chevron;  // empty for rows without a chevron column
        QRect label;
        QRect stop;
        QRect colorDot;
        QRect dots;
    };
    Geometry geometry(const SidebarRow& row, int depth, const QRect& rect) const;
    QPixmap thumbnail(const SidebarRow& row) const;
    /// The compact sensor badges of a ride row's effective ride.
    std::vector<SensorBadge> rideBadges(const SidebarRow& row) const;
    /// Where a ride row's lines lie: the text column's left, the badge line's top with the GPS badge first
    /// and the sensor badges after it, and the line under them with the data badge, then the engine badge.
    struct RideLayout {
        int x = 0;
        int top = 0;        // of the name
        int badgesTop = 0;  // of the GPS and sensor badges
        QRect gps;
        int sensorsX = 0;
        QRect data;    // empty without a data badge
        QRect engine;  // empty without an engine badge
    };
    RideLayout rideLayout(const SidebarRow& row, int depth, const QRect& rect) const;

    const AppModel& model_;
    const SidebarItemModel& rows_;
    QPointer<QTreeView> view_;
    int spinnerPhase_ = 0;
    mutable std::map<const void*, std::pair<Image, QPixmap>> thumbnails_;
};

/// The colour a view shows for a timeline colour.
QColor timelineColor(TimelineColor color);

}  // namespace quarrow::app
