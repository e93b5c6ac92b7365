/*
 * Runs the dialog in which a project gets its name and folder. What is typed or picked goes into
 * `form_` first, and `refresh()` then redraws the location, caption, warning and Save button from
 * the form and the model, so the widgets decide nothing themselves. A save that worked, Don't
 * Copy, Cancel and a save that raises a question over the window all end in `finish()`. That
 * closes the dialog once and then passes the outcome to `runSaveSheetFollowUp`.
 */
#include "Shell/Views/SaveProjectSheet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/Views/LocalPath.h"
#include "Support/Views/ReturnButton.h"
#include "Support/Views/ScreenFit.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

// The length goes along because a string_view need not end in a null character.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// Changes one role in a copy of the widget's palette, so its other colours stay as they were.
void tint(QWidget* widget, const QColor& color) {
    QPalette shade = widget->palette();
    shade.setColor(QPalette::WindowText, color);
    widget->setPalette(shade);
}

}  // namespace

// `form_` is opened in the initialiser list because the body already reads its title, explanation,
// name and `offersDontCopy()`.
SaveProjectSheet::SaveProjectSheet(AppModel& model, SaveSheetRequest request, QWidget* parent)
    : QDialog(parent), model_(model), form_(SaveSheetForm::opening(model, request)) {
    setWindowTitle(text(form_.title()));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(470);
    keepOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    QFont titleFont = styledFont(TextStyle::title3);
    titleFont.setBold(true);
    auto* title = new QLabel(text(form_.title()), this);
    title->setFont(titleFont);
    layout->addWidget(title);

    if (const auto explanation = form_.explanation()) {
        auto* label = new QLabel(text(*explanation), this);
        label->setWordWrap(true);
        tint(label, Colors::secondary(palette()));
        layout->addWidget(label);
    }

    name_ = new QLineEdit(text(form_.name), this);
    name_->setPlaceholderText(QStringLiteral("Project name"));
    name_->setClearButtonEnabled(false);
    // Connected only after the first text is in place: `refresh()` uses the location, caption,
    // warning and Save widgets, which are made further down.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& value) {
        form_.name = value.toStdString();
        refresh();
    });
    layout->addWidget(name_);

    auto* locationRow = new QHBoxLayout;
    locationRow->setSpacing(8);
    auto* in = new QLabel(QStringLiteral("In"), this);
    tint(in, Colors::secondary(palette()));
    location_ = new ElidedLabel(Qt::ElideMiddle, this);
    auto* choose = new QPushButton(QStringLiteral("Choose…"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise; switching it off here and
    // on the other side buttons keeps Return from pressing them.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &SaveProjectSheet::chooseFolder);
    locationRow->addWidget(in);
    locationRow->addWidget(location_, 1);
    locationRow->addWidget(choose);
    layout->addLayout(locationRow);

    caption_ = new QLabel(this);
    caption_->setFont(styledFont(TextStyle::caption));
    caption_->setWordWrap(true);
    tint(caption_, Colors::secondary(palette()));
    layout->addWidget(caption_);

    // Symbol and text share one parent widget, so `refresh()` shows or hides both with a single
    // call.
    warning_ = new QWidget(this);
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(6);
    const QFont captionFont = styledFont(TextStyle::caption);
    // The symbol is a square one caption line high, so, aligned to the top, it sits beside the
    // first line when the warning wraps.
    const int side = QFontMetrics(captionFont).height();
    auto* symbol = new QLabel(warning_);
    symbol->setPixmap(Symbols::tinted("exclamationmark.triangle.fill", Colors::yellow()).pixmap(QSize(side, side)));
    warningText_ = new QLabel(warning_);
    warningText_->setObjectName(QStringLiteral("SaveSheetWarning"));
    warningText_->setFont(captionFont);
    warningText_->setWordWrap(true);
    tint(warningText_, Colors::yellow());
    warningRow->addWidget(symbol, 0, Qt::AlignTop);
    warningRow->addWidget(warningText_, 1);
    layout->addWidget(warning_);

    auto* buttons = new QHBoxLayout;
    if (form_.offersDontCopy()) {
        dontCopy_ = new QPushButton(QStringLiteral("Don't Copy"), this);
        dontCopy_->setAutoDefault(false);
        dontCopy_->setToolTip(QStringLiteral("Import the files from where they are"));
        // `false` is an explicit answer to the copy question, unlike the empty optional that
        // Cancel passes.
        connect(dontCopy_, &QPushButton::clicked, this, [this] { finish(false, false); });
        buttons->addWidget(dontCopy_);
    }
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &SaveProjectSheet::reject);
    // Made without a text: `refresh()` gives it its title and decides whether it is enabled and
    // takes Return.
    save_ = new QPushButton(this);
    connect(save_, &QPushButton::clicked, this, &SaveProjectSheet::save);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    // Runs once all widgets exist. The proposed name is then selected whole, so typing replaces
    // it.
    refresh();
    name_->selectAll();
    name_->setFocus(Qt::OtherFocusReason);
}

