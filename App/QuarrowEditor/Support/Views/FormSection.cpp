#include "Support/Views/FormSection.h"

#include "Support/Views/Colors.h"
#include "Support/Views/Typography.h"

#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrow::app {

FormSection::FormSection(const QString& title, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), header_(new QHBoxLayout) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);

    title_->setFont(styledFont(TextStyle::headline, font()));
    header_->setContentsMargins(4, 0, 0, 0);
    header_->setSpacing(6);
    header_->addWidget(title_);
    column_->addLayout(header_);

    // The box of rows stands out from the inspector's background by a lighter fill, as grouped forms do.
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("FormSectionBox"));
    QColor fill = palette().color(QPalette::Window).lighter(125);
    box->setStyleSheet(QStringLiteral("#FormSectionBox { background: %1; border-radius: 8px; }").arg(fill.name()));
    rows_ = new QFormLayout(box);
    rows_->setContentsMargins(10, 8, 10, 8);
    rows_->setHorizontalSpacing(10);
    rows_->setVerticalSpacing(8);
    rows_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows_->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A row whose label and control do not fit side by side puts the control under its label: an inspector
    // column at its narrowest would otherwise cut the control off at its right edge.
    rows_->setRowWrapPolicy(QFormLayout::WrapLongRows);
    column_->addWidget(box);
}

namespace {

/// Gives a row's label its control's help, also when the control's help changes later.
class ToolTipMirror final : public QObject {
public:
    ToolTipMirror(QWidget* control, QLabel* label) : QObject(label), label_(label) {
        label->setToolTip(control->toolTip());
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange) label_->setToolTip(static_cast<QWidget*>(watched)->toolTip());
        return false;
    }

private:
    QLabel* label_;
};

}  // namespace

void FormSection::addRow(const QString& label, QWidget* control) {
    auto* name = new QLabel(label);
    new ToolTipMirror(control, name);
    rows_->addRow(name, control);
    track(name, control);
}

void FormSection::addRow(QWidget* control) {
    rows_->addRow(control);
    track(nullptr, control);
}

void FormSection::setRowVisible(QWidget* control, bool visible) {
    Row* row = rowOf(control);
    if (!row) return;
    if (row->label) row->label->setVisible(visible);
    control->setVisible(visible);
    if (visible) {
        place(*row);
    } else {
        unplace(*row);
    }
}

bool FormSection::isRowVisible(QWidget* control) const {
    for (const Row& row : rowList_)
        if (row.control == control) return row.placed;
    return false;
}

FormSection::Row* FormSection::rowOf(const QObject* control) {
    for (Row& row : rowList_)
        if (row.control == control) return &row;
    return nullptr;
}

void FormSection::track(QLabel* label, QWidget* control) {
    rowList_.push_back({label, control, true});
    control->installEventFilter(this);
    if (!label && control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide))
        unplace(rowList_.back());
}

// A hidden row stays out of the form's layout: the layout keeps the place a hidden item had when it was
// last shown and gives that place's height to whatever row holds it after rows above it wrapped or hid,
// which leaves that row's control with no height at all.
void FormSection::unplace(Row& row) {
    if (!row.placed || !row.control) return;
    const QFormLayout::TakeRowResult taken = rows_->takeRow(row.control);
    delete taken.labelItem;
    delete taken.fieldItem;
    if (row.label) row.label->hide();
    row.placed = false;
}

void FormSection::place(Row& row) {
    if (row.placed || !row.control) return;
    int index = 0;
    for (const Row& other : rowList_) {
        if (&other == &row) break;
        if (other.placed && other.control) ++index;
    }
    if (row.label) {
        row.label->show();
        rows_->insertRow(index, row.label, row.control);
    } else {
        rows_->insertRow(index, row.control);
    }
    row.placed = true;
}

bool FormSection::eventFilter(QObject* watched, QEvent* event) {
    // A row of one widget goes and comes with that widget, whoever hides it.
    const auto type = event->type();
    if (type == QEvent::HideToParent || type == QEvent::ShowToParent) {
        if (Row* row = rowOf(watched); row && !row->label) {
            if (type == QEvent::HideToParent) {
                unplace(*row);
            } else {
                place(*row);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QLabel* FormSection::footer() {
    if (!footer_) {
        footer_ = new QLabel(this);
        footer_->setWordWrap(true);
        footer_->setFont(styledFont(TextStyle::caption, font()));
        Colors::dimText(footer_);
        footerRow_ = new QHBoxLayout;
        footerRow_->setContentsMargins(4, 0, 4, 0);
        footerRow_->addWidget(footer_, 1, Qt::AlignTop);
        column_->addLayout(footerRow_);
    }
    return footer_;
}

QHBoxLayout* FormSection::footerRow() {
    footer();
    return footerRow_;
}

GroupedForm::GroupedForm(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(12, 10, 12, 12);
    column_->setSpacing(16);
    column_->addStretch(1);
    setWidget(content);
}

void GroupedForm::addSection(QWidget* section) { column_->insertWidget(column_->count() - 1, section); }

QSize GroupedForm::minimumSizeHint() const {
    QSize hint = QScrollArea::minimumSizeHint();
    if (const QWidget* content = widget()) {
        const int needed =
            content->minimumSizeHint().width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        hint.setWidth(std::max(hint.width(), needed));
    }
    return hint;
}

bool GroupedForm::eventFilter(QObject* watched, QEvent* event) {
    // A section shown, hidden or grown changes what the form needs.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace quarrow::app
