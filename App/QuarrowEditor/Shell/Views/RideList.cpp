/*
 * Builds the project sidebar: import and project buttons, the project header, and a tree of rows
 * for the project's media, timelines, posts and files. Changes in the model, the settings or a
 * watched item lead to `rebuild()`, which derives the whole row tree afresh and then puts back
 * what is open and selected. User input runs the other way: selections and clicks on rows write to
 * the model, while the small buttons drawn inside rows are picked out of the viewport's mouse
 * events by `eventFilter()`. Open and closed rows are remembered by id, outside the tree, so they
 * outlast a rebuild. `applying_` marks the list's own changes to the tree, so that its signal
 * handlers don't take them for the user's. Export files are listed on a worker and join the rows
 * when that listing ends.
 */
#include "Shell/Views/RideList.h"

#include "ActivitiesWorkspace/GPSBadgeRules.h"
#include "ActivitiesWorkspace/GPSPopoverLaunch.h"
#include "ActivitiesWorkspace/Views/GPSChooser.h"
#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/EditWatch.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/TimelineSet.h"
#include "EngineWorkspace/EngineBadge.h"
#include "EngineWorkspace/EngineQueue.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/MenuCommands.h"
#include "Shell/SidebarMenus.h"
#include "Shell/Views/DropTarget.h"
#include "Shell/Views/ProjectHeader.h"
#include "Shell/Views/RecentProjectsMenu.h"
#include "Shell/Views/SidebarDelegate.h"
#include "Support/Desktop.h"
#include "Support/Views/EntryMenu.h"
#include "Support/Views/Symbols.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace quarrow::app {
namespace {

using Kind = SidebarRow::Kind;

// Searches the rows depth first, so a progress row nested under another row counts even while its
// parent is closed. Copy and engine progress rows are not among the kinds that need the spinner.
bool spins(const std::vector<SidebarRow>& rows) {
    for (const auto& row : rows) {
        if (row.kind == Kind::photosProgress || row.kind == Kind::telemetryProgress ||
            row.kind == Kind::alignProgress) {
            return true;
        }
        if (spins(row.children)) return true;
    }
    return false;
}

// The program's own name is the first entry, as Qt reports it. The strings are UTF-8, which is
// what `toStdString()` produces.
std::vector<std::string> processArguments() {
    std::vector<std::string> list;
    for (const auto& argument : QCoreApplication::arguments()) list.push_back(argument.toStdString());
    return list;
}

// `parent` owns the button; the caller still has to put it in a layout.
QToolButton* toolButton(const char* symbol, const QString& title, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol));
    button->setText(title);
    button->setToolTip(help);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// The order matters here: the widgets and handlers must exist before the first `rebuild()` at the
