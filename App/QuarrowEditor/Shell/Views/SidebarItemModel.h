#pragma once

#include "Shell/SidebarContent.h"

#include <QAbstractItemModel>

#include <vector>

namespace quarrow::app {

/// The sidebar's rows as an item model for a tree view: sections at the top, their rows beneath, and the
/// files or posts of a row beneath it. Setting rows of the same shape (`SidebarRow::sameShape`) only
/// repaints them, so the view keeps its open rows, its selection and its scroll position while progress
/// and details change; rows of another shape reset the model. GUI thread only.
class SidebarItemModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    /// True when the model was reset (the view must open rows and select again).
    bool setRows(std::vector<SidebarRow> rows);
    const std::vector<SidebarRow>& rows() const { return rows_; }

    /// The row at an index; null for an invalid index.
    const SidebarRow* row(const QModelIndex& index) const;
    /// How deep the index lies: 0 for a section, 1 for its rows, 2 for their files.
    int depth(const QModelIndex& index) const;
    /// The index of the first row, at any depth, that `match` accepts; invalid when none does.
    template <class Match>
    QModelIndex find(Match match) const {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            if (match(*nodes_[i].row)) return indexOf(static_cast<int>(i));
        }
        return {};
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node {
        const SidebarRow* row = nullptr;
        int parent = -1;   // node index; -1 at the top
        int position = 0;  // among its siblings
        int depth = 0;
        std::vector<int> children;
    };
    void index(const std::vector<SidebarRow>& rows, int parent, int depth);
    QModelIndex indexOf(int node) const;

    std::vector<SidebarRow> rows_;
    std::vector<Node> nodes_;
    std::vector<int> top_;
};

}  // namespace quarrow::app
