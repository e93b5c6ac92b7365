/*
 * Lays out the settings as titled sections and ties each control straight to a setter of
 * `AppSettings`. Data runs in a circle: a control or the folder chooser assigns a setting, the
 * observers set up in the constructor call `refresh()`, and that redraws the folder rows, example,
 * notes and choices from the model. Handlers therefore do not update the widgets themselves. When
 * a redraw changes the layout, `event()` has `fitHeight()` adapt the window's height to its
 * content, within the room on the screen.
 */
#include "Shell/Views/SettingsWindow.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "EngineWorkspace/Views/BikesSection.h"
#include "Shell/SettingsRows.h"
#include "Shell/Views/PathLines.h"
#include "Support/Desktop.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/LocalPath.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/SheetBody.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <string>

namespace quarrow::app {

namespace {

// The width stays fixed because `fitHeight()` asks the layout how high the wrapped texts are at
// exactly this width.
constexpr int kWidth = 580;

// The length is passed explicitly, as a string_view need not be null-terminated.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// For display only: opening and assigning folders below works with the full paths, not with this
// text.
QString shownPath(const std::filesystem::path& path) { return QString::fromStdString(homeAbbreviated(path)); }

// Only the text role changes; the rest of the widget's palette is kept.
void tint(QWidget* widget, const QColor& color) {
    QPalette shade = widget->palette();
    shade.setColor(QPalette::WindowText, color);
    widget->setPalette(shade);
}

// Caption size in the secondary colour, wrapped: the notes under titles and the footers.
QLabel* caption(std::string_view value, QWidget* parent) {
    // An empty value is fine: the import note starts that way and gets its text in `refresh()`.
    auto* label = new QLabel(text(value), parent);
    label->setFont(styledFont(TextStyle::caption));
    label->setWordWrap(true);
    tint(label, Colors::secondary(label->palette()));
    return label;
}

// The layout is installed on the box itself, so `addFolderRow` can get the box back through
// `parentWidget()`.
QVBoxLayout* sectionColumn(QGroupBox* box) {
    auto* column = new QVBoxLayout(box);
    column->setSpacing(10);
    return column;
}

// A row's label and content take the same shares of the width in every section, whatever their texts, so
// that the columns line up down the window; long texts wrap or are cut instead of widening a column.
QHBoxLayout* labelledRow(QWidget* label, QWidget* content, Qt::Alignment labelAlignment = Qt::AlignVCenter) {
    // With an ignored horizontal policy the size hints no longer count, and the stretch factors 2
    // and 3 alone divide the row. Of 500 pixels, 16 go to the gap and the other 484 split into
    // about 194 for the label and 290 for the content.
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    content->setSizePolicy(QSizePolicy::Ignored, content->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(label, 2, labelAlignment);
    row->addWidget(content, 3, Qt::AlignVCenter);
    return row;
}

}  // namespace

// Builds the sections from top to bottom and connects their controls, but reads no current setting
// into them; the `refresh()` near the end does that for all of them together.
SettingsWindow::SettingsWindow(AppModel& model, Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), desktop_(desktop) {
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedWidth(kWidth);
    keepOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    // The height follows the content (`fitHeight`); the layout must not hold it to its own minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    // The sections scroll on a screen too short for them; Done stays in view below.
    auto* sections = new QWidget(this);
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* projects = new QGroupBox(QStringLiteral("Projects"), this);
    // The returned row is kept because `refresh()` writes the folder into its path label.
    projects_ = addFolderRow(sectionColumn(projects), Target::projects);
    column->addWidget(projects);

    auto* exports = new QGroupBox(QStringLiteral("Exports"), this);
    QVBoxLayout* exportsColumn = sectionColumn(exports);
    perProject_ = new QCheckBox(text(SettingsRows::kExportsToggle), exports);
    perProject_->setObjectName(QStringLiteral("ExportsPerProject"));
    // `clicked` comes from the user's action and not from `setChecked`, so redrawing the box does
    // not write the setting back.
    connect(perProject_, &QCheckBox::clicked, this, [this](bool on) { model_.settings().setExportsPerProject(on); });
    exportsColumn->addWidget(perProject_);
    exports_ = addFolderRow(exportsColumn, Target::exports);
    example_ = new PathLines(exports);
    example_->setObjectName(QStringLiteral("ExampleExports"));
    exportsColumn->addLayout(labelledRow(new QLabel(text(SettingsRows::kExampleTitle), exports), example_));
    untitledCaption_ = caption(SettingsRows::kUntitledCaption, exports);
    untitledCaption_->setObjectName(QStringLiteral("UntitledCaption"));
    exportsColumn->addWidget(untitledCaption_);
    column->addWidget(exports);

    auto* importing = new QGroupBox(QStringLiteral("Importing"), this);
    QVBoxLayout* importColumn = sectionColumn(importing);
    auto* choices = new QWidget(importing);
    auto* choiceColumn = new QVBoxLayout(choices);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    choiceColumn->setSpacing(6);
    importChoices_ = new QButtonGroup(this);
    // Each button's id is its index in `kImportChoices`. The click handler turns the id back into
    // a value and `refresh()` turns a value into the id, so both rely on this numbering.
    for (std::size_t index = 0; index < SettingsRows::kImportChoices.size(); ++index) {
        auto* choice = new QRadioButton(text(SettingsRows::kImportChoices[index].title), choices);
        importChoices_->addButton(choice, static_cast<int>(index));
        choiceColumn->addWidget(choice);
    }
    connect(importChoices_, &QButtonGroup::idClicked, this, [this](int index) {
        // `at` checks the range, so an id without a matching choice would throw instead of reading
        // past the end.
        model_.settings().setImportCopy(SettingsRows::kImportChoices.at(static_cast<std::size_t>(index)).value);
    });
    importColumn->addLayout(
        labelledRow(new QLabel(text(SettingsRows::kImportTitle), importing), choices, Qt::AlignTop));
    importNote_ = caption({}, importing);
    importNote_->setObjectName(QStringLiteral("ImportNote"));
    importColumn->addWidget(importNote_);
    column->addWidget(importing);

    // A group box without a title, used only to frame the button like the other sections.
    auto* restore = new QGroupBox(this);
    auto* restoreRow = new QHBoxLayout(restore);
    restoreRow->addStretch(1);
    restoreDefaults_ = new QPushButton(QStringLiteral("Restore Defaults"), restore);
    restoreDefaults_->setObjectName(QStringLiteral("RestoreDefaults"));
    restoreDefaults_->setAutoDefault(false);
    // Nothing is redrawn here: the settings that change reach `refresh()` through the observers
    // below.
    connect(restoreDefaults_, &QPushButton::clicked, this, [this] { model_.settings().resetLocations(); });
    restoreRow->addWidget(restoreDefaults_);
    column->addWidget(restore);

    column->addWidget(new BikesSection(model_, this));
    layout->addWidget(new SheetBody(sections, this), 1);

    // Changes apply as they are made: Done only closes, as Escape and Ctrl+W do.
    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("SettingsDone"));
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    doneRow->addWidget(done);
    layout->addLayout(doneRow);

