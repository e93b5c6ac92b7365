/*
 * Builds the effects part of an inspector: tiles that add an effect, the list of effects, and an
 * editor for the selected one. Controls write through the shared edits_ object and don't change
 * what is shown themselves; refresh() reads the effects again and hands the same copy to the list
 * and to the editor. It runs when the selection, the preset or the timeline changes in the model,
 * after an add, and when new inputs matter. Rows and the editor's body are kept between refreshes
 * and filled through their display() methods, so controls must be built first and shown values
 * second.
 */
#include "Inspectors/Views/EffectSections.h"

#include "ApplicationModel/AppModel.h"
#include "Inspectors/EffectRules.h"
#include "Inspectors/Views/EffectStyle.h"
#include "Inspectors/Views/ListRowButton.h"
#include "Inspectors/Views/SpotPad.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Render/EdgeBlur.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FlowRow.h"
#include "Support/Views/FormSection.h"
#include "Support/Views/SegmentedPicker.h"
#include "Support/Views/Typography.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace quarrow::app {

namespace {

// A string_view need not end in a zero, so its length is passed along.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QPushButton* smallButton(const QString& title, const QString& help, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(styledFont(TextStyle::footnote, button->font()));
    button->setToolTip(help);
    // Inside a dialog a push button is auto-default, and Enter could then press it.
    button->setAutoDefault(false);
    return button;
}

QLabel* caption(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(styledFont(style, label->font()));
    Colors::dimText(label);
    return label;
}

/// A slider under a label that shows its value; the slider runs in whole steps of 1/`scale` and hands each
/// value the user moves it to to `changed`, which rounds it as it stores it.
class LabelledSlider final : public QWidget {
public:
    LabelledSlider(double lowest, double highest, double scale, std::function<void(double)> changed,
                   const QString& help, QWidget* parent)
        : QWidget(parent), label_(new QLabel(this)), slider_(new QSlider(Qt::Horizontal, this)), scale_(scale) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(label_);
        column->addWidget(slider_);
        // The range in ticks: 1.1 to 3 at scale 100 becomes 110 to 300. Rounding matters because a
        // product such as 0.29 * 100 falls just under the whole number and a plain cast would lose
        // a tick.
        slider_->setRange(static_cast<int>(std::lround(lowest * scale)),
                          static_cast<int>(std::lround(highest * scale)));
        setToolTip(help);
        // Connected after setRange on purpose. A new slider stands at 0, so a range starting at
        // 110 moves it to 110 and emits valueChanged; connected earlier, merely building the
        // editor would write the lowest value into the effect.
        connect(slider_, &QSlider::valueChanged, this,
                [this, changed = std::move(changed)](int value) { changed(value / scale_); });
    }

    // Shows a stored value without reporting it. The label follows in every case, also during a
    // drag, so the user reads the value as stored while the handle stays under the pointer.
    void display(const std::string& label, double value) {
        label_->setText(qs(label));
        slider_->setAccessibleName(label_->text());
        // The value stored is rounded; a slider under the pointer keeps where the pointer put it.
        if (slider_->isSliderDown()) return;
        // setValue emits valueChanged like a user's move does; unblocked, each refresh would write
        // the tick's value back as an edit. A value between ticks is shown at the nearest one and
        // stays as it is in the effect: 1.234 at scale 100 shows at tick 123.
        const QSignalBlocker block(slider_);
        slider_->setValue(static_cast<int>(std::lround(value * scale_)));
    }
    QSlider* slider() const { return slider_; }
    QLabel* label() const { return label_; }

private:
    QLabel* label_;
    QSlider* slider_;
    double scale_;
};

