#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <vector>

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quarrow::app {

/// One section of an inspector's grouped form: a header row (its title, then whatever the caller adds, such
/// as a menu or an "Add" button), a rounded box of rows, each a label and a control or one control across
/// the width, and an optional footer in the caption style. A row can be hidden and shown again as a whole
/// (`setRowVisible`), which the panels use for controls that show only in some states; a row of one widget
/// also goes when that widget is hidden. A hidden row leaves the form's layout and comes back in its place
/// when shown. GUI thread only.
class FormSection final : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& title, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    /// The header row after the title; a caller adds a stretch and its buttons.
    QHBoxLayout* header() const { return header_; }

    /// A row of `label` and `control`; `control` may be a container of several widgets. Its tooltip, when
    /// set, also shows over the label.
    void addRow(const QString& label, QWidget* control);
    /// A row of one widget across the width (a switch with its own text, a button, a note).
    void addRow(QWidget* control);
    /// Hides or shows the row of `control`, label included.
    void setRowVisible(QWidget* control, bool visible);
    bool isRowVisible(QWidget* control) const;

    /// The footer caption, made on first use; word-wrapped in the secondary colour.
    QLabel* footer();
    /// The footer's row: the caption first; callers may add a stretch and a button.
    QHBoxLayout* footerRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QPointer<QLabel> label;  // none for a row of one widget
        QPointer<QWidget> control;
        bool placed = true;
    };

    Row* rowOf(const QObject* control);
    void track(QLabel* label, QWidget* control);
    void place(Row& row);
    void unplace(Row& row);

    QLabel* title_;
    QHBoxLayout* header_;
    QFormLayout* rows_;
    QVBoxLayout* column_;
    QHBoxLayout* footerRow_ = nullptr;
    QLabel* footer_ = nullptr;
    std::vector<Row> rowList_;
};

/// The inspector's grouped form: a column of sections that scrolls vertically and never horizontally,
/// its sections filling the width.
class GroupedForm final : public QScrollArea {
    Q_OBJECT
public:
    explicit GroupedForm(QWidget* parent = nullptr);

    /// Appends `section` (any widget) below the others.
    void addSection(QWidget* section);
    QVBoxLayout* column() const { return column_; }

    /// As wide as the sections need at least: with no horizontal scroll bar, a narrower form would cut off
    /// their right edge instead of letting the column around it keep them whole.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* column_;
};

}  // namespace quarrow::app
