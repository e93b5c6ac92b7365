/*
 * Shows the media a project keeps aside as a list of rows and carries out what the rider picks for
 * each. The rows are built from keptItems, and a button's click goes through act, which hands the
 * work to KeptMedia directly or after a file chooser or a question. Results do not edit the rows:
 * the sheet observes the model and builds the whole list again when a field it watches changes.
 * Lookups answer through callbacks that may come after the sheet has closed and been deleted, so
 * these hold a guarded pointer to it. The status line shows while such a lookup runs.
 */
#include "ProjectFiles/Views/KeptMediaSheet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "ProjectFiles/FileFailures.h"
#include "QuarrowKit/Core/CountText.h"
#include "Support/BackgroundTask.h"
#include "Support/MessageText.h"
#include "Support/Observable.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FlowRow.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/SheetBody.h"
#include "Support/Views/Typography.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

using Kind = KeptItem::Kind;
using Why = KeptItem::Why;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Starts from the widget's own palette so that its other colours stay; labels draw their text in
// WindowText.
void tint(QWidget* widget, const QColor& color) {
    QPalette shade = widget->palette();
    shade.setColor(QPalette::WindowText, color);
    widget->setPalette(shade);
}

// Song leaves the switch for the return at the end, so a kind added without a case here would read
// as "Song".
std::string kindWord(Kind kind) {
    switch (kind) {
    case Kind::ride:
        return "Ride";
    case Kind::photo:
        return "Photo";
    case Kind::activity:
        return "Activity";
    case Kind::song:
        break;
    }
    return "Song";
}

/// Whether a file lies at the item's place that the rider may take for it.
bool fileAtPlace(const KeptItem& item) { return item.why != Why::missing; }

// The second filter of each list lets the rider reach a file whose ending is not named in the
// first.
QString filters(Kind kind) {
    switch (kind) {
    case Kind::ride:
        return QStringLiteral("Videos (*.mp4 *.MP4 *.mov *.MOV *.m4v *.M4V);;All files (*)");
    case Kind::photo:
        return QStringLiteral(
            "Photos (*.jpg *.JPG *.jpeg *.JPEG *.png *.PNG *.heic *.HEIC *.heif *.HEIF *.tif *.TIF *.tiff *.TIFF);;All "
            "files (*)");
    case Kind::activity:
        return QStringLiteral("Activities (*.gpx *.GPX *.tcx *.TCX *.fit *.FIT);;All files (*)");
    case Kind::song:
        break;
    }
    return QStringLiteral("Songs (*.mp3 *.MP3 *.m4a *.M4A *.wav *.WAV *.aif *.AIF *.aiff *.AIFF);;All files (*)");
}

}  // namespace

KeptMediaSheet::KeptMediaSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Kept Media"));
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself on closing, so it must be created with new and not held by a plain
    // pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Two buttons of a row side by side, and the window it opens over on an 800-point screen around it.
    setMinimumWidth(420);
    resize(600, 600);
    keepOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    QFont titleFont = styledFont(TextStyle::title3);
    titleFont.setBold(true);
    auto* title = new QLabel(QStringLiteral("Kept Media"), this);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* explanation = new QLabel(
        QStringLiteral("The project keeps these with their edits while it can't show them: they come back, edits and "
                       "clips with them, once it has their files."),
        this);
    explanation->setWordWrap(true);
    tint(explanation, Colors::secondary(palette()));
    layout->addWidget(explanation);

    // This holder and its layout stay for the life of the sheet; rebuild swaps only the widget
    // inside them.
    auto* holder = new QWidget;
    layout_ = new QVBoxLayout(holder);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout->addWidget(new SheetBody(holder, this), 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("KeptMediaStatus"));
    status_->setWordWrap(true);
    status_->setFont(styledFont(TextStyle::caption));
    tint(status_, Colors::secondary(palette()));
    status_->hide();
    layout->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    done_ = new QPushButton(QStringLiteral("Done"), this);
    // Return presses Done. The row buttons turn off autoDefault so that none of them takes Return
    // over when it has the focus.
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done_);
    layout->addLayout(buttons);

    using F = AppModel::Field;
    observe(&model_, {F::leftOutIDs, F::rides, F::photos, F::activities, F::timelines, F::music}, this, [this] {
        // A row's own button may have caused this: the rows go once its click has ended.
        if (rebuildQueued_) return;
        // One change to the project can touch several watched fields. If three of them change
        // before the event loop runs again, the first queues a rebuild and the other two return
        // early.
        rebuildQueued_ = true;
        // With the sheet as context, Qt drops the queued call if the sheet is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the rebuild, so a change that arrives during it queues another
                // instead of being lost.
                rebuildQueued_ = false;
                rebuild();
            },
            Qt::QueuedConnection);
    });
    rebuild();
}