/// "Move Here", a flexible space and the instant's clock: the row of the freeze and punch-in editors.
class MoveHereRow final : public QWidget {
public:
    MoveHereRow(std::function<void()> action, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        button_ = smallButton(QStringLiteral("Move Here"), QStringLiteral("Move it to the playhead"), this);
        button_->setObjectName(QStringLiteral("MoveHere"));
        connect(button_, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        time_ = caption({}, TextStyle::caption, this);
        // caption() turns word wrap on; a clock must stay on one line beside the button.
        time_->setWordWrap(false);
        time_->setFont(monospacedDigits(time_->font()));
        row->addWidget(button_);
        row->addStretch(1);
        row->addWidget(time_);
    }
    // Without a playhead there is no place to move to, so the button is disabled while the time
    // still shows.
    void display(double at, bool hasPlayhead) {
        time_->setText(qs(TimeFormat::clock(at, true)));
        button_->setEnabled(hasPlayhead);
    }

private:
    QPushButton* button_;
    QLabel* time_;
};

/// "Starts – Ends" with the range's times and length, and Start Here and End Here under it.
class RangeRows final : public QWidget {
public:
    // `edits` is captured by reference and must outlive the row, while `id` is captured by value
    // and never changes. The rows therefore serve one effect only; for another one the whole
    // editor is replaced, which EffectEditor::fits decides.
    RangeRows(EffectEdits& edits, base::Uuid id, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // The times go under their title where the column is too narrow for both on one line.
        auto* top = new FlowRow;
        top->addWidget(new QLabel(QStringLiteral("Starts \u2013 Ends"), this));
        times_ = new QLabel(this);
        times_->setObjectName(QStringLiteral("RangeTimes"));
        times_->setFont(monospacedDigits(times_->font()));
        top->addWidget(times_, true);
        column->addLayout(top);
        setToolTip(QStringLiteral("Drag its bar above the clip's filmstrip to move it, or drag either end"));
        auto* buttons = new QHBoxLayout;
        startHere_ = smallButton(QStringLiteral("Start Here"), QStringLiteral("Start at the playhead"), this);
        endHere_ = smallButton(QStringLiteral("End Here"), QStringLiteral("End at the playhead"), this);
        startHere_->setObjectName(QStringLiteral("StartHere"));
        endHere_->setObjectName(QStringLiteral("EndHere"));
        connect(startHere_, &QPushButton::clicked, this, [&edits, id] { edits.startHere(id); });
        connect(endHere_, &QPushButton::clicked, this, [&edits, id] { edits.endHere(id); });
        buttons->addWidget(startHere_);
        buttons->addWidget(endHere_);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    void display(ClosedRange range, bool hasPlayhead) {
        times_->setText(qs(effectRules::rangeText(range.lower, range.upper)));
        startHere_->setEnabled(hasPlayhead);
        endHere_->setEnabled(hasPlayhead);
    }

private:
    QLabel* times_;
    QPushButton* startHere_;
    QPushButton* endHere_;
};

QWidget* padRow(const QString& title, SpotPad* pad, const QString& help, QWidget* parent) {
    auto* row = new QWidget(parent);
    // The pad goes under its title where the column is too narrow for both side by side.
    auto* layout = new FlowRow(row);
    auto* label = new QLabel(title, row);
    layout->addWidget(label);
    layout->setAlignment(label, Qt::AlignTop);
    layout->addWidget(pad, true);
    row->setToolTip(help);
    pad->setToolTip(help);
    return row;
}

}  // namespace

/// The controls of one selected effect. Made for one effect of one kind; while that stays selected its
/// controls are refreshed in place, so a slider being dragged keeps its drag.
class EffectEditor : public QWidget {
public:
    // Leaves the column empty for the subclass to fill. Subclass constructors only build and
    // connect controls; the values come with the first display(), which refreshEditor calls right
    // after making an editor.
    EffectEditor(EffectEdits& edits, const ClipEffect& effect, QWidget* parent)
        : QWidget(parent), edits_(edits), id_(effect.id()), kind_(effect.kind()), column_(new QVBoxLayout(this)) {
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(8);
    }
    // The id alone is not enough, since the controls depend on the kind. Slow motion and fast
    // forward share SpeedEditor but count as two kinds here, so a change from one to the other
    // under the same id still makes a new editor.
    bool fits(const ClipEffect& effect) const { return effect.id() == id_ && effect.kind() == kind_; }
    // Brings the controls in line with the effect. It may run while one of them is being dragged
    // or is still emitting its signal, so an implementation must update them in place and must not
    // send the shown values back as edits.
    virtual void display(const ClipEffect& effect, const EffectInputs& inputs, base::Size frame) = 0;

protected:
    EffectEdits& edits_;
    base::Uuid id_;
    EffectKind kind_;
    QVBoxLayout* column_;
};

namespace {

class SpeedEditor final : public EffectEditor {
public:
    SpeedEditor(EffectEdits& edits, const ClipEffect& effect, QWidget* parent) : EffectEditor(edits, effect, parent) {
        // std::get throws when the record holds another type. makeEditor brings only slow motion
        // and fast forward here and fits() turns away other kinds later, so both of those kinds
        // must go on carrying a SpeedChange. The same pairing of kind and record holds for the
        // other editors.
        const double speed = std::get<SpeedChange>(effect.record()).speed();
        const auto options = effectRules::speedOptions(speed);
        picker_ = new SegmentedPicker<double>(
            QStringLiteral("Speed"), std::vector<double>(options.begin(), options.end()),
            [](const double& factor) { return qs(SpeedChange::format(factor)); }, this);
        picker_->onChoose([this](const double& factor) { edits_.setSpeed(id_, factor); });
        column_->addWidget(picker_);
        // 0 to 2 at scale 100 gives 200 steps of 0.01.
        ease_ = new LabelledSlider(
            0, 2, 100, [this](double v) { edits_.setEase(id_, v); },
            QStringLiteral("How long the speed takes to change at each end, on screen. 0 jumps straight to it."), this);
        column_->addWidget(ease_);
        range_ = new RangeRows(edits_, id_, this);
        column_->addWidget(range_);
    }
    void display(const ClipEffect& effect, const EffectInputs& inputs, base::Size) override {
        const auto& change = std::get<SpeedChange>(effect.record());
        const auto options = effectRules::speedOptions(change.speed());
        // The picker can only mark one of its own options, so a speed that is not among them is
        // shown as the option nearestSpeedOption picks.
        picker_->setValue(options[effectRules::nearestSpeedOption(change.speed())]);
        ease_->display(effectRules::easeLabel(change.ease()), change.ease());
        range_->display(effect.range(), inputs.playhead.has_value());
    }

private:
    SegmentedPicker<double>* picker_;
    LabelledSlider* ease_;
    RangeRows* range_;
};

class FreezeEditor final : public EffectEditor {
public:
    FreezeEditor(EffectEdits& edits, const ClipEffect& effect, QWidget* parent) : EffectEditor(edits, effect, parent) {
        hold_ = new LabelledSlider(
            0.5, 5, 100, [this](double v) { edits_.setHold(id_, v); }, {}, this);
        column_->addWidget(hold_);
        flash_ = new QCheckBox(QStringLiteral("Flash"), this);
        flash_->setToolTip(QStringLiteral("A white flash as it freezes, like a camera's"));
        connect(flash_, &QCheckBox::toggled, this, [this](bool on) { edits_.setFlash(id_, on); });
        column_->addWidget(flash_);
        // The row gets a callback rather than the edits and the id, so the freeze and punch-in
        // editors can share it.
        move_ = new MoveHereRow([this] { edits_.moveHere(id_); }, this);
        column_->addWidget(move_);
    }
    void display(const ClipEffect& effect, const EffectInputs& inputs, base::Size) override {
        const auto& freeze = std::get<FreezeFrame>(effect.record());
        hold_->display(effectRules::holdLabel(freeze.hold()), freeze.hold());
        // toggled fires for setChecked too, not just for clicks, and would send the shown state
        // back as an edit. The block covers flash_ alone, until the function ends.
        const QSignalBlocker block(flash_);
        flash_->setChecked(freeze.flash());
        move_->display(freeze.at(), inputs.playhead.has_value());
    }

private:
    LabelledSlider* hold_;
    QCheckBox* flash_;
    MoveHereRow* move_;
};

class PunchEditor final : public EffectEditor {
public:
    PunchEditor(EffectEdits& edits, const ClipEffect& effect, QWidget* parent) : EffectEditor(edits, effect, parent) {
        zoom_ = new LabelledSlider(
            1.1, 3, 100, [this](double v) { edits_.setPunchZoom(id_, v); }, {}, this);
        length_ = new LabelledSlider(
            0.5, 6, 100, [this](double v) { edits_.setPunchLength(id_, v); }, {}, this);
        pad_ = new SpotPad(this);
        pad_->setObjectName(QStringLiteral("ZoomsToward"));
        pad_->setColor(Colors::purple());
        // The decor runs whenever the pad paints, long after this constructor, so it captures
        // `this` and reads the members display() stored last instead of copies of today's values.
        pad_->setDecor([this](QPainter& painter, QSizeF size) {
            paintZoomBox(painter, x_, y_, zoom_value_, size, Colors::purple());
        });
        connect(pad_, &SpotPad::pointChanged, this, [this](double x, double y) { edits_.setPunchSpot(id_, x, y); });
        move_ = new MoveHereRow([this] { edits_.moveHere(id_); }, this);
        column_->addWidget(zoom_);
        column_->addWidget(length_);
        column_->addWidget(padRow(QStringLiteral("Zooms toward"), pad_,
                                  QStringLiteral("Drag to choose the spot it zooms toward"), this));
        column_->addWidget(move_);
    }
    void display(const ClipEffect& effect, const EffectInputs& inputs, base::Size frame) override {
        const auto& punch = std::get<PunchIn>(effect.record());
        zoom_->display(effectRules::zoomLabel(punch.zoom()), punch.zoom());
        length_->display(effectRules::lengthLabel(punch.length()), punch.length());
        // Kept for the pad's decor, which has no access to the effect; they have to be stored
        // before the pad repaints.
        x_ = punch.x();
        y_ = punch.y();
        zoom_value_ = punch.zoom();
        pad_->setAspect(frame);
        pad_->setPoint(x_, y_);
        // A change of the zoom alone leaves the point where it was but alters the box drawn around
        // it, so the repaint is asked for outright.
        pad_->update();
        move_->display(punch.at(), inputs.playhead.has_value());
    }

private:
    LabelledSlider* zoom_;
    LabelledSlider* length_;
    SpotPad* pad_;
    MoveHereRow* move_;
    double x_ = 0;
    double y_ = 0;
    double zoom_value_ = 1;
};

class RushEditor final : public EffectEditor {
public:
    RushEditor(EffectEdits& edits, const ClipEffect& effect, QWidget* parent) : EffectEditor(edits, effect, parent) {
        blur_ = new LabelledSlider(
            0.1, 1, 100, [this](double v) { edits_.setRushStrength(id_, v); },
            QStringLiteral("How strong the blur gets at the rush's height"), this);
        // The span is only 0.25 wide, so it runs in thousandths: ticks 1000 to 1250, 250 steps. At
        // the scale of 100 used by the other sliders there would be just 25.
        zoom_ = new LabelledSlider(
            1, 1.25, 1000, [this](double v) { edits_.setRushZoom(id_, v); },
            QStringLiteral("A slight push toward the dot as it builds up"), this);
        darken_ = new LabelledSlider(
            0, 1, 100, [this](double v) { edits_.setRushDarken(id_, v); }, {}, this);
        bottom_ = new LabelledSlider(
            0, 0.8, 100, [this](double v) { edits_.setRushBottom(id_, v); },
            QStringLiteral("Keeps the bottom of the picture sharp: handlebars or the bike, which move with the camera"),
            this);
        pad_ = new SpotPad(this);
        pad_->setObjectName(QStringLiteral("StreamsOutFrom"));
        pad_->setColor(Colors::pink());
        pad_->setDecor([this](QPainter& painter, QSizeF size) {
            // The remaining arguments are constants, so of the rush's settings only the spot and
            // the bottom change this drawing; the blur, zoom and darken sliders don't.
            paintBlurPadDecor(painter, EdgeBlur(1, x_, y_, 0, bottomValue_, 0), size, Colors::pink());
        });
        connect(pad_, &SpotPad::pointChanged, this, [this](double x, double y) { edits_.setRushSpot(id_, x, y); });
        range_ = new RangeRows(edits_, id_, this);
        for (QWidget* row : std::initializer_list<QWidget*>{blur_, zoom_, darken_, bottom_}) column_->addWidget(row);
        column_->addWidget(
            padRow(QStringLiteral("Streams out from"), pad_,
                   QStringLiteral("Drag the dot to where the trail leads: the blur streams out from there"), this));
        column_->addWidget(range_);
    }
    void display(const ClipEffect& effect, const EffectInputs& inputs, base::Size frame) override {
        const auto& rush = std::get<SpeedRush>(effect.record());
        blur_->display(effectRules::rushBlurLabel(rush.strength()), rush.strength());
        zoom_->display(effectRules::rushZoomLabel(rush.zoom()), rush.zoom());
        darken_->display(effectRules::rushDarkenLabel(rush.darken()), rush.darken());
        bottom_->display(effectRules::rushBottomLabel(rush.bottom()), rush.bottom());
        x_ = rush.x();
        y_ = rush.y();
        // Stored for the decor along with the spot. Moving the bottom slider leaves the point
        // alone, so the update() below is what redraws the pad then.
        bottomValue_ = rush.bottom();
        pad_->setAspect(frame);
        pad_->setPoint(x_, y_);
        pad_->update();
        range_->display(effect.range(), inputs.playhead.has_value());
    }

private:
    LabelledSlider* blur_;
    LabelledSlider* zoom_;
    LabelledSlider* darken_;
    LabelledSlider* bottom_;
    SpotPad* pad_;
    RangeRows* range_;
    double x_ = 0;
    double y_ = 0;
    double bottomValue_ = 0;
};

// Picks the editor class whose std::get matches the kind's record. A new kind needs a case here,
// because refreshEditor lays out and shows the result without testing it for null.
EffectEditor* makeEditor(EffectEdits& edits, const ClipEffect& effect, QWidget* parent) {
    switch (effect.kind()) {
    case EffectKind::slowMotion:
    case EffectKind::fastForward:
        return new SpeedEditor(edits, effect, parent);
    case EffectKind::freezeFrame:
        return new FreezeEditor(edits, effect, parent);
    case EffectKind::punchIn:
        return new PunchEditor(edits, effect, parent);
    case EffectKind::speedRush:
        return new RushEditor(edits, effect, parent);
    }
    return nullptr;
}

/// An add tile: the kind's symbol in its colour over its name, on a faint rounded plate.
class EffectTile final : public QAbstractButton {
public:
    EffectTile(EffectKind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
        const EffectKindLook& look = lookOf(kind);
        // Set first, because the accessible name below and the painting both read text() back.
        setText(qs(look.name));
        setToolTip(qs(look.addHelp));
        setAccessibleName(QStringLiteral("Add ") + text());
        // The tile can be reached with Tab, but a click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the tile as the pointer enters and leaves; the plate's shade depends on
        // it.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(styledFont(TextStyle::caption, font()));
    }
    QSize sizeHint() const override { return {80, 46}; }
    // Lets three tiles and their two gaps of 6 shrink to 132 pixels in a narrow inspector.
    QSize minimumSizeHint() const override { return {40, 46}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor plate = Colors::secondary(palette());
        // Pressed is tested before hovered, since a pressed tile normally has the pointer over it
        // as well.
        plate.setAlphaF(isDown() ? 0.16f : underMouse() ? 0.12f : 0.08f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(path, plate);
        if (hasFocus()) {
            painter.setPen(QPen(Colors::accent(palette()), 1.5));
            painter.drawPath(path);
        }
        const int side = 16;
        const QFontMetrics metrics(font());
        // One line, shrinking to 80 % before it takes two ("Freeze / Frame" in a narrow inspector).
        QFont name = font();
        const int room = width() - 6;
        // A tile 80 wide has 74 for the name. A name 85 wide shrinks to 74/85, about 87 %, and can
        // stay on one line; one 100 wide would need 74 %, is held at 80 % and wraps. A font sized
        // in pixels reports a point size of -1 and is left alone, as scaling that would be
        // meaningless.
        if (metrics.horizontalAdvance(text()) > room && name.pointSizeF() > 0) {
            const double shrink = std::max(0.8, static_cast<double>(room) / metrics.horizontalAdvance(text()));
            name.setPointSizeF(name.pointSizeF() * shrink);
        }
        const QFontMetrics named(name);
        // Measured again with the shrunken font, because widths don't scale exactly with the point
        // size and the 80 % floor may leave the name too wide.
        const bool oneLine = named.horizontalAdvance(text()) <= room;
        const int lines = oneLine ? named.height()
                                  : named.boundingRect(QRect(0, 0, room, height()), Qt::TextWordWrap, text()).height();
        // Centres the symbol, a gap of 4 and the text as one block: with a text 14 high in a tile
        // of 46, top is (46 - 34) / 2 = 6. When the block is taller than the tile it starts at the
        // top edge, so the symbol stays whole and the text is what gets cut.
        const int top = std::max(0, (height() - (side + 4 + lines)) / 2);
        effectIcon(kind_).paint(&painter, QRect((width() - side) / 2, top, side, side));
        painter.setFont(name);
        painter.setPen(Colors::primary(palette()));
        const QRect box(3, top + side + 4, room, std::max(lines, metrics.height()));
        if (oneLine) {
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text());
        } else {
            // Elided to twice the room, about what two wrapped lines can hold.
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             named.elidedText(text(), Qt::ElideRight, 2 * room));
        }
    }

private:
    EffectKind kind_;
};

}  // namespace

