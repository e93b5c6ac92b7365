/*
 * Fills a tree with one row per post, some grouped under header rows, and keeps its highlight in
 * step with the model's selected post. The model is the source of truth: a user's click only
 * writes the selected ID, and the highlight is set from that ID when the model reports the change.
 * Rebuilding compares a text snapshot of what the rows show with the last one and leaves the tree
 * alone when they match. Code that alters the tree blocks its signals first, so that only the
 * user's own choices travel back to the model. Deleting goes from the row's menu through a
 * confirmation to a replaceable callback.
 */
#include "PublishWorkspace/Views/PostList.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/EditWatch.h"
#include "PublishWorkspace/PostStore.h"
#include "PublishWorkspace/PublishViewRules.h"
#include "Support/Desktop.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/EntryMenu.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace quarrow::app {

namespace {

constexpr int kSymbolWidth = 18;
constexpr int kRowSpacing = 8;
constexpr int kRowPadding = 2;
constexpr int kMinimumGap = 4;
constexpr double kBadgeFill = 0.15;
// Holds the post's ID as text. Header rows never set it, which is how `idOf` tells them apart from
// post rows.
constexpr int kIdRole = Qt::UserRole;

// The length is passed along because a string_view need not end in a null character.
QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QColor badgeColor(publish::BadgeTone tone, const QPalette& palette) {
    switch (tone) {
    case publish::BadgeTone::blue:
        return QColor(0x0A, 0x84, 0xFF);  // the dark appearance's blue, beside Colors' named ones
    case publish::BadgeTone::orange:
        return Colors::orange();
    case publish::BadgeTone::green:
        return Colors::green();
    case publish::BadgeTone::secondary:
        break;
    }
    return Colors::secondary(palette);
}

// Gives nullopt for a null item and for a header row, so callers can pass the result of `itemAt`
// or an iterator without checking first.
std::optional<base::Uuid> idOf(const QTreeWidgetItem* item) {
    if (!item) return std::nullopt;
    const QVariant data = item->data(0, kIdRole);
    if (!data.isValid()) return std::nullopt;
    return base::Uuid::parse(data.toString().toStdString());
}

}  // namespace

// The badge has no text or colours until `restyle` runs, so whoever creates one calls `setState`
// before it is shown.
StatusBadge::StatusBadge(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("StatusBadge"));
    QFont font = styledFont(TextStyle::caption2);
    font.setWeight(QFont::Medium);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An unchanged state is not skipped here: a new badge already holds `draft`, and its first
// `setState(draft)` must still fill in the word and the colours.
void StatusBadge::setState(publish::PostState state) {
    state_ = state;
    restyle();
}

void StatusBadge::setOnSelection(bool on) {
    if (on == onSelection_) return;
    onSelection_ = on;
    restyle();
}

void StatusBadge::restyle() {
    const auto look = publish::statusBadge(state_);
    // From the application's palette: a badge placed in a dimmed caption would otherwise fade twice.
    const QPalette base = QApplication::palette(this);
    const QColor ink = onSelection_ ? base.color(QPalette::HighlightedText) : badgeColor(look.tone, base);
    QColor fill = ink;
    fill.setAlphaF(kBadgeFill);
    setText(qtext(look.word));
    setProperty("tone", static_cast<int>(look.tone));
    // Half the label's height makes the ends round; the 2 is the 1px padding above and below. A
    // font 14 pixels high gives (14 + 2) / 2 = 8.
    const int radius = (fontMetrics().height() + 2) / 2;
    // HexArgb keeps the alpha in the colour's name, which the fill depends on: 0.15 becomes 26 in
    // hex, so the blue tone's fill is #260a84ff. The default name format would drop it and paint
    // the capsule solid.
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 1px 6px; }")
                      .arg(ink.name(QColor::HexArgb), fill.name(QColor::HexArgb))
                      .arg(radius));
}

