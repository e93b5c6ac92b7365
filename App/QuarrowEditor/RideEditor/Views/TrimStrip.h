#pragma once

#include "ApplicationModel/RideItem.h"
#include "Inspectors/ClipEffect.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "RideEditor/TrimClipActions.h"
#include "RideEditor/TrimStripEffects.h"
#include "RideEditor/TrimStripMath.h"
#include "RideEditor/TrimStripTextBars.h"
#include "RideEditor/TrimViewport.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;

namespace quarrow::app {

class DataLanesView;
class TrimStripEffectLanes;
class TrimStripRow;
class TrimStripRuler;

/// The filmstrip of one ride with the clip's In and Out on it: thumbnails with the ride's speed over them,
/// the clip as a yellow frame with a grip at each end, the rest dimmed, the playhead, the timeline's uses
/// of the ride, an add button while the pointer is over the clip, a time ruler that pans a zoomed window,
/// and under it the data lanes the host gives. Given effect marks, it shows them above the row in lanes of
/// bars that can be clicked, moved and resized. Beside it a narrow column holds the Trim and zoom buttons,
/// or, in trim mode, Trim (keep, Return) and Cancel (Escape).
///
/// Dragging on the row scrubs; starting near an end of the frame moves that end, and turns trim mode on.
/// A pinch (or Ctrl and the mouse wheel) over the row, ruler or lanes zooms around where it began. A right
/// click opens the clip menu.
///
/// The strip writes only the item's In–Out (through its clip setter) and its viewport; everything else
/// goes out through the callbacks, and one that is not set disables that reaction. The row reserves
/// `kOverflowTop` points above the thumbnails, inside the strip's height, for the markers and the length label;
/// with effects, the effect lanes and the room for their readouts come on top of that (`rowTop()`).
///
/// Given a fill height, the row grows into it when no lanes show, and otherwise the lanes take what the row
/// and the ruler leave. Lanes taller than the room under the ruler scroll there, with their scroll bar in the
/// margin beside them, so that they stay under the thumbnails' times and the row and ruler stay in view.
///
/// GUI thread only. The item and a given viewport must outlive the strip.
class TrimStrip final : public QWidget {
    Q_OBJECT
public:
    /// Room above the thumbnails for the markers (15 above) and the length label (18 above).
    static constexpr int kOverflowTop = static_cast<int>(strip::kHeadroom);

    /// `viewport`: the editor's, shared with the transport bar; null makes the strip use its own, and shows
    /// its zoom button.
    TrimStrip(std::shared_ptr<RideItem> item, TrimViewport* viewport = nullptr, QWidget* parent = nullptr);
    ~TrimStrip() override;

    /// The playhead's ride time; none hides its line. A new value scrolls a zoomed window to show it,
    /// unless an end or the playhead is being dragged.
    void setPlayhead(std::optional<double> seconds);
    /// Zooms around the clip when the strip comes on screen showing the whole ride.
    void setStartZoomed(bool on) { startZoomed_ = on; }
    /// The height the row, the ruler and the lanes fill under the headroom: the row grows into it (up to 180)
    /// when no lanes show, the lanes are asked for what the row and ruler leave. None: natural heights.
    void setFillHeight(std::optional<double> height);
    std::optional<double> fillHeight() const { return fillHeight_; }
    /// The data lanes under the ruler; they count as shown while not hidden. The strip takes the widget as a
    /// child; null removes it. Its window follows `windowChanged`, which the host forwards.
    void setLanesWidget(DataLanesView* lanes);
    /// Where the lanes show: a viewport under the ruler that scrolls them when they are taller.
    QScrollArea* lanesArea() const { return lanesArea_; }
    /// The working timeline's uses of this ride, drawn as markers above the row.
    void setUses(std::vector<TimelineUse> uses);
    /// The add button's and the clip menu's actions; none shows neither.
    void setClipActions(std::optional<TrimClipActions> actions);
    /// Where the In–Out is read and written instead of the item's clip (a timeline clip's range, say).
    /// The host calls `rangeChanged` whenever what `read` gives changes.
    void setRangeBinding(std::function<ClosedRange()> read, std::function<void(ClosedRange)> write);
    void rangeChanged() { refresh(); }