/// One effect in the list: its symbol, title and times; faded when it lies wholly outside the clip.
class EffectRowButton final : public ListRowButton {
public:
    explicit EffectRowButton(QWidget* parent) : ListRowButton(QStringLiteral("EffectRow"), parent) {}

    void display(const ClipEffect& effect, bool selected, ClosedRange clip) {
        // Rows are reused for other effects, while the click handler is connected once per row. It
        // asks for id() at the time of the click, so the id has to be renewed with each display.
        id_ = effect.id();
        kind_ = effect.kind();
        setToolTip(qs(effectRules::rowHelp(effect, clip)));
        showRow({.title = qs(effect.title()),
                 .caption = qs(effect.when()),
                 .selected = selected,
                 .opacity = effectRules::rowOpacity(effect, clip)});
    }
    const base::Uuid& id() const { return id_; }

protected:
    void paintSymbol(QPainter& painter, const QRect& square) const override {
        effectIcon(kind_).paint(&painter, square);
    }

private:
    base::Uuid id_;
    EffectKind kind_ = EffectKind::slowMotion;
};

EffectSections::EffectSections(AppModel& model, EffectsBinding effects, EffectInputs inputs, EffectEdits::Show show,
                               QWidget* parent)
    : QWidget(parent), model_(model), edits_(model, std::move(effects), std::move(inputs), std::move(show)) {
    setObjectName(QStringLiteral("EffectSections"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Both must run before the first refresh(), which uses the widgets they create without
    // checking for null.
    buildList();
    buildEditor();
    column->addWidget(list_);
    column->addWidget(editor_);
    column->addStretch(1);

    // The preset is watched because the spot pads take the shape of their frame from it.
    observe(&model_, {AppModel::Field::selectedEffectID, AppModel::Field::presetID, AppModel::Field::timeline}, this,
            [this] { refresh(); });
    refresh();
}

EffectSections::~EffectSections() = default;

void EffectSections::buildList() {
    list_ = new FormSection(QStringLiteral("Effects"), this);
    auto* grid = new QWidget(list_);
    auto* tiles = new QGridLayout(grid);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(6);
    for (std::size_t i = 0; i < kEffectKinds.size(); ++i) {
        const EffectKind kind = kEffectKinds[i];
        auto* tile = new EffectTile(kind, grid);
        connect(tile, &QAbstractButton::clicked, this, [this, kind] {
            edits_.add(kind);
            refresh();  // a refused add changes no effect, only the note
        });
        // Three tiles to a row in the order of kEffectKinds: index 4 lands in row 1, column 1.
        tiles->addWidget(tile, static_cast<int>(i / 3), static_cast<int>(i % 3));
        tiles_.push_back(tile);
    }
    // Equal stretch keeps the three columns the same width whatever the names' lengths.
    for (int c = 0; c < 3; ++c) tiles->setColumnStretch(c, 1);
    list_->addRow(grid);

    note_ = caption({}, TextStyle::caption, list_);
    note_->setObjectName(QStringLiteral("EffectNote"));
    list_->addRow(note_);
    emptyHint_ = caption(qs(effectRules::kEmptyHint), TextStyle::callout, list_);
    list_->addRow(emptyHint_);

    // The rows share one box that takes a single place in the form, so refreshList can hide them
    // all at once and add rows without touching the form.
    rowBox_ = new QWidget(list_);
    rowColumn_ = new QVBoxLayout(rowBox_);
    rowColumn_->setContentsMargins(0, 0, 0, 0);
    rowColumn_->setSpacing(1);
    list_->addRow(rowBox_);
    dragHint_ = caption(qs(effectRules::kDragHint), TextStyle::caption, list_);
    list_->addRow(dragHint_);
}

void EffectSections::buildEditor() {
    editor_ = new FormSection({}, this);
    editor_->setObjectName(QStringLiteral("effect-editor"));
    // A lasting holder for the exchangeable editor: bodies come and go inside it while the title,
    // the delete button and the footer stay.
    auto* body = new QWidget(editor_);
    editorColumn_ = new QVBoxLayout(body);
    editorColumn_->setContentsMargins(0, 0, 0, 0);
    editor_->addRow(body);
    delete_ = new QPushButton(editor_);
    delete_->setObjectName(QStringLiteral("DeleteEffect"));
    delete_->setAutoDefault(false);
    QPalette palette = delete_->palette();
    palette.setColor(QPalette::ButtonText, Colors::red());
    delete_->setPalette(palette);
    // One button serves every effect, so it looks up the selected one when clicked rather than
    // capturing an id. With nothing selected it does nothing.
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (const auto effect = edits_.selected()) edits_.remove(effect->id());
    });
    auto* deleteRow = new QWidget(editor_);
    auto* deleteLayout = new QHBoxLayout(deleteRow);
    deleteLayout->setContentsMargins(0, 0, 0, 0);
    deleteLayout->addWidget(delete_);
    deleteLayout->addStretch(1);
    editor_->addRow(deleteRow);
    editor_->footer();
}