// The row is a snapshot of the post and its state and does not follow later changes;
// `PostList::refresh` builds new rows instead.
PostRow::PostRow(const PublishPost& post, publish::PostState state, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PostRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, kRowPadding, 6, kRowPadding);
    row->setSpacing(kRowSpacing);

    auto* symbol = new QLabel(this);
    const int side = fontMetrics().height();
    symbol->setPixmap(
        Symbols::tinted(publish::platformSymbol(post.platform), Colors::secondary(palette())).pixmap(side, side));
    // The pixmap's size follows the font while this width is fixed, so the text starts at the same
    // place in every row.
    symbol->setFixedWidth(kSymbolWidth);
    symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(symbol);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* platform = new ElidedLabel(Qt::ElideRight, this);
    platform->setObjectName(QStringLiteral("PostPlatform"));
    platform->setText(qtext(title(post.platform)));
    column->addWidget(platform);
    name_ = new ElidedLabel(Qt::ElideRight, this);
    name_->setObjectName(QStringLiteral("PostName"));
    name_->setFont(styledFont(TextStyle::caption));
    QPalette dim = name_->palette();
    dim.setColor(QPalette::WindowText, Colors::secondary(palette()));
    name_->setPalette(dim);
    name_->setText(QString::fromStdString(post.name));
    column->addWidget(name_);
    // The stretch gives the spare width to the text column; the badge keeps its own size and long
    // names are elided.
    row->addLayout(column, 1);
    row->addSpacing(kMinimumGap);

    badge_ = new StatusBadge(this);
    badge_->setState(state);
    row->addWidget(badge_);
}

PostList::PostList(AppModel& model, Desktop& desktop, QWidget* parent)
    : QWidget(parent), model_(model), desktop_(desktop) {
    setObjectName(QStringLiteral("PostList"));
    deleter_ = [this](const base::Uuid& id) { PostStore::of(model_).deletePost(id); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("PostTree"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setIndentation(0);
    tree_->setItemsExpandable(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(tree_);

    placeholder_ = new QLabel(this);
    placeholder_->setObjectName(QStringLiteral("PostListPlaceholder"));
    placeholder_->setFont(styledFont(TextStyle::callout));
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    placeholder_->setContentsMargins(16, 16, 16, 16);
    // The placeholder lies over the whole list, so without this it would take the clicks meant for
    // the tree beneath.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    Colors::dimText(placeholder_);

    // An empty selection clears the model's selected post too. That is why `refresh` and
    // `refreshSelection` must block this signal while they change the tree.
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto selected = tree_->selectedItems();
        model_.setSelectedPostID(selected.isEmpty() ? std::nullopt : idOf(selected.front()));
    });
    connect(tree_, &QWidget::customContextMenuRequested, this, &PostList::showMenu);

    using F = AppModel::Field;
    observe(&model_, {F::posts, F::timelines, F::projectURL}, this, [this] { refresh(); });
    // A rendered video goes out of date with any edit of what it shows; the list looks again once edits settle.
    connect(&EditWatch::of(model_), &EditWatch::documentSettled, this, [this] { refresh(); });
    // A change of selection only moves the highlight; the rows are not rebuilt.
    observe(&model_, {F::selectedPostID}, this, [this] { refreshSelection(); });
    refresh();
}

QTreeWidgetItem* PostList::itemOf(const base::Uuid& postID) const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        if (idOf(*it) == postID) return *it;
    }
    return nullptr;
}

// The placeholder is updated before the comparison below, so it stays current even when the rows
// are left as they are.
void PostList::refresh() {
    const auto placeholder = publish::listPlaceholder(model_);
    placeholder_->setText(placeholder ? QString::fromStdString(*placeholder) : QString());
    placeholder_->setVisible(placeholder.has_value());
    placeholder_->raise();

    const auto sections = publish::listSections(model_);
    std::vector<std::string> shown;
    std::map<base::Uuid, publish::PostState> states;
    for (const auto& section : sections) {
        shown.push_back("#" + section.header.value_or(""));
        for (const auto& post : section.posts) {
            // Each state is worked out once and kept for the build loop, so the rows show exactly
            // the states that were compared. Every post passes through here, so `states.at` below
            // always finds its entry.
            const auto state = states.emplace(post.id, publish::postState(model_, post)).first->second;
            // The key must cover everything a row displays, or a change would not reach the
            // screen. A section "Day 1" with one post gives two entries: "#Day 1", then the post's
            // ID, platform, name and state number on separate lines.
            shown.push_back(post.id.text() + '\n' + std::string(id(post.platform)) + '\n' + post.name + '\n' +
                            std::to_string(static_cast<int>(state)));
        }
    }
    // Leaving here keeps the rows and the scroll position when edits settle without changing
    // anything the list shows.
    if (shown == shown_) return;
    shown_ = std::move(shown);

    // Clearing the tree drops its selection; unblocked, that would reset the model's selected post
    // on every rebuild.
    const QSignalBlocker blocker(tree_);
    tree_->clear();
    for (const auto& section : sections) {
        QTreeWidgetItem* parent = nullptr;
        if (section.header) {
            parent = new QTreeWidgetItem(tree_);
            // Leaving out ItemIsSelectable keeps a header from being chosen as if it were a post.
            parent->setFlags(Qt::ItemIsEnabled);
            auto* header = new QLabel(QString::fromStdString(*section.header));
            header->setObjectName(QStringLiteral("PostSectionHeader"));
            QFont font = styledFont(TextStyle::subheadline);
            font.setWeight(QFont::DemiBold);
            header->setFont(font);
            header->setContentsMargins(8, 10, 8, 2);
            Colors::dimText(header);
            parent->setSizeHint(0, header->sizeHint());
            tree_->setItemWidget(parent, 0, header);
        }
        for (const auto& post : section.posts) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
            item->setData(0, kIdRole, QString::fromStdString(post.id.text()));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            auto* row = new PostRow(post, states.at(post.id));
            item->setSizeHint(0, row->sizeHint());
            tree_->setItemWidget(item, 0, row);
        }
    }
    // New items start collapsed and the user cannot expand them in this tree, so posts under a
    // header would stay hidden without this.
    tree_->expandAll();
    refreshSelection();
}

