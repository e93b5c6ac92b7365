/*
 * Runs a two-page dialog that ends by handing one new bike to the caller's callback. The catalog
 * page is built once and its rows are refilled on each search; a picked row's id is kept in
 * `selection_`, apart from the view, so it outlives the refills. Next, a double-click, setting up
 * by hand or a launch argument turns into a draft, and `showDraft` builds a new editor page around
 * it. Back throws that page away, while Add passes on the edited bike and closes the dialog. The
 * editor pointers are null whenever no editor page exists, and the methods rely on that.
 */
#include "EngineWorkspace/Views/AddBikeSheet.h"

#include "EngineWorkspace/BikeEditing.h"
#include "EngineWorkspace/BikeListing.h"
#include "EngineWorkspace/Views/BikeEditor.h"
#include "EngineWorkspace/Views/BikeWidgets.h"
#include "Support/LaunchArguments.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrow::app {

using bikeWidgets::text;

namespace {

// Only bike rows carry these roles. A make's row has no catalog id, and that is how a double-click
// or a selection tells a heading from a bike.
constexpr int kCatalogIDRole = Qt::UserRole + 1;
constexpr int kYearsRole = Qt::UserRole + 2;
constexpr int kCaptionRole = Qt::UserRole + 3;

/// A catalog row: the model with its years in the secondary colour, and below it the caption line. A make's
/// row is its name in bold.
class CatalogRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // These heights must follow the layout in `paint`: 8 is its margin of 4 above and below, and
    // 10 adds room for the gap between the two lines. With a 16 pixel body font and a 13 pixel
    // caption a bike's row is 39 high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics body(option.font);
        if (!index.parent().isValid()) return {option.rect.width(), body.height() + 8};
        const QFontMetrics small(styledFont(TextStyle::caption, option.font));
        return {option.rect.width(), body.height() + small.height() + 10};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // The style still draws the background and the selection, but with the text gone it leaves
        // the words to the code below; otherwise the model would be painted twice.
        plain.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor primary =
            selected ? option.palette.color(QPalette::HighlightedText) : Colors::primary(option.palette);
        // On the highlight both colours become one, so the years and caption stay readable there.
        const QColor secondary = selected ? primary : Colors::secondary(option.palette);
        const QRect area = option.rect.adjusted(4, 4, -4, -4);
        // The view uses the same painter for other rows, so each way out of this method has to
        // restore it.
        painter->save();
        const QString model = index.data(Qt::DisplayRole).toString();
        if (!index.parent().isValid()) {
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(primary);
            painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, model);
            painter->restore();
            return;
        }
        const QFontMetrics body(option.font);
        painter->setFont(option.font);
        painter->setPen(primary);
        const QRect first(area.left(), area.top(), area.width(), body.height());
        painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, model);
        // The trailing space is measured with the name, which puts the years one space after it.
        const int modelWidth = body.horizontalAdvance(model + QLatin1Char(' '));
        painter->setPen(secondary);
        painter->drawText(first.adjusted(modelWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(kYearsRole).toString());
        const QFont captionFont = styledFont(TextStyle::caption, option.font);
        painter->setFont(captionFont);
        const QFontMetrics small(captionFont);
        const QRect second(area.left(), first.bottom() + 2, area.width(), small.height());
        painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                          small.elidedText(index.data(kCaptionRole).toString(), Qt::ElideRight, second.width()));
        painter->restore();
    }
};

}  // namespace

