/*
 * Provides the form sections that edit a post's facts, title, text, chapters, hashtags, tags and
 * links. A section's showPost() stores the post with takePost() and writes it into the widgets. A
 * user's change goes through edit() to editPost() under the stored id, and the widgets follow at
 * the next showPost(), so edits do nothing before the first one. Showing must not count as
 * editing: line edits are wired to textEdited, which setText() doesn't send, and the text editors
 * are filled with their signals blocked.
 */
#include "PublishWorkspace/Views/PostSections.h"

#include "ApplicationModel/AppModel.h"
#include "Platform/Foundation/StoredEnum.h"
#include "PublishWorkspace/PostBinding.h"
#include "PublishWorkspace/PostEditorRules.h"
#include "PublishWorkspace/PostFacts.h"
#include "PublishWorkspace/Views/CommitField.h"
#include "PublishWorkspace/Views/CopyButton.h"
#include "PublishWorkspace/Views/CopyableText.h"
#include "PublishWorkspace/Views/InsertFieldMenu.h"
#include "PublishWorkspace/Views/TypedInsertion.h"
#include "Support/Observable.h"
#include "Support/Views/Colors.h"
#include "Support/Views/DeleteAfterEvent.h"
#include "Support/Views/ElidingLineEdit.h"
#include "Support/Views/EntryMenu.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/SegmentedPicker.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace quarrow::app {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Refreshes leave a field alone when it already shows the value, so the cursor and undo of what the user
// is typing stay where they are.
void showLine(QLineEdit* field, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (field->text() == value) return;
    const QSignalBlocker blocker(field);
    field->setText(value);
}

// The same for the multi-line editors, where the blocker is essential: setPlainText() sends
// textChanged, which PostTextSection connects to edit(), so without it showing a post would write
// to the post. The comparison matters too, since setPlainText() resets the cursor and the undo
// history.
void showEditor(QPlainTextEdit* editor, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (editor->toPlainText() == value) return;
    const QSignalBlocker blocker(editor);
    editor->setPlainText(value);
}

