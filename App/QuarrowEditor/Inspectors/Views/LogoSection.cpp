/*
 * Builds the logo's form rows and keeps them in step with the logo in the model's overlay. Edits
 * go from the controls into the model, and an observer on the overlay field calls refresh(), which
 * writes the model's values back into the controls with their signals blocked. A newly chosen file
 * takes a longer path: openChooser() hands it to choose(), a background task tries to decode it,
 * and the GUI thread then sets the logo or reports an error. Each refresh() ends in loadPreview(),
 * whose task is keyed by the logo's path and delivers the thumbnail later.
 */
#include "Inspectors/Views/LogoSection.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/WorkOrigin.h"
#include "Inspectors/Views/LogoThumbnail.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/Views/LocalPath.h"
#include "Support/Views/MeasuredText.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

/// A one-line label that elides its text in the middle to whatever width the layout gives it, so that a
/// long file name keeps its start and its extension.
class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // Lets the layout squeeze the label down to about four characters; QLabel's own hint for a
    // plain line is the full text width, which would push the buttons out of a narrow row.
    QSize minimumSizeHint() const override {
        return {fontMetrics().averageCharWidth() * 4, QLabel::sizeHint().height()};
    }

protected:
    // Takes the place of QLabel's painting, so the label's alignment and rich text settings have
    // no effect. The stored text stays whole and is elided afresh at each paint for the current
    // width.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Inside this class `text()` is QLabel's member, which hides the conversion helper of the
        // same name above.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         elidedText(fontMetrics(), text(), Qt::ElideMiddle, width()));
    }
};

/// Decoded images are scaled down once, off the GUI thread, to what the thumbnail can show on a screen of
/// up to twice the density.
QSize previewBox() { return {2 * (LogoThumbnail::kWidth - 6), 2 * (LogoThumbnail::kHeight - 6)}; }

}  // namespace