void EffectSections::setInputs(const EffectInputs& inputs) {
    if (inputs == edits_.inputs()) return;
    const bool hadPlayhead = edits_.inputs().playhead.has_value();
    // Copied before edits_ takes the new inputs, since the comparison below needs the old clip.
    const ClosedRange clip = edits_.inputs().clip;
    // Stored even when nothing is redrawn: Start Here, End Here and Move Here work from the
    // playhead held in edits_, so it must be current at each click.
    edits_.setInputs(inputs);
    // The playhead moves ten times a second while playing; only its presence and the clip change what shows.
    if (hadPlayhead != inputs.playhead.has_value() || !(clip == inputs.clip)) refresh();
}

void EffectSections::refresh() {
    // Read once, so that the list and the editor can't show two different states.
    const ClipEffects effects = edits_.effects();
    refreshList(effects);
    refreshEditor(effects);
}

// Indexes by the enum's value although tiles_ was filled in the order of kEffectKinds, so the two
// orders have to agree; a kind added to only one of them would return the wrong tile or reach past
// the end.
QAbstractButton* EffectSections::addTile(EffectKind kind) const { return tiles_[static_cast<std::size_t>(kind)]; }

// rows_ may hold more buttons than there are effects; only the first rowsInUse_ show one.
std::vector<QAbstractButton*> EffectSections::rows() const {
    return {rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(rowsInUse_)};
}

