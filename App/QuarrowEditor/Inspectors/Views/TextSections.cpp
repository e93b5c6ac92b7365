/*
 * Builds the list of titles and the editor of the selected one, and keeps both in step with the
 * model. User input goes one way: a control's signal calls `edits_`, which works on the titles
 * through the host's binding. What the controls show is set on the other path, `refresh`, which
 * reads the titles once and gives the same vector to the list and the editor. That path runs at
 * construction, on a change of the selected title, on a footage change that matters to the
 * display, and whenever the host asks. Setting a control there must not come back as an edit, so
 * the signals are chosen or blocked with that in mind.
 */
#include "Inspectors/Views/TextSections.h"

#include "ApplicationModel/AppModel.h"
#include "Inspectors/Views/ListRowButton.h"
#include "Platform/Foundation/StoredEnum.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FlowRow.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/MeasuredText.h"
#include "Support/Views/SegmentedPicker.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quarrow::app {

namespace {

// The length is passed along because a string view need not end in a null character.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

template <class E>
QString titleOf(E value) {
    return qs(base::title(value));
}

// Sets both roles because a label draws its text with WindowText and a push button with
// ButtonText, and this is used for one of each.
void shade(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// The size slider runs in hundredths.
constexpr int kSizeSteps = 100;
// The ends of the slider as title sizes; multiplied by `kSizeSteps` they become the slider's
// range, 50 to 200.
constexpr double kSizeLowest = 0.5;
constexpr double kSizeHighest = 2.0;

QPushButton* smallButton(const QString& title, const QString& help, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(styledFont(TextStyle::footnote, button->font()));
    button->setToolTip(help);
    // In a dialog, Return pressed in a text field could otherwise press an auto-default button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

/// One title in the list: its symbol, its name and its span.
class TextRowButton final : public ListRowButton {
public:
    explicit TextRowButton(QWidget* parent) : ListRowButton(QStringLiteral("TextRow"), parent) {}

    // Called again on every list refresh, often with another title than before, so everything the
    // row shows and its id are replaced together.
    void display(const TextOverlay& title, bool selected) {
        id_ = title.id;
        const TextRowTitle name = textRowTitle(title);
        showRow({.title = qs(name.text),
                 .caption = qs(textRowSpan(title)),
                 .selected = selected,
                 .placeholder = name.empty});
    }
    // The title now shown. Read it at the moment of a click, since a reused row may stand for a
    // different title later.
    const base::Uuid& id() const { return id_; }

protected:
    void paintSymbol(QPainter& painter, const QRect& square) const override {
        Symbols::tinted("textformat", isSelectedRow() ? Colors::accent(palette()) : Colors::secondary(palette()))
            .paint(&painter, square);
    }

private:
    base::Uuid id_;
};

/// A time value with a pair of buttons that step it down and up by half a second; the value shows as a
/// clock with tenths. What a step sets is the owner's rule, so the stepper has no range of its own.
class TimeStepper final : public QWidget {
public:
    // `step` is called with -1 for the left button and 1 for the right one. The stepper changes
    // nothing by itself: the new value appears when the owner calls `setSeconds`.
    explicit TimeStepper(const QString& name, std::function<void(int)> step, QWidget* parent)
        : QWidget(parent), value_(new QLabel(this)), step_(std::move(step)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Digits of equal width keep the value from jittering sideways as it is stepped.
        value_->setFont(monospacedDigits(font()));
        value_->setObjectName(QStringLiteral("StepperValue"));
        row->addStretch(1);
        row->addWidget(value_);
        row->addSpacing(8);
        for (const int direction : {-1, 1}) {
            auto* button = new QToolButton(this);
            button->setText(direction < 0 ? QStringLiteral("\u2212") : QStringLiteral("+"));
            button->setAccessibleName(name + (direction < 0 ? QStringLiteral(" earlier") : QStringLiteral(" later")));
            // While a button is held down `clicked` is sent repeatedly, so `step_` must work from
            // the current value at each call and not from one remembered at the press.
            button->setAutoRepeat(true);
            button->setFixedSize(24, 22);
            connect(button, &QToolButton::clicked, this, [this, direction] { step_(direction); });
            row->addWidget(button);
            (direction < 0 ? down_ : up_) = button;
        }
    }

    // Only sets the label and sends nothing, so a refresh can call it freely without causing an
    // edit.
    void setSeconds(double seconds) { value_->setText(qs(TimeFormat::clock(seconds, true))); }
    QLabel* valueLabel() const { return value_; }
    QToolButton* down() const { return down_; }
    QToolButton* up() const { return up_; }

private:
    QLabel* value_;
    QToolButton* down_ = nullptr;
    QToolButton* up_ = nullptr;
    std::function<void(int)> step_;
};

// `edits_` gets a function that reads `footage_` when called, not a copy of the footage. A new
// playhead stored by `setFootage` is therefore seen by the next edit without telling `edits_`
// about it. `footage_` is declared before `edits_` in the class, so it is already set when
// `edits_` is constructed.
TextSections::TextSections(AppModel& model, TextsBinding texts, TextFootage footage, QString noun,
                           TextTitleEdits::Show show, QWidget* parent)
    : QWidget(parent),
      model_(model),
      footage_(std::move(footage)),
      edits_(
          model, std::move(texts), [this] { return footage_; }, std::move(show)),
      noun_(std::move(noun)) {
    setObjectName(QStringLiteral("TextSections"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    buildList();
    buildEditor();
    // Between the list and the editor, over the selected title's row: the form's own rows would not grow with
    // its lines.
    outside_ = new QLabel(this);
    outside_->setObjectName(QStringLiteral("TextOutsideNote"));
    outside_->setWordWrap(true);
    outside_->setContentsMargins(4, 0, 4, 0);
    outside_->setFont(styledFont(TextStyle::callout, font()));
    shade(outside_, Colors::orange());
    column->addWidget(list_);
    column->addWidget(outside_);
    column->addWidget(editor_);

    // The selection belongs to the model and can change outside this widget, so the highlighted
    // row and the editor follow the model rather than the click.
    observe(&model_, {AppModel::Field::selectedTextID}, this, [this] { refresh(); });
    // Must come after the list, the editor and the note are built, because the refresh touches
    // widgets of all three through plain pointers.
    refresh();
}

TextSections::~TextSections() = default;

// The section gets two form rows, the hint and the box holding the titles, and `refreshList` shows
// one or the other. The title rows themselves are created there on demand.
void TextSections::buildList() {
    list_ = new FormSection(QStringLiteral("Text"), this);
    add_ = new QToolButton(list_);
    add_->setObjectName(QStringLiteral("AddText"));
    add_->setText(QStringLiteral("Add Text"));
    add_->setIcon(Symbols::icon("plus"));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setAutoRaise(true);
    add_->setToolTip(QStringLiteral("Add text at the playhead, for 5 seconds"));
    list_->header()->addStretch(1);
    list_->header()->addWidget(add_);
    connect(add_, &QToolButton::clicked, this, [this] { edits_.add(); });

    hint_ = new QLabel(qs(textListHint(noun_.toStdString())), list_);
    hint_->setObjectName(QStringLiteral("TextHint"));
    hint_->setWordWrap(true);
    hint_->setFont(styledFont(TextStyle::callout, font()));
    Colors::dimText(hint_);
    list_->addRow(hint_);

    // All title rows sit in this one widget, so the form has a single row to show or hide however
    // many titles there are.
    rowBox_ = new QWidget(list_);
    rowColumn_ = new QVBoxLayout(rowBox_);
    rowColumn_->setContentsMargins(0, 0, 0, 0);
    rowColumn_->setSpacing(1);
    list_->addRow(rowBox_);
}

// Creates each control once and connects it to `edits_`. No values are filled in here;
// `refreshEditor` does that for whichever title is selected.
void TextSections::buildEditor() {
    editor_ = new FormSection(QStringLiteral("Selected text"), this);
    editor_->setObjectName(QStringLiteral("TextEditor"));
    editor_->footer()->setText(QStringLiteral(
        "Drag the text in the preview to place it: it snaps to the edges, centre and thirds. Drag its bar on the "
        "filmstrip to change when it shows. Text stays with this footage wherever it's used."));

    // Every keystroke is written; the refresh that follows leaves the field alone when it already holds the
    // model's text, so the cursor and the field's own undo stay where the typing left them.
    text_ = new QLineEdit(editor_);
    text_->setPlaceholderText(QStringLiteral("Trail or race name"));
    // `textEdited` is sent for typing but not for `setText`, so filling the field in a refresh
    // does not write the text back.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) { edits_.setText(text.toStdString()); });
    editor_->addRow(QStringLiteral("Text"), text_);

    subtitle_ = new QLineEdit(editor_);
    subtitle_->setPlaceholderText(QStringLiteral("Optional"));
    connect(subtitle_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edits_.setSubtitle(text.toStdString()); });
    editor_->addRow(QStringLiteral("Second line"), subtitle_);

    style_ = new QComboBox(editor_);
    for (const TextOverlay::Style style : base::allCases<TextOverlay::Style>()) style_->addItem(titleOf(style));
    // `activated` is sent for a choice by the user, not when code sets the index. The index is
    // looked up in the same `allCases` order that filled the box, so items must not be sorted or
    // inserted separately; the range check also drops -1, which stands for no item.
    connect(style_, &QComboBox::activated, this, [this](int index) {
        const auto styles = base::allCases<TextOverlay::Style>();
        if (index >= 0 && index < static_cast<int>(styles.size()))
            edits_.setStyle(styles[static_cast<std::size_t>(index)]);
    });
    editor_->addRow(QStringLiteral("Style"), style_);

    tint_ = new SegmentedPicker<TextOverlay::Tint>(
        QStringLiteral("Color"), base::allCases<TextOverlay::Tint>(),
        [](const TextOverlay::Tint& tint) { return titleOf(tint); }, editor_);
    // The form row already carries the label "Color", so the picker's own title would repeat it.
    tint_->titleLabel()->hide();
    tint_->onChoose([this](const TextOverlay::Tint& tint) { edits_.setTint(tint); });
    editor_->addRow(QStringLiteral("Color"), tint_);

    size_ = new QSlider(Qt::Horizontal, editor_);
    size_->setRange(static_cast<int>(kSizeLowest * kSizeSteps), static_cast<int>(kSizeHighest * kSizeSteps));
    size_->setAccessibleName(QStringLiteral("Size"));
    // `valueChanged` is also sent when code moves the slider, which is why `refreshEditor` blocks
    // its signals. A slider value of 125 is written as the size 1.25.
    connect(size_, &QSlider::valueChanged, this,
            [this](int value) { edits_.setSize(static_cast<double>(value) / kSizeSteps); });
    editor_->addRow(QStringLiteral("Size"), size_);

    position_ = new QPushButton(editor_);
    position_->setObjectName(QStringLiteral("TextPosition"));
    position_->setToolTip(QStringLiteral("A ready-made spot; or drag the text in the preview"));
    position_->setAutoDefault(false);
    position_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* presets = new QMenu(position_);
    // Each action captures its own preset by value. The button's text is not changed here; it
    // follows the title's placement at the next refresh.
    for (const TextPlacement::Preset preset : base::allCases<TextPlacement::Preset>())
        presets->addAction(titleOf(preset), this, [this, preset] { edits_.setPreset(preset); });
    // A push button does not take ownership of its menu; the menu was given the button as parent
    // above so that it is deleted with it.
    position_->setMenu(presets);
    auto* positionRow = new QWidget(editor_);
    auto* positionLayout = new QHBoxLayout(positionRow);
    positionLayout->setContentsMargins(0, 0, 0, 0);
    positionLayout->addWidget(position_);
    positionLayout->addStretch(1);
    // The stretch leaves an empty part beside the button, and the tool tip should show there too.
    positionRow->setToolTip(position_->toolTip());
    editor_->addRow(QStringLiteral("Position"), positionRow);

    // Makes the step function for one of the two steppers; `start` picks which end of the title it
    // moves. The title is looked up at each call, so a held button steps on from the latest stored
    // time. With a step of 0.5, a start at 3.0 is set to 3.5 by the right button and to 2.5 by the
    // left one. Without a selected title the click does nothing.
    const auto step = [this](bool start) {
        return [this, start](int direction) {
            const auto title = edits_.selected();
            if (!title) return;
            if (start) {
                edits_.setStart(title->start + direction * kTextTimeStep);
            } else {
                edits_.setEnd(title->end + direction * kTextTimeStep);
            }
        };
    };
    starts_ = new TimeStepper(QStringLiteral("Starts"), step(true), editor_);
    starts_->setObjectName(QStringLiteral("StartsStepper"));
    editor_->addRow(QStringLiteral("Starts"), starts_);
    ends_ = new TimeStepper(QStringLiteral("Ends"), step(false), editor_);
    ends_->setObjectName(QStringLiteral("EndsStepper"));
    editor_->addRow(QStringLiteral("Ends"), ends_);

    // The three buttons go on two lines where the column is too narrow for them side by side.
    auto* here = new QWidget(editor_);
    auto* hereRow = new FlowRow(here);
    hereRow->setSpacing(6);
    startHere_ = smallButton(QStringLiteral("Start Here"), QStringLiteral("Start at the playhead"), here);
    endHere_ = smallButton(QStringLiteral("End Here"), QStringLiteral("End at the playhead"), here);
    const std::string noun = noun_.toStdString();
    whole_ = smallButton(qs(wholeFootageLabel(noun)), qs(wholeFootageHelp(noun)), here);
    hereRow->addWidget(startHere_);
    hereRow->addWidget(endHere_);
    hereRow->addWidget(whole_, true);
    // The playhead is not passed along: `edits_` can fetch it through the footage function given
    // to it in the constructor.
    connect(startHere_, &QPushButton::clicked, this, [this] { edits_.startHere(); });
    connect(endHere_, &QPushButton::clicked, this, [this] { edits_.endHere(); });
    connect(whole_, &QPushButton::clicked, this, [this] { edits_.whole(); });
    editor_->addRow(here);

    delete_ = new QPushButton(QStringLiteral("Delete Text"), editor_);
    delete_->setObjectName(QStringLiteral("DeleteText"));
    delete_->setAutoDefault(false);
    shade(delete_, Colors::red());
    // The row and the editor are not touched here; they change when the list is next refreshed.
    connect(delete_, &QPushButton::clicked, this, [this] { edits_.remove(); });
    auto* deleteRow = new QWidget(editor_);
    auto* deleteLayout = new QHBoxLayout(deleteRow);
    deleteLayout->setContentsMargins(0, 0, 0, 0);
    deleteLayout->addWidget(delete_);
    deleteLayout->addStretch(1);
    editor_->addRow(deleteRow);
}

// Stores the new footage at every change but refreshes only when the display depends on it. A
// playhead going from 3.0 to 3.1 is just stored, ready for the next edit. One that appears or
// disappears switches Start Here and End Here, and a new span can show or hide the note about a
// title outside it, so both refresh.
void TextSections::setFootage(const TextFootage& footage) {
    if (footage == footage_) return;
    // Both comparisons need the old footage and must be made before it is overwritten.
    const bool hadPlayhead = footage_.playhead.has_value();
    const bool sameSpan = footage.clip == footage_.clip && footage.duration == footage_.duration;
    footage_ = footage;
    // The playhead moves ten times a second while playing; only its presence changes what shows.
    if (hadPlayhead != footage_.playhead.has_value() || !sameSpan) refresh();
}

// The titles are read once so that the list and the editor show the same state.
void TextSections::refresh() {
    const std::vector<TextOverlay> texts = edits_.texts();
    refreshList(texts);
    refreshEditor(texts);
}

// `rows_` may be longer than the list because spare rows are kept hidden at its end; they are left
// out here. The result is a copy and does not follow later refreshes.
std::vector<QAbstractButton*> TextSections::rows() const {
    return {rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(rowsInUse_)};
}

// Grows the pool of rows to the number of titles, fills the first ones in display order and hides
// the rest. After going from five titles to three, rows 3 and 4 stay in the pool, hidden, until
// they are needed again.
void TextSections::refreshList(const std::vector<TextOverlay>& texts) {
    list_->setRowVisible(hint_, texts.empty());
    list_->setRowVisible(rowBox_, !texts.empty());
    // Rows are kept and reused, so a keystroke in the editor renames a row rather than rebuilding the list.
    while (rows_.size() < texts.size()) {
        auto* row = new TextRowButton(rowBox_);
        // The connection is made once per row, so the id is asked for at the click. Capturing the
        // id here would select the wrong title once the row had been reused.
        connect(row, &QAbstractButton::clicked, this, [this, row] { edits_.click(row->id()); });
        rowColumn_->addWidget(row);
        rows_.push_back(row);
    }
    const auto& selected = model_.selectedTextID();
    // Holds indexes into `texts`, not titles: titles starting at 8, 2 and 5 seconds are listed in
    // the order 1, 2, 0. Row `i` thus shows `texts[order[i]]`, and a row number must not be used
    // as an index into `texts`.
    const auto order = textListOrder(texts);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool used = i < order.size();
        if (used) rows_[i]->display(texts[order[i]], selected == texts[order[i]].id);
        rows_[i]->setVisible(used);
    }
    rowsInUse_ = order.size();
}

// Fills the editor from the selected title, or hides it when the selection is empty or names no
// title in `texts`. The selection is shared by the whole model, so it may well name a title of
// other footage.
void TextSections::refreshEditor(const std::vector<TextOverlay>& texts) {
    const auto index = selectedTextIndex(texts, model_.selectedTextID());
    editor_->setVisible(index.has_value());
    // The note lies outside the editor section and would stay visible if only the editor were
    // hidden.
    if (!index) outside_->hide();
    const bool hasPlayhead = footage_.playhead.has_value();
    // Both buttons take their time from the playhead, so they are disabled while there is none.
    startHere_->setEnabled(hasPlayhead);
    endHere_->setEnabled(hasPlayhead);
    if (!index) return;
    const TextOverlay& title = texts[*index];

    // Holds until the function returns. Without it `setValue` would send `valueChanged` and the
    // size would be written back as the slider can express it: 1.234 would turn into 1.23, merely
    // by selecting the title.
    const QSignalBlocker blockSize(size_);
    const QSignalBlocker blockStyle(style_);
    const auto setField = [](QLineEdit* field, const std::string& value) {
        const QString text = QString::fromStdString(value);
        if (field->text() != text) field->setText(text);
    };
    setField(text_, title.text);
    setField(subtitle_, title.subtitle);
    const auto styles = base::allCases<TextOverlay::Style>();
    // The position in `allCases` is the item's index, since the box was filled in that order.
    style_->setCurrentIndex(static_cast<int>(std::find(styles.begin(), styles.end(), title.style) - styles.begin()));
    tint_->setValue(title.tint);
    // Rounded rather than cut off, because the product can fall just below a whole number: 1.15
    // times 100 gives 114.99… in a double and would show as 114.
    size_->setValue(static_cast<int>(std::lround(title.size * kSizeSteps)));
    position_->setText(qs(textPositionTitle(title.placement)));
    starts_->setSeconds(title.start);
    ends_->setSeconds(title.end);
    // The wording depends on the clip's span, so it is set anew each time the note is needed and
    // left as it was while the note is hidden.
    const bool outside = textOutside(title, footage_.clip);
    if (outside) outside_->setText(qs(textOutsideNote(footage_.clip, noun_.toStdString())));
    outside_->setVisible(outside);
}

}  // namespace quarrow::app
