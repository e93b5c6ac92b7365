/*
 * Presents a tree of SidebarRow values to Qt's views as a one-column item model. setRows() takes
 * ownership of the rows and flattens them into nodes_, parents before children; a model index
 * carries its node's number as internal id, and lookups go through that number. Nodes point into
 * rows_, so the list has to be rebuilt whenever the rows are replaced.
 */
#include "Shell/Views/SidebarItemModel.h"

#include "Support/Views/MeasuredText.h"

namespace quarrow::app {

// Returns true only when the model was reset. With an unchanged shape the nodes get the same
// numbers again, so indexes the view already holds stay valid and the new contents are announced
// as data changes.
bool SidebarItemModel::setRows(std::vector<SidebarRow> rows) {
    bool same = rows.size() == rows_.size();
    // The size comparison comes first, so rows_[i] is never read past its end.
    for (std::size_t i = 0; same && i < rows.size(); ++i) same = rows[i].sameShape(rows_[i]);
    if (same) {
        // Same nodes in the same places: only the pointers into the new rows change.
        rows_ = std::move(rows);
        nodes_.clear();
        top_.clear();
        index(rows_, -1, 0);
        // A change is told per parent, since a range may not span two.
        if (!top_.empty()) Q_EMIT dataChanged(indexOf(top_.front()), indexOf(top_.back()));
        for (const auto& node : nodes_) {
            if (!node.children.empty())
                Q_EMIT dataChanged(indexOf(node.children.front()), indexOf(node.children.back()));
        }
        return false;
    }
    beginResetModel();
    rows_ = std::move(rows);
    nodes_.clear();
    top_.clear();
    index(rows_, -1, 0);
    endResetModel();
    return true;
}

// Numbers the rows depth first: A with children B and C, followed by D, become 0, 1, 2 and 3, with
// top_ holding 0 and 3.
void SidebarItemModel::index(const std::vector<SidebarRow>& rows, int parent, int depth) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int node = static_cast<int>(nodes_.size());
        nodes_.push_back({&rows[i], parent, static_cast<int>(i), depth, {}});
        (parent < 0 ? top_ : nodes_[static_cast<std::size_t>(parent)].children).push_back(node);
        index(rows[i].children, node, depth + 1);
    }
}

QModelIndex SidebarItemModel::indexOf(int node) const {
    return createIndex(nodes_[static_cast<std::size_t>(node)].position, 0, static_cast<quintptr>(node));
}

const SidebarRow* SidebarItemModel::row(const QModelIndex& index) const {
    // An index from before a reset may carry a number past the end, which gives null instead of a
    // read outside the list.
    if (!index.isValid() || index.internalId() >= nodes_.size()) return nullptr;
    return nodes_[index.internalId()].row;
}

int SidebarItemModel::depth(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() >= nodes_.size()) return 0;
    return nodes_[index.internalId()].depth;
}

QModelIndex SidebarItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const std::vector<int>* list = &top_;
    if (parent.isValid()) {
        if (parent.internalId() >= nodes_.size()) return {};
        list = &nodes_[parent.internalId()].children;
    }
    if (row >= static_cast<int>(list->size())) return {};
    return indexOf((*list)[static_cast<std::size_t>(row)]);
}

QModelIndex SidebarItemModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() >= nodes_.size()) return {};
    const int parent = nodes_[child.internalId()].parent;
    return parent < 0 ? QModelIndex() : indexOf(parent);
}

int SidebarItemModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(top_.size());
    // Following Qt's convention, only column 0 has children.
    if (parent.column() != 0 || parent.internalId() >= nodes_.size()) return 0;
    return static_cast<int>(nodes_[parent.internalId()].children.size());
}

int SidebarItemModel::columnCount(const QModelIndex&) const { return 1; }

QVariant SidebarItemModel::data(const QModelIndex& index, int role) const {
    const SidebarRow* r = row(index);
    if (!r) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return measurableText(r->title, Qt::ElideMiddle);
    case Qt::ToolTipRole:
        // An empty help text returns an invalid value, which Qt takes as no tooltip.
        return r->help.empty() ? QVariant() : QVariant(measurableText(r->help, Qt::ElideMiddle));
    default:
        return {};
    }
}

Qt::ItemFlags SidebarItemModel::flags(const QModelIndex& index) const {
    const SidebarRow* r = row(index);
    if (!r) return Qt::NoItemFlags;
    // Rows are enabled even when they cannot be selected, so headers and progress rows are not
    // greyed out.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (r->selectable) flags |= Qt::ItemIsSelectable;
    return flags;
}

}  // namespace quarrow::app
