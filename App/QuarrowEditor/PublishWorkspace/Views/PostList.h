#pragma once

#include "Platform/Foundation/Uuid.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "Support/Views/Alert.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace quarrow::app {

class AppModel;
class Desktop;
class ElidedLabel;

/// How far a post has come, as a coloured word on a capsule of its colour.
class StatusBadge final : public QLabel {
    Q_OBJECT
public:
    explicit StatusBadge(QWidget* parent = nullptr);
    void setState(publish::PostState state);
    /// On a selected row the badge takes the selection's text colour, which its own colour may match.
    void setOnSelection(bool on);

private:
    void restyle();

    publish::PostState state_ = publish::PostState::draft;
    bool onSelection_ = false;
};

/// One post of the list: the platform's symbol, its title over the post's name, and the badge of its state.
class PostRow final : public QWidget {
    Q_OBJECT
public:
    PostRow(const PublishPost& post, publish::PostState state, QWidget* parent = nullptr);

    ElidedLabel* nameLabel() const { return name_; }
    StatusBadge* badge() const { return badge_; }

private:
    ElidedLabel* name_;
    StatusBadge* badge_;
};

/// The publish workspace's left column: the project's posts, grouped by timeline from two timelines on. A
/// chosen row selects its post (`selectedPostID`); each row's menu shows its folder, moves it to another
/// timeline or deletes it once the user confirms. GUI thread only.
class PostList final : public QWidget {
    Q_OBJECT
public:
    PostList(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return tree_; }
    /// The note over an empty list; hidden while there are posts.
    QLabel* placeholder() const { return placeholder_; }
    /// The row of the post, or null.
    QTreeWidgetItem* itemOf(const base::Uuid& postID) const;

    /// Opens the delete confirmation for the post, as its "Delete Post…" item does.
    void confirmDelete(const base::Uuid& postID);
    /// The post waiting for the confirmation, none while it is closed.
    const std::optional<base::Uuid>& pendingDelete() const { return pendingDelete_; }
    Alert* deleteAlert() const { return deleteAlert_; }

    /// Removes a post after the confirmation; the post store by default (tests script it).
    void setDeleter(std::function<void(const base::Uuid&)> deleter) { deleter_ = std::move(deleter); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshSelection();
    void showMenu(const QPoint& position);

    AppModel& model_;
    Desktop& desktop_;
    QTreeWidget* tree_;
    QLabel* placeholder_;
    std::vector<std::string> shown_;  // what the rows were built from, so that equal lists are not rebuilt
    std::optional<base::Uuid> pendingDelete_;
    QPointer<Alert> deleteAlert_;
    std::function<void(const base::Uuid&)> deleter_;
};

}  // namespace quarrow::app
