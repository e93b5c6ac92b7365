/*
 * A layout that breaks its items into lines. One routine does the line breaking both for measuring
 * and for placing, so the height reported for a width matches what is later laid out at that
 * width. Items that report themselves empty, such as hidden widgets, take neither room nor a gap.
 * The entries hold the layout items, which the layout owns until they are taken out.
 */
#include "Support/Views/FlowRow.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace quarrow::app {

FlowRow::FlowRow(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

FlowRow::~FlowRow() {
    // Deleting an item made for a widget leaves the widget itself alone; that belongs to its
    // parent widget.
    for (const Entry& entry : entries_) delete entry.item;
}

void FlowRow::addWidget(QWidget* widget, bool trailing) {
    addChildWidget(widget);
    entries_.push_back({new QWidgetItem(widget), trailing});
    invalidate();
}

void FlowRow::addItem(QLayoutItem* item) { entries_.push_back({item, false}); }

int FlowRow::count() const { return static_cast<int>(entries_.size()); }

QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].item : nullptr;
}

// The caller owns the returned item from here on, and the later entries move down by one index.
QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = entries_[static_cast<std::size_t>(index)].item;
    entries_.erase(entries_.begin() + index);
    return item;
}

Qt::Orientations FlowRow::expandingDirections() const { return {}; }

bool FlowRow::hasHeightForWidth() const { return true; }

// A dry run: the rectangle's height plays no part in the breaking, so 0 will do.
int FlowRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRow::minimumSize() const {
    QSize size;
    for (const Entry& entry : entries_)
        if (!entry.item->isEmpty()) size = size.expandedTo(entry.item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowRow::sizeHint() const {
    // All on one line.
    int width = 0;
    int height = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        const QSize hint = entry.item->sizeHint();
        width += (width > 0 ? gap() : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRow::gap() const {
    if (spacing() >= 0) return spacing();
    const QWidget* owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

int FlowRow::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int room = std::max(area.width(), 1);
    int top = area.top();
    std::vector<std::pair<const Entry*, QSize>> line;
    const auto close = [&] {
        if (line.empty()) return;
        int height = 0;
        for (const auto& [entry, size] : line) height = std::max(height, size.height());
        if (apply) {
            // Leading controls from the left; trailing ones, in their order, flush with the right end.
            int left = area.left();
            int trailing = 0;
            for (const auto& [entry, size] : line)
                if (entry->trailing) trailing += (trailing > 0 ? gap() : 0) + size.width();
            // With a room of 200, a gap of 6 and trailing widths 40 and 30, the trailing group
            // takes 76 and starts 124 from the left.
            int right = area.left() + room - trailing;
            for (const auto& [entry, size] : line) {
                int& x = entry->trailing ? right : left;
                // Matters when a trailing control is wider than the room: its start would fall
                // before the left edge, and this pulls it back so that it overflows on the right
                // instead.
                x = std::max(x, left);
                const bool atTop = entry->item->alignment() & Qt::AlignTop;
                entry->item->setGeometry(QRect(QPoint(x, top + (atTop ? 0 : (height - size.height()) / 2)), size));
                x += size.width() + gap();
            }
        }
        top += height + gap();
        line.clear();
    };
    int used = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        const QSize hint = entry.item->sizeHint();
        // A control wider than the room is squeezed to it, but never below its minimum: with a
        // hint of 200 and a room of 150 it gets 150, or 180 if that is its minimum.
        const int width = std::max(std::min(hint.width(), room), entry.item->minimumSize().width());
        const QSize size(width, hint.height());
        // With a room of 200 and a gap of 6, widths 90 and 80 use 176; a third of 50 would need
        // 232 and so starts a new line. The first control of a line is taken whatever its width,
        // so no line stays empty.
        if (!line.empty() && used + gap() + width > room) {
            close();
            used = 0;
        }
        used += (line.empty() ? 0 : gap()) + width;
        line.emplace_back(&entry, size);
    }
    // The last line is still open when the loop ends.
    close();
    // Each closed line adds a gap below itself, and the last one is taken off again: two lines of
    // 24 with a gap of 6 move the top by 60 and take 54. An unmoved top means nothing was shown.
    const int taken = top == area.top() ? 0 : top - gap() - area.top();
    const QMargins margins = contentsMargins();
    return taken + margins.top() + margins.bottom();
}

}  // namespace quarrow::app
