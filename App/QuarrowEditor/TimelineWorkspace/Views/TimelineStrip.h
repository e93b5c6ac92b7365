#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/MontageTiming.h"
#include "TimelineWorkspace/ClipCardThumb.h"
#include "TimelineWorkspace/TimelineStripRules.h"

#include <QScrollArea>

#include <map>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace quarrow::app {

class AppModel;
class ClipCard;
class TransitionChip;

/// The row of clip cards under the timeline preview: a card per clip of the working timeline in order, a
/// transition chip before every card but the first, and a dashed add tile after the last. It shows the
/// selected clip and, with a progress bar, the clip the playhead is in, scrolls just far enough to keep
/// that card in view as the preview plays, and is where clips are selected, reordered by dragging a card
/// onto another (or onto the add tile, for the end), duplicated, opened in Edit or deleted.
///
/// Hosting: the timeline view makes it with the model and feeds it
///   - `setTiming` the schedule of the montage it built (starts and play lengths of each clip),
///   - `setPlayhead` the preview's composition time, whenever it moves,
///   - `setSelectedClipID` the model's `selectedClipID`, whenever it changes,
/// and handles `selectClip`, a click on a card, by selecting the clip and seeking to it. The clips
/// themselves are read from the model; cards keep their thumbnails across reorders (one card per clip
/// id). GUI thread only.
class TimelineStrip final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 118;

    explicit TimelineStrip(AppModel& model, ClipCardThumb::Loader loader = ClipCardThumb::backgroundLoader(),
                           QWidget* parent = nullptr);
    ~TimelineStrip() override;

    void setTiming(MontageTiming timing);
    void setPlayhead(double seconds);
    void setSelectedClipID(std::optional<base::Uuid> id);

    /// The placeholders of the clips of what the project keeps, in order.
    const std::vector<QWidget*>& keptCards() const { return keptCards_; }
    /// The cards and chips in timeline order, and the add tile.
    std::vector<ClipCard*> cards() const;
    const std::vector<TransitionChip*>& chips() const { return chips_; }
    QWidget* addTile() const { return addTile_; }

Q_SIGNALS:
    /// A card was clicked.
    void selectClip(const quarrow::base::Uuid& clipID);

private:
    void rebuild();
    void refreshCards();
    void watchSources();

    AppModel& model_;
    ClipCardThumb::Loader loader_;
    MontageTiming timing_;
    double playhead_ = 0;
    std::optional<base::Uuid> selected_;
    QWidget* row_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    std::map<base::Uuid, ClipCard*> cardsByID_;
    std::vector<base::Uuid> order_;
    std::vector<base::Uuid> laidOut_;               // the order the row's layout holds
    std::vector<clipstrip::KeptCard> keptLaidOut_;  // and the placeholders of kept clips among them
    std::vector<QWidget*> keptCards_;
    std::vector<TransitionChip*> chips_;  // chips_[k] is the cut into clip k + 1
    QWidget* addTile_ = nullptr;
    bool shown_ = false;  // the strip follows the playhead only after its first layout
    std::optional<std::size_t> playing_;
    std::vector<QMetaObject::Connection> sourceWatches_;
};

}  // namespace quarrow::app
