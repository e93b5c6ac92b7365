/*
 * Keeps the state of a filmstrip with In and Out, lays out its parts beside a button column and
 * turns pointer moves into new times. The drag methods convert positions through window() and hand
 * the result to setRange or a callback; the observers and the host bring changes back through
 * refresh(). A drag that changes a range freezes the window in dragWindow_, and its matching end
 * method has to run to release it. Trim mode has no flag: it is on while original_ holds the range
 * to put back.
 */
#include "RideEditor/Views/TrimStrip.h"

#include "RideEditor/Views/DataLanesView.h"
#include "RideEditor/Views/TrimStripEffectLanes.h"
#include "RideEditor/Views/TrimStripRow.h"
#include "RideEditor/Views/TrimStripRuler.h"
#include "RideEditor/Views/YellowButtonStyle.h"
#include "Support/LaunchArguments.h"
#include "Support/Views/EntryMenu.h"
#include "Support/Views/ShortcutAction.h"
#include "Support/Views/Symbols.h"

#include <QMenu>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quarrow::app {

namespace {

using strip::kButtonColumnWidth;
using strip::kColumnSpacing;
using strip::kHandleWidth;
using strip::kRulerHeight;

// Rounds to the nearest whole pixel from zero up: 10.4 gives 10 and 10.5 gives 11. The cast cuts
// toward zero, so negative values do not round the same way: -1.2 gives 0.
constexpr int px(double points) { return static_cast<int>(points + 0.5); }

QPushButton* columnButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    // A click on a button leaves the keyboard focus where it was; Tab still reaches it.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

// viewport_ reads ownViewport_, so the class has to go on declaring ownViewport_ first: members
// are initialised in the order of their declaration.
TrimStrip::TrimStrip(std::shared_ptr<RideItem> item, TrimViewport* viewport, QWidget* parent)
    : QWidget(parent),
      item_(std::move(item)),
      ownViewport_(viewport ? nullptr : std::make_unique<TrimViewport>()),
      viewport_(viewport ? viewport : ownViewport_.get()),
      trimOnShow_(LaunchArguments::fromApplication().present("--trim")) {
    row_ = new TrimStripRow(*this);
    ruler_ = new TrimStripRuler(*this);
    // Over the row's top, where the row draws only its length label and markers.
    effectLanes_ = new TrimStripEffectLanes(*this);
    // Hidden until setEffects brings marks.
    effectLanes_->hide();
    // The filter sees wheel turns and pinches before the child does, so they zoom the same way
    // over each watched widget.
    effectLanes_->installEventFilter(this);
    row_->installEventFilter(this);
    ruler_->installEventFilter(this);
    // Transparent, so the lanes read on the panel as they would without it.
    lanesArea_ = new QScrollArea(this);
    lanesArea_->setFrameShape(QFrame::NoFrame);
    lanesArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layOut switches this bar itself, because it widens the area by the bar's width in the same
    // step.
    lanesArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lanesArea_->setWidgetResizable(true);
    lanesArea_->setAutoFillBackground(false);
    lanesArea_->viewport()->setAutoFillBackground(false);
    // A click on the lanes scrubs and leaves the keyboard where it was, as over the row.
    lanesArea_->setFocusPolicy(Qt::NoFocus);
    lanesArea_->hide();

    buttons_ = new QWidget(this);
    auto* column = new QVBoxLayout(buttons_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    trimButton_ = columnButton(buttons_);
    trimButton_->setText(tr("Trim"));
    trimButton_->setIcon(Symbols::icon("scissors"));
    trimButton_->setToolTip(tr("Trim the clip (Ctrl+T) — or just drag either end of the yellow frame"));
    connect(trimButton_, &QPushButton::clicked, this, &TrimStrip::begin);
    zoomButton_ = columnButton(buttons_);
    connect(zoomButton_, &QPushButton::clicked, this, [this] {
        // The same span() test picks the label in refreshButtons, so the button names what the
        // next click does.
        if (viewport_->span()) {
            viewport_->setSpan(std::nullopt);
        } else {
            viewport_->fit(range(), duration());
        }
    });
    keepButton_ = columnButton(buttons_);
    keepButton_->setText(tr("Trim"));
    keepButton_->setToolTip(tr("Keep this trim (Return)"));
    applyYellowButtonStyle(*keepButton_);
    connect(keepButton_, &QPushButton::clicked, this, &TrimStrip::keep);
    cancelButton_ = columnButton(buttons_);
    cancelButton_->setText(tr("Cancel"));
    cancelButton_->setToolTip(tr("Put the clip back how it was (Esc)"));
    connect(cancelButton_, &QPushButton::clicked, this, &TrimStrip::cancel);
    // Hidden buttons take no room in the layout, so the two sets that refreshButtons swaps appear
    // in the same place.
    for (auto* button : {trimButton_, zoomButton_, keepButton_, cancelButton_}) {
        button->setFixedWidth(px(kButtonColumnWidth));
        column->addWidget(button);
    }
    column->addStretch();
    ShortcutAction::clicking(QKeySequence(Qt::CTRL | Qt::Key_T), trimButton_, this);
    ShortcutAction::clicking(QKeySequence(Qt::Key_Return), keepButton_, this);
    ShortcutAction::clicking(QKeySequence(Qt::Key_Escape), cancelButton_, this);

    // These fields cover the item's own clip only. With a range binding the strip cannot see the
    // range change, so the host has to call rangeChanged.
    observe(
        item_.get(),
        {RideItem::Field::clipStart, RideItem::Field::clipEnd, RideItem::Field::ride, RideItem::Field::speedSamples},
        this, [this] { refresh(); });
    // New thumbnails change no time and no size, so the row repaints without a new layout.
    observe(&item_->filmstrip(), {FilmstripCache::Field::images}, row_, [this] { row_->update(); });
    observe(viewport_, {TrimViewport::Field::span, TrimViewport::Field::start}, this, [this] { refresh(); });
    refreshButtons();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TrimStrip::~TrimStrip() = default;

double TrimStrip::duration() const { return item_->ride()->duration(); }

// Drawing and conversions between points and times have to ask here, not the viewport: during a
// frozen drag the two can differ, and a position would then give a time other than the one drawn
// under it.
ClosedRange TrimStrip::window() const { return dragWindow_ ? *dragWindow_ : viewport_->window(duration()); }

// Asks for the lanes' own hidden state. isVisible would also be false while a parent is hidden,
// and as layOut hides the area around the lanes, they could not come back.
bool TrimStrip::lanesShown() const { return lanes_ && !lanes_->isHidden(); }

double TrimStrip::rowHeight() const { return strip::rowHeight(fillHeight_, lanesShown()); }

void TrimStrip::setPlayhead(std::optional<double> seconds) {
    if (seconds == playhead_) return;
    const std::optional<double> before = playhead_;
    // Taken before reveal, which may scroll the viewport. If the window differs afterwards, the
    // whole picture has shifted and repainting around the line would not be enough.
    const ClosedRange shown = window();
    playhead_ = seconds;
    // While an end or the playhead is dragged the window stays put under the pointer.
    if (playhead_ && !dragMode_ && !dragWindow_) viewport_->reveal(*playhead_, duration());
    if (window() != shown) {
        row_->update();
        effectLanes_->update();
        return;
    }
    // The row keeps its tiles, curve and frame: only the line moves, 30 times a second while playing.
    for (const auto& at : {before, playhead_}) {
        // The old place is painted to clear the line, the new one to draw it.
        row_->updateAround(at);
        effectLanes_->updateAround(at);
    }
}

void TrimStrip::setFillHeight(std::optional<double> height) {
    if (height == fillHeight_) return;
    fillHeight_ = height;
    // The lanes hear their new share before layOut reads their height. Should the height change
    // only later, the resize branch of eventFilter lays out again.
    if (lanes_) lanes_->setWantedHeight(strip::lanesHeight(fillHeight_));
    layOut();
    updateGeometry();
}

void TrimStrip::setLanesWidget(DataLanesView* lanes) {
    if (lanes == lanes_) return;
    // takeWidget gives up ownership, so this destroys the earlier lanes, and a host must not use
    // its pointer to them afterwards. With no lanes set it deletes null, which does nothing.
    delete lanesArea_->takeWidget();
    lanes_ = lanes;
    if (lanes_) {
        // A child that was never shown also counts as hidden; the attribute tells a deliberate
        // hide() from that. Read before setWidget, since a change of parent hides the widget.
        const bool hidden = lanes_->isHidden() && lanes_->testAttribute(Qt::WA_WState_ExplicitShowHide);
        lanes_->setWantedHeight(strip::lanesHeight(fillHeight_));
        lanesArea_->setWidget(lanes_);
        // The scroll area paints its widget's background; the lanes draw their own.
        lanes_->setAutoFillBackground(false);
        lanes_->setVisible(!hidden);
        // Installed after setVisible, so the show above sets off no layout of its own; the one
        // below covers it.
        lanes_->installEventFilter(this);
    }
    layOut();
    updateGeometry();
}

void TrimStrip::setUses(std::vector<TimelineUse> uses) {
    uses_ = std::move(uses);
    row_->update();
}

void TrimStrip::setClipActions(std::optional<TrimClipActions> actions) {
    clipActions_ = std::move(actions);
    row_->update();
}

void TrimStrip::setTexts(std::vector<TextOverlay> texts) {
    texts_ = std::move(texts);
    row_->update();
}

void TrimStrip::setSelectedText(std::optional<base::Uuid> id) {
    if (id == selectedText_) return;
    selectedText_ = id;
    row_->update();
}

void TrimStrip::setEffects(std::vector<EffectMark> effects) {
    // Overlapping bars stack into rows, so new marks can change the block's height. Only then is a
    // layout needed; a bar that moves within the same number of rows is just repainted.
    const int block = effectsBlock();
    effects_ = std::move(effects);
    effectLanes_->setVisible(!effects_.empty());
    if (effectsBlock() != block) {
        layOut();
        updateGeometry();
    }
    effectLanes_->update();
}

void TrimStrip::setSelectedEffect(std::optional<base::Uuid> id) {
    if (id == selectedEffect_) return;
    selectedEffect_ = id;
    effectLanes_->update();
}

double TrimStrip::columnWidth() const { return std::max(0.0, width() - kColumnSpacing - kButtonColumnWidth); }

// The stacking depends on the marks, the window and the width between the two handle margins, so a
// zoom or a resize can change the number of rows. While a bar is dragged the frozen rows answer,
// or it could jump to another row under the pointer.
strip::EffectRows TrimStrip::effectRows() const {
    if (dragRows_) return *dragRows_;
    return strip::effectRows(effects_, window(), std::max(columnWidth() - 2 * kHandleWidth, 0.0));
}

int TrimStrip::effectsBlock() const {
    if (effects_.empty()) return 0;
    return px(strip::effectLanesHeight(effectRows().count) + strip::kEffectLanesGap);
}

int TrimStrip::rowTop() const {
    if (effects_.empty()) return kOverflowTop;
    return TrimStripEffectLanes::kHeadroom + effectsBlock();
}

void TrimStrip::begin() {
    const ClosedRange clip = range();
    // Set before the viewport moves, so that a refresh caused by the move already finds trim mode
    // on. A call during trim mode makes the range of that moment the one to put back.
    original_ = clip;
    if (strip::trimZooms(clip, duration(), !viewport_->span())) viewport_->fit(clip, duration());
    refreshButtons();
    row_->update();
}

void TrimStrip::keep() {
    // Each step of a drag has already written the range, so dropping the old one is all that
    // keeping takes.
    original_.reset();
    refreshButtons();
    row_->update();
    if (onScrub_) onScrub_(range().lower);
}

void TrimStrip::cancel() {
    // Written back before the reset drops the value. Outside trim mode nothing is written, and a
    // zoom made by begin stays.
    if (original_) setRange(*original_);
    original_.reset();
    refreshButtons();
    row_->update();
}

// Reading and writing fall back to the item's clip separately, so give both functions or neither:
// with one alone the strip would show one range and change another.
void TrimStrip::setRangeBinding(std::function<ClosedRange()> read, std::function<void(ClosedRange)> write) {
    readRange_ = std::move(read);
    writeRange_ = std::move(write);
    refresh();
}

void TrimStrip::setRange(ClosedRange clip) {
    if (writeRange_) {
        writeRange_(clip);
    } else {
        item_->setClip(clip.lower, clip.upper);
    }
}

void TrimStrip::dragBegan(double x, double width) {
    const ClosedRange current = window();
    const ClosedRange clip = range();
    const auto mode =
        strip::dragMode(x, strip::xOf(clip.lower, current, width), strip::xOf(clip.upper, current, width));
    dragMode_ = mode;
    // A scrub changes no range, so it needs neither trim mode nor a frozen window; setPlayhead
    // holds the viewport still while dragMode_ is set.
    if (mode != strip::DragMode::scrub) {
        // Frozen before the first step: what the range's writes set off may move the viewport, and
        // the same x has to go on meaning the same time.
        dragWindow_ = current;
        // Dragging an end turns trim mode on; Cancel puts back the clip from before the first drag.
        if (!original_) original_ = clip;
        refreshButtons();
        if (onHandleDrag_) onHandleDrag_(true);
    }
    // The press counts as the first step, so a click without any movement already scrubs to its
    // place.
    dragMoved(x, width);
}

void TrimStrip::dragMoved(double x, double width) {
    if (!dragMode_) return;
    const auto step = strip::dragTo(*dragMode_, strip::timeAt(x, window(), width), range(), duration());
    // Written before the scrub callback, so that whoever shows the time finds the new range in
    // place.
    if (*dragMode_ != strip::DragMode::scrub) setRange(step.range);
    if (onScrub_) onScrub_(step.time);
    row_->update();
}

void TrimStrip::dragEnded() {
    if (!dragMode_) return;
    // Read before the reset forgets the mode. Both resets come before noteWindow, which needs
    // window() to give the viewport's own window again. Trim mode stays on until keep or cancel.
    const bool end = *dragMode_ != strip::DragMode::scrub;
    dragMode_.reset();
    dragWindow_.reset();
    if (end && onHandleDrag_) onHandleDrag_(false);
    noteWindow();
    row_->update();
    ruler_->update();  // the viewport may have moved meanwhile
}

void TrimStrip::textDragMoved(const base::Uuid& id, double local, double barWidth, double dx, double width) {
    // There is no separate start: the first step, or a step for another title, begins the drag. If
    // the title is gone, nothing is begun or changed.
    if (!textDrag_ || textDrag_->id != id) {
        const auto text = std::ranges::find(texts_, id, &TextOverlay::id);
        if (text == texts_.end()) return;
        textDrag_ = TextDrag{id, strip::textDragPart(local, barWidth), strip::textDragOriginal(*text)};
        // The bar stays under the pointer while the preview follows the moving edge.
        if (!dragWindow_) dragWindow_ = window();
        if (onTextSelect_) onTextSelect_(id);
    }
    // dx is the whole distance since the press and is applied to the times stored then, so steps
    // do not add up. At 0.1 s a point, a dx of 30 and then 40 asks for 3 s and then 4 s, not 7 s.
    const double seconds = dx * strip::secondsPerPoint(window(), width);
    const auto step = strip::textDragTo(textDrag_->part, textDrag_->original, seconds, duration());
    if (onTextRange_) onTextRange_(id, step.range);
    if (onScrub_) onScrub_(step.time);
    row_->update();
}

void TrimStrip::textDragEnded() {
    // Returning here also leaves alone a window that another kind of drag has frozen.
    if (!textDrag_) return;
    textDrag_.reset();
    dragWindow_.reset();
    noteWindow();
    row_->update();
    ruler_->update();
}

void TrimStrip::textClicked(const base::Uuid& id) {
    if (onTextSelect_) onTextSelect_(id);
}

void TrimStrip::effectDragMoved(const base::Uuid& id, strip::TextDragPart part, double dx, double width) {
    if (!effectDrag_ || effectDrag_->id != id) {
        const auto mark = std::ranges::find(effects_, id, &EffectMark::id);
        if (mark == effects_.end()) return;
        // Cleared first because effectRows returns the frozen rows while there are any; a drag
        // that passes to another bar would keep the old stacking.
        dragRows_.reset();
        dragRows_ = effectRows();
        // The snap times are collected once. The scrub below may move the playhead along with the
        // dragged edge, and a fresh list would let the edge snap to itself.
        effectDrag_ = EffectDrag{id, part, mark->range, strip::effectSnaps(effects_, id, range(), playhead_)};
        // The bar stays under the pointer while the preview follows the moving edge.
        if (!dragWindow_) dragWindow_ = window();
        if (onEffectSelect_) onEffectSelect_(id);
    }
    // Looked up at each step, as the host replaces the marks during the drag. If the mark is gone,
    // the stored range decides: one from 4 s to 4 s has no length and counts as not resizable.
    const auto mark = std::ranges::find(effects_, id, &EffectMark::id);
    const bool resizable =
        mark != effects_.end() ? mark->resizable : effectDrag_->original.upper > effectDrag_->original.lower;
    const double perPoint = strip::secondsPerPoint(window(), width);
    const auto step = strip::effectDragTo(effectDrag_->part, effectDrag_->original, resizable, dx * perPoint,
                                          effectDrag_->snaps, range(), perPoint);
    if (onEffectRange_) onEffectRange_(id, step.range);
    if (onScrub_) onScrub_(step.time);
    effectLanes_->update();
}

void TrimStrip::effectDragEnded() {
    if (!effectDrag_) return;
    effectDrag_.reset();
    // Has to go before layOut, which counts the rows afresh through effectsBlock.
    dragRows_.reset();
    dragWindow_.reset();
    noteWindow();
    // Unfrozen, the bars may stack into another number of rows.
    layOut();
    updateGeometry();
    effectLanes_->update();
    ruler_->update();
}

void TrimStrip::effectClicked(const base::Uuid& id) {
    if (onEffectSelect_) onEffectSelect_(id);
    if (onEffectTap_) onEffectTap_(id);
}

void TrimStrip::openClipMenu(const QPoint& globalPos) {
    if (!clipActions_) return;
    const auto entries = strip::clipMenu(
        *clipActions_, range(), duration(), [this] { viewport_->fit(range(), duration()); },
        [this] {
            setRange({0, duration()});
        });
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu outlives this method and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Calls itself for submenus through the reference to fill. That holds because it runs only
    // inside this method; the actions connected below must not capture it.
    const std::function<void(QMenu&, const std::vector<strip::MenuEntry>&)> fill =
        [this, &fill](QMenu& into, const std::vector<strip::MenuEntry>& list) {
            for (const auto& entry : list) {
                // An empty title stands for a separator, and an entry with entries of its own for
                // a submenu.
                if (entry.title.empty()) {
                    into.addSeparator();
                } else if (!entry.entries.empty()) {
                    fill(*into.addMenu(literalTitle(entry.title)), entry.entries);
                } else {
                    QAction* action = into.addAction(literalTitle(entry.title));
                    action->setEnabled(entry.enabled && entry.action);
                    // Copies the action, because the list of entries is gone by the time the user
                    // picks one.
                    connect(action, &QAction::triggered, this, [run = entry.action] {
                        if (run) run();
                    });
                }
            }
        };
    fill(*menu, entries);
    menu->popup(globalPos);
}

void TrimStrip::refresh() {
    // A zoom or a pan restacks the effect bars, which may take another number of rows.
    if (effectsBlock() != laidBlock_) {
        layOut();
        updateGeometry();
    }
    row_->update();
    effectLanes_->update();
    ruler_->update();
    ruler_->followCursor();
    refreshButtons();
    // Comes last, so that listeners to the signal find the strip laid out and its buttons up to
    // date.
    noteWindow();
}

void TrimStrip::refreshButtons() {
    const bool trim = trimming();
    trimButton_->setVisible(!trim);
    zoomButton_->setVisible(!trim && ownViewport_);
    keepButton_->setVisible(trim);
    cancelButton_->setVisible(trim);
    if (viewport_->span()) {
        zoomButton_->setText(tr("Whole ride"));
        zoomButton_->setIcon(Symbols::icon("arrow.down.right.and.arrow.up.left"));
        zoomButton_->setToolTip(tr("Show the whole ride"));
    } else {
        zoomButton_->setText(tr("Zoom"));
        zoomButton_->setIcon(Symbols::icon("plus.magnifyingglass"));
        zoomButton_->setToolTip(tr("Zoom in around the clip for fine trimming"));
    }
    // Each way in or out of trim mode ends up here, and the signal goes out only on a real change.
    // The new state is stored before the signal, so a listener that calls back into the strip does
    // not get it twice.
    if (trim != trimmingTold_) {
        trimmingTold_ = trim;
        Q_EMIT trimmingChanged(trim);
    }
}

void TrimStrip::noteWindow() {
    // During a frozen drag this compares equal, which holds back the viewport's moves until the
    // end of the drag calls again.
    const ClosedRange now = window();
    if (lastWindow_ == now) return;
    lastWindow_ = now;
    Q_EMIT windowChanged(now);
}

void TrimStrip::layOut() {
    const int columnWidth = std::max(0, width() - px(kColumnSpacing + kButtonColumnWidth));
    const int handle = px(kHandleWidth);
    const bool lanes = lanesShown();
    // -1 stands for no lanes, a height no widget has. eventFilter compares against this value, so
    // a resize that changes only the lanes' width causes no further layout.
    laidLanes_ = lanes ? lanes_->height() : -1;
    const auto column =
        strip::column(rowTop(), fillHeight_, lanes ? std::optional<double>(laidLanes_) : std::nullopt, height());
    // refresh and resizeEvent compare with this to learn whether the rows of bars have changed.
    laidBlock_ = effectsBlock();
    // The row starts at the strip's top, not at rowTop(), so that it can draw above its
    // thumbnails.
    row_->setGeometry(0, 0, columnWidth, px(column.rulerTop));
    if (!effects_.empty()) {
        effectLanes_->setGeometry(0, 0, columnWidth, rowTop() - px(strip::kEffectLanesGap));
        // The lanes overlap the top of the row and have to lie above it to be seen and clicked.
        effectLanes_->raise();
    }
    ruler_->setGeometry(0, px(column.rulerTop), columnWidth, px(kRulerHeight));
    lanesArea_->setVisible(lanes);
    if (lanes) {
        // The scroll bar stands in the margin beside the lanes, so that they keep the row's width and times.
        QScrollBar* bar = lanesArea_->verticalScrollBar();
        lanesArea_->setVerticalScrollBarPolicy(column.lanesScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Inset by a handle on each side to line up with the thumbnails. In a column of 800, were
        // the handles 10 wide and the bar 8, the lanes would start at 10 and be 780 wide in an
        // area of 788.
        const int laneWidth = std::max(0, columnWidth - 2 * handle);
        const int barWidth = column.lanesScroll ? bar->sizeHint().width() : 0;
        lanesArea_->setGeometry(handle, px(column.lanesTop), laneWidth + barWidth, px(column.lanesViewport));
    }
    buttons_->setGeometry(columnWidth + px(kColumnSpacing), rowTop(), px(kButtonColumnWidth),
                          std::max(buttons_->sizeHint().height(), height() - rowTop()));
    row_->update();
    effectLanes_->update();
}

QSize TrimStrip::minimumSizeHint() const {
    int height = rowTop() + px(strip::kRowAndRuler);
    if (lanesShown()) height += px(strip::kLanesGap) + lanes_->minimumSizeHint().height();
    // The main column and the buttons stand side by side, so the taller one decides.
    height = std::max(height, rowTop() + buttons_->minimumSizeHint().height());
    // Narrow enough that the editor column beside the sidebar and the inspector fits a screen 800 pixels wide.
    return {160 + px(kColumnSpacing + kButtonColumnWidth), height};
}

QSize TrimStrip::sizeHint() const {
    int height = rowTop() + px(strip::kRowAndRuler);
    if (lanesShown()) height += px(strip::kLanesGap) + lanes_->sizeHint().height();
    height = std::max(height, rowTop() + buttons_->sizeHint().height());
    return {800 + px(kColumnSpacing + kButtonColumnWidth), height};
}

void TrimStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A narrower strip may need more rows of bars, and the size hints include them. The parent
    // layout is told only when the block has changed, not on each resize.
    const int block = laidBlock_;
    layOut();
    if (laidBlock_ != block) updateGeometry();
}

void TrimStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window returns, and
    // must not zoom or begin trimming again.
    if (!event->spontaneous()) {
        if (startZoomed_ && !viewport_->span()) viewport_->fit(range(), duration());
        if (trimOnShow_) begin();
    }
    noteWindow();
}

bool TrimStrip::zoomGesture(QEvent* event, QWidget* receiver) {
    // At least 1, because the fraction divides by it.
    const double columnWidth = std::max(1.0, width() - kColumnSpacing - kButtonColumnWidth);
    // Maps through the strip, so that a place over the inset lanes counts on the same scale as one
    // over the row. In a column of 800, x = 200 gives 0.25, and x = 900, over the buttons, is held
    // at 1.
    const auto fractionAt = [&](QPointF position) {
        const double x = receiver->mapTo(this, position.toPoint()).x();
        return std::clamp(x / columnWidth, 0.0, 1.0);
    };
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
        // Begin and end both forget the pinch, so the next one cannot go on from an old start.
        case Qt::BeginNativeGesture:
        case Qt::EndNativeGesture:
            pinchStart_.reset();
            magnification_ = 1;
            return true;
        case Qt::ZoomNativeGesture: {
            // The start and its anchor are kept from the first step, and each step applies the
            // total magnification to them rather than zooming a window already zoomed. Two steps
            // of 0.1 give 1.1 and then 1.21.
            if (!pinchStart_) {
                pinchStart_ =
                    strip::pinchStart(window(), viewport_->span(), duration(), fractionAt(gesture->position()));
                magnification_ = 1;
            }
            // The platform reports each step's change; the gesture's magnification is their product.
            magnification_ *= 1 + gesture->value();
            // No result leaves the viewport as it is, unlike setSpan with nullopt, which the zoom
            // button uses to show the whole ride.
            if (const auto span = strip::pinchSpan(*pinchStart_, magnification_)) {
                viewport_->setSpan(span, pinchStart_->anchor, duration());
            }
            return true;
        }
        default:
            return false;
        }
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A plain turn is left to the widget under the pointer, so that the lanes can scroll.
        if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
        const int delta = wheel->angleDelta().y();
        if (delta != 0) {
            // Each turn of the wheel is a pinch of its own around the pointer.
            const auto start =
                strip::pinchStart(window(), viewport_->span(), duration(), fractionAt(wheel->position()));
            if (const auto span = strip::pinchSpan(start, strip::wheelMagnification(delta))) {
                viewport_->setSpan(span, start.anchor, duration());
            }
        }
        // A Ctrl turn with no vertical part changes nothing but is still taken, so it does not go
        // on as scrolling.
        return true;
    }
    return false;
}

bool TrimStrip::event(QEvent* event) {
    // Serves the places that eventFilter does not watch, such as the strip's own ground. Anything
    // not used for zooming goes on to QWidget.
    if ((event->type() == QEvent::NativeGesture || event->type() == QEvent::Wheel) && zoomGesture(event, this)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool TrimStrip::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && (watched == row_ || watched == ruler_ || watched == lanes_ || watched == effectLanes_)) {
        if (event->type() == QEvent::NativeGesture || event->type() == QEvent::Wheel) {
            if (zoomGesture(event, widget)) {
                event->accept();
                return true;
            }
        }
        // These two report the lanes' own show and hide even while a parent is hidden. Show and
        // Hide would not come then, and the hidden area around the lanes would never open for
        // them.
        if (watched == lanes_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
            layOut();
            updateGeometry();
        }
        // Other kinds or another wanted height: the viewport and its scroll bar follow.
        if (watched == lanes_ && event->type() == QEvent::Resize && lanes_->height() != laidLanes_) {
            layOut();
            updateGeometry();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quarrow::app
