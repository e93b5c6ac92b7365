/*
 * Builds the adjustment controls once and afterwards only refills them from the model. An edit
 * goes from a control through AdjustEditing to the item bound in `inputs_.own`, and refresh() then
 * reads the result back, so the controls show what the model holds and not what was typed or
 * dragged. Changes made elsewhere reach refresh() through the observed model fields. The note line
 * and the running state of Auto are the panel's own, and Auto finishes later in a callback that
 * checks whether its result still applies.
 */
#include "Inspectors/Views/AdjustPanel.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/WorkOrigin.h"
#include "Inspectors/Views/AdjustSlider.h"
#include "Inspectors/Views/LooksSection.h"
#include "Inspectors/Views/SpotPad.h"
#include "Platform/Foundation/StoredEnum.h"
#include "Support/LaunchArguments.h"
#include "Support/Scheduler.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/SegmentedPicker.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace quarrow::app {
namespace {

using Key = ImageAdjustments::Key;
using Group = ImageAdjustments::Group;

// The length is passed along because a string_view need not end in a null character.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* captionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setFont(styledFont(TextStyle::caption, label->font()));
    Colors::dimText(label);
    return label;
}

}  // namespace

AdjustPanel::AdjustPanel(AppModel& model, Inputs inputs, QWidget* parent)
    : QWidget(parent), model_(model), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("AdjustPanel"));
    // Must come before the observer and the first refresh(), which dereference the controls made
    // here.
    build();
    using F = AppModel::Field;
    observe(&model_, {F::look, F::adjustScope, F::adjustClipboard, F::beforeAfter, F::presetID}, this,
            [this] { refresh(); });
    refresh();
}

void AdjustPanel::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    form_ = new GroupedForm(this);
    column->addWidget(form_);

    form_->addSection(makeScopeSection());
    // The callbacks route the looks' reads, writes and messages through this panel, so they use
    // the same bound item and the same note line as the sliders.
    looks_ =
        new LooksSection(model_, {[this] { return values(); }, [this](const ImageAdjustments& set) { this->set(set); },
                                  [this](std::optional<QString> note) { setNote(std::move(note)); }});
    form_->addSection(looks_);
    // Gives each group from allCases an entry in `sections_` and `notes_`; the at() lookups
    // further down rely on that.
    for (const Group group : base::allCases<Group>()) form_->addSection(makeGroupSection(group));
    form_->addSection(makeCopySection());
}

FormSection* AdjustPanel::makeScopeSection() {
    auto* section = new FormSection(QString());
    section->titleLabel()->hide();
    const QString noun = inputs_.noun;
    scope_ = new SegmentedPicker<AdjustScope>(
        tr("Adjust"), {AdjustScope::clip, AdjustScope::all},
        [noun](const AdjustScope& scope) {
            return scope == AdjustScope::clip ? QStringLiteral("This ") + noun : QStringLiteral("All clips");
        },
        section);
    scope_->titleLabel()->hide();
    // No refresh() is needed here: adjustScope is among the fields the constructor observes.
    scope_->onChoose([this](const AdjustScope& scope) { model_.setAdjustScope(scope); });
    section->addRow(scope_);
    scopeNote_ = captionLabel(section);
    section->addRow(scopeNote_);

    auto* actions = new QWidget(section);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto_ = new QPushButton(Symbols::icon("wand.and.stars"), tr("Auto"), actions);
    auto_->setObjectName(QStringLiteral("AutoButton"));
    auto_->setToolTip(inputs_.noun == QLatin1String("clip")
                          ? tr("Set exposure and colour from this clip's frames, and Straighten from the camera's "
                               "gravity sensor")
                          : tr("Set exposure and colour from this photo"));
    connect(auto_, &QPushButton::clicked, this, [this] { runAuto(); });
    row->addWidget(auto_);
    autoBusy_ = new QProgressBar(actions);
    // An empty range makes Qt show a busy indicator without a percentage.
    autoBusy_->setRange(0, 0);
    autoBusy_->setTextVisible(false);
    autoBusy_->setFixedSize(36, 8);
    autoBusy_->hide();
    row->addWidget(autoBusy_);
    row->addStretch(1);
    beforeAfter_ = new QToolButton(actions);
    beforeAfter_->setObjectName(QStringLiteral("BeforeAfterButton"));
    beforeAfter_->setCheckable(true);
    beforeAfter_->setText(tr("Before/After"));
    beforeAfter_->setIcon(Symbols::icon("rectangle.split.2x1"));
    beforeAfter_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    beforeAfter_->setToolTip(tr("Before/after: the original left of a divider you can drag (\\)"));
    // `toggled` fires for setChecked() as well as for clicks, which is why refresh() blocks the
    // button's signals while it sets the state.
    connect(beforeAfter_, &QToolButton::toggled, this, [this](bool on) { model_.setBeforeAfter(on); });
    row->addWidget(beforeAfter_);
    reset_ = new QPushButton(tr("Reset"), actions);
    reset_->setObjectName(QStringLiteral("ResetButton"));
    connect(reset_, &QPushButton::clicked, this, [this] {
        AdjustEditing::reset(model_, inputs_.own);
        // Drops the message of an earlier action, which would otherwise remain beside the reset
        // values.
        setNote(std::nullopt);
    });
    row->addWidget(reset_);
    section->addRow(actions);

    note_ = captionLabel(section);
    note_->setObjectName(QStringLiteral("AdjustNote"));
    section->addRow(note_);
    return section;
}