void paintText(QWidget* widget, const QColor& color) {
    // Works on a copy of the widget's palette and changes one role, so its other colours stay as
    // they were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Made without a parent; the layout it is added to later gives it one.
QLabel* caption(const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setFont(styledFont(TextStyle::caption, label->font()));
    label->setWordWrap(true);
    return label;
}

/// A caption with a symbol in front: the section's notes and warnings.
QWidget* symbolNote(const char* symbol, const QColor& color, QLabel* text) {
    auto* note = new QWidget;
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* icon = new QLabel;
    // The icon is as high as a line of the note's font, and the pixel ratio keeps it sharp on
    // dense screens.
    const int side = text->fontMetrics().height();
    icon->setPixmap(Symbols::tinted(symbol, color).pixmap(QSize(side, side), note->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    // This makes the label a child of the note, which showUnknownFields() relies on to hide icon
    // and text together.
    row->addWidget(text, 1);
    return note;
}

/// A disclosure: a flat toggle with a chevron that turns down while open.
QToolButton* disclosure(const QString& title) {
    auto* toggle = new QToolButton;
    toggle->setText(title);
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setIcon(Symbols::icon("chevron.right"));
    // The toggle only turns its own chevron. What it opens is connected by the section, which must
    // also start that part hidden, since toggled is sent only on a change.
    QObject::connect(toggle, &QToolButton::toggled, toggle,
                     [toggle](bool open) { toggle->setIcon(Symbols::icon(open ? "chevron.down" : "chevron.right")); });
    return toggle;
}

QToolButton* menuButton(const QString& title, QMenu* menu) {
    auto* button = new QToolButton;
    button->setText(title);
    // The menu opens on a plain press, as the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    // setMenu() doesn't take ownership, so the menu must belong to something else; the sections
    // here make themselves its parent.
    button->setMenu(menu);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Lays widgets out in a line, where a null entry stands for a stretch. {button, nullptr} keeps the
// button at the left, {nullptr, button} pushes it to the right, and {a, nullptr, b} puts one at
// each end.
QWidget* row(std::initializer_list<QWidget*> widgets, bool stretchAfterFirst = false) {
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    bool first = true;
    for (QWidget* widget : widgets) {
        if (!widget) {
            layout->addStretch(1);
            continue;
        }
        layout->addWidget(widget, 0, Qt::AlignVCenter);
        if (first && stretchAfterFirst) layout->addStretch(1);
        first = false;
    }
    return container;
}

std::u32string forbiddenOf(PublishPlatform platform) { return std::u32string(forbiddenCharacters(platform)); }

// Shows or hides the whole note through the label's parent. The label must therefore already sit
// in a symbolNote(); without a parent the last line would dereference null.
void showUnknownFields(QLabel* label, const std::string& templateText) {
    const auto warning = unknownFieldsWarning(templateText);
    label->setText(warning ? QString::fromStdString(*warning) : QString());
    label->parentWidget()->setVisible(warning.has_value());
}

// Has to be wrapped in symbolNote() before showUnknownFields() is called with it.
QLabel* unknownFieldsLabel() {
    auto* label = caption();
    label->setObjectName(QStringLiteral("UnknownFields"));
    paintText(label, Colors::orange());
    return label;
}

}  // namespace

// ── Every section ────────────────────────────────────────────────────────────────────────────────────

PostSection::PostSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : QWidget(parent), model_(model), desktop_(desktop), form_(new FormSection(QString())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form_);
}

// Keeps a copy, which is as fresh as the last showPost(). edit() takes only the id from it and
// applies the change to the post that editPost() supplies.
void PostSection::takePost(const PublishPost& post) { post_ = post; }

// Leaves post_ as it is, so code that reads post_ after an edit may still see the earlier values
// until showPost() runs again. Before the first post it does nothing.
void PostSection::edit(const std::function<void(PublishPost&)>& change) {
    if (!post_) return;
    editPost(model_, post_->id, change);
}

// Puts a field's token into the template that the member pointer names, so the title and text
// sections share it. The cursor is tried first; if that reports false, the token is appended to
// the template through edit().
void PostSection::insertField(PublishField field, std::string PublishPost::*templateText) {
    if (!post_) return;
    const std::string placeholder = token(field);
    if (TypedInsertion::atCursor(placeholder, (*post_).*templateText)) return;
    edit([&](PublishPost& post) { post.*templateText = withFieldAppended(post.*templateText, placeholder); });
}

// ── Facts and places ─────────────────────────────────────────────────────────────────────────────────

PostFactsSection::PostFactsSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {
    // Builds the rows once. showPost() later fills them in place, relying on the orders fixed
    // here: the pages of the place stack, the place fields and the value labels.
    setObjectName(QStringLiteral("PostFactsSection"));
    form_->titleLabel()->setText(QStringLiteral("Facts"));
    spinner_ = new QProgressBar;
    // An empty range turns the bar into a busy indicator that shows no progress figure.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(32, 6);
    form_->header()->addWidget(spinner_, 0, Qt::AlignVCenter);
    form_->header()->addStretch(1);

    // Generic, so the one lambda names the cases of three different enums.
    const auto label = [](auto value) { return qs(base::title(value)); };
    scope_ = new SegmentedPicker<FactScope>(QStringLiteral("Facts from"), base::allCases<FactScope>(), label);
    scope_->onChoose([this](FactScope scope) { edit([&](PublishPost& p) { p.scope = scope; }); });
    scope_->titleLabel()->hide();  // the form's label column lines it up with the rows below
    form_->addRow(QStringLiteral("Facts from"), scope_);
    units_ = new SegmentedPicker<PublishUnits>(QStringLiteral("Units"), base::allCases<PublishUnits>(), label);
    units_->onChoose([this](PublishUnits units) { edit([&](PublishPost& p) { p.units = units; }); });
    units_->titleLabel()->hide();  // the form's label column lines it up with the rows below
    form_->addRow(QStringLiteral("Units"), units_);
    detail_ = new SegmentedPicker<PlaceDetail>(QStringLiteral("Place shows"), base::allCases<PlaceDetail>(), label);
    detail_->onChoose([this](PlaceDetail detail) { edit([&](PublishPost& p) { p.placeDetail = detail; }); });
    detail_->titleLabel()->hide();  // the form's label column lines it up with the rows below
    form_->addRow(QStringLiteral("Place shows"), detail_);
    // Each segment keeps room for its word: a narrow column puts the segments under their label instead of
    // cutting the words.
    for (SegmentedPickerRow* picker : std::initializer_list<SegmentedPickerRow*>{scope_, units_, detail_})
        picker->setMinimumWidth(picker->control()->sizeHint().width());

    // refreshLoading() turns a PlaceRow straight into a page index, so the pages must be added in
    // the order of that enum's values: the waiting text, then the button, then the fields.
    placeStack_ = new QStackedWidget;
    placeStack_->setObjectName(QStringLiteral("PlaceRow"));
    auto* looking = new QLabel(QStringLiteral("Looking it up…"));
    Colors::dimText(looking);
    placeStack_->addWidget(looking);
    auto* typeItIn = new QPushButton(QStringLiteral("Type It In"));
    typeItIn->setObjectName(QStringLiteral("TypeItIn"));
    typeItIn->setToolTip(QStringLiteral("No GPS position to look up: type the place yourself"));
    connect(typeItIn, &QPushButton::clicked, this,
            [this] { edit([](PublishPost& p) { p.startPlace = PlaceName{}; }); });
    placeStack_->addWidget(row({typeItIn, nullptr}));
    auto* fields = new QWidget;
    auto* fieldsRow = new QHBoxLayout(fields);
    fieldsRow->setContentsMargins(0, 0, 0, 0);
    fieldsRow->setSpacing(6);
    // showPost() casts a field's index to PlacePart, so this order must match the enum's values.
    // Index 1, for example, has to be the town.
    const std::array<std::pair<PlacePart, const char*>, 3> parts{
        {{PlacePart::name, "Trailhead, park…"}, {PlacePart::town, "Town"}, {PlacePart::region, "State"}}};
    for (const auto& [part, prompt] : parts) {
        auto* field = new ElidingLineEdit;
        field->setPlaceholderText(QString::fromUtf8(prompt));
        field->setAccessibleName(part == PlacePart::name   ? QStringLiteral("Name")
                                 : part == PlacePart::town ? QStringLiteral("Town")
                                                           : QStringLiteral("State"));
        // The part is copied into the handler under a new name, since the loop's binding is gone
        // by the time someone types.
        connect(field, &QLineEdit::textEdited, this, [this, p = part](const QString& text) {
            edit([&](PublishPost& post) { setPlacePart(post, p, text.toStdString()); });
        });
        fieldsRow->addWidget(field, 1);
        // Filled in the order of the array above, which is what makes the index usable as a
        // PlacePart.
        placeFields_.push_back(field);
    }
    placeStack_->addWidget(fields);
    form_->addRow(QStringLiteral("Place"), placeStack_);

    auto* lookUp = new QPushButton(QStringLiteral("Look Up Again"));
    lookUp->setObjectName(QStringLiteral("LookUpAgain"));
    lookUp->setToolTip(QStringLiteral("Look up again where the ride starts"));
    lookUp->setFont(styledFont(TextStyle::callout, lookUp->font()));
    // The id is copied before the edit, because that edit may lead to showPost(), which replaces
    // post_. The place is cleared first and the new run is asked for after that.
    connect(lookUp, &QPushButton::clicked, this, [this] {
        if (!post_) return;
        const auto id = post_->id;
        // Only the start place: the end place and the time zone stay until the new run replaces them.
        edit([](PublishPost& p) { p.startPlace.reset(); });
        refreshFacts(model_, id);
    });
    // Kept as a whole row, so refreshLoading() can hide it when the place fields aren't showing.
    lookUpRow_ = row({nullptr, lookUp});
    form_->addRow(lookUpRow_);

    sport_ = new ElidingLineEdit;
    sport_->setObjectName(QStringLiteral("Sport"));
    sport_->setPlaceholderText(QStringLiteral("Motorcycle, Bike…"));
    connect(sport_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&](PublishPost& p) { p.sport = text.toStdString(); }); });
    form_->addRow(QStringLiteral("Sport"), sport_);

    fieldsToggle_ = disclosure(QStringLiteral("Every field"));
    fieldsToggle_->setObjectName(QStringLiteral("EveryField"));
    form_->addRow(fieldsToggle_);
    // The grid is built once from everyField() with no values, just for its groups and tokens.
    // refreshFields() later walks the same function's result with real values, so the groups and
    // rows must come in the same number and order whatever the values are.
    fieldsList_ = new QWidget;
    auto* grid = new QGridLayout(fieldsList_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    const QFont captionFont = styledFont(TextStyle::caption, font());
    QFont groupFont = captionFont;
    groupFont.setWeight(QFont::DemiBold);
    QFont tokenFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed-width font takes the caption's size, so tokens and values sit on lines of similar
    // height.
    tokenFont.setPointSizeF(captionFont.pointSizeF());
    int line = 0;
    for (const auto& group : everyField({})) {
        auto* title = new QLabel(QString::fromStdString(group.title));
        title->setFont(groupFont);
        title->setContentsMargins(0, 4, 0, 0);
        Colors::dimText(title);
        // A group's title spans both columns and uses up a line. In a field's line the token
        // leaves the counter alone, and the value beside it moves it on.
        grid->addWidget(title, line++, 0, 1, 2);
        for (const auto& field : group.rows) {
            auto* tokenLabel = new QLabel(QString::fromStdString(field.token));
            tokenLabel->setFont(tokenFont);
            tokenLabel->setFixedWidth(130);
            Colors::dimText(tokenLabel);
            grid->addWidget(tokenLabel, line, 0, Qt::AlignLeft | Qt::AlignTop);
            auto* value = new QLabel;
            value->setFont(captionFont);
            value->setWordWrap(true);
            // Values are shown as they are; otherwise QLabel could take one that looks like markup
            // for rich text.
            value->setTextFormat(Qt::PlainText);
            // Caps a value at two lines: with a line spacing of 15 that is 30 pixels, and anything
            // below is clipped.
            value->setMaximumHeight(2 * QFontMetrics(captionFont).lineSpacing());
            // Ignoring the width hint keeps a long value from widening the column, so it wraps to
            // the space there is.
            value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            grid->addWidget(value, line++, 1, Qt::AlignTop);
            // Only the value labels are stored, in reading order without the titles, so one
            // running index reaches them.
            fieldValues_.push_back(value);
        }
    }
    grid->setColumnStretch(1, 1);
    // Matches the toggle, which starts unchecked. The connection below acts only on a change, so
    // the two must agree from the start.
    fieldsList_->setVisible(false);
    form_->addRow(fieldsList_);
    connect(fieldsToggle_, &QToolButton::toggled, fieldsList_, &QWidget::setVisible);
    form_->footer()->setText(
        QStringLiteral("Fields like {distance} in the text are filled from these. Parts with nothing to show are "
                       "left out."));

    // The loading state lives in the model and not in the post, so it is watched separately from
    // showPost(). The call after it sets the spinner and the place row before any post is shown.
    observe(&model_, {AppModel::Field::postFactsLoading}, this, [this] { refreshLoading(); });
    refreshLoading();
}