QWidget* EffectSections::editorBody() const { return body_; }

// Fills the list from the effects, taking one button for each and keeping the surplus hidden for
// later. Buttons are never destroyed here, so a refresh that starts inside a row's own click is no
// danger to that row.
void EffectSections::refreshList(const ClipEffects& effects) {
    const auto& note = edits_.note();
    note_->setText(note ? qs(*note) : QString());
    list_->setRowVisible(note_, note.has_value());
    const auto all = clipEffects::all(effects);
    list_->setRowVisible(emptyHint_, effects.isEmpty());
    list_->setRowVisible(rowBox_, !all.empty());
    list_->setRowVisible(dragHint_, !all.empty());
    // Grows the pool and never shrinks it: going from three effects to one leaves three buttons,
    // the last two hidden below.
    while (rows_.size() < all.size()) {
        auto* row = new EffectRowButton(rowBox_);
        connect(row, &QAbstractButton::clicked, this, [this, row] { edits_.click(row->id()); });
        rowColumn_->addWidget(row);
        rows_.push_back(row);
    }
    const auto& selected = model_.selectedEffectID();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const bool used = i < all.size();
        // With nothing selected the optional is empty and equals no id, so no row is marked.
        if (used) rows_[i]->display(all[i], selected == all[i].id(), edits_.inputs().clip);
        rows_[i]->setVisible(used);
    }
    rowsInUse_ = all.size();
}