// end, which uses the list, the delegate and the timers.
RideList::RideList(AppModel& model, MenuCommands& commands, Desktop& desktop, QWidget* parent)
    : QWidget(parent),
      model_(model),
      commands_(commands),
      desktop_(desktop),
      facts_(MediaLibrary::of(model).volumes()) {
    // `applyExpansion()` reads this, so it is set before the first rows are built.
    expandAll_ = expandFilesArgument(processArguments());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(6, 4, 6, 4);
    tools->setSpacing(4);
    importButton_ =
        toolButton("plus", "Import",
                   "Import GoPro clips, video + GPX or photos (Ctrl+I), or from your photos (Ctrl+Shift+I)", this);
    // With this mode the button's face emits `clicked`, which asks for files straight away, and
    // only the arrow beside it opens the menu.
    importButton_->setPopupMode(QToolButton::MenuButtonPopup);
    auto* importMenu = new QMenu(importButton_);
    connect(importMenu->addAction("Files…"), &QAction::triggered, this, &RideList::importRequested);
    connect(importMenu->addAction("From Photos…"), &QAction::triggered, &commands_, &MenuCommands::importFromPhotos);
    importButton_->setMenu(importMenu);
    connect(importButton_, &QToolButton::clicked, this, &RideList::importRequested);

    projectButton_ =
        toolButton("folder", "Project", "Open or save a project (rides, clips, timeline, widget settings)", this);
    // The whole button opens the menu in this mode, so there is no `clicked` to connect.
    projectButton_->setPopupMode(QToolButton::InstantPopup);
    auto* projectMenu = new QMenu(projectButton_);
    connect(projectMenu->addAction("New Project"), &QAction::triggered, &commands_, &MenuCommands::newProject);
    connect(projectMenu->addAction("Open Project…"), &QAction::triggered, &commands_, &MenuCommands::openProject);
    projectMenu->addMenu(new RecentProjectsMenu(model_.settings(), commands_, projectMenu));
    connect(projectMenu->addAction("Save Project"), &QAction::triggered, &commands_, &MenuCommands::saveProject);
    connect(projectMenu->addAction("Save Project As…"), &QAction::triggered, &commands_, &MenuCommands::saveProjectAs);
    projectMenu->addSeparator();
    QAction* kept = projectMenu->addAction("Kept Media…");
    kept->setObjectName(QStringLiteral("KeptMediaAction"));
    connect(kept, &QAction::triggered, this, &RideList::keptMediaRequested);
    // What the project keeps is there to show only while it keeps anything.
    connect(projectMenu, &QMenu::aboutToShow, kept, [this, kept] { kept->setEnabled(!model_.leftOutIDs().empty()); });
    connect(projectMenu->addAction("Project Settings…"), &QAction::triggered, this, &RideList::settingsRequested);
    projectButton_->setMenu(projectMenu);
    tools->addWidget(importButton_);
    tools->addWidget(projectButton_);
    tools->addStretch(1);
    layout->addLayout(tools);

    auto* header = new ProjectHeader(model_, this);
    connect(header, &ProjectHeader::newProjectRequested, &commands_, &MenuCommands::newProject);
    connect(header, &ProjectHeader::settingsRequested, this, &RideList::settingsRequested);
    connect(header, &ProjectHeader::keptMediaRequested, this, &RideList::keptMediaRequested);
    connect(header, &ProjectHeader::revealRequested, this,
            [this](const std::filesystem::path& file) { desktop_.reveal(file); });
    layout->addWidget(header);

    list_ = new QTreeView(this);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    // Rows at every depth start at the left edge and the tree draws no branch arrows; the chevrons
    // are parts that the delegate reports through `partAt()`.
    list_->setIndentation(0);
    // A double click is kept for opening an export file, so it must not fold a row as well.
    list_->setExpandsOnDoubleClick(false);
    list_->setUniformRowHeights(false);
    list_->setAnimated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    // `setModel()` gives the view a new selection model, so the connections to `selectionModel()`
    // further down have to come after it.
    list_->setModel(&items_);
    delegate_ = new SidebarDelegate(model_, items_, *list_);
    list_->setItemDelegate(delegate_);
    // A scroll area receives its mouse and tooltip events on the viewport, so a filter on the tree
    // itself would miss them.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);
    dropTarget_ = new DropTarget(model_, *this);

    // Without the `applying_` test, `showSelection()` would write its own highlight back to the
    // model. An emptied selection or a row that can't be selected leaves the model's choice as it
    // was.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (applying_) return;
        const auto selected = list_->selectionModel()->selectedIndexes();
        if (selected.isEmpty()) return;
        const SidebarRow* row = items_.row(selected.front());
        if (row && row->selectable) model_.setListSelection(row->id);
    });
    connect(list_, &QTreeView::clicked, this, &RideList::activate);
    connect(list_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const SidebarRow* row = items_.row(index);
        if (row && row->kind == Kind::exportFile) desktop_.openFile(row->path);
    });
    connect(list_, &QTreeView::customContextMenuRequested, this, &RideList::showMenu);
    // Keys open and close rows too; the state follows, and forced-open lists open again.
    connect(list_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // The two sets hold exceptions to opposite defaults: a timeline is open unless it is in
        // `collapsed_`, while other rows are recorded in `expanded_` when opened.
        const SidebarRow* row = items_.row(index);
        if (applying_ || !row || !row->id) return;
        if (row->kind == Kind::timeline) {
            collapsed_.erase(*row->id);
        } else {
            expanded_.insert(*row->id);
        }
    });
    // The closing is recorded first, then `applyExpansion()` sets the tree from the record. A
    // top-level section closed with a key therefore opens again at once.
    connect(list_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        const SidebarRow* row = items_.row(index);
        if (applying_ || !row) return;
        if (row->id && row->kind == Kind::timeline) collapsed_.insert(*row->id);
        if (row->id && row->kind != Kind::timeline) expanded_.erase(*row->id);
        applyExpansion();
    });
    // New file facts can change what rows show, so they rebuild the list. `rebuild()` asks for
    // facts again only when `setRows()` returns true, which keeps the two from calling each other
    // endlessly.
    connect(&facts_, &FileFactsCache::updated, this, &RideList::rebuild);
    rebuildSoon_.setSingleShot(true);
    // A zero interval fires once the event loop has handled what is waiting. Ten model changes in
    // one turn that each start this timer thus cost one rebuild, not ten.
    rebuildSoon_.setInterval(0);
    connect(&rebuildSoon_, &QTimer::timeout, this, &RideList::rebuild);
    // A step every 80 ms makes 12.5 steps a second. Only the viewport is repainted; the rows stay
    // as they are.
    spinner_.setInterval(80);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        delegate_->advanceSpinner();
        list_->viewport()->update();
    });

    using F = AppModel::Field;
    // These fields change which items exist, so the watches on the single items must be renewed
    // too. The fields of the next call only change what is shown.
    observe(&model_, {F::rides, F::photos, F::activities}, this, [this] {
        watchItems();
        rebuildSoon();
    });
    observe(&model_,
            {F::timelines, F::activeTimelineID, F::posts, F::music, F::importing, F::photosCopying, F::photosProgress,
             F::aligning, F::copyStatus, F::workRevision, F::engineJobs, F::overlay, F::timeline, F::presetID,
             F::defaultTransition, F::musicSettings, F::projectURL, F::leftOutIDs},
            this, [this] { rebuildSoon(); });
    // A post's rendered video goes out of date with any edit of what it shows; its row looks again once edits
    // settle.
    connect(&EditWatch::of(model_), &EditWatch::documentSettled, this, [this] { rebuildSoon(); });
    // A new selection moves the highlight and needs no new rows.
    observe(&model_, {F::selectedRideID, F::selectedPhotoID}, this, [this] { showSelection(); });
    observe(&model_, {F::exportsRevision, F::projectURL}, this, [this] { listExports(); });
    using S = AppSettings::Field;
    observe(&model_.settings(), {S::projectsFolder, S::exportsPerProject, S::exportsFolder}, this, [this] {
        listExports();
        rebuildSoon();
    });

    // Created before the first `rebuild()`, so that the badges can be reported to it from then on.
    gpsLaunch_ = new GPSPopoverLaunch(
        model_.scheduler(), GPSPopoverLaunch::nameIn(processArguments()),
        [this](const base::Uuid& ride) { openGPSChooser(ride); }, this);

    // The first rows appear without waiting for the export files; `listExports()` rebuilds again
    // when it has them.
    watchItems();
    rebuild();
    listExports();
}