    using S = AppSettings::Field;
    // These are the settings `refresh()` reads by name; a new one shown in the window has to join
    // this list, or its control goes stale when it is changed elsewhere.
    observe(&model_.settings(), {S::projectsFolder, S::exportsPerProject, S::exportsFolder, S::importCopy}, this,
            [this] { refresh(); });
    // The example path, the untitled caption and the import note also depend on the project's
    // location, so saving a project redraws them too.
    observe(&model_, {AppModel::Field::projectURL}, this, [this] { refresh(); });
    // The order matters: `refresh()` sets texts and hides rows, and the height can only be
    // measured after that.
    refresh();
    fitHeight();
}

// Builds the same row for both folders; `target` picks the texts and object name, and is copied
// into the button handlers so that each acts on its own folder.
SettingsWindow::FolderRow SettingsWindow::addFolderRow(QVBoxLayout* section, Target target) {
    QWidget* parent = section->parentWidget();
    const bool forProjects = target == Target::projects;

    auto* label = new QWidget(parent);
    auto* labelColumn = new QVBoxLayout(label);
    labelColumn->setContentsMargins(0, 0, 0, 0);
    labelColumn->setSpacing(2);
    auto* title = new QLabel(text(forProjects ? SettingsRows::kProjectsTitle : SettingsRows::kExportsTitle), label);
    title->setWordWrap(true);
    labelColumn->addWidget(title);
    labelColumn->addWidget(caption(forProjects ? SettingsRows::kProjectsNote : SettingsRows::kExportsNote, label));

    auto* content = new QWidget(parent);
    auto* contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->setSpacing(8);
    // A long path is cut in the middle, which keeps its beginning and its last folder in sight.
    auto* path = new ElidedLabel(Qt::ElideMiddle, content);
    path->setObjectName(forProjects ? QStringLiteral("ProjectsFolder") : QStringLiteral("ExportsFolder"));
    tint(path, Colors::secondary(path->palette()));
    auto* choose = new QPushButton(QStringLiteral("Choose…"), content);
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this, target] { chooseFolder(target); });
    auto* show = new QToolButton(content);
    show->setAutoRaise(true);
    show->setIcon(Symbols::icon("arrow.right.circle"));
    show->setToolTip(QStringLiteral("Show in Folder"));
    show->setAccessibleName(QStringLiteral("Show in Folder"));
    connect(show, &QToolButton::clicked, this, [this, target] { showFolder(target); });
    contentRow->addWidget(path, 1, Qt::AlignVCenter);
    contentRow->addWidget(choose, 0, Qt::AlignVCenter);
    contentRow->addWidget(show, 0, Qt::AlignVCenter);

    section->addLayout(labelledRow(label, content));
    // Listing the two halves is enough, since the path label and both buttons are children of
    // `content` and disappear with it.
    return {path, {label, content}};
}