void SaveProjectSheet::refresh() {
    location_->setText(QString::fromStdString(homeAbbreviated(form_.location)));
    caption_->setText(QString::fromStdString(form_.caption(model_.settings())));
    // A project open in another window is not offered for replacing, nor the folder unsaved projects share: the
    // sheet says so before Save is pressed.
    const auto refusal = form_.refusal(model_);
    // Without a refusal the label holds the replace warning even while hidden; the next line
    // decides whether it is seen. For a name that replaces another project with no refusal, the
    // warning shows, Save takes the form's title and Return does not press it.
    warningText_->setText(refusal ? text(*refusal) : text(SaveSheetForm::kReplaceWarning));
    warning_->setVisible(form_.replaces(model_.projectURL()) || refusal);
    // Under a refusal the button keeps the plain title and is disabled, so it never offers a
    // replacement that is refused.
    save_->setText(refusal ? QStringLiteral("Save") : QString::fromStdString(form_.saveTitle(model_.projectURL())));
    save_->setEnabled(form_.canSave() && !refusal);
    // Replacing another project is clicked, never the answer to Return.
    setTakesReturn(*save_, !form_.replaces(model_.projectURL()));
}

void SaveProjectSheet::setLocation(std::filesystem::path folder) {
    form_.location = std::move(folder);
    refresh();
}

QFileDialog* SaveProjectSheet::folderChooser() const { return chooser_; }

void SaveProjectSheet::chooseFolder() {
    // The chooser deletes itself on closing and the QPointer then turns null, which lets a later
    // click open a new one.
    if (chooser_) return;
    // A sheet over the sheet: modal to it, never a nested loop.
    chooser_ =
        new QFileDialog(this, QStringLiteral("Choose a Folder"), QString::fromStdString(form_.location.string()));
    chooser_->setAttribute(Qt::WA_DeleteOnClose);
    chooser_->setWindowModality(Qt::WindowModal);
    chooser_->setFileMode(QFileDialog::Directory);
    chooser_->setOption(QFileDialog::ShowDirsOnly);
    chooser_->setAcceptMode(QFileDialog::AcceptOpen);
    // An accepted chooser that yields no usable path leaves the location as it was.
    connect(chooser_, &QDialog::accepted, this, [this, chooser = chooser_.data()] {
        if (const auto folders = chosenPaths(*chooser); !folders.empty()) setLocation(folders.front());
    });
    chooser_->open();
}

// Can be called without the button, so it checks again; the button's enabled state carries the
// refusal last found by `refresh()`.
void SaveProjectSheet::save() {
    if (finished_ || !form_.canSave() || !save_->isEnabled()) return;
    const QString trimmed = QString::fromStdString(form_.name).trimmed();
    // Setting the text runs the `textChanged` handler at once, so "  Alps " is already "Alps" in
    // `form_` when `replaces()` and `target()` are read below.
    if (trimmed != name_->text()) name_->setText(trimmed);  // refreshes the form
    // Replace is what the rider pressed where the sheet said another project is there.
    const auto existing =
        form_.replaces(model_.projectURL()) ? ProjectSession::Existing::replace : ProjectSession::Existing::ask;
    if (!ProjectSession::of(model_).saveProject(form_.target(), existing)) {
        // A file that came under the name meanwhile is asked about over the window: the sheet makes way for it.
        if (model_.saveOverQuestion()) finish(false, std::nullopt);
        return;
    }
    finish(true, true);
}

void SaveProjectSheet::reject() { finish(false, std::nullopt); }

// `copy` is true after a save, false for Don't Copy and empty when the question was left
// unanswered. The flag is set before anything closes, so a call arriving during the steps below
// returns at once.
void SaveProjectSheet::finish(bool saved, std::optional<bool> copy) {
    if (finished_) return;
    finished_ = true;
    // Request and model are taken into locals because a handler of the dialog's closing may delete
    // it; nothing after `done()` touches a member.
    const SaveSheetRequest request = form_.request;
    AppModel& model = model_;
    if (chooser_) chooser_->reject();
    // Dismissed first (the window clears the request), then whatever the request leads to.
    done(saved ? QDialog::Accepted : QDialog::Rejected);
    runSaveSheetFollowUp(model, request, saved, copy);
}

}  // namespace quarrow::app