// The task's completion captures this list, so the task is cancelled before the members go.
RideList::~RideList() { exportsTask_.cancel(); }

// The recorded open rows are left alone: the flag only changes how `applyExpansion()` reads them,
// so turning it off brings back the user's own state.
void RideList::setExpandAll(bool value) {
    flush();
    expandAll_ = value;
    applyExpansion();
}

// The launcher takes its name at construction, so a new name needs a new launcher. That one has
// not heard of any badges yet, hence the report at the end.
void RideList::setGPSPopoverName(std::optional<std::string> name) {
    delete gpsLaunch_;
    gpsLaunch_ = new GPSPopoverLaunch(
        model_.scheduler(), std::move(name), [this](const base::Uuid& ride) { openGPSChooser(ride); }, this);
    reportGPSBadges();
}

GPSChooser* RideList::gpsChooser() const { return gpsChooser_; }

// Reached from a click on the badge and from the launcher. Nothing opens when the ride is gone,
// has no row, or its badge is not one that opens the chooser.
void RideList::openGPSChooser(const base::Uuid& ride) {
    flush();
    const auto item = model_.item(ride);
    const QModelIndex index =
        items_.find([&](const SidebarRow& row) { return row.kind == Kind::ride && row.id == ride; });
    if (!item || !index.isValid() || !gpsBadgeOpensChooser(gpsFacts(model_, *item))) return;
    if (gpsChooser_) gpsChooser_->close();
    // Scrolling comes before `visualRect()`, since that rectangle is in viewport coordinates and
    // moves with the scroll position. The other way round, the chooser would point at the row's
    // old place.
    list_->scrollTo(index);
    gpsChooser_ = new GPSChooser(model_, item, this);
    gpsChooser_->setAttribute(Qt::WA_DeleteOnClose);
    gpsChooser_->popup(list_->viewport(), delegate_->gpsBadgeRect(index, list_->visualRect(index)));
}