void PostFactsSection::showPost(const PublishPost& post, const ResolvedPost& resolved) {
    // Comes first, because refreshLoading() below reads post_.
    takePost(post);
    scope_->setValue(post.scope);
    units_->setValue(post.units);
    detail_->setValue(post.placeDetail);
    // The loop index doubles as the PlacePart value, as arranged in the constructor.
    for (std::size_t i = 0; i < placeFields_.size(); ++i) {
        showLine(placeFields_[i], placePart(post, static_cast<PlacePart>(i)));
    }
    showLine(sport_, post.sport);
    refreshLoading();
    refreshFields(resolved);
}

// Runs both when a post is shown and when loading starts or ends, so the spinner and the place row
// agree.
void PostFactsSection::refreshLoading() {
    const bool loading = post_ && model_.postFactsLoading().contains(post_->id);
    spinner_->setVisible(loading);
    // Without a post the row falls back to Type It In, whose press does nothing then because
    // edit() returns early.
    const PlaceRow shown = post_ ? app::placeRow(*post_, loading) : PlaceRow::typeItIn;
    placeStack_->setCurrentIndex(static_cast<int>(shown));
    // Looking up again makes sense only once there is a place to replace, so the row is there only
    // with the fields.
    form_->setRowVisible(lookUpRow_, shown == PlaceRow::fields);
}

