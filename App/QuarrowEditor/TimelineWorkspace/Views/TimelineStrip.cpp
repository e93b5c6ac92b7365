/*
 * Keeps a scrolling row of widgets in step with the model's timeline. rebuild() runs when clips,
 * sources or the active timeline change: it makes and retires cards, chips and kept placeholders
 * and lays out the row. refreshCards() runs on lighter changes, such as timing, playhead,
 * selection or a source's picture settings, and pushes fresh state into cards that already exist.
 * Both share order_, the clip ids of the last rebuild, by which refreshCards() tells that the
 * cards lag behind the model. A click on a card leaves as selectClip for the owner to act on.
 */
#include "TimelineWorkspace/Views/TimelineStrip.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "TimelineWorkspace/TimelineStripRules.h"
#include "TimelineWorkspace/Views/ClipCard.h"
#include "TimelineWorkspace/Views/TimelineStripDrops.h"
#include "TimelineWorkspace/Views/TransitionChip.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <set>

namespace quarrow::app {

namespace {

/// The dashed tile after the last card: a click opens the edit workspace, where clips are added; a card
/// dropped on it goes to the end.
class AddTile final : public QWidget {
public:
    AddTile(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setFixedSize(60, ClipCard::kHeight);
        setAcceptDrops(true);
        setToolTip(clipstrip::kAddTileHelp);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = Colors::secondary(palette());
        ink.setAlphaF(ink.alphaF() * 0.5F);
        QPen pen(ink, 1);
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The half pixel inset puts the 1 pixel pen on pixel centres, so the outline is neither
        // blurred nor cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        Symbols::tinted("plus", Colors::secondary(palette()))
            .paint(&painter, QRect(width() / 2 - 8, height() / 2 - 8, 16, 16));
    }
    // A press dragged off the tile before the release does nothing, as with a push button.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            model_.mode() != WorkspaceMode::edit)
            model_.setMode(WorkspaceMode::edit);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { acceptStripDrag(*event); }
    void dragMoveEvent(QDragMoveEvent* event) override { acceptStripDrag(*event); }
    void dropEvent(QDropEvent* event) override { takeStripDrop(model_, *event, std::nullopt); }

private:
    AppModel& model_;
};

/// A clip of something the project keeps without its file: a dimmed placeholder of its length with its name and
/// "Kept", which no click, drag or menu edits.
class KeptClipCard final : public QWidget {
public:
    KeptClipCard(clipstrip::KeptCard card, QWidget* parent) : QWidget(parent), card_(std::move(card)) {
        setObjectName(QStringLiteral("KeptClipCard"));
        // cardWidth gives a fractional width and lround takes the nearest pixel: 80.6 becomes 81,
        // where a plain cast would give 80.
        setFixedSize(static_cast<int>(std::lround(clipstrip::cardWidth(card_.length))), ClipCard::kHeight);
        setToolTip(QString::fromStdString(card_.help));
    }
    const clipstrip::KeptCard& card() const { return card_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = Colors::secondary(palette());
        QColor faint = ink;
        faint.setAlphaF(faint.alphaF() * 0.5F);
        QPen pen(faint, 1);
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        QColor fill = palette().color(QPalette::Base);
        fill.setAlphaF(0.5F);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QRect text = rect().adjusted(10, 8, -10, -8);
        painter.setPen(ink);
        const QFontMetrics metrics(font());
        // The cut is made in the middle, so both ends of a long name stay readable.
        painter.drawText(QRect(text.left(), text.top(), text.width(), metrics.height()), Qt::AlignLeft,
                         metrics.elidedText(QString::fromStdString(card_.name), Qt::ElideMiddle, text.width()));
        painter.setPen(faint);
        painter.drawText(QRect(text.left(), text.bottom() - metrics.height(), text.width(), metrics.height()),
                         Qt::AlignLeft, QString::fromStdString(card_.caption));
    }

private:
    clipstrip::KeptCard card_;
};

}  // namespace

TimelineStrip::TimelineStrip(AppModel& model, ClipCardThumb::Loader loader, QWidget* parent)
    : QScrollArea(parent), model_(model), loader_(std::move(loader)) {
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row_ = new QWidget;
    layout_ = new QHBoxLayout(row_);
    layout_->setContentsMargins(16, 10, 16, 10);
    layout_->setSpacing(6);
    addTile_ = new AddTile(model_, row_);
    setWidget(row_);
    observe(&model_, {AppModel::Field::timeline}, this, [this] { rebuild(); });
    // Watches come first, as the connections made earlier belong to the items the model held then.
    observe(&model_, {AppModel::Field::rides, AppModel::Field::photos}, this, [this] {
        watchSources();
        rebuild();
    });
    watchSources();
    observe(&model_, {AppModel::Field::music, AppModel::Field::musicSettings}, this, [this] { refreshCards(); });
    observe(&model_, {AppModel::Field::leftOutIDs, AppModel::Field::activeTimelineID}, this, [this] { rebuild(); });
    rebuild();
    shown_ = true;
}

TimelineStrip::~TimelineStrip() = default;

// Drops the connections to the earlier items and connects to each ride and photo the model holds
// now. Without the disconnect, an item that stays in the model would be connected once more per
// call and refresh the cards several times for one change.
void TimelineStrip::watchSources() {
    // A source's own picture settings show as a card's adjusted badge.
    for (const auto& watch : sourceWatches_) disconnect(watch);
    sourceWatches_.clear();
    for (const auto& ride : model_.rides())
        sourceWatches_.push_back(observe(ride.get(), {RideItem::Field::adjust}, this, [this] { refreshCards(); }));
    for (const auto& photo : model_.photos())
        sourceWatches_.push_back(observe(photo.get(), {PhotoItem::Field::adjust}, this, [this] { refreshCards(); }));
}

void TimelineStrip::setTiming(MontageTiming timing) {
    timing_ = std::move(timing);
    refreshCards();
}

void TimelineStrip::setPlayhead(double seconds) {
    playhead_ = seconds;
    refreshCards();
}

void TimelineStrip::setSelectedClipID(std::optional<base::Uuid> id) {
    selected_ = id;
    refreshCards();
}

// Relies on rebuild() keeping a card in the map for each id in order_; at() throws for an id
// without one.
std::vector<ClipCard*> TimelineStrip::cards() const {
    std::vector<ClipCard*> result;
    for (const auto& id : order_) result.push_back(cardsByID_.at(id));
    return result;
}

// Works in three steps: cards are matched to clips by id, chips are brought to one per cut, and
// the row is laid out again only if its order changed. The layout comes last because it looks up
// the cards and chips of the first two steps.
void TimelineStrip::rebuild() {
    const auto& clips = model_.timeline();
    std::set<base::Uuid> present;
    order_.clear();
    for (const auto& clip : clips) {
        present.insert(clip.id);
        order_.push_back(clip.id);
        if (!cardsByID_.contains(clip.id)) {
            auto* card = new ClipCard(model_, loader_, row_);
            connect(card, &ClipCard::clicked, this, &TimelineStrip::selectClip);
            cardsByID_.emplace(clip.id, card);
        }
    }
    for (auto it = cardsByID_.begin(); it != cardsByID_.end();) {
        if (present.contains(it->first)) {
            ++it;
        } else {
            // Deleted later: its own context menu may be what removed its clip.
            it->second->hide();
            it->second->deleteLater();
            // The pointer leaves the map at once although the widget lives until the event loop
            // deletes it, so no later refresh reaches a card that is about to go.
            it = cardsByID_.erase(it);
        }
    }
    // The empty case is kept apart because size() is unsigned: 0 - 1 would wrap to a huge count.
    // Three clips give two cuts.
    const std::size_t cuts = clips.empty() ? 0 : clips.size() - 1;
    while (chips_.size() > cuts) {
        chips_.back()->hide();
        chips_.back()->deleteLater();
        chips_.pop_back();
    }
    while (chips_.size() < cuts) chips_.push_back(new TransitionChip(model_, chips_.size() + 1, row_));

    auto kept = clipstrip::keptCards(model_);
    // Most edits (a trim, an effect dragged) keep the order: laying the row out again would repaint it all.
    if (order_ != laidOut_ || kept != keptLaidOut_) {
        for (QWidget* card : keptCards_) {
            card->hide();
            card->deleteLater();
        }
        // Deleting what takeAt returns frees only the layout's items. The cards, chips and add
        // tile live on as children of row_ and are placed again below.
        keptCards_.clear();
        while (layout_->count() > 0) delete layout_->takeAt(0);
        std::size_t next = 0;
        // Places the kept cards whose `after` is at most the given clip count and moves `next` on,
        // so each is placed once. It needs `kept` sorted by `after`. With two clips and kept cards
        // after 0, 1 and 1, the row reads kept, card 0, kept, kept, chip, card 1.
        const auto placeKept = [&](std::size_t after) {
            for (; next < kept.size() && kept[next].after <= after; ++next) {
                auto* card = new KeptClipCard(kept[next], row_);
                keptCards_.push_back(card);
                layout_->addWidget(card, 0, Qt::AlignTop);
            }
        };
        placeKept(0);
        for (std::size_t i = 0; i < order_.size(); ++i) {
            if (i > 0) layout_->addWidget(chips_[i - 1], 0, Qt::AlignTop);
            layout_->addWidget(cardsByID_.at(order_[i]), 0, Qt::AlignTop);
            placeKept(i + 1);
        }
        // Takes what is left, cards whose `after` exceeds the number of clips: with two clips, one
        // after 5 is not placed by the loop and lands here, before the add tile.
        placeKept(kept.empty() ? 0 : kept.back().after);
        layout_->addWidget(addTile_, 0, Qt::AlignTop);
        layout_->addStretch(1);
        // The chips need no record of their own, since their number follows from the length of
        // order_.
        laidOut_ = order_;
        keptLaidOut_ = std::move(kept);
    }
    // Runs even when the row was left alone: a trim changes a card's length without changing the
    // order.
    refreshCards();
}

void TimelineStrip::refreshCards() {
    const auto& clips = model_.timeline();
    if (clips.size() != order_.size()) return;  // the rebuild on its way refreshes them
    const auto shown = clipstrip::cards(clips, timing_, playhead_, selected_);
    for (const auto& card : shown)
        cardsByID_.at(card.clipID)->setCard(card.index, clips[card.index], card.plays, card.selected, card.progress);
    const auto playing = clipstrip::playingIndex(timing_, playhead_);
    // The strip scrolls only as the playhead enters another clip, not on each move within one, so
    // someone who scrolls away during a clip is not pulled back at once.
    if (playing != playing_) {
        playing_ = playing;
        if (shown_ && playing && *playing < order_.size()) {
            // After the row has taken the cards' new widths, which the scroll area learns from a posted event.
            QMetaObject::invokeMethod(
                this,
                [this, id = order_[*playing]] {
                    // The id was captured, not the card, because the clip may be gone by the time
                    // the queued call runs; the lookup then finds nothing and the strip stays put.
                    if (const auto card = cardsByID_.find(id); card != cardsByID_.end())
                        ensureWidgetVisible(card->second, 0, 0);
                },
                Qt::QueuedConnection);
        }
    }
}

}  // namespace quarrow::app