// Tells the launcher which rides could open a chooser now, by the same row and badge tests as
// `openGPSChooser()`. A hidden list reports none, as there is no badge on screen to attach a popup
// to.
void RideList::reportGPSBadges() {
    std::vector<GPSPopoverLaunch::Badge> shown;
    if (isVisible()) {
        for (const auto& ride : model_.rides()) {
            const QModelIndex index =
                items_.find([&](const SidebarRow& row) { return row.kind == Kind::ride && row.id == ride->id(); });
            if (index.isValid() && gpsBadgeOpensChooser(gpsFacts(model_, *ride)))
                shown.push_back({ride->id(), ride->ride()->name()});
        }
    }
    gpsLaunch_->setShown(shown);
}

void RideList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    flush();
    reportGPSBadges();
}

// When the program hides the list, `isVisible()` is already false by now, so the report goes out
// empty and withdraws the earlier badges.
void RideList::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    reportGPSBadges();
}

// Drops every watch and starts over. If the old ones stayed, adding a fourth ride to three would
// leave those three watched twice, and more with each later change.
void RideList::watchItems() {
    for (const auto& connection : itemWatches_) disconnect(connection);
    itemWatches_.clear();
    const auto again = [this] { rebuildSoon(); };
    for (const auto& ride : model_.rides()) {
        using F = RideItem::Field;
        itemWatches_.push_back(observe(
            ride.get(), {F::ride, F::thumbnail, F::link, F::clockCorrection, F::alignedStart, F::engine}, this, again));
    }
    for (const auto& photo : model_.photos()) {
        itemWatches_.push_back(observe(photo.get(), {PhotoItem::Field::thumbnail}, this, again));
    }
    for (const auto& activity : model_.activities()) {
        itemWatches_.push_back(observe(activity.get(), {ActivityItem::Field::activity}, this, again));
    }
}

void RideList::rebuild() {
    // A rebuild still waiting on the timer would only repeat this one.
    rebuildSoon_.stop();
    SidebarInputs inputs{exports_, [this](const std::filesystem::path& file) { return facts_.find(file); }};
    auto rows = sidebarRows(model_, inputs);
    // Taken before the rows are moved into `items_` below, after which `rows` must not be read.
    auto paths = filePaths(rows);
    const bool spinning = spins(rows);
    // When `setRows()` returns false, the tree keeps its expansion and selection, and no file is
    // looked at again.
    if (items_.setRows(std::move(rows))) {
        applyExpansion();
        showSelection();
        facts_.refresh(std::move(paths));
    }
    // Starting a running `QTimer` restarts its interval, so rebuilds less than 80 ms apart would
    // keep the spinner from ever moving.
    if (spinning && !spinner_.isActive()) spinner_.start();
    if (!spinning) spinner_.stop();
    if (gpsLaunch_) reportGPSBadges();
}

// Makes the tree match the recorded state. Sections are always opened; rows below them that have
// an id and children follow the sets.
void RideList::applyExpansion() {
    applying_ = true;
    for (int s = 0; s < items_.rowCount(); ++s) {
        const QModelIndex section = items_.index(s, 0);
        list_->setExpanded(section, true);
        for (int r = 0; r < items_.rowCount(section); ++r) {
            const QModelIndex index = items_.index(r, 0, section);
            const SidebarRow* row = items_.row(index);
            if (!row || !row->id || row->children.empty()) continue;
            // A timeline whose id is in `collapsed_` gives false here; one the user never touched
            // is in neither set and gives true. A row without a chevron stays closed either way,
            // since the user could not close it again.
            const bool open = row->kind == Kind::timeline ? !collapsed_.contains(*row->id)
                                                          : isExpanded(expanded_, *row->id, expandAll_);
            list_->setExpanded(index, open && row->showsChevron);
        }
    }
    applying_ = false;
}