// Walks the groups in the order the constructor did, with i running on across groups. If the first
// group has 3 rows, the second group's first value is at index 3.
void PostFactsSection::refreshFields(const ResolvedPost& resolved) {
    std::size_t i = 0;
    for (const auto& group : everyField(resolved.values)) {
        for (const auto& field : group.rows) {
            QLabel* value = fieldValues_[i++];
            value->setText(QString::fromStdString(field.value));
            // An empty field is dimmed, and a filled one gets its normal colour back. The colour
            // is set on every pass, since a label can go either way between refreshes.
            paintText(value, field.empty ? Colors::tertiary(palette()) : Colors::primary(palette()));
        }
    }
}

// ── Title ────────────────────────────────────────────────────────────────────────────────────────────

PostTitleSection::PostTitleSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {
    // Names, placeholder and limits are left out here because they depend on the platform, which
    // is known only in showPost().
    setObjectName(QStringLiteral("PostTitleSection"));
    template_ = new ElidingLineEdit;
    template_->setObjectName(QStringLiteral("TitleTemplate"));
    template_->setAccessibleName(QStringLiteral("Template"));
    connect(template_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&](PublishPost& p) { p.titleTemplate = text.toStdString(); }); });
    // The member pointer tells insertField() to work on the title's template and not on the
    // text's.
    insert_ = new InsertFieldMenu([this](PublishField field) { insertField(field, &PublishPost::titleTemplate); });
    auto* templateRow = new QWidget;
    auto* layout = new QHBoxLayout(templateRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(template_, 1);
    layout->addWidget(insert_);
    form_->addRow(templateRow);
    finished_ = new CopyableText(desktop, false, true);
    form_->addRow(finished_);
    unknown_ = unknownFieldsLabel();
    form_->addRow(symbolNote("questionmark.circle", Colors::orange(), unknown_));
}

void PostTitleSection::showPost(const PublishPost& post, const ResolvedPost& resolved) {
    takePost(post);
    form_->titleLabel()->setText(qs(titleName(post.platform)));
    // Shows the platform's default template as a hint while the post's own template is empty.
    template_->setPlaceholderText(qs(defaultTitleTemplate(post.platform)));
    showLine(template_, post.titleTemplate);
    // The template field above shows the raw tokens, while this shows the result with its fields
    // filled in, measured against the platform's limit and forbidden characters.
    finished_->display(resolved.title, titleLimit(post.platform), forbiddenOf(post.platform));
    // Checks the raw template and not the finished title, because the tokens are still readable
    // there.
    showUnknownFields(unknown_, post.titleTemplate);
}

// ── Text ─────────────────────────────────────────────────────────────────────────────────────────────

