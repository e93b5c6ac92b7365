#pragma once

#include "Inspectors/EngineReadingNoteContent.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quarrow::app {

class AppModel;
class RideItem;

/// The engine section's note on why the engine widgets may show nothing for these rides: a reading
/// running, rides without a reading (with a button that asks for them), or gears only numbered. Follows
/// the engine queue and the rides' readings. Its host hides it while it has nothing to say (`content().kind`
/// is none), told by `contentChanged`. GUI thread only.
class EngineReadingNote final : public QWidget {
    Q_OBJECT
public:
    EngineReadingNote(AppModel& model, std::vector<std::shared_ptr<RideItem>> rides, QWidget* parent = nullptr);

    void setRides(std::vector<std::shared_ptr<RideItem>> rides);
    const EngineReadingNoteContent& content() const { return content_; }
    QPushButton* analyzeButton() const { return analyze_; }

Q_SIGNALS:
    /// After the note changed what it says (or whether it says anything).
    void contentChanged();
    /// The Analyze button was pressed for these rides.
    void analyzeRequested(const std::vector<std::shared_ptr<RideItem>>& rides);

private:
    void refresh();

    AppModel& model_;
    std::vector<std::shared_ptr<RideItem>> rides_;
    std::vector<QMetaObject::Connection> rideWatches_;
    EngineReadingNoteContent content_;
    QWidget* progressRow_;
    QProgressBar* progress_;
    QLabel* progressText_;
    QWidget* missingColumn_;
    QLabel* missingText_;
    QPushButton* analyze_;
    QLabel* gearsText_;
};

}  // namespace quarrow::app