    /// The ride's titles, drawn as bars along the bottom of the row from their start to their end.
    void setTexts(std::vector<TextOverlay> texts);
    const std::vector<TextOverlay>& texts() const { return texts_; }
    /// The title whose bar shows selected.
    void setSelectedText(std::optional<base::Uuid> id);
    const std::optional<base::Uuid>& selectedText() const { return selectedText_; }
    /// A title's bar was clicked, or a drag began on it.
    void setOnTextSelect(std::function<void(const base::Uuid&)> action) { onTextSelect_ = std::move(action); }
    /// A title's bar was dragged: its new start and end, on every step of the drag. The bar moves once the
    /// host gives the strip the new titles.
    void setOnTextRange(std::function<void(const base::Uuid&, ClosedRange)> action) {
        onTextRange_ = std::move(action);
    }

    /// The effect bars above the row; none hides the lanes. The host builds them from the clip's effects
    /// and gives them again after each change it writes.
    void setEffects(std::vector<EffectMark> effects);
    const std::vector<EffectMark>& effects() const { return effects_; }
    /// The effect whose bar shows selected.
    void setSelectedEffect(std::optional<base::Uuid> id);
    const std::optional<base::Uuid>& selectedEffect() const { return selectedEffect_; }
    /// An effect's bar was clicked, or a drag began on it.
    void setOnEffectSelect(std::function<void(const base::Uuid&)> action) { onEffectSelect_ = std::move(action); }
    /// An effect's bar was clicked, after `onEffectSelect`.
    void setOnEffectTap(std::function<void(const base::Uuid&)> action) { onEffectTap_ = std::move(action); }
    /// An effect's bar was moved or resized: its new range, on every step of the drag, kept in the clip's
    /// In–Out. The bar moves once the host gives the strip the new marks.
    void setOnEffectRange(std::function<void(const base::Uuid&, ClosedRange)> action) {
        onEffectRange_ = std::move(action);
    }
    /// The row of each effect bar and how many rows there are: frozen while a bar is dragged.
    strip::EffectRows effectRows() const;
    /// How far below the strip's top the thumbnails begin.
    int rowTop() const;
    /// The effect lanes' height and the gap under them; 0 without effects.
    int effectsBlock() const;

    /// Told the ride time to show while the user scrubs, drags an end of the clip, a title or an effect (the
    /// edge that moves), and the In point when a trim is kept.
    void setOnScrub(std::function<void(double)> action) { onScrub_ = std::move(action); }
    /// Told true when a drag of an end begins and false when it ends.
    void setOnHandleDrag(std::function<void(bool)> action) { onHandleDrag_ = std::move(action); }
    /// A timeline-use marker was clicked: the timeline clip's id.
    void setOnUsedTap(std::function<void(const base::Uuid&)> action) { onUsedTap_ = std::move(action); }
    /// Turns trim mode on each time the strip comes on screen; by default when the program was started with
    /// "--trim".
    void setTrimOnShow(bool on) { trimOnShow_ = on; }

    /// Trim mode on: the In–Out is kept to put back; a clip under 15 % of the whole ride is zoomed to.
    void begin();
    /// Trim mode off, keeping the In–Out; the preview goes to the In point.
    void keep();
    /// Trim mode off, putting back the In–Out from before it began.
    void cancel();
    bool trimming() const { return original_.has_value(); }

