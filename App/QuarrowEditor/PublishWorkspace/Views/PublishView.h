#pragma once

#include "Platform/Foundation/Uuid.h"
#include "Support/Views/WorkspaceToolbar.h"

#include <QWidget>

#include <optional>

class QAction;
class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace quarrow::app {

class AppModel;
class Desktop;
class InspectorVisibility;
class PostEditor;
class PostList;

/// The Publish workspace: the post list (250 points wide), the editor of the selected post or the empty
/// state with its "New Post…" button (the list above them, a third of the column high, when the column is
/// too narrow for the two side by side), and as its inspector column the selected post's panel. Another
/// selected post gets a new editor and panel, so no view state carries over. Its toolbar asks for new
/// posts and shows or hides the panel. Each time it comes on screen it has the publish library read (the
/// store reads it once per run). GUI thread only.
class PublishView final : public QWidget, public WorkspaceToolbar {
    Q_OBJECT
public:
    /// The inspector column's widths.
    static constexpr int kInspectorMinimum = 280;
    static constexpr int kInspectorIdeal = 330;
    static constexpr int kInspectorMaximum = 440;
    static constexpr int kListWidth = 250;
    /// What the editor needs beside the list; a narrower column puts the list above it.
    static constexpr int kMainBesideList = 340;

    PublishView(AppModel& model, Desktop& desktop, QWidget* parent = nullptr);
    ~PublishView() override;

    /// New Post and Preview, in toolbar order.
    QList<QAction*> toolbarActions() const override;
    QAction* newPostAction() const { return newPost_; }
    InspectorVisibility* inspectorAction() const { return inspectorShown_; }

    PostList* list() const { return list_; }
    /// The editor of the selected post, or null while the empty state shows.
    PostEditor* editor() const { return editor_; }
    QWidget* emptyState() const { return emptyState_; }
    QPushButton* emptyStateButton() const { return emptyButton_; }
    QStackedWidget* mainArea() const { return main_; }
    QWidget* inspector() const { return inspector_; }
    /// The selected post's panel, or null when no post is selected.
    QWidget* panel() const { return panel_; }
    /// "Select a post", shown in the column while no post is selected.
    QLabel* noSelection() const { return noSelection_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeEmptyState();
    void refreshSelection();
    void arrange();

    AppModel& model_;
    Desktop& desktop_;
    QSplitter* splitter_ = nullptr;
    QWidget* content_ = nullptr;
    QBoxLayout* row_ = nullptr;
    QFrame* divider_ = nullptr;
    std::optional<bool> stacked_;  // none before the first arrangement
    PostList* list_ = nullptr;
    QStackedWidget* main_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QPushButton* emptyButton_ = nullptr;
    PostEditor* editor_ = nullptr;
    QWidget* inspector_ = nullptr;
    QStackedWidget* inspectorStack_ = nullptr;
    QWidget* panel_ = nullptr;
    bool refreshing_ = false;
    QLabel* noSelection_ = nullptr;
    std::optional<base::Uuid> shown_;  // the post the editor and panel were made for
    QAction* newPost_ = nullptr;
    InspectorVisibility* inspectorShown_ = nullptr;
};

}  // namespace quarrow::app