// Shows the selected effect, keeping the present body where it fits and swapping it otherwise. The
// selected id may name an effect that is not among these; find then gives none and the whole
// section is hidden, just as with no selection.
void EffectSections::refreshEditor(const ClipEffects& effects) {
    const auto& id = model_.selectedEffectID();
    const auto effect = id ? clipEffects::find(effects, *id) : std::nullopt;
    editor_->setVisible(effect.has_value());
    // The editor may be refreshed from inside one of its own controls' signals: an old one goes later.
    const auto drop = [this] {
        if (!body_) return;
        editorColumn_->removeWidget(body_);
        body_->hide();
        // The old body lives on until the event loop turns, so it is first taken out of the layout
        // and hidden; otherwise it would stand beside its successor for a moment.
        body_->deleteLater();
        // Cleared at once, so later refreshes neither fill nor drop a body that is already on its
        // way out.
        body_ = nullptr;
    };
    if (!effect) return drop();
    if (!body_ || !body_->fits(*effect)) {
        drop();
        body_ = makeEditor(edits_, *effect, editor_);
        editorColumn_->addWidget(body_);
        // A layout shows a new child only at the next turn of the event loop; the editor is wanted now.
        body_->show();
    }
    editor_->titleLabel()->setText(qs(effect->title()));
    delete_->setText(qs(effectRules::deleteTitle(effect->kind())));
    editor_->footer()->setText(qs(effectRules::explanation(effect->kind())));
    // Runs for new and kept bodies alike; a new one has no values of the effect on its controls
    // until this call.
    body_->display(*effect, edits_.inputs(), effectRules::spotPadFrame(model_.presetID()));
}

}  // namespace quarrow::app
