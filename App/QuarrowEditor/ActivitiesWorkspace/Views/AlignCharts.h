#pragma once

#include "ActivitiesWorkspace/AlignCharts.h"

#include <QPainterPath>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace quarrow::app {

/// The whole activity as a filled profile with every clip of it as a block, the clip being aligned on top.
/// It paints what `AlignCharts.h` computes; a press and drag on it report the press point and the distance
/// travelled, from the press on (a press alone already counts). GUI thread only.
class OverviewChart final : public QWidget {
    Q_OBJECT
public:
    explicit OverviewChart(QWidget* parent = nullptr);

    void setActivity(std::shared_ptr<const Activity> activity);
    void setClips(std::vector<ChartClip> clips);

    /// Paints the chart as it stands into `painter`'s device, at `size`: the benchmark's and the widget's
    /// one way of drawing.
    void paintOn(class QPainter& painter, const QSizeF& size) const;

Q_SIGNALS:
    void dragChanged(double startX, double translationX);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<const Activity> activity_;
    std::vector<ChartClip> clips_;
    std::optional<double> pressX_;
    mutable std::shared_ptr<const Activity> profileActivity_;  // the one `profile_` was drawn from
    mutable QSizeF profileSize_;
    mutable QPainterPath profile_;
};

/// The camera's signal (blue) against the activity's (green) over the clip at the current offset, on a time
/// grid. A drag on it reports the distance travelled once the pointer has moved 2 points. GUI thread only.
class DetailChart final : public QWidget {
    Q_OBJECT
public:
    explicit DetailChart(QWidget* parent = nullptr);

    /// The series, set when the signals change; absent camera or kind draws the grid alone.
    void setSeries(std::optional<std::vector<double>> camera, std::vector<double> reference,
                   std::optional<ActivityAligner::MatchKind> kind);
    /// The place, set on every move.
    void setPlace(double offset, double duration);

    void paintOn(class QPainter& painter, const QSizeF& size) const;

Q_SIGNALS:
    void dragChanged(double translationX);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<std::vector<double>> camera_;
    std::vector<double> reference_;
    std::optional<ActivityAligner::MatchKind> kind_;
    double offset_ = 0;
    double duration_ = 0;
    std::optional<QPointF> press_;
    bool dragging_ = false;
};

/// The blue and green of the two curves, shared with their legend.
QColor cameraCurveColor();
QColor activityCurveColor();

}  // namespace quarrow::app