void PostList::refreshSelection() {
    // When called from `refresh` this blocker is nested; on leaving it restores the blocked state
    // it found, so the tree stays silent until `refresh` ends.
    const QSignalBlocker blocker(tree_);
    // The item is null when no post is selected or the selected one has no row. The tree then
    // shows no highlight, and the model's ID is left as it is.
    QTreeWidgetItem* item = model_.selectedPostID() ? itemOf(*model_.selectedPostID()) : nullptr;
    tree_->clearSelection();
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        // Header rows hold a plain label, so the cast gives null and they are skipped.
        if (auto* row = qobject_cast<PostRow*>(tree_->itemWidget(*it, 0))) row->badge()->setOnSelection(*it == item);
    }
    if (item) {
        item->setSelected(true);
        tree_->setCurrentItem(item);
        tree_->scrollToItem(item);
    }
}

void PostList::showMenu(const QPoint& position) {
    const auto postID = idOf(tree_->itemAt(position));
    if (!postID) return;
    std::optional<PublishPost> post;
    for (const auto& candidate : model_.posts()) {
        if (candidate.id == *postID) post = candidate;
    }
    if (!post) return;
    // The menu outlives this call, so the actions capture their own copies of the post and its ID
    // rather than references to locals.
    const auto entries = publish::postMenu(
        model_, *post, [this, post = *post] { desktop_.reveal(PostStore::of(model_).folder(post)); },
        [this, id = *postID] { confirmDelete(id); });
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*menu, entries);
    // `popup` returns at once. The position is in the viewport's coordinates, as `itemAt` expects,
    // so the viewport maps it to the screen.
    menu->popup(tree_->viewport()->mapToGlobal(position));
}

void PostList::confirmDelete(const base::Uuid& postID) {
    // An earlier alert is closed before the new ID is stored, because its `finished` handler
    // clears `pendingDelete_`; in the other order it would wipe the new ID.
    if (deleteAlert_) deleteAlert_->done(0);
    pendingDelete_ = postID;
    auto* alert = new Alert(window(), qtext(publish::kDeleteTitle), qtext(publish::kDeleteMessage),
                            {{qtext(publish::kDeleteButton), AlertButton::Role::destructive},
                             {QStringLiteral("Cancel"), AlertButton::Role::cancel}});
    alert->setObjectName(QStringLiteral("DeletePostAlert"));
    deleteAlert_ = alert;
    connect(alert, &Alert::responded, this, [this](int response) {
        // The ID is taken out before the deleter runs, so nothing is pending any more while the
        // deletion updates the model and the list. Any response but the first button just drops
        // it.
        const auto id = pendingDelete_;
        pendingDelete_.reset();
        if (response == Alert::kFirstButton && id) deleter_(*id);
    });
    // However it closes, nothing waits any more.
    connect(alert, &QDialog::finished, this, [this, alert] {
        // The check keeps an alert that has already been replaced from clearing the ID its
        // successor waits on.
        if (deleteAlert_ == alert) pendingDelete_.reset();
    });
    alert->open();
}

void PostList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The placeholder is not in the layout, so it has to be stretched over the list by hand.
    placeholder_->setGeometry(rect());
}

}  // namespace quarrow::app
