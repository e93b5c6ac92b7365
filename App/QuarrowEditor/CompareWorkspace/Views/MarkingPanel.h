#pragma once

#include "Platform/Foundation/Uuid.h"
#include "Support/KeyedTask.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;

namespace quarrow::media {
class Player;
}

namespace quarrow::app {

class AppModel;
class RideItem;

namespace detail {
class MarkPlayer;
}

/// The mark editor: one frame-stepping player per ride side by side, the add-mark button (also the M key)
/// with its hint, and the strip of the pair's stored marks, each with "Show this mark" and "Delete mark".
/// The marks are the model's (`AppModel::compareMarks`); the panel reads them back after every edit and
/// holds no copy. Where the panel is smaller than its rows (a small screen) they scroll, each whole.
///
/// The compare view shows it in place of the preview (manual marks, marking chosen, not cropping, two
/// different rides) with ride A's and ride B's items, and calls `setRides` when a side's ride changes while
/// it stays (a swap, another pick): that side's player loads again. Each player opens at the latest mark
/// (ride A at its in-point and ride B at 0 without marks). While shown, each player's time is read 30 times
/// a second; hidden, both players pause. GUI thread only.
class MarkingPanel final : public QWidget {
    Q_OBJECT
public:
    MarkingPanel(AppModel& model, std::shared_ptr<RideItem> a, std::shared_ptr<RideItem> b, QWidget* parent = nullptr);
    ~MarkingPanel() override;

    /// Ride A and ride B from now on; a side whose ride has another id loads again.
    void setRides(std::shared_ptr<RideItem> a, std::shared_ptr<RideItem> b);

    /// The players of ride A and ride B (for the compare view's checks and the tests).
    const std::shared_ptr<media::Player>& playerA() const;
    const std::shared_ptr<media::Player>& playerB() const;
    /// The times last read from the players, in seconds.
    double timeA() const;
    double timeB() const;
    /// The add-mark button, which the M key clicks.
    QAbstractButton* addButton() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void load(int side);
    void addMarkNow();
    void refreshTexts();
    void refreshMarks();
    void refreshRiders();
    void readTimes();

    AppModel& model_;
    std::shared_ptr<RideItem> rides_[2];
    QScrollArea* scroll_;
    QWidget* content_;
    QWidget* playersBox_;
    detail::MarkPlayer* players_[2];
    std::unique_ptr<KeyedTask<base::Uuid>> loads_[2];
    QToolButton* add_;
    QLabel* hint_;
    QScrollArea* strip_;
    QWidget* chips_;
    QTimer* ticker_;
};

}  // namespace quarrow::app