AddBikeSheet::AddBikeSheet(UnitSystem units, std::function<void(EngineProfile)> onAdd, const LaunchArguments& arguments,
                           QWidget* parent)
    : QDialog(parent), units_(units), onAdd_(std::move(onAdd)) {
    setObjectName(QStringLiteral("AddBikeSheet"));
    setWindowTitle(QStringLiteral("Add Bike"));
    setWindowModality(Qt::WindowModal);
    // As tall as the screen allows up to its usual height: the catalog's list and the editor's form scroll.
    setFixedWidth(520);
    // With 540 pixels of room the sheet is 540 high; with 900 it stops at 600.
    resize(520, std::min(600, roomOnScreen(*this).height()));
    keepOnScreen(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    steps_ = new QStackedWidget(this);
    steps_->addWidget(makeCatalogStep());
    layout->addWidget(steps_);

    // The catalog step must exist by now, as it creates `search_`. Setting the text already fills
    // the list through its signal; the call after it covers a start without a search.
    if (const auto search = arguments.joinedValue("--bike-search")) search_->setText(text(*search));
    fillList();
    // Opens straight on the editor. An id that yields no draft leaves the catalog page showing.
    if (const auto id = arguments.joinedValue("--add-bike")) {
        if (auto draft = bikes::draftFromCatalog(*id)) showDraft(std::move(*draft));
    }
}

QWidget* AddBikeSheet::makeCatalogStep() {
    auto* step = new QWidget(steps_);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(20, 20, 20, 14);
    column->setSpacing(10);
    column->addWidget(bikeWidgets::sheetTitle(QStringLiteral("Add Bike"), step));
    auto* intro = new QLabel(QStringLiteral("Choose yours. The list has each bike's engine and stock gearing from the "
                                            "maker; change the sprockets or tire next if yours differ."),
                             step);
    intro->setFont(styledFont(TextStyle::callout));
    intro->setWordWrap(true);
    Colors::dimText(intro);
    column->addWidget(intro);

    auto* searchRow = new QWidget(step);
    searchRow->setObjectName(QStringLiteral("SearchRow"));
    searchRow->setAutoFillBackground(true);
    QPalette faint = searchRow->palette();
    QColor shade = Colors::primary(faint);
    shade.setAlphaF(0.06F);
    faint.setColor(QPalette::Window, shade);
    searchRow->setPalette(faint);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(8, 4, 4, 4);
    searchLayout->setSpacing(6);
    if (const QIcon glass = Symbols::tinted("magnifyingglass", Colors::secondary(palette())); !glass.isNull()) {
        auto* symbol = new QLabel(searchRow);
        symbol->setPixmap(glass.pixmap(14, 14));
        searchLayout->addWidget(symbol);
    }
    search_ = new QLineEdit(searchRow);
    search_->setObjectName(QStringLiteral("BikeSearch"));
    search_->setPlaceholderText(QStringLiteral("Search make, model or year"));
    search_->setFrame(false);
    // `fillList` touches the clear button, list, no-match text and Next, which are created further
    // down, so the search text must not change before this method has finished.
    connect(search_, &QLineEdit::textChanged, this, [this] { fillList(); });
    clear_ = new QToolButton(searchRow);
    clear_->setAutoRaise(true);
    clear_->setIcon(Symbols::tinted("xmark.circle.fill", Colors::secondary(palette())));
    clear_->setAccessibleName(QStringLiteral("Clear the search"));
    connect(clear_, &QToolButton::clicked, search_, &QLineEdit::clear);
    searchLayout->addWidget(search_, 1);
    searchLayout->addWidget(clear_);
    column->addWidget(searchRow);

    list_ = new QTreeView(step);
    list_->setObjectName(QStringLiteral("CatalogList"));
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    // The makes act as fixed headings: the user cannot fold them, and `fillList` has to expand
    // them after each refill.
    list_->setItemsExpandable(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformRowHeights(false);
    list_->setItemDelegate(new CatalogRowDelegate(list_));
    rows_ = new QStandardItemModel(list_);
    list_->setModel(rows_);
    // Connected after `setModel`, because the view gets a new selection model there and a
    // connection to the earlier one would hear nothing.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AddBikeSheet::selectionChanged);
    connect(list_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // Acts on the stored choice, not on the index clicked; the id check keeps a double-click
        // on a make from opening the bike chosen earlier.
        if (index.data(kCatalogIDRole).isValid()) takeSelected();
    });
    column->addWidget(list_, 1);
    // A child of the list outside any layout, so nothing sizes it but the event filter installed
    // below.
    empty_ = new QLabel(list_);
    empty_->setObjectName(QStringLiteral("NoMatch"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    Colors::dimText(empty_);
    empty_->hide();
    list_->installEventFilter(this);

    auto* bar = new QHBoxLayout;
    auto* byHand = bikeWidgets::plainButton(QStringLiteral("Set Up by Hand\u2026"), step);
    byHand->setObjectName(QStringLiteral("SetUpByHand"));
    byHand->setToolTip(
        QStringLiteral("For a bike that isn't on the list: enter its engine, and its gearing if you know it"));
    connect(byHand, &QPushButton::clicked, this, &AddBikeSheet::setUpByHand);
    auto* cancel = bikeWidgets::plainButton(QStringLiteral("Cancel"), step);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    next_ = bikeWidgets::prominentButton(QStringLiteral("Next"), step);
    next_->setObjectName(QStringLiteral("Next"));
    connect(next_, &QPushButton::clicked, this, &AddBikeSheet::takeSelected);
    bar->addWidget(byHand);
    bar->addStretch(1);
    bar->addWidget(cancel);
    bar->addWidget(next_);
    column->addLayout(bar);
    return step;
}

// Rebuilds all rows for the current search and then brings the highlight, the no-match text and
// the buttons back in line. It runs for each change of the search, and again after `select` and
// `back`.
void AddBikeSheet::fillList() {
    const std::string search = search_->text().toStdString();
    clear_->setVisible(!search.empty());
    const auto& catalog = BikeCatalog::bikes();
    const auto sections = bikes::catalogSections(search, catalog);
    {
        // Keeps the rebuild from reaching `selectionChanged`. The block's end lifts it before the
        // stored choice is looked up.
        const QSignalBlocker blocker(list_->selectionModel());
        rows_->clear();
        for (const auto& section : sections) {
            auto* make = new QStandardItem(text(section.make));
            // Enabled without being selectable, so a make looks normal but can never become the
            // choice.
            make->setFlags(Qt::ItemIsEnabled);
            for (const auto& bike : section.bikes) {
                auto* row = new QStandardItem(text(bike.model));
                row->setData(text(bike.id), kCatalogIDRole);
                row->setData(text(bike.years()), kYearsRole);
                row->setData(text(bikes::catalogCaption(bike)), kCaptionRole);
                row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                make->appendRow(row);
            }
            rows_->appendRow(make);
        }
        list_->expandAll();
    }
    // The list never drops the selection itself: a row still listed shows it again.
    if (selection_) {
        for (int m = 0; m < rows_->rowCount(); ++m) {
            const QStandardItem* make = rows_->item(m);
            for (int r = 0; r < make->rowCount(); ++r) {
                if (make->child(r)->data(kCatalogIDRole).toString() != text(*selection_)) continue;
                // The choice is already stored, so showing it again must not be reported as a new
                // pick.
                const QSignalBlocker blocker(list_->selectionModel());
                list_->selectionModel()->select(make->child(r)->index(), QItemSelectionModel::ClearAndSelect);
            }
        }
    }
    const bool none = sections.empty();
    empty_->setText(text(bikes::noMatchText(search, catalog.empty())));
    empty_->setVisible(none);
    // Follows the stored choice, not the visible rows: after a bike is picked, a search that hides
    // it leaves Next enabled and still leading to that bike.
    next_->setEnabled(selection_.has_value());
}

bool AddBikeSheet::eventFilter(QObject* watched, QEvent* event) {
    // The no-match text sits centred over the list, whatever its size.
    if (watched == list_ && event->type() == QEvent::Resize) {
        empty_->setGeometry(list_->rect().adjusted(12, 0, -12, 0));
    }
    // The resize is only observed; passing it on lets the list handle it as usual.
    return QDialog::eventFilter(watched, event);
}

void AddBikeSheet::selectionChanged() {
    const auto picked = list_->selectionModel()->selectedIndexes();
    if (picked.isEmpty()) return;  // a cleared list keeps the choice
    const QVariant id = picked.front().data(kCatalogIDRole);
    if (!id.isValid()) return;
    selection_ = id.toString().toStdString();
    next_->setEnabled(true);
}

// Stores the id first, since the refill is what highlights its row and enables Next. The id is not
// looked up here; `takeSelected` stays on the list if no draft comes of it.
void AddBikeSheet::select(const std::string& catalogID) {
    selection_ = catalogID;
    fillList();
}

void AddBikeSheet::takeSelected() {
    if (!selection_) return;
    if (auto draft = bikes::draftFromCatalog(*selection_)) showDraft(std::move(*draft));
}

// Leaves `selection_` alone, so going back from a bike set up by hand shows the earlier catalog
// choice again.
void AddBikeSheet::setUpByHand() { showDraft(bikes::handMadeBike()); }

void AddBikeSheet::showDraft(EngineProfile draft) {
    // Each draft gets a fresh editor: choosing the same bike again starts from the catalog once more.
    if (editorStep_) {
        // Taking a page out of the stack does not delete it, so the old editor page is also
        // scheduled for deletion.
        steps_->removeWidget(editorStep_);
        editorStep_->deleteLater();
    }
    editorStep_ = new QWidget(steps_);
    auto* column = new QVBoxLayout(editorStep_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    editor_ = new BikeEditor(std::move(draft), units_, editorStep_);
    column->addWidget(editor_, 1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(14, 14, 14, 14);
    auto* backButton = bikeWidgets::plainButton(QStringLiteral("Back"), editorStep_);
    backButton->setObjectName(QStringLiteral("Back"));
    connect(backButton, &QPushButton::clicked, this, &AddBikeSheet::back);
    auto* cancel = bikeWidgets::plainButton(QStringLiteral("Cancel"), editorStep_);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    add_ = bikeWidgets::prominentButton(QStringLiteral("Add Bike"), editorStep_);
    add_->setObjectName(QStringLiteral("AddBike"));
    connect(add_, &QPushButton::clicked, this, &AddBikeSheet::add);
    bar->addWidget(backButton);
    bar->addStretch(1);
    bar->addWidget(cancel);
    bar->addWidget(add_);
    column->addLayout(bar);
    // Reads the members at the time of the call, so it judges the bike as edited so far and not
    // the draft passed in.
    const auto refresh = [this] { add_->setEnabled(editor_ && bikes::canSave(editor_->bike())); };
    connect(editor_, &BikeEditor::changed, this, refresh);
    // The first check has to be made by hand, as it decides whether Add starts enabled before any
    // edit.
    refresh();
    steps_->addWidget(editorStep_);
    steps_->setCurrentWidget(editorStep_);
    // Enter should now add the bike, so the default moves from Next to Add; `back` returns it.
    next_->setDefault(false);
    add_->setDefault(true);
}

void AddBikeSheet::back() {
    if (!editorStep_) return;
    steps_->setCurrentIndex(0);
    steps_->removeWidget(editorStep_);
    // Deferred because the Back button whose click led here is a child of this page and is still
    // delivering its signal. The pointers are cleared at once, so `add` does nothing and the next
    // `showDraft` does not remove the page a second time.
    editorStep_->deleteLater();
    editorStep_ = nullptr;
    editor_ = nullptr;
    add_ = nullptr;
    next_->setDefault(true);
    // Edits made to the draft are gone by now; the refill highlights the kept catalog choice if
    // the search still lists it.
    fillList();
}

void AddBikeSheet::add() {
    // The button is disabled for a bike that cannot be saved, but the rule is checked again here
    // so that no other call can hand one over.
    if (!editor_ || !bikes::canSave(editor_->bike())) return;
    EngineProfile bike = editor_->bike();
    bike.name = bikes::trimmedName(bike.name);
    // The bike is a copy of the editor's, so it can be moved into the callback, which runs before
    // the dialog closes.
    if (onAdd_) onAdd_(std::move(bike));
    accept();
}

}  // namespace quarrow::app
