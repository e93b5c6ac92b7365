/*
 * Builds a splitter with the post list and a stacked main area on one side and a stacked inspector
 * on the other, and keeps both stacks in step with the model's selected post. The constructor
 * makes the lasting widgets, then observes the selection and the posts; a change runs
 * `refreshSelection`, which replaces the editor and panel as a pair. Resizes of the content widget
 * reach `arrange` through the event filter, which moves the list beside or above the main area.
 * Widgets belong to their Qt parents; the pointers kept here own nothing.
 */
#include "PublishWorkspace/Views/PublishView.h"

#include "ApplicationModel/AppModel.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostStore.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "PublishWorkspace/Views/PostEditor.h"
#include "PublishWorkspace/Views/PostList.h"
#include "PublishWorkspace/Views/PostPanel.h"
#include "Support/Views/CentredText.h"
#include "Support/Views/Colors.h"
#include "Support/Views/InspectorColumn.h"
#include "Support/Views/InspectorVisibility.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quarrow::app {

namespace {

constexpr int kEmptySymbolSize = 48;
constexpr int kEmptyTextWidth = 440;

// Passes the length along, since a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

PublishView::PublishView(AppModel& model, Desktop& desktop, QWidget* parent)
    : QWidget(parent), model_(model), desktop_(desktop) {
    setObjectName(QStringLiteral("PublishView"));
    setWindowTitle(QStringLiteral("Publish"));

    splitter_ = workspaceSplitter(this);

    auto* content = new QWidget(splitter_);
    content->setObjectName(QStringLiteral("PublishContent"));
    content_ = content;
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    list_ = new PostList(model_, desktop_, content);
    row_->addWidget(list_);
    divider_ = new QFrame(content);
    divider_->setFrameShadow(QFrame::Plain);
    QPalette hairline = divider_->palette();
    hairline.setColor(QPalette::WindowText, Colors::tertiary(palette()));
    divider_->setPalette(hairline);
    row_->addWidget(divider_);
    main_ = new QStackedWidget(content);
    main_->setObjectName(QStringLiteral("PublishMain"));
    emptyState_ = makeEmptyState();
    main_->addWidget(emptyState_);
    row_->addWidget(main_, 1);
    // `stacked_` is still empty here, so this first call always sets the direction, the divider's
    // shape and the fixed sizes.
    arrange();
    // Watches the content widget rather than this view: dragging the splitter handle changes the
    // content's width while the view keeps its own.
    content->installEventFilter(this);

    inspector_ = new QWidget(splitter_);
    inspector_->setObjectName(QStringLiteral("PublishInspector"));
    auto* column = new QVBoxLayout(inspector_);
    column->setContentsMargins(0, 0, 0, 0);
    inspectorStack_ = new QStackedWidget(inspector_);
    noSelection_ = new QLabel(text(publish::kNoSelection), inspectorStack_);
    noSelection_->setObjectName(QStringLiteral("NoPostSelected"));
    noSelection_->setAlignment(Qt::AlignCenter);
    Colors::dimText(noSelection_);
    inspectorStack_->addWidget(noSelection_);
    column->addWidget(inspectorStack_);
    placeWithInspector(*splitter_, content, inspector_);
    // This column is wider than the other workspaces' inspectors: the panel shows the post's texts.
    inspector_->setMinimumWidth(kInspectorMinimum);
    inspector_->setMaximumWidth(kInspectorMaximum);
    // Starting sizes, not fixed ones: the splitter fits them to its real width.
    splitter_->setSizes({1000, kInspectorIdeal});

    newPost_ = new QAction(Symbols::icon("plus"), QStringLiteral("New Post"), this);
    newPost_->setObjectName(QStringLiteral("NewPostAction"));
    newPost_->setToolTip(QStringLiteral("Make posts for YouTube, Instagram, Facebook or Strava"));
    // The request is worked out at the click, so it reflects the model of that moment.
    connect(newPost_, &QAction::triggered, this, [this] { model_.setNewPostRequest(publish::newPostRequest(model_)); });
    inspectorShown_ = new InspectorVisibility(this, QStringLiteral("Preview"));
    inspectorShown_->setObjectName(QStringLiteral("InspectorAction"));
    inspectorShown_->setToolTip(QStringLiteral("Preview and the settings to pick on the platform"));
    connect(inspectorShown_, &QAction::toggled, inspector_, &QWidget::setVisible);
    // `toggled` fires only on a change, so the state the action starts with has to be applied by
    // hand.
    inspector_->setVisible(inspectorShown_->shown());

    using F = AppModel::Field;
    // The posts are observed as well as the selection: removing a post can leave its id selected,
    // and the editor must go then too.
    observe(&model_, {F::selectedPostID, F::posts}, this, [this] { refreshSelection(); });
    // Makes the editor and panel for a post that is already selected when the workspace is built.
    refreshSelection();
}

PublishView::~PublishView() = default;

QList<QAction*> PublishView::toolbarActions() const { return {newPost_, inspectorShown_}; }

// Returns a page without a parent, which the caller must put in the main stack to give it an
// owner. Also sets `emptyButton_`. The equal stretches at both ends keep the group centred
// vertically.
QWidget* PublishView::makeEmptyState() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PublishEmptyState"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(40, 0, 40, 0);
    column->setSpacing(10);
    column->addStretch(1);
    auto* symbol = new QLabel(page);
    symbol->setPixmap(Symbols::icon("paperplane").pixmap(kEmptySymbolSize, kEmptySymbolSize));
    symbol->setAlignment(Qt::AlignCenter);
    Colors::dimText(symbol);
    column->addWidget(symbol);
    auto* title = new CentredText(text(publish::kEmptyTitle), kEmptyTextWidth, page);
    title->setObjectName(QStringLiteral("PublishEmptyTitle"));
    title->setFont(styledFont(TextStyle::title2));
    column->addWidget(title);
    auto* description = new CentredText(text(publish::kEmptyText), kEmptyTextWidth, page);
    description->setObjectName(QStringLiteral("PublishEmptyText"));
    Colors::dimText(description);
    column->addWidget(description);
    emptyButton_ = new QPushButton(QStringLiteral("New Post…"), page);
    emptyButton_->setObjectName(QStringLiteral("EmptyNewPost"));
    emptyButton_->setDefault(true);
    makeProminent(emptyButton_);
    connect(emptyButton_, &QPushButton::clicked, this,
            [this] { model_.setNewPostRequest(publish::newPostRequest(model_)); });
    column->addWidget(emptyButton_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void PublishView::refreshSelection() {
    // Letting go of the old editor commits its typed drafts, which calls back here; the outer call finishes.
    if (refreshing_) return;
    // Clears the flag on every way out, including the early returns below.
    const QScopedValueRollback<bool> refreshing(refreshing_, true);
    const auto& selected = model_.selectedPostID();
    // A selected id that no longer names a post counts as no selection.
    const std::optional<base::Uuid> showing =
        selected && postWithID(model_, *selected) ? selected : std::optional<base::Uuid>();
    // Edits to the post shown also arrive here; they stop at this line, so typing does not replace
    // the editor and lose its cursor. A first call without a selection stops here too: the first
    // page added to each stack is already its current one.
    if (showing == shown_ && (editor_ != nullptr) == showing.has_value()) return;
    shown_ = showing;

    // Another post starts a new editor and panel: none of their own state carries over. Taking a field's
    // focus away commits what was typed there, an edit that comes back here: let go of them first.
    if (QWidget* old = std::exchange(editor_, nullptr)) {
        // `editor_` is already null at this point, so code run by the lost focus cannot reach the
        // outgoing editor through `editor()`. `deleteLater` leaves it alive until handlers still
        // on the call stack have returned.
        main_->removeWidget(old);
        old->deleteLater();
    }
    if (QWidget* old = std::exchange(panel_, nullptr)) {
        inspectorStack_->removeWidget(old);
        old->deleteLater();
    }
    if (!showing) {
        main_->setCurrentWidget(emptyState_);
        inspectorStack_->setCurrentWidget(noSelection_);
        return;
    }
    editor_ = new PostEditor(model_, desktop_, *showing, main_);
    main_->addWidget(editor_);
    main_->setCurrentWidget(editor_);

    panel_ = new PostPanel(model_, desktop_, *showing, inspectorStack_);
    inspectorStack_->addWidget(panel_);
    inspectorStack_->setCurrentWidget(panel_);
}

// Picks the arrangement from the content's width. The list, divider and main area need 250 + 1 +
// 340 = 591: at 590 the list goes on top, at 591 it stands beside. Runs on every resize, but
// rebuilds the arrangement only when the choice flips. `content_`, `row_`, `divider_` and `list_`
// must exist first.
void PublishView::arrange() {
    const bool stacked = content_->width() < kListWidth + 1 + kMainBesideList;
    if (stacked != stacked_) {
        stacked_ = stacked;
        row_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        divider_->setFrameShape(stacked ? QFrame::HLine : QFrame::VLine);
        // Free the size the other arrangement fixed.
        for (QWidget* widget : {static_cast<QWidget*>(divider_), static_cast<QWidget*>(list_)}) {
            widget->setMinimumSize(0, 0);
            widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        if (stacked) {
            divider_->setFixedHeight(1);
        } else {
            divider_->setFixedWidth(1);
            list_->setFixedWidth(kListWidth);
        }
    }
    // Above the main area the list keeps a third of the column and scrolls; the editor gets the full width.
    if (stacked) list_->setFixedHeight(std::max(1, content_->height() / 3));
    // Placed now, not on the next layout pass: the editor would show cut off until then.
    row_->activate();
}

bool PublishView::eventFilter(QObject* watched, QEvent* event) {
    // The widget already has its new size when the event arrives, so `arrange` can read it. The
    // event is not consumed and still reaches the content widget.
    if (watched == content_ && event->type() == QEvent::Resize) arrange();
    return QWidget::eventFilter(watched, event);
}

void PublishView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asked for on showing, not in the constructor, so a workspace that never comes on screen does
    // not request the library.
    PostStore::of(model_).loadPublishLibrary();
}

}  // namespace quarrow::app