    /// The window drawn: the viewport's, or, while an end is dragged, the one from when the drag began.
    ClosedRange window() const;
    TrimViewport& viewport() const { return *viewport_; }
    double duration() const;
    ClosedRange range() const { return readRange_ ? readRange_() : item_->clip(); }
    const std::shared_ptr<RideItem>& item() const { return item_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// The window drawn changed: the lanes under the ruler show the same one.
    void windowChanged(quarrow::ClosedRange window);
    /// Trim mode turned on or off, however it did.
    void trimmingChanged(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TrimStripEffectLanes;
    friend class TrimStripRow;
    friend class TrimStripRuler;

    double rowHeight() const;
    bool lanesShown() const;
    void layOut();
    void refresh();
    void refreshButtons();
    void noteWindow();
    void setRange(ClosedRange range);
    // Drags on the row, in the row's own coordinates.
    void dragBegan(double x, double width);
    void dragMoved(double x, double width);
    void dragEnded();
    // A drag on a title's bar that began `local` points into a bar `barWidth` wide and has travelled `dx`.
    void textDragMoved(const base::Uuid& id, double local, double barWidth, double dx, double width);
    void textDragEnded();
    void textClicked(const base::Uuid& id);
    // A drag of an effect's `part` that has travelled `dx` points in lanes `width` wide.
    void effectDragMoved(const base::Uuid& id, strip::TextDragPart part, double dx, double width);
    void effectDragEnded();
    void effectClicked(const base::Uuid& id);
    double columnWidth() const;
    // A zoom gesture `fraction` of the way across the main column.
    bool zoomGesture(QEvent* event, QWidget* receiver);
    void openClipMenu(const QPoint& globalPos);

    std::shared_ptr<RideItem> item_;
    std::unique_ptr<TrimViewport> ownViewport_;
    TrimViewport* viewport_;
    TrimStripRow* row_;
    TrimStripRuler* ruler_;
    DataLanesView* lanes_ = nullptr;
    QScrollArea* lanesArea_;
    int laidLanes_ = -1;  // the lanes' height at the last layout
    QWidget* buttons_;
    QPushButton* trimButton_;
    QPushButton* zoomButton_;
    QPushButton* keepButton_;
    QPushButton* cancelButton_;

    std::optional<double> playhead_;
    bool startZoomed_ = false;
    std::optional<double> fillHeight_;
    bool trimOnShow_ = false;
    std::vector<TimelineUse> uses_;
    std::optional<TrimClipActions> clipActions_;
    std::function<ClosedRange()> readRange_;
    std::function<void(ClosedRange)> writeRange_;
    std::function<void(double)> onScrub_;
    std::function<void(bool)> onHandleDrag_;
    std::function<void(const base::Uuid&)> onUsedTap_;
    std::vector<TextOverlay> texts_;
    std::optional<base::Uuid> selectedText_;
    std::function<void(const base::Uuid&)> onTextSelect_;
    std::function<void(const base::Uuid&, ClosedRange)> onTextRange_;

    std::optional<ClosedRange> original_;  // set: trim mode is on
    bool trimmingTold_ = false;            // the last `trimmingChanged`
    std::optional<strip::DragMode> dragMode_;
    std::optional<ClosedRange> dragWindow_;
    std::optional<double> panStart_;
    std::optional<strip::PinchStart> pinchStart_;
    double magnification_ = 1;
    std::optional<ClosedRange> lastWindow_;
    struct TextDrag {
        base::Uuid id;
        strip::TextDragPart part;
        ClosedRange original;  // the title's times when the drag began
    };
    std::optional<TextDrag> textDrag_;

    TrimStripEffectLanes* effectLanes_;
    std::vector<EffectMark> effects_;
    std::optional<base::Uuid> selectedEffect_;
    std::function<void(const base::Uuid&)> onEffectSelect_;
    std::function<void(const base::Uuid&)> onEffectTap_;
    std::function<void(const base::Uuid&, ClosedRange)> onEffectRange_;
    struct EffectDrag {
        base::Uuid id;
        strip::TextDragPart part;
        ClosedRange original;       // the effect's range when the drag began
        std::vector<double> snaps;  // the times it snaps to, collected then
    };
    std::optional<EffectDrag> effectDrag_;
    std::optional<strip::EffectRows> dragRows_;  // the rows, frozen while a bar is dragged
    int laidBlock_ = 0;                          // `effectsBlock()` at the last layout
};

}  // namespace quarrow::app