KeptMediaSheet::~KeptMediaSheet() = default;

// Null for an unknown id, for a way the row does not offer and for a button already deleted, as
// the map holds guarded pointers.
QPushButton* KeptMediaSheet::button(const base::Uuid& id, Way way) const {
    const auto row = shown_.find(id);
    if (row == shown_.end()) return nullptr;
    const auto found = row->second.buttons.find(way);
    return found == row->second.buttons.end() ? nullptr : found->second.data();
}

QString KeptMediaSheet::rowText(const base::Uuid& id) const {
    const auto row = shown_.find(id);
    return row == shown_.end() || !row->second.text ? QString() : row->second.text->text();
}

int KeptMediaSheet::rowCount() const { return static_cast<int>(shown_.size()); }

// Replaces the whole list instead of patching it. The old widget is hidden at once, so it takes no
// room in the layout, and deleted once control is back in the event loop; its layout drops it by
// itself then. Until that happens the old and the new rows exist side by side, but shown_ knows
// only the new ones.
void KeptMediaSheet::rebuild() {
    if (rows_) {
        rows_->hide();
        rows_->deleteLater();
    }
    // Drops just the guarded pointers; the widgets themselves belong to the old rows_ and go with
    // it.
    shown_.clear();
    rows_ = new QWidget;
    auto* list = new QVBoxLayout(rows_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(14);
    const auto items = keptItems(model_);
    if (items.empty()) {
        auto* none = new QLabel(
            QStringLiteral("Nothing is kept aside: every ride, photo, activity and song of the project is in it."),
            rows_);
        none->setWordWrap(true);
        list->addWidget(none);
    }
    for (const auto& item : items) {
        auto* row = new QWidget(rows_);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(3);
        auto* name = new QLabel(qs(item.name), row);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        // The name is the rider's text, and a label would otherwise guess its format and could
        // take something like "<b>" in it for markup.
        name->setTextFormat(Qt::PlainText);
        lines->addWidget(name);
        std::string place = kindWord(item.kind);
        // The line grows from left to right: a ride used by two clips gives "Ride · 2 clips · "
        // and then where it was, while a song names its timeline first. With no clips that part is
        // left out, its dot included.
        if (item.kind == Kind::song) place += " of \u201c" + item.timelineName + "\u201d";
        if (item.clips > 0) place += " \u00b7 " + countText(static_cast<long long>(item.clips), "clip");
        place += " \u00b7 " + keptWhere(item);
        auto* where = new QLabel(qs(place), row);
        where->setTextFormat(Qt::PlainText);
        where->setWordWrap(true);
        where->setFont(styledFont(TextStyle::caption));
        where->setToolTip(qs(item.files.empty() ? std::string() : item.files.front().string()));
        tint(where, Colors::secondary(palette()));
        lines->addWidget(where);
        auto* why = new QLabel(qs(asSentence(keptWhy(item))), row);
        why->setTextFormat(Qt::PlainText);
        why->setWordWrap(true);
        lines->addWidget(why);
        // One hidden label holds the row's text for tests and screen readers alike.
        auto* text = new QLabel(qs(item.name + "\n" + place + "\n" + asSentence(keptWhy(item))), row);
        text->hide();

        auto* ways = new QWidget(row);
        auto* flow = new FlowRow(ways);
        Row shown{row, text, {}};
        // Makes one button and records it under its way, which is how button() finds it. It
        // captures the row's locals by reference, so it may be called only within this pass of the
        // loop.
        const auto add = [&](Way way, const QString& title, const QString& help) {
            auto* button = new QPushButton(title, ways);
            // Push buttons in a dialog are autoDefault unless told otherwise, and a focused one
            // would then answer Return in place of Done.
            button->setAutoDefault(false);
            button->setToolTip(help);
            flow->addWidget(button);
            shown.buttons.emplace(way, button);
            // The item is captured by value, since the list it comes from ends with rebuild and
            // the click comes later.
            connect(button, &QPushButton::clicked, this, [this, item, way] { act(item, way); });
        };
        add(Way::locate, QStringLiteral("Locate\u2026"), QStringLiteral("Choose its file where it lies now"));
        // A missing item has nothing at its place to take, so the button is left out rather than
        // disabled.
        if (fileAtPlace(item))
            add(Way::useAtPlace, QStringLiteral("Use the File at Its Place"),
                QStringLiteral("Take the file now at its place for it"));
        if (item.kind != Kind::song)
            add(Way::locateFolder, QStringLiteral("Locate Folder\u2026"),
                QStringLiteral("Find everything kept of its folder under a folder you choose: a copied card, a "
                               "renamed folder"));
        add(Way::remove, QStringLiteral("Remove from Project"),
            QStringLiteral("Take it out of the project with its clips (Undo brings it back)"));
        lines->addWidget(ways);
        list->addWidget(row);
        // Done last, as the move empties the local row. Rows are keyed by id, so if two items
        // shared one, lookups would find the first.
        shown_.emplace(item.id, std::move(shown));
    }
    // Takes up the spare height, so a short list stays at the top.
    list->addStretch(1);
    // The new list was made without a parent; adding it here gives it one, and with that an owner.
    layout_->addWidget(rows_);
}

// Removal asks first, the two locating ways open a chooser, and the file at its place is looked at
// straight away. The item is the copy the button captured, so it shows the state at the last
// rebuild.
void KeptMediaSheet::act(const KeptItem& item, Way way) {
    switch (way) {
    case Way::locate:
        choose(item, false);
        break;
    case Way::locateFolder:
        choose(item, true);
        break;
    case Way::useAtPlace:
        // The status goes up before the call, because answer takes it down: the other way round,
        // an answer that came at once would leave the note standing.
        status_->setText(qs("Looking at " + shownFileName(item.files.front(), {}) + "\u2026"));
        status_->show();
        KeptMedia::of(model_).useAtPlace(item.id, [guard = QPointer<KeptMediaSheet>(this)](const auto& located) {
            if (guard) guard->answer(located);
        });
        break;
    case Way::remove: {
        std::string what = "Its edits";
        // With two clips the alert reads "Its edits and its 2 clips go with it."; with none it
        // speaks of the edits alone.
        if (item.clips > 0) what += " and its " + countText(static_cast<long long>(item.clips), "clip");
        auto* alert = new Alert(this, qs("Remove \u201c" + isolatedName(item.name) + "\u201d from the project?"),
                                qs(what + " go with it. Undo brings them back."),
                                {{QStringLiteral("Remove"), AlertButton::Role::destructive},
                                 {QStringLiteral("Cancel"), AlertButton::Role::cancel}});
        alert->setObjectName(QStringLiteral("RemoveKeptAlert"));
        // Only the first button, Remove, acts; any other response leaves the project as it is. The
        // order of the buttons above therefore matters.
        connect(alert, &Alert::responded, this, [this, id = item.id](int response) {
            if (response == Alert::kFirstButton) KeptMedia::of(model_).remove(id);
        });
        ask(alert);
        break;
    }
    }
}

void KeptMediaSheet::choose(const KeptItem& item, bool folder) {
    // A test's pick runs at once, without a dialog, and then takes the same path through chosen as
    // a real choice. No answer means cancelled, and nothing happens.
    if (pick_) {
        if (const auto path = pick_(item, folder)) chosen(item, folder, *path);
        return;
    }
    // Where it was may be a card that is out: the chooser opens at the nearest folder there is, found off the GUI
    // thread, as a drive that went away can hold a look up.
    const auto file = item.files.empty() ? std::filesystem::path() : item.files.front();
    // The lookup gets a copy of the path and touches no widget; the dialog is built in the second
    // step, once the folder is known.
    startTask(
        WorkPool::interactiveWork, this, [file](std::stop_token) { return KeptMedia::nearestFolder(file); },
        [this, item, folder](TaskResult<std::filesystem::path> result) {
            auto* dialog = new QFileDialog(this);
            dialog->setObjectName(QStringLiteral("KeptMediaChooser"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setAcceptMode(QFileDialog::AcceptOpen);
            dialog->setWindowTitle(
                qs((folder ? "Locate the folder of \u201c" : "Locate \u201c") + item.name + "\u201d"));
            if (folder) {
                dialog->setFileMode(QFileDialog::Directory);
                dialog->setOption(QFileDialog::ShowDirsOnly);
            } else {
                dialog->setFileMode(QFileDialog::ExistingFile);
                dialog->setNameFilter(filters(item.kind));
            }
            // If the lookup failed or found nothing, the dialog opens wherever it would by itself.
            if (result.ok() && !result.value().empty()) dialog->setDirectory(qs(result.value().string()));
            // Finished comes for a cancelled dialog too, so the result is checked as well as the
            // selection before the path is used.
            connect(dialog, &QFileDialog::finished, this, [this, dialog, item, folder](int done) {
                const QStringList files = dialog->selectedFiles();
                if (done != QDialog::Accepted || files.isEmpty()) return;
                chosen(item, folder, std::filesystem::path(files.front().toStdString()));
            });
            dialog->open();
        });
}

// Both kinds of pick end here, with the note up before the search starts. A folder search just
// takes the note down when it is done, while a single file goes on to answer, which may ask a
// question. Neither changes a row: what was found shows once the model changes and the list is
// rebuilt.
void KeptMediaSheet::chosen(const KeptItem& item, bool folder, const std::filesystem::path& path) {
    const QPointer<KeptMediaSheet> guard(this);
    status_->setText(qs("Looking at " + isolatedName(path.filename().string()) + "\u2026"));
    status_->show();
    if (folder) {
        KeptMedia::of(model_).locateFolder(item.id, path, [guard](const KeptMedia::Found&) {
            if (guard) guard->status_->hide();
        });
        return;
    }
    KeptMedia::of(model_).locate(item.id, path, [guard](const KeptMedia::Located& located) {
        if (guard) guard->answer(located);
    });
}

// The other verdicts need no word here and only clear the note.
void KeptMediaSheet::answer(const KeptMedia::Located& located) {
    status_->hide();
    if (located.verdict != KeptMedia::Located::Verdict::another) return;
    // The rule says another: the rider decides, and Return and Escape keep things as they are.
    auto* alert = new Alert(this, qs(located.question), qs(located.detail),
                            {{QStringLiteral("Use It"), AlertButton::Role::destructive},
                             {QStringLiteral("Cancel"), AlertButton::Role::cancel}});
    alert->setObjectName(QStringLiteral("UseAnotherAlert"));
    // The whole result is captured, so that what is used is exactly what the question was about,
    // whatever has happened to the rows since.
    connect(alert, &Alert::responded, this, [this, located](int response) {
        if (response == Alert::kFirstButton) KeptMedia::of(model_).use(located);
    });
    ask(alert);
}

// One question at a time: an open one is closed before the new one takes its place. The call to
// open returns at once, so callers connect to the response before they come here. The pointer is
// guarded and turns null when the alert is deleted.
void KeptMediaSheet::ask(Alert* alert) {
    if (question_) question_->done(0);
    question_ = alert;
    alert->open();
}

}  // namespace quarrow::app