// Registers the slider in `sliders_`, from where refresh() gives it its value. The caller places
// it: as a row of its group's section, or inside the speed blur options.
AdjustSlider* AdjustPanel::makeSlider(Key key) {
    auto* slider = new AdjustSlider(key);
    connect(slider, &AdjustSlider::valueEdited, this, [this, key](double value) {
        AdjustEditing::setValue(model_, inputs_.own, key, value);
        refresh();
    });
    sliders_[key] = slider;
    return slider;
}

FormSection* AdjustPanel::makeGroupSection(Group group) {
    auto* section = new FormSection(qText(base::title(group)));
    section->setObjectName(qText(base::storedText(group)));
    sections_[group] = section;
    for (const Key key : sliders(group)) {
        section->addRow(makeSlider(key));
        // Puts the blur's options directly below its slider, as one row that refresh() shows or
        // hides as a whole.
        if (key == Key::speedBlur) section->addRow(makeSpeedBlurOptions());
    }
    auto* notes = captionLabel(section);
    // refresh() fills this label and hides its row while the group has no notes.
    notes_[group] = notes;
    section->addRow(notes);
    return section;
}

QWidget* AdjustPanel::makeSpeedBlurOptions() {
    blurOptions_ = new QWidget;
    blurOptions_->setObjectName(QStringLiteral("SpeedBlurOptions"));
    auto* column = new QVBoxLayout(blurOptions_);
    column->setContentsMargins(0, 0, 0, 0);
    blurMode_ = new SegmentedPicker<bool>(
        tr("Blur"), {false, true},
        [](const bool& always) { return always ? QStringLiteral("Always") : QStringLiteral("With speed"); },
        blurOptions_);
    // The title above the segments, so both fit the inspector's narrowest width.
    blurMode_->titleLabel()->hide();
    auto* blurTitle = new QLabel(tr("Blur"), blurOptions_);
    column->addWidget(blurTitle);
    // The help text depends on the overlay's units, so it follows the overlay field with an
    // observer of its own; refresh() does not touch it. The direct call below sets the first text.
    const auto blurHelp = [this] {
        blurMode_->setToolTip(QString::fromStdString(AdjustEditing::blurModeHelp(model_.overlay().units)));
    };
    observe(&model_, {AppModel::Field::overlay}, blurMode_, blurHelp);
    blurHelp();
    blurMode_->onChoose([this](const bool& always) {
        AdjustEditing::setBlursAlways(model_, inputs_.own, always);
        refresh();
    });
    column->addWidget(blurMode_);
    column->addWidget(makeSlider(Key::speedBlurMiddle));
    column->addWidget(makeSlider(Key::speedBlurBottom));

    // The title above the pad: beside it, the two would not fit the narrowest inspector.
    auto* title = new QLabel(tr("Streams out from"), blurOptions_);
    column->addWidget(title);
    pad_ = new SpotPad(blurOptions_);
    pad_->setColor(Colors::accent(palette()));
    const QString help =
        tr("Drag the dot to where the trail leads: the blur streams out from there, and the shaded "
           "middle and bottom stay sharp");
    pad_->setToolTip(help);
    title->setToolTip(help);
    connect(pad_, &SpotPad::pointChanged, this, [this](double x, double y) {
        AdjustEditing::setPadPoint(model_, inputs_.own, x, y);
        // Moves the dot to the point the model now yields, which also redraws the decoration
        // around it.
        refresh();
    });
    // The alignment keeps the column from stretching the pad to its full width.
    column->addWidget(pad_, 0, Qt::AlignLeft);
    return blurOptions_;
}