// Redraws everything whichever value changed, so it can be called at any time and repeated without
// effect on the settings.
void SettingsWindow::refresh() {
    const AppSettings& settings = model_.settings();
    const auto& url = model_.projectURL();
    projects_.path->setText(shownPath(settings.projectsFolder()));
    exports_.path->setText(shownPath(settings.exportsFolder()));
    {
        // Keeps the box silent while it is set from the model, so that drawing a setting is not
        // mistaken for choosing it.
        const QSignalBlocker blocker(perProject_);
        perProject_->setChecked(settings.exportsPerProject());
    }
    // The common exports folder has no use while exports go with each project, so its whole row is
    // hidden then.
    for (QWidget* widget : exports_.widgets) widget->setVisible(!settings.exportsPerProject());
    example_->setPath(shownPath(SettingsRows::exampleExports(settings, url)));
    untitledCaption_->setVisible(SettingsRows::showsUntitledCaption(settings, url));
    const auto& choices = SettingsRows::kImportChoices;
    // Looks up the stored value among the choices. If it is the second one, the distance from the
    // start is 1, which is the id its button got in the constructor; if none matches, the buttons
    // stay as they are.
    const auto chosen = std::find_if(choices.begin(), choices.end(),
                                     [&](const auto& choice) { return choice.value == settings.importCopy(); });
    if (chosen != choices.end()) {
        const QSignalBlocker blocker(importChoices_);
        importChoices_->button(static_cast<int>(chosen - choices.begin()))->setChecked(true);
    }
    importNote_->setText(QString::fromStdString(SettingsRows::importNote(settings, url)));
    // The button is greyed out while the settings already are the defaults.
    restoreDefaults_->setEnabled(!settings.isDefault());
}

void SettingsWindow::chooseFolder(Target target) {
    // Asked while it closes, the old chooser is still on its way out: only an open one stands in the way.
    if (choosing_) return;
    const AppSettings& settings = model_.settings();
    // The chooser starts from the folder now set for this target, as adapted by `chooserStart`.
    const auto& start = target == Target::exports ? settings.exportsFolder() : settings.projectsFolder();
    // Marks the choice as running before the chooser opens; the guard above tests this and not the
    // pointer, which stays set until the closed chooser is deleted.
    choosing_ = target;
    // Over this window, never a nested loop: the choice comes back through its signals.
    chooser_ = new QFileDialog(this, QStringLiteral("Choose a Folder"),
                               QString::fromStdString(SettingsRows::chooserStart(start).string()));
    chooser_->setAttribute(Qt::WA_DeleteOnClose);
    chooser_->setWindowModality(Qt::WindowModal);
    chooser_->setFileMode(QFileDialog::Directory);
    chooser_->setOption(QFileDialog::ShowDirsOnly);
    chooser_->setAcceptMode(QFileDialog::AcceptOpen);
    // The target is captured, so the folder goes to the row that asked for it and does not depend
    // on `choosing_` still being set.
    connect(chooser_, &QDialog::accepted, this, [this, target, chooser = chooser_.data()] {
        if (const auto folders = chosenPaths(*chooser); !folders.empty()) chosen(target, folders.front());
    });
    // `finished` follows accepting and cancelling alike, so a cancelled choice also lets the next
    // chooser open.
    connect(chooser_, &QDialog::finished, this, [this] { choosing_.reset(); });
    chooser_->open();
}

// Becomes null by itself once the chooser has been deleted, so callers must check it.
QFileDialog* SettingsWindow::folderChooser() const { return chooser_; }

// Only assigns; the path label follows through the observer on the settings.
void SettingsWindow::chosen(Target target, const std::filesystem::path& folder) {
    AppSettings& settings = model_.settings();
    if (target == Target::exports)
        settings.setExportsFolder(folder);
    else
        settings.setProjectsFolder(folder);
}

void SettingsWindow::showFolder(Target target) {
    const AppSettings& settings = model_.settings();
    // What is opened is the path `prepare` returns, not the setting itself.
    desktop_.openFile(
        AppSettings::prepare(target == Target::exports ? settings.exportsFolder() : settings.projectsFolder()));
}

bool SettingsWindow::event(QEvent* event) {
    // The base class handles the event first, so the measuring below comes after Qt's own work on
    // it.
    const bool handled = QWidget::event(event);
    // A row shown or hidden, or the example taking another line: the window takes its content's height.
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

// Takes the smaller of what the content needs and what the screen offers: content of 700 pixels
// gets 700 where 900 are free, but 600 where only 600 are, and the sections then scroll.
void SettingsWindow::fitHeight() {
    QLayout* content = layout();
    // Carries out any layout work still pending, as the heights asked for next would otherwise be
    // out of date.
    content->activate();
    const int needed =
        content->hasHeightForWidth() ? content->totalHeightForWidth(width()) : content->totalSizeHint().height();
    // Wrapped labels make the height depend on the width; without such content the plain size hint
    // does.
    const int fitted = std::min(needed, roomOnScreen(*this).height());
    // Sets the height only when it differs. Fixing it can itself ask for a new layout, which leads
    // back here through `event()`, and this check ends that circle.
    if (minimumHeight() != fitted || maximumHeight() != fitted) setFixedHeight(fitted);
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // A field that has no use for the key passes it up to here.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close) ||
        (event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier)) {
        // Returns without calling the base class, so the key counts as handled and does not travel
        // on to a parent.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quarrow::app
