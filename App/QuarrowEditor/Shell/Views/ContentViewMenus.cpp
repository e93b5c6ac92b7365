// The menu bar of the main window: File, Edit, Timeline and Help.

#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/UndoTracker.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/ContentView.h"
#include "Shell/Views/RecentProjectsMenu.h"
#include "Support/Views/EntryMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace quarrow::app {

namespace {

// With the default empty key sequence the action gets no shortcut.
QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(title);
    if (!keys.isEmpty()) action->setShortcut(keys);
    return action;
}

}  // namespace

// Most File items forward their trigger to a signal of commands_, which connectCommands turns into
// work, so a request has one path whoever sends it. Quit, Settings, undo and redo and the Timeline
// items are handled by the window directly.
void ContentView::buildMenus() {
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    connect(addItem(file, QStringLiteral("&New Project"), QKeySequence::New), &QAction::triggered, &commands_,
            &MenuCommands::newProject);
    connect(addItem(file, QStringLiteral("&Open Project…"), QKeySequence::Open), &QAction::triggered, &commands_,
            &MenuCommands::openProject);
    openRecentMenu_ = new RecentProjectsMenu(model_.settings(), commands_, file);
    openRecentMenu_->setTitle(QStringLiteral("Open &Recent"));
    file->addMenu(openRecentMenu_);
    openRecentMenu_->setObjectName(QStringLiteral("OpenRecentMenu"));
    file->addSeparator();
    // The doubled ampersand shows as a single "&" in the menu, while a single one marks the next
    // letter as the mnemonic.
    connect(addItem(file, QStringLiteral("&Import Rides && Photos…"), QKeySequence(Qt::CTRL | Qt::Key_I)),
            &QAction::triggered, &commands_, &MenuCommands::importRides);
    connect(addItem(file, QStringLiteral("Import from &Photos…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)),
            &QAction::triggered, &commands_, &MenuCommands::importFromPhotos);
    file->addSeparator();
    connect(addItem(file, QStringLiteral("&Save Project"), QKeySequence::Save), &QAction::triggered, &commands_,
            &MenuCommands::saveProject);
    connect(addItem(file, QStringLiteral("Save Project &As…"), QKeySequence::SaveAs), &QAction::triggered, &commands_,
            &MenuCommands::saveProjectAs);
    file->addSeparator();
    quitAction_ = addItem(file, QStringLiteral("&Quit"), QKeySequence::Quit);
    // On macOS, Qt moves actions with this role into the application menu, as it does the Settings
    // and About items below.
    quitAction_->setMenuRole(QAction::QuitRole);
    connect(quitAction_, &QAction::triggered, this, &ContentView::requestQuit);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    // The plain titles stand until refreshUndoActions replaces them with those of the undo
    // manager. Both actions are kept as members for that purpose.
    undoAction_ = addItem(edit, QStringLiteral("Undo"), QKeySequence::Undo);
    redoAction_ = addItem(edit, QStringLiteral("Redo"), QKeySequence::Redo);
    // Each records a pending edit first, so that the step just made is the one taken back.
    connect(undoAction_, &QAction::triggered, this, [this] { UndoTracker::of(model_).history().undo(); });
    connect(redoAction_, &QAction::triggered, this, [this] { UndoTracker::of(model_).history().redo(); });
    // Titles and enabled states are read again as the menu opens, so they match the undo stack the
    // user is about to act on.
    connect(edit, &QMenu::aboutToShow, this, [this] { refreshUndoActions(); });
    edit->addSeparator();
    QAction* settings = addItem(edit, QStringLiteral("&Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, &ContentView::openSettings);

    QMenu* timeline = bar->addMenu(QStringLiteral("&Timeline"));
    timeline->setObjectName(QStringLiteral("TimelineMenu"));
    connect(timeline, &QMenu::aboutToShow, this, [this, timeline] { fillTimelineMenu(timeline); });
    // Filled once now as well, because the New Timeline shortcut exists only once its action does;
    // otherwise the keys would do nothing until the menu had been opened.
    fillTimelineMenu(timeline);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QAction* about = addItem(help, QStringLiteral("&About Olvara"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox::about(this, QStringLiteral("About Olvara"),
                           QStringLiteral("<b>Olvara</b><p>Ride videos with their data: speed, route, engine and "
                                          "music, edited into clips and montages.</p>"));
    });
}

void ContentView::fillTimelineMenu(QMenu* menu) {
    // Rebuilt whenever it opens, so that its entries, mark and enabled states are the model's of that moment.
    menu->clear();
    QAction* add = addItem(menu, QStringLiteral("&New Timeline"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    connect(add, &QAction::triggered, this, [this] { newTimelineCommand(model_); });
    connect(addItem(menu, QStringLiteral("&Duplicate Timeline")), &QAction::triggered, this,
            [this] { duplicateTimelineCommand(model_); });
    connect(addItem(menu, QStringLiteral("&Rename Timeline…")), &QAction::triggered, this,
            [this] { renameTimelineCommand(model_); });
    QAction* remove = addItem(menu, QStringLiteral("De&lete Timeline…"));
    // Decided at fill time only; the next opening of the menu works it out again.
    remove->setEnabled(canDeleteTimeline(model_));
    connect(remove, &QAction::triggered, this, [this] { deleteTimelineCommand(model_); });
    menu->addSeparator();
    menu->addSection(QStringLiteral("Open Timeline"));
    auto* group = new QActionGroup(menu);
    // Checking one timeline's entry unchecks the others, so the mark behaves like a radio button.
    group->setExclusive(true);
    for (const TimelineMenuEntry& entry : timelineMenuEntries(model_)) {
        QAction* item = menu->addAction(literalTitle(entry.name));
        item->setCheckable(true);
        item->setChecked(entry.active);
        item->setActionGroup(group);
        // The id is copied because the entry belongs to a temporary list that is gone after the
        // loop. Listening to triggered rather than toggled matters too: setChecked above emits
        // only toggled, so filling the menu opens no timeline.
        connect(item, &QAction::triggered, this, [this, id = entry.id] { openTimelineCommand(model_, id); });
    }
}

void ContentView::refreshUndoActions() {
    // Does nothing before buildMenus has run. One check is enough for both, since the two actions
    // are created together there.
    if (!undoAction_) return;
    undoAction_->setText(literalTitle(undoManager_.undoMenuItemTitle()));
    redoAction_->setText(literalTitle(undoManager_.redoMenuItemTitle()));
    // Enabled states come from the window's undo manager, although the actions themselves go
    // through the tracker's history, so the two must describe the same stack.
    undoAction_->setEnabled(undoManager_.canUndo());
    redoAction_->setEnabled(undoManager_.canRedo());
}

}  // namespace quarrow::app