FormSection* AdjustPanel::makeCopySection() {
    auto* section = new FormSection(QString());
    section->titleLabel()->hide();
    auto* buttons = new QWidget(section);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    copy_ = new QPushButton(Symbols::icon("doc.on.doc"), tr("Copy"), buttons);
    copy_->setObjectName(QStringLiteral("CopyButton"));
    connect(copy_, &QPushButton::clicked, this,
            [this] { setNote(QString::fromStdString(AdjustEditing::copy(model_, inputs_.own))); });
    paste_ = new QPushButton(Symbols::icon("doc.on.clipboard"), tr("Paste"), buttons);
    paste_->setObjectName(QStringLiteral("PasteButton"));
    connect(paste_, &QPushButton::clicked, this, [this] {
        // Without a message from paste, the note already showing stays.
        if (const auto note = AdjustEditing::paste(model_, inputs_.own)) setNote(QString::fromStdString(*note));
    });
    row->addWidget(copy_);
    row->addWidget(paste_);
    row->addStretch(1);
    section->addRow(buttons);
    section->footer()->setText(
        tr("Adjustments change the picture only: widgets and the logo keep their colours. Double-click a slider's "
           "name to reset it."));
    return section;
}

// The set being edited: the sliders show it, and Copy and Reset are enabled by it. refresh() reads
// the effective set separately.
ImageAdjustments AdjustPanel::values() const { return AdjustEditing::values(model_, inputs_.own); }

void AdjustPanel::set(const ImageAdjustments& values) {
    AdjustEditing::set(model_, inputs_.own, values);
    refresh();
}

// Keeps the text in `noteText_` so that refresh() can apply it again. Only nullopt hides the
// label; an empty string would leave it visible and blank.
void AdjustPanel::setNote(std::optional<QString> note) {
    noteText_ = std::move(note);
    note_->setText(noteText_.value_or(QString()));
    note_->setVisible(noteText_.has_value());
}

void AdjustPanel::setFootage(std::optional<FootageData> footage) {
    // Passing the same footage again costs no refresh.
    if (footage == inputs_.footage) return;
    inputs_.footage = std::move(footage);
    refresh();
}

// Returns null for a key that has no slider in this panel.
AdjustSlider* AdjustPanel::slider(Key key) const {
    const auto found = sliders_.find(key);
    return found == sliders_.end() ? nullptr : found->second;
}

FormSection* AdjustPanel::section(Group group) const { return sections_.at(group); }

QLabel* AdjustPanel::notesLabel(Group group) const { return notes_.at(group); }

// Brings the controls in line with the model, the footage and the panel's own state. `edited`
// feeds the sliders, the blur mode and the buttons, while `effective` decides whether the blur
// options show and what the pad draws. It is called after nearly any change, so it must be
// harmless to repeat.
void AdjustPanel::refresh() {
    const AdjustScope scope = model_.adjustScope();
    const ImageAdjustments edited = values();
    const ImageAdjustments effective = AdjustEditing::effective(model_, inputs_.own);
    const bool hasFootage = inputs_.footage.has_value();

    scope_->setValue(scope);
    scopeNote_->setText(
        QString::fromStdString(AdjustEditing::scopeNote(scope, model_.look(), inputs_.noun.toStdString())));
    // Auto is offered only in the clip scope. A run may go on while the scope is switched; the bar
    // then hides and comes back with the scope.
    auto_->setVisible(scope == AdjustScope::clip);
    auto_->setEnabled(!autoRunning_);
    autoBusy_->setVisible(autoRunning_ && scope == AdjustScope::clip);
    {
        // Without the blocker, setChecked() would emit `toggled` and write the state back to the
        // model. The braces end the block right after that one call.
        const QSignalBlocker blocker(beforeAfter_);
        beforeAfter_->setChecked(model_.beforeAfter());
    }
    reset_->setEnabled(!edited.isIdentity());
    setNote(noteText_);

    for (const auto& [key, slider] : sliders_) {
        slider->setValue(edited[key]);
        // These two sliders sit inside `blurOptions_` and are not rows of the section, so they
        // take their value here but appear and vanish with the options row.
        if (key == Key::speedBlurMiddle || key == Key::speedBlurBottom) continue;
        const bool shown = AdjustEditing::showsSlider(key, scope, hasFootage);
        FormSection* holder = sections_.at(group(key));
        // Touches the form only when the visibility really changes, since this runs on each slider
        // step.
        if (holder->isRowVisible(slider) != shown) holder->setRowVisible(slider, shown);
    }
    FormSection* detail = sections_.at(Group::detail);
    // Both must hold: the blur is in effect, and its own slider is shown for this scope and
    // footage. Otherwise the options would stand below a hidden slider.
    const bool options = AdjustEditing::showsSpeedBlurOptions(effective) &&
                         AdjustEditing::showsSlider(Key::speedBlur, scope, hasFootage);
    if (detail->isRowVisible(blurOptions_) != options) detail->setRowVisible(blurOptions_, options);
    blurMode_->setValue(AdjustEditing::blursAlways(edited));
    // The pad takes the shape of the export frame, so a place on it matches a place in the
    // exported picture.
    pad_->setAspect(AdjustEditing::exportSize(model_));
    const EdgeBlur blur = AdjustEditing::padBlur(effective);
    pad_->setPoint(blur.x(), blur.y());
    const QColor accent = Colors::accent(palette());
    // The blur and the colour are captured by value because the pad paints after this function has
    // returned and its locals are gone.
    pad_->setDecor([blur, accent](QPainter& painter, QSizeF size) { paintBlurPadDecor(painter, blur, size, accent); });

    for (const auto& [group, label] : notes_) {
        QStringList lines;
        for (const std::string& note : AdjustEditing::notes(model_, inputs_.own, group, inputs_.footage)) {
            lines.append(QString::fromStdString(note));
        }
        // Each note becomes a paragraph of its own, with an empty line between them.
        label->setText(lines.join(QStringLiteral("\n\n")));
        FormSection* holder = sections_.at(group);
        if (holder->isRowVisible(label) != !lines.isEmpty()) holder->setRowVisible(label, !lines.isEmpty());
    }

    copy_->setEnabled(!edited.isIdentity());
    paste_->setEnabled(model_.adjustClipboard().has_value());
    looks_->refresh();
}