void RideList::showSelection() {
    flush();
    applying_ = true;
    const auto selection = model_.listSelection();
    // An empty selection skips the search, because a row without an id would compare equal to it.
    const QModelIndex index =
        selection ? items_.find([&](const SidebarRow& row) { return row.selectable && row.id == selection; })
                  : QModelIndex();
    if (index.isValid()) {
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        list_->selectionModel()->clearSelection();
    }
    applying_ = false;
}

// Called for several changes that may leave the key equal, in which case the files already listed
// stand and no task is started.
void RideList::listExports() {
    const auto key = ExportsKey::of(model_);
    if (exportsKey_ == key) return;
    exportsKey_ = key;
    exportsTask_.cancel();
    // Cancelling only requests a stop, so an older listing may still deliver. If listing 1 ends
    // after listing 2 has started, its 1 no longer equals the current 2 and the result is dropped.
    const auto generation = ++exportsGeneration_;
    using Files = std::vector<std::filesystem::path>;
    exportsTask_ = startTask(
        WorkPool::interactiveWork, this,
        [folder = key.folder, only = key.only](std::stop_token) { return ProjectSession::exportFiles(folder, only); },
        [this, generation](TaskResult<Files> result) {
            if (generation != exportsGeneration_) return;
            // A listing that failed empties the exports, so files of the previous folder don't
            // stay in the list.
            exports_ = result.ok() ? std::move(result.value()) : Files{};
            rebuild();
        });
}

// Changes the record and lets `applyExpansion()` move the tree, so the two can't disagree.
void RideList::toggle(const QModelIndex& index) {
    const SidebarRow* row = items_.row(index);
    if (!row || !row->id || !row->showsChevron) return;
    const auto id = *row->id;
    if (row->kind == Kind::timeline) {
        // `erase()` returns how many ids it removed: 1 means the timeline was closed and is now
        // open, 0 means it was open and its id has to go in.
        if (!collapsed_.erase(id)) collapsed_.insert(id);
    } else if (isExpanded(expanded_, id, expandAll_)) {
        expanded_.erase(id);
    } else {
        expanded_.insert(id);
    }
    applyExpansion();
}

// Handles the rows whose click does more than select; the others take effect through the selection
// handler, if at all. The row belongs to `items_` and a rebuild replaces it, so each case reads it
// no later than its first call.
void RideList::activate(const QModelIndex& index) {
    const SidebarRow* row = items_.row(index);
    if (!row) return;
    switch (row->kind) {
    case Kind::timeline:
        TimelineSet::of(model_).switchTimeline(*row->id);
        model_.setMode(WorkspaceMode::timeline);
        model_.setShowingDetail(true);
        break;
    case Kind::post:
        model_.setSelectedPostID(row->id);
        model_.setMode(WorkspaceMode::publish);
        model_.setShowingDetail(true);
        break;
    case Kind::newTimeline:
        TimelineSet::of(model_).newTimeline();
        model_.setMode(WorkspaceMode::timeline);
        model_.setShowingDetail(true);
        break;
    case Kind::kept:
        Q_EMIT keptMediaRequested();
        break;
    default:
        break;
    }
}

// The item is looked up by id at the time of the click. If it has left the project meanwhile, the
// result is empty, which `showMenu()` takes as no menu.
std::vector<MenuEntry> RideList::menuFor(const QModelIndex& index) {
    const SidebarRow* row = items_.row(index);
    if (!row) return {};
    switch (row->kind) {
    case Kind::ride:
        if (const auto item = model_.item(row->id)) return rideMenu(model_, item);
        break;
    case Kind::photo:
        if (const auto item = model_.photo(row->id)) return photoMenu(model_, item);
        break;
    case Kind::activity:
        if (const auto item = model_.activity(row->id)) return activityMenu(model_, item);
        break;
    case Kind::timeline:
        return timelineMenu(model_, *row->id);
    case Kind::file:
        return fileActions(desktop_, row->path, false);
    case Kind::exportFile:
        return fileActions(desktop_, row->path, true);
    default:
        break;
    }
    return {};
}