PostTextSection::PostTextSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {
    // Which of the two text forms shows depends only on whether the post's text is set. The
    // buttons never switch the forms themselves: they set or reset the text, and the next
    // showPost() does the switching.
    setObjectName(QStringLiteral("PostTextSection"));
    // A: the finished text follows the template. A and B take turns by showing one and hiding the other,
    // so the shorter A does not keep B's height.
    follows_ = new QWidget;
    auto* followsColumn = new QVBoxLayout(follows_);
    followsColumn->setContentsMargins(0, 0, 0, 0);
    finished_ = new CopyableText(desktop, true, true);
    followsColumn->addWidget(finished_);
    editText_ = new QPushButton(QStringLiteral("Edit Text"));
    editText_->setObjectName(QStringLiteral("EditText"));
    editText_->setToolTip(QStringLiteral("Change the finished text by hand (it then stops following the template)"));
    connect(editText_, &QPushButton::clicked, this, [this] {
        // The wording the user sees becomes the text to edit.
        edit([this](PublishPost& p) { p.text = shownText_; });
    });
    followsColumn->addWidget(row({editText_, nullptr}));
    form_->addRow(follows_);

    // B: edited by hand.
    byHand_ = new QWidget;
    auto* byHandColumn = new QVBoxLayout(byHand_);
    byHandColumn->setContentsMargins(0, 0, 0, 0);
    handEditor_ = new QPlainTextEdit;
    handEditor_->setObjectName(QStringLiteral("HandText"));
    handEditor_->setMinimumHeight(180);
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the editor.
    handEditor_->setTabChangesFocus(true);
    // The editor has no signal for typing alone; textChanged is also sent when the code sets the
    // text. That is why showPost() fills it through showEditor(), which blocks it.
    connect(handEditor_, &QPlainTextEdit::textChanged, this, [this] {
        const std::string text = handEditor_->toPlainText().toStdString();
        edit([&](PublishPost& p) { p.text = text; });
    });
    byHandColumn->addWidget(handEditor_);
    auto* handNote = caption(QStringLiteral("Edited by hand: it no longer follows the template or the facts."));
    Colors::dimText(handNote);
    rebuild_ = new QPushButton(QStringLiteral("Rebuild from Template"));
    rebuild_->setObjectName(QStringLiteral("RebuildFromTemplate"));
    // Removing the text, and not emptying it, is what makes the post follow its template again.
    connect(rebuild_, &QPushButton::clicked, this, [this] { edit([](PublishPost& p) { p.text.reset(); }); });
    auto* handRow = new QWidget;
    auto* handLayout = new QHBoxLayout(handRow);
    handLayout->setContentsMargins(0, 0, 0, 0);
    handLayout->addWidget(symbolNote("pencil", Colors::secondary(palette()), handNote), 1);
    handLayout->addWidget(rebuild_, 0, Qt::AlignVCenter);
    byHandColumn->addWidget(handRow);
    handCount_ = new CopyableText(desktop, true, false);
    byHandColumn->addWidget(handCount_);
    // Starts hidden so the two forms don't both show before the first post.
    byHand_->setVisible(false);
    form_->addRow(byHand_);

    // C: the template, in both forms.
    templateToggle_ = disclosure(QStringLiteral("Template"));
    templateToggle_->setObjectName(QStringLiteral("TemplateToggle"));
    form_->addRow(templateToggle_);
    templateGroup_ = new QWidget;
    auto* group = new QVBoxLayout(templateGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    templateEditor_ = new QPlainTextEdit;
    templateEditor_->setObjectName(QStringLiteral("TextTemplate"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed-width system font, brought to the callout size of the app's own text.
    mono.setPointSizeF(styledFont(TextStyle::callout, font()).pointSizeF());
    templateEditor_->setFont(mono);
    templateEditor_->setMinimumHeight(170);
    templateEditor_->setTabChangesFocus(true);
    // Wired like the hand editor, and so it also relies on showEditor() to keep refreshes from
    // becoming edits.
    connect(templateEditor_, &QPlainTextEdit::textChanged, this, [this] {
        const std::string text = templateEditor_->toPlainText().toStdString();
        edit([&](PublishPost& p) { p.textTemplate = text; });
    });
    group->addWidget(templateEditor_);
    insert_ = new InsertFieldMenu([this](PublishField field) { insertField(field, &PublishPost::textTemplate); });
    reset_ = new QPushButton(QStringLiteral("Reset to Default"));
    reset_->setObjectName(QStringLiteral("ResetToDefault"));
    // The default is taken from the platform of the post being changed, not from anything stored
    // in this section.
    connect(reset_, &QPushButton::clicked, this,
            [this] { edit([](PublishPost& p) { p.textTemplate = std::string(defaultTextTemplate(p.platform)); }); });
    group->addWidget(row({insert_, nullptr, reset_}));
    unknown_ = unknownFieldsLabel();
    group->addWidget(symbolNote("questionmark.circle", Colors::orange(), unknown_));
    // In step with the unchecked toggle above, which reports only changes.
    templateGroup_->setVisible(false);
    connect(templateToggle_, &QToolButton::toggled, templateGroup_, &QWidget::setVisible);
    form_->addRow(templateGroup_);
    form_->footer()->setVisible(false);  // made now for its colour, as the chapters' footer is
}

// Asks whether the widget was hidden explicitly. isVisible() would also be false while the section
// or its window isn't on screen, even though the post has hand text.
bool PostTextSection::showsHandText() const { return !byHand_->isHidden(); }

void PostTextSection::showPost(const PublishPost& post, const ResolvedPost& resolved) {
    takePost(post);
    form_->titleLabel()->setText(qs(textName(post.platform)));
    const auto footer = textFooter(post);
    form_->footer()->setText(footer ? QString::fromStdString(*footer) : QString());
    form_->footer()->setVisible(footer.has_value());
    const auto limit = textLimit(post.platform);
    const auto forbidden = forbiddenOf(post.platform);
    // Kept for Edit Text, whose handler runs later and has no resolved post at hand.
    shownText_ = resolved.text;
    // Presence counts and not content: a post whose hand text has been deleted down to an empty
    // string still shows the hand editor, and doesn't jump back to the template while the user
    // starts over.
    follows_->setVisible(!post.text);
    byHand_->setVisible(post.text.has_value());
    if (post.text) {
        showEditor(handEditor_, *post.text);
        // Only the form that shows is updated, so the hidden one may hold old text until its turn
        // comes.
        handCount_->display(resolved.text, limit, forbidden);
    } else {
        finished_->display(resolved.text, limit, forbidden);
    }
    // The template is filled in both forms, since its editor can be opened while the text is
    // edited by hand.
    showEditor(templateEditor_, post.textTemplate);
    reset_->setEnabled(canResetTextTemplate(post));
    showUnknownFields(unknown_, post.textTemplate);
}

// ── Chapters ─────────────────────────────────────────────────────────────────────────────────────────

PostChaptersSection::PostChaptersSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {
    setObjectName(QStringLiteral("PostChaptersSection"));
    form_->titleLabel()->setText(QStringLiteral("Chapters"));
    // The rows get a container of their own, so showPost() can add and remove them without
    // touching the form.
    auto* rows = new QWidget;
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    form_->addRow(rows);
    // Made here, before the section is on screen, so that its dimmed colour is taken from the active
    // palette as the other footers' is.
    form_->footer();
}

void PostChaptersSection::showPost(const PublishPost& post, const ResolvedPost& resolved) {
    // Stored before the rows are filled, so the title handlers have a post to edit.
    takePost(post);
    const auto chapterRowsNow = chapterRows(model_, post);
    // Rows are made and removed only when the clip count changes, so a title being typed keeps its field.
    while (titles_.size() > chapterRowsNow.size()) {
        // A title's field may be handing over what was typed as the count changes.
        deleteAfterEvent(rowWidgets_.back());
        // The three lists run in parallel and must shrink together. The label and the field need
        // no deletion of their own, as they are children of the row widget.
        rowWidgets_.pop_back();
        starts_.pop_back();
        titles_.pop_back();
    }
    while (titles_.size() < chapterRowsNow.size()) {
        // Safe to hold in the handler, because rows are added and removed only at the end and so
        // never change their index.
        const std::size_t index = titles_.size();
        auto* start = new QLabel;
        // Digits of equal width, together with the fixed label width, keep the start times aligned
        // as they change.
        start->setFont(monospacedDigits(start->font()));
        start->setFixedWidth(56);
        Colors::dimText(start);
        auto* title = new ElidingLineEdit;
        // Counted from 1 for the reader: index 0 is announced as "Chapter 1".
        title->setAccessibleName(QStringLiteral("Chapter %1").arg(index + 1));
        connect(title, &QLineEdit::textEdited, this, [this, index](const QString& text) {
            // The title is stored by the row's position, so it belongs to that place in the list
            // and not to a particular clip.
            edit([&](PublishPost& p) { setChapterTitle(p, index, text.toStdString()); });
        });
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(start, 0, Qt::AlignVCenter);
        layout->addWidget(title, 1, Qt::AlignVCenter);
        rows_->addWidget(line);
        rowWidgets_.push_back(line);
        starts_.push_back(start);
        titles_.push_back(title);
    }
    for (std::size_t i = 0; i < chapterRowsNow.size(); ++i) {
        // By now the lists have the same length, so the index is valid in all of them. Times and
        // placeholders are written on each pass, but a title only if it differs.
        starts_[i]->setText(QString::fromStdString(chapterRowsNow[i].start));
        titles_[i]->setPlaceholderText(QString::fromStdString(chapterRowsNow[i].placeholder));
        showLine(titles_[i], chapterTitle(post, i));
    }
    form_->footer()->setText(QString::fromStdString(chaptersFooter(resolved.chapters.has_value())));
}

// ── Hashtags ─────────────────────────────────────────────────────────────────────────────────────────

PostHashtagSection::PostHashtagSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {
    setObjectName(QStringLiteral("PostHashtagSection"));
    form_->titleLabel()->setText(QStringLiteral("Hashtags"));
    // The callback gets what was typed when the field commits, turns it into a list for the post
    // and writes the tidied form back. It tests field_ because the last commit can come while the
    // destructor is deleting the field.
    field_ = new CommitField(QStringLiteral("#dirtbike #enduro"), [this](const std::string& typed) {
        const auto hashtags = PublishPost::hashtagsFrom(typed);
        edit([&](PublishPost& p) { p.hashtags = hashtags; });
        // The tidied list shows at once, whenever the editor gets round to showing the post again.
        QStringList words;
        for (const auto& hashtag : hashtags) words.append(QString::fromStdString(hashtag));
        // Joined with single spaces, whatever separated the words when they were typed.
        if (field_) field_->setText(words.join(u' ').toStdString());
    });
    field_->setObjectName(QStringLiteral("Hashtags"));
    form_->addRow(field_);
    note_ = caption();
    note_->setObjectName(QStringLiteral("HashtagNote"));
    // The section is the parent, so the menu is deleted with it; the button only refers to the
    // menu.
    menu_ = new QMenu(this);
    // Filled as it opens, so the entries match the library and the post at that moment and need no
    // updating in between.
    connect(menu_, &QMenu::aboutToShow, this, &PostHashtagSection::fillMenu);
    savedSets_ = menuButton(QStringLiteral("Saved Sets"), menu_);
    savedSets_->setObjectName(QStringLiteral("SavedSets"));
    auto* noteRow = new QWidget;
    auto* layout = new QHBoxLayout(noteRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(note_, 1, Qt::AlignVCenter);
    layout->addWidget(savedSets_, 0, Qt::AlignVCenter);
    form_->addRow(noteRow);
    form_->footer()->setText(QStringLiteral("{hashtags} puts them in the text. Press Return to tidy them up."));
}

PostHashtagSection::~PostHashtagSection() {
    // The field hands over what was typed as it goes; it must go while this section can still take it.
    delete std::exchange(field_, nullptr);
}

void PostHashtagSection::showPost(const PublishPost& post, const ResolvedPost&) {
    // The field's last commit, as this section goes, may bring the editor back here.
    if (!field_) return;
    takePost(post);
    // Goes through the field's own setText(), as the callback does, and shows the stored list and
    // not the raw typing.
    field_->setText(post.hashtagText());
    const auto note = hashtagNote(post);
    note_->setText(QString::fromStdString(note.text));
    // The colour is set both ways, so the warning goes away again once the note is no longer over.
    paintText(note_, note.over ? Colors::orange() : Colors::secondary(palette()));
}

// Fills the menu without opening it, since aboutToShow hasn't been sent to a caller that only
// wants the entries.
QMenu* PostHashtagSection::savedSetsMenu() {
    fillMenu();
    return menu_;
}

void PostHashtagSection::fillMenu() {
    // Starts from nothing each time; otherwise every opening would add the entries again.
    menu_->clear();
    const auto& sets = model_.publishLibrary().hashtagSets;
    for (const auto& set : sets) {
        auto* action = menu_->addAction(literalTitle(hashtagSetTitle(set)));
        connect(action, &QAction::triggered, this,
                [this, set] { edit([&](PublishPost& p) { p.hashtags = withHashtagSet(p, set); }); });
    }
    if (!sets.empty()) menu_->addSeparator();
    auto* save = menu_->addAction(QStringLiteral("Save These as a Set…"));
    // Needs a post with at least one hashtag. The test uses the last shown post, so typing that
    // hasn't been committed doesn't count.
    save->setEnabled(post_ && !post_->hashtags.empty());
    // Only sends a signal on; the section itself doesn't ask for a name or write to the library.
    connect(save, &QAction::triggered, this, &PostHashtagSection::saveSetRequested);
    // Without sets there is nothing to delete, so the submenu is left out instead of opening
    // empty.
    if (sets.empty()) return;
    auto* remove = menu_->addMenu(QStringLiteral("Delete a Set"));
    for (const auto& set : sets) {
        auto* action = remove->addAction(literalTitle(set.name));
        action->setProperty("destructive", true);
        // Holds just the name and deletes by it. This changes the library and leaves the post's
        // own hashtags alone.
        connect(action, &QAction::triggered, this, [this, name = set.name] {
            PostStore::of(model_).changePublishLibrary(
                [name](PublishLibrary& library) { deleteHashtagSet(library, name); });
        });
    }
}

// ── Tags ─────────────────────────────────────────────────────────────────────────────────────────────

PostTagsSection::PostTagsSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {
    setObjectName(QStringLiteral("PostTagsSection"));
    form_->titleLabel()->setText(QStringLiteral("Tags"));
    // Works as the hashtags field does: the typed text becomes a list, the post takes it, and the
    // field shows the list written out again.
    field_ = new CommitField(QStringLiteral("dirt bike, enduro, colorado"), [this](const std::string& typed) {
        const auto tags = PublishPost::tagsFrom(typed);
        edit([&](PublishPost& p) { p.tags = tags; });
        // field_ is null while the destructor deletes the field, and a commit in that time must
        // not write back to it.
        if (field_) field_->setText(tagsText(tags));
    });
    field_->setObjectName(QStringLiteral("Tags"));
    form_->addRow(field_);
    counter_ = caption();
    counter_->setObjectName(QStringLiteral("TagsCounter"));
    // Equal digit widths keep the counter from shifting as its numbers change.
    counter_->setFont(monospacedDigits(counter_->font()));
    copy_ = new CopyButton(desktop);
    auto* counterRow = new QWidget;
    auto* layout = new QHBoxLayout(counterRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(counter_, 1, Qt::AlignVCenter);
    layout->addWidget(copy_, 0, Qt::AlignVCenter);
    form_->addRow(counterRow);
    form_->footer()->setText(
        QStringLiteral("YouTube's tags field, separated by commas. They matter less than the title and description."));
}

PostTagsSection::~PostTagsSection() {
    // As for the hashtags: the field's last commit needs this section whole.
    delete std::exchange(field_, nullptr);
}

void PostTagsSection::showPost(const PublishPost& post, const ResolvedPost&) {
    // The field's last commit, as this section goes, may bring the editor back here.
    if (!field_) return;
    takePost(post);
    field_->setText(tagsText(post.tags));
    const auto counter = tagsCounter(post.tags);
    counter_->setText(QString::fromStdString(counter.text));
    paintText(counter_, counter.over ? Colors::orange() : Colors::secondary(palette()));
    // The button gets the stored tags in the form the field shows, so text still being typed isn't
    // copied until it is committed.
    copy_->setText(tagsText(post.tags));
}

// ── Links ────────────────────────────────────────────────────────────────────────────────────────────

PostLinksSection::PostLinksSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {
    setObjectName(QStringLiteral("PostLinksSection"));
    form_->titleLabel()->setText(QStringLiteral("Links"));
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    form_->addRow(rows);
    add_ = new QPushButton(QStringLiteral("Add Link"));
    add_->setObjectName(QStringLiteral("AddLink"));
    // Only the post changes here. The new row appears when showPost() finds a link whose id has no
    // row yet.
    connect(add_, &QPushButton::clicked, this, [this] { edit([](PublishPost& p) { addLink(p); }); });
    menu_ = new QMenu(this);
    connect(menu_, &QMenu::aboutToShow, this, &PostLinksSection::fillMenu);
    savedLinks_ = menuButton(QStringLiteral("Saved Links"), menu_);
    savedLinks_->setObjectName(QStringLiteral("SavedLinks"));
    form_->addRow(row({add_, nullptr, savedLinks_}));
    form_->footer()->setText(
        QStringLiteral("{links} lists them in the text. Saved links are there for every project's posts."));
}

// Matches rows to links in two passes: the first keeps or drops the existing rows by id, the
// second walks the post's links in order, reusing a kept row or making a new one.
void PostLinksSection::showPost(const PublishPost& post, const ResolvedPost&) {
    takePost(post);
    // Rows follow the links by id, so a field being typed in keeps its widget while others come and go.
    std::vector<Row> kept;
    for (auto& existing : rows_) {
        const bool stays = std::any_of(post.links.begin(), post.links.end(),
                                       [&](const PublishLink& link) { return link.id == existing.id; });
        if (stays) {
            // Copies the struct with its widget pointers, not the widgets, so the same fields go
            // on being used.
            kept.push_back(existing);
        } else {
            // Its own remove button may be what took the link away.
            deleteAfterEvent(existing.widget);
        }
    }
    // Rebuilt in the order of the post's links. The widgets live on through kept until then.
    rows_.clear();
    for (std::size_t i = 0; i < post.links.size(); ++i) {
        const PublishLink& link = post.links[i];
        auto found = std::find_if(kept.begin(), kept.end(), [&](const Row& r) { return r.id == link.id; });
        Row current;
        if (found != kept.end()) {
            current = *found;
        } else {
            // The handlers keep the id by value, since the link reference is only good during this
            // call. Unlike an index, it still finds the link after others have been removed or
            // moved.
            const base::Uuid id = link.id;
            current.id = id;
            current.widget = new QWidget;
            auto* layout = new QHBoxLayout(current.widget);
            layout->setContentsMargins(0, 0, 0, 0);
            current.label = new ElidingLineEdit;
            current.label->setAccessibleName(QStringLiteral("Label"));
            current.label->setPlaceholderText(QStringLiteral("Strava activity"));
            current.label->setMaximumWidth(150);
            // Looks the link up in the post being changed. If it has gone in the meantime, no
            // entry matches and nothing is written.
            connect(current.label, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                edit([&](PublishPost& p) {
                    for (auto& l : p.links)
                        if (l.id == id) l.label = text.toStdString();
                });
            });
            current.url = new ElidingLineEdit;
            current.url->setAccessibleName(QStringLiteral("Link"));
            current.url->setPlaceholderText(QStringLiteral("https://"));
            connect(current.url, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                edit([&](PublishPost& p) {
                    for (auto& l : p.links)
                        if (l.id == id) l.url = text.toStdString();
                });
            });
            current.remove = new QToolButton;
            current.remove->setIcon(Symbols::icon("minus.circle"));
            current.remove->setAutoRaise(true);
            current.remove->setToolTip(QStringLiteral("Remove this link"));
            // The press removes the link from the post; its row goes at the next showPost(), which
            // delays the deletion because this button's click may still be running.
            connect(current.remove, &QToolButton::clicked, this,
                    [this, id] { edit([&](PublishPost& p) { removeLink(p, id); }); });
            layout->addWidget(current.label, 1, Qt::AlignVCenter);
            layout->addWidget(current.url, 2, Qt::AlignVCenter);
            layout->addWidget(current.remove, 0, Qt::AlignVCenter);
        }
        // Inserting a widget that is already in the layout moves it. With links A, B and C and B
        // removed, A goes to 0 and C to 1, and a row still waiting for its deletion ends up behind
        // them.
        rowsLayout_->insertWidget(static_cast<int>(i), current.widget);
        // Both fields are written only if they differ, so the one being typed in keeps its cursor.
        showLine(current.label, link.label);
        showLine(current.url, link.url);
        rows_.push_back(current);
    }
}

// For callers that want the entries without opening the menu, which would otherwise fill itself
// only on opening.
QMenu* PostLinksSection::savedLinksMenu() {
    fillMenu();
    return menu_;
}

void PostLinksSection::fillMenu() {
    menu_->clear();
    const auto& saved = model_.publishLibrary().links;
    for (const auto& link : saved) {
        auto* action = menu_->addAction(literalTitle(savedLinkTitle(link)));
        connect(action, &QAction::triggered, this,
                [this, link] { edit([&](PublishPost& p) { applySavedLink(p, link); }); });
    }
    if (!saved.empty()) menu_->addSeparator();
    auto* save = menu_->addAction(QStringLiteral("Save These Links"));
    // Also false before the first post, as the null test comes before the dereference.
    save->setEnabled(post_ && canSaveLinks(*post_));
    connect(save, &QAction::triggered, this, [this] {
        if (!post_) return;
        // The change gets its own copy of the post as last shown, so it depends neither on this
        // section nor on a later post_.
        PostStore::of(model_).changePublishLibrary(
            [post = *post_](PublishLibrary& library) { saveLinks(library, post); });
    });
    // As with the hashtag sets, the delete submenu exists only if there is something in it.
    if (saved.empty()) return;
    auto* remove = menu_->addMenu(QStringLiteral("Delete a Saved Link"));
    for (const auto& link : saved) {
        // A saved link without a label is listed by its address, so its entry isn't blank.
        auto* action = remove->addAction(literalTitle(link.label.empty() ? link.url : link.label));
        action->setProperty("destructive", true);
        // Deletes by address and not by label, since a label may be empty and would not tell such
        // links apart.
        connect(action, &QAction::triggered, this, [this, url = link.url] {
            PostStore::of(model_).changePublishLibrary(
                [url](PublishLibrary& library) { deleteSavedLink(library, url); });
        });
    }
}

}  // namespace quarrow::app