// Creates the rows of both states, with and without a logo, once; later changes only show or hide
// them. The controls that refresh() uses must exist before it is called at the end, because the
// pointers to them have no value until they are assigned here.
LogoSection::LogoSection(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), previewTask_(model.scheduler(), this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new FormSection(QStringLiteral("Logo"), this);
    layout->addWidget(form_);

    chooseButton_ = new QPushButton(QStringLiteral("Choose Image…"));
    chooseButton_->setObjectName(QStringLiteral("LogoChooseButton"));
    connect(chooseButton_, &QPushButton::clicked, this, &LogoSection::openChooser);
    form_->addRow(chooseButton_);
    form_->footer()->setText(QStringLiteral(
        "A logo or watermark on every clip and photo. PNG or HEIC with transparency shows the video through it."));

    // The widgets made without a parent below become children of this row once their layouts are
    // joined to its own, and are deleted with it.
    logoRow_ = new QWidget;
    auto* row = new QHBoxLayout(logoRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    thumbnail_ = new LogoThumbnail;
    row->addWidget(thumbnail_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    name_ = new MiddleElidedLabel;
    name_->setObjectName(QStringLiteral("LogoName"));
    column->addWidget(name_);
    missing_ = new QWidget;
    missing_->setObjectName(QStringLiteral("LogoMissing"));
    auto* missingRow = new QHBoxLayout(missing_);
    missingRow->setContentsMargins(0, 0, 0, 0);
    missingRow->setSpacing(4);
    const QFont caption = styledFont(TextStyle::caption, font());
    auto* warning = new QLabel;
    // The symbol is as tall as a line of the caption font, so it matches the text beside it.
    const int iconSide = QFontMetrics(caption).height();
    warning->setPixmap(Symbols::tinted("exclamationmark.triangle.fill", Colors::yellow())
                           .pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    missingRow->addWidget(warning);
    auto* missingText = new QLabel(QStringLiteral("File not found"));
    missingText->setFont(caption);
    QPalette yellow = missingText->palette();
    yellow.setColor(QPalette::WindowText, Colors::yellow());
    missingText->setPalette(yellow);
    missingRow->addWidget(missingText);
    missingRow->addStretch(1);
    column->addWidget(missing_);
    // The stretch gives the name column the width that the thumbnail and the buttons leave, which
    // is the width the name is elided to.
    row->addLayout(column, 1);

    folderButton_ = new QToolButton;
    folderButton_->setObjectName(QStringLiteral("LogoFolderButton"));
    folderButton_->setIcon(Symbols::icon("folder"));
    folderButton_->setToolTip(QStringLiteral("Choose a different image…"));
    folderButton_->setAutoRaise(true);
    connect(folderButton_, &QToolButton::clicked, this, &LogoSection::openChooser);
    row->addWidget(folderButton_);
    trashButton_ = new QToolButton;
    trashButton_->setObjectName(QStringLiteral("LogoTrashButton"));
    trashButton_->setIcon(Symbols::tinted("trash", Colors::red()));
    trashButton_->setToolTip(QStringLiteral("Remove the logo"));
    trashButton_->setAutoRaise(true);
    connect(trashButton_, &QToolButton::clicked, this, [this] { model_.setLogo(std::nullopt); });
    row->addWidget(trashButton_);
    form_->addRow(logoRow_);

    position_ = new QComboBox;
    position_->setObjectName(QStringLiteral("LogoPosition"));
    // The enum value travels as item data, so the handler below and refresh() do not depend on the
    // order of the entries.
    for (const auto& entry : enumCases(LogoOverlay::Position{})) {
        position_->addItem(text(std::string(entry.title)), static_cast<int>(entry.value));
    }
    // `activated` comes only from a choice by the user, not from setCurrentIndex(), so refresh()
    // cannot set off an edit here.
    connect(position_, &QComboBox::activated, this, [this](int index) {
        const auto position = static_cast<LogoOverlay::Position>(position_->itemData(index).toInt());
        editLogo(model_, [position](LogoOverlay& logo) { logo.position = position; });
    });
    form_->addRow(QStringLiteral("Position"), position_);

    // The scale given here must be the one refresh() uses for the same slider; otherwise a value
    // would come back at a different step from the one it was set at.
    size_ = makeSlider(QStringLiteral("LogoSize"), &LogoOverlay::size, kLogoSizeScale);
    form_->addRow(QStringLiteral("Size"), size_);
    opacity_ = makeSlider(QStringLiteral("LogoOpacity"), &LogoOverlay::opacity, kLogoOpacityScale);
    form_->addRow(QStringLiteral("Opacity"), opacity_);

    observe(&model_, {AppModel::Field::overlay}, this, [this] { refresh(); });
    refresh();
}

// A test still running has no one to answer; its result is dropped with the section anyway.
LogoSection::~LogoSection() { imageTest_.cancel(); }

// Makes a slider that edits one number of the logo, picked by the member pointer `field`. The
// slider counts whole steps from 0 to `scale.steps()`, and the scale turns a step into the value.
// The handler holds its own copy of `scale`, since it runs long after this call has returned.
QSlider* LogoSection::makeSlider(const QString& name, double LogoOverlay::*field, const SliderScale& scale) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    slider->setRange(0, scale.steps());
    // A page is a tenth of the range, but at least one step: 50 steps give 5, while 6 steps would
    // give 0 and leave the page keys without effect.
    slider->setPageStep(std::max(1, scale.steps() / 10));
    // Every step redraws the overlay at once; the remembered logo of new projects is written when the drag
    // ends, not at each of its steps. Keys, the wheel and clicks on the groove remember at once.
    connect(slider, &QSlider::valueChanged, this, [this, slider, field, scale](int step) {
        const double value = scale.value(step);
        editLogo(
            model_, [field, value](LogoOverlay& logo) { logo.*field = value; }, !slider->isSliderDown());
    });
    // The edit changes no value. It is there for the remembering that the steps of the drag left
    // out.
    connect(slider, &QSlider::sliderReleased, this, [this] { editLogo(model_, [](LogoOverlay&) {}); });
    return slider;
}

QFileDialog* LogoSection::chooser() const { return chooser_.data(); }

void LogoSection::openChooser() {
    // The pointer becomes null when the dialog is deleted, but a closed dialog is deleted only
    // later by the event loop. The visibility test covers that interval, so a new chooser can open
    // at once.
    if (chooser_ && chooser_->isVisible()) {
        chooser_->raise();
        return;
    }
    auto* dialog = new QFileDialog(window(), QStringLiteral("Choose a Logo Image"));
    dialog->setObjectName(QStringLiteral("LogoChooser"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(text(logoImageFilter()));
    // Starts in the folder of the current logo, if there is one.
    if (const auto& logo = model_.overlay().logo) {
        dialog->setDirectory(text(std::filesystem::path(logo->path).parent_path().string()));
    }
    // A cancelled chooser changes nothing.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (const auto files = chosenPaths(*dialog); !files.empty()) choose(files.front());
    });
    chooser_ = dialog;
    // Returns at once; the answer comes through the `accepted` connection above.
    dialog->open();
}

// Starts the test of `file` and returns; the logo changes only when the result is back on the GUI
// thread. Calling it again during a test replaces that test.
void LogoSection::choose(const std::filesystem::path& file) {
    // The number is raised before the old test is cancelled, so a result that still arrives can be
    // told apart: if choice 1 reports after choice 2 was made, 1 differs from `choice_` and is
    // dropped.
    const std::uint64_t choice = ++choice_;
    imageTest_.cancel();
    const LogoOverlay candidate = chosenLogo(model_.overlay().logo, file);
    // The worker gets its own copy of the candidate and does not touch the model. `origin` is
    // taken here, when the test starts, so the callback can compare the model of that moment with
    // the present one.
    imageTest_ = startTask(
        WorkPool::interactiveWork, this, [candidate](std::stop_token) { return candidate.sourceImage() != nullptr; },
        [this, choice, file, origin = WorkOrigin::of(model_)](TaskResult<bool> result) {
            if (choice != choice_ || result.cancelled()) return;
            // The logo was chosen for the overlay of the project and undo state it was chosen in: another project
            // opened meanwhile has an overlay of its own, and after an undo it would be a new edit over it.
            if (origin.projectGeneration != model_.projectGeneration()) return;
            if (!origin.holds(model_)) {
                model_.setError("Couldn't use the picture", "Didn't use " + file.filename().string() +
                                                                ": an undo changed the project while it was read. "
                                                                "Choose it again.");
                return;
            }
            // A task that failed and a file that gave no bitmap end in the same message, and the
            // current logo stays.
            if (result.ok() && result.value()) {
                // Place, size and opacity as they are now: a slider moved during the test is kept.
                model_.setLogo(chosenLogo(model_.overlay().logo, file));
            } else {
                model_.setError("Couldn't use the picture", unreadableImageMessage(file));
            }
        });
}

// Carries the overlay's state into the rows, in one direction only. The button and its footer show
// without a logo, the other rows with one.
void LogoSection::refresh() {
    const auto& logo = model_.overlay().logo;
    const bool shown = logo.has_value();
    form_->setRowVisible(chooseButton_, !shown);
    form_->footer()->setVisible(!shown);
    for (QWidget* control :
         {logoRow_, static_cast<QWidget*>(position_), static_cast<QWidget*>(size_), static_cast<QWidget*>(opacity_)}) {
        form_->setRowVisible(control, shown);
    }
    // This gives values even without a logo, so the hidden controls are set as well and need no
    // separate case.
    const LogoOverlay values = shownLogo(logo);
    name_->setText(text(std::filesystem::path(values.path).filename().string()));
    name_->setToolTip(text(values.path));
    {
        // Without the blockers setValue() would run the slider's handler and write the value back
        // to the model, rounded to a slider step. A refresh would then itself be an edit. They end
        // with this block.
        const QSignalBlocker blockPosition(position_);
        const QSignalBlocker blockSize(size_);
        const QSignalBlocker blockOpacity(opacity_);
        position_->setCurrentIndex(position_->findData(static_cast<int>(values.position)));
        size_->setValue(kLogoSizeScale.step(values.size));
        opacity_->setValue(kLogoOpacityScale.step(values.opacity));
    }
    loadPreview();
}

void LogoSection::loadPreview() {
    const auto& logo = model_.overlay().logo;
    if (!logo) {
        previewTask_.reset();
        preview_ = QImage();
    } else {
        // The old thumbnail stays until the new one arrives; the same path loads nothing.
        previewTask_.run(
            logo->path, 0, WorkPool::interactiveWork,
            [logo = *logo](std::stop_token) {
                // This part runs off the GUI thread on a copy of the logo, so a change to the
                // model meanwhile does not affect it.
                const auto bitmap = logo.sourceImage();
                if (!bitmap) return QImage();
                // Borrows the bitmap's pixels without copying, so it must not outlive `bitmap`.
                // The stride is passed because rows may be longer than their visible pixels.
                const QImage wrapped(bitmap->data(), bitmap->width(), bitmap->height(), bitmap->stride(),
                                     QImage::Format_ARGB32_Premultiplied);
                // A copy either way: the bitmap goes when this returns.
                const QSize box = previewBox();
                // The box is 116 × 68, twice the thumbnail less 3 pixels of padding on each side.
                // An image of 1000 × 500 becomes 116 × 58; one of 100 × 60 keeps its size and is
                // enlarged only when painted. It needs copy() because scaled() to an unchanged
                // size would share the borrowed pixels.
                if (wrapped.width() <= box.width() && wrapped.height() <= box.height()) return wrapped.copy();
                return wrapped.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            },
            [this](TaskResult<QImage> result) {
                // A cancelled load leaves the picture as it is; a failed one clears it, which
                // brings up the "File not found" line.
                if (result.cancelled()) return;
                preview_ = result.ok() ? result.value() : QImage();
                thumbnail_->setImage(preview_);
                missing_->setVisible(preview_.isNull());
            });
    }
    // Runs in both cases, without waiting for a load: after a removal it clears the thumbnail, and
    // during a load it keeps showing the previous picture.
    thumbnail_->setImage(preview_);
    missing_->setVisible(preview_.isNull());
}

}  // namespace quarrow::app