void RideList::showMenu(const QPoint& position) {
    const auto entries = menuFor(list_->indexAt(position));
    if (entries.empty()) return;
    // `popup()` returns at once, so the menu can't live on the stack; it deletes itself when it
    // closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*menu, entries);
    menu->popup(list_->viewport()->mapToGlobal(position));
}

// Stops work of that kind as a whole, not one file or job. Other rows are ignored.
void RideList::stopProgress(const SidebarRow& row) {
    if (row.kind == Kind::copyProgress) RunningWork::of(model_).stopAll(WorkKind::mediaCopy);
    if (row.kind == Kind::engineProgress) EngineQueue::of(model_).stop();
}

// Goes from the narrowest target to the widest: a badge's own help, then the part under the
// pointer, then the row. A GPS or data badge without help of its own falls through to the row's
// text.
QString RideList::helpAt(const QPoint& point) const {
    const QModelIndex index = list_->indexAt(point);
    const SidebarRow* row = items_.row(index);
    if (!row) return {};
    if (QString badge = delegate_->badgeHelpAt(index, list_->visualRect(index), point); !badge.isEmpty()) return badge;
    switch (delegate_->partAt(index, list_->visualRect(index), point)) {
    case SidebarDelegate::Part::chevron:
        // With the noun "clips", an open row reads "Hide clips" and a closed one "Show clips".
        return QString::fromStdString((list_->isExpanded(index) ? "Hide " : "Show ") + row->noun);
    case SidebarDelegate::Part::stop:
        return QString::fromStdString(row->help);
    case SidebarDelegate::Part::colorDot:
    case SidebarDelegate::Part::dots:
        return QString::fromStdString(row->dots.help);
    case SidebarDelegate::Part::engineBadge:
        return QString::fromStdString(row->engineHelp);
    case SidebarDelegate::Part::gpsBadge:
    case SidebarDelegate::Part::dataBadge:
    case SidebarDelegate::Part::none:
        break;
    }
    // A progress row's help belongs to its stop button alone.
    return row->canStop ? QString() : QString::fromStdString(row->help);
}

bool RideList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons pass on to the tree, which the context menu relies on.
        if (mouse->button() != Qt::LeftButton) return false;
        const QPoint point = mouse->position().toPoint();
        const QModelIndex index = list_->indexAt(point);
        const auto part = delegate_->partAt(index, list_->visualRect(index), point);
        using Part = SidebarDelegate::Part;
        // The chevron, the stop button and the badges are buttons of their own: they neither select nor activate.
        if (part != Part::chevron && part != Part::stop && part != Part::gpsBadge && part != Part::dataBadge &&
            part != Part::engineBadge)
            return false;
        // The press and the double click are swallowed and the release acts. A double click sends
        // two releases, so on a chevron it toggles twice and leaves the row as it was.
        if (type == QEvent::MouseButtonRelease) {
            const SidebarRow* row = items_.row(index);
            if (part == Part::chevron) toggle(index);
            if (part == Part::stop && row) stopProgress(*row);
            if (part == Part::gpsBadge && row && row->id) openGPSChooser(*row->id);
            if (part == Part::dataBadge && row) model_.setAlignRideID(row->id);
            if (part == Part::engineBadge && row && row->id) EngineBadge::open(model_, *row->id);
        }
        // Returning true keeps the event from the tree, which would otherwise select the row and
        // emit `clicked`.
        return true;
    }
    if (type == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpAt(help->pos());
        if (text.isEmpty()) {
            // Without this, the tip of the row the pointer came from could linger over a place
            // that has none.
            QToolTip::hideText();
        } else {
            // The row's rectangle bounds the tip: Qt hides it once the pointer leaves that row.
            QToolTip::showText(help->globalPos(), text, list_->viewport(),
                               list_->visualRect(list_->indexAt(help->pos())));
        }
        return true;
    }
    return false;
}

}  // namespace quarrow::app