void AdjustPanel::runAuto() {
    // A second start during a run does nothing, and neither does a host that supplied no Auto
    // function.
    if (autoRunning_ || !inputs_.autoAdjust) return;
    // Set before refresh(), which then disables the button and shows the busy bar.
    autoRunning_ = true;
    setNote(std::nullopt);
    refresh();
    // The run writes to the binding it started with, and only while the project and undo state it measured
    // hold: after a reopen the item bound is no longer the project's, after an undo its pictures may not be
    // the clip's. A panel gone meanwhile takes nothing.
    inputs_.autoAdjust([self = QPointer<AdjustPanel>(this), own = inputs_.own, origin = WorkOrigin::of(model_),
                        noun = inputs_.noun.toStdString()](std::optional<ImageAdjustments> proposal) {
        // The QPointer turns null when the panel is destroyed, so this test has to come before any
        // use of `self`, including its model.
        if (!self) return;
        // Checked before anything is written. On a mismatch the proposal is dropped, and the
        // running flag is still cleared so that Auto can be started again.
        if (!origin.holds(self->model_)) {
            self->autoRunning_ = false;
            // The same project generation means the undo state moved within the open project, so
            // the user is told. After a change of project the message would speak of an item no
            // longer open, so the note is cleared.
            if (origin.projectGeneration == self->model_.projectGeneration())
                self->setNote(QString::fromStdString("Auto wasn't applied: an undo changed the " + noun +
                                                     " while it was measured. Try it again."));
            else
                self->setNote(std::nullopt);
            self->refresh();
            return;
        }
        // Without a proposal nothing is written and only the note tells of it. Otherwise the write
        // goes to `own`, the binding captured at the start, not to the panel's present one.
        const std::string note = proposal ? AdjustEditing::applyAuto(self->model_, own, *proposal, noun)
                                          : AdjustEditing::unreadableNote(noun);
        // Cleared before refresh(), or the button would stay disabled and the bar would keep
        // running.
        self->autoRunning_ = false;
        self->setNote(QString::fromStdString(note));
        self->refresh();
    });
}

// Scrolls so that the named group's section comes to the top, or as near as the scroll range lets
// it. An unknown name is ignored.
void AdjustPanel::scrollToGroup(const QString& group) {
    const auto named = AdjustEditing::groupNamed(group.toStdString());
    if (!named) return;
    FormSection* target = sections_.at(*named);
    QWidget* content = form_->widget();
    if (!content) return;
    // The section's y within the form's content equals the scroll value that brings it to the top
    // edge; the scroll bar limits it to its own range.
    form_->verticalScrollBar()->setValue(target->mapTo(content, QPoint(0, 0)).y());
}

void AdjustPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The thumbnails are drawn once the panel shows, and again only for another source or look list.
    looks_->setSource(inputs_.sourceID, inputs_.poster);
    const auto group = LaunchArguments::fromApplication().joinedValue("--adjust-group");
    if (!group) return;
    // Put off instead of run inside the show event, because scrollToGroup() reads positions that
    // the layout must have set by then. The text is copied into the callback, as `group` ends with
    // this call.
    model_.scheduler().after(1.0, this, [this, text = QString::fromStdString(*group)] { scrollToGroup(text); });
}

}  // namespace quarrow::app
