#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QWidget;

namespace quarrow::app {

class AlignSheetController;
class AppModel;
class DetailChart;
class OverviewChart;
class RideItem;

/// The Align Data sheet: lines one clip up with one of the project's activities, by the clocks, by a search
/// of the whole activity or by hand, and applies it with Done or drops the link with Unlink. A window-modal
/// dialog 740 wide; Return is Done, Escape is Cancel. Without a clip (no ride has the id asked for) it shows
/// nothing but its buttons. The working values and every rule live in `AlignSheetController`. GUI thread only.
class AlignSheet final : public QDialog {
    Q_OBJECT
public:
    AlignSheet(AppModel& model, std::shared_ptr<RideItem> ride, QWidget* parent = nullptr);
    ~AlignSheet() override;

    /// The headless side, for tests and the benchmark; null without a clip.
    AlignSheetController* controller() const { return controller_; }
    OverviewChart* overviewChart() const { return overview_; }
    DetailChart* detailChart() const { return detail_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void refreshSeries();
    void arrangeFooter();

    AppModel& model_;
    std::shared_ptr<RideItem> ride_;
    AlignSheetController* controller_ = nullptr;
    bool loaded_ = false;
    const void* shownSignal_ = nullptr;  // the signal the detail chart was last given

    QLabel* name_ = nullptr;
    QLabel* pill_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* noActivity_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLabel* overviewCaption_ = nullptr;
    QLabel* overviewDate_ = nullptr;
    OverviewChart* overview_ = nullptr;
    QLabel* cameraLegend_ = nullptr;
    QLabel* activityLegend_ = nullptr;
    DetailChart* detail_ = nullptr;
    QLabel* explanation_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* readout_ = nullptr;
    QLabel* difference_ = nullptr;
    QWidget* gpsChoice_ = nullptr;
    QCheckBox* gpsToggle_ = nullptr;
    QLabel* gpsCaption_ = nullptr;
    QFrame* clockFix_ = nullptr;
    QCheckBox* clockToggle_ = nullptr;
    QLabel* clockCaption_ = nullptr;
    QPushButton* autoAlign_ = nullptr;
    QPushButton* search_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QCheckBox* alsoMove_ = nullptr;
    QWidget* footer_ = nullptr;
    bool footerInOneRow_ = true;
    QPushButton* unlink_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* done_ = nullptr;
};

}  // namespace quarrow::app
