#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

namespace quarrow::app {

/// A row of segments of equal width, one checked at most: checkable tool buttons in an exclusive button
/// group. It asks for room for its widest label on every segment and shrinks to whatever width its row
/// gives it; too narrow for equal segments, each label keeps its own room first. A click reports the segment; what is
/// checked is the owner's to say (`setSelectedIndex`), so the control shows the bound value, not the last click. GUI
/// thread only.
class SegmentedControl final : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    /// One segment per label, in order. Segments that stay keep their buttons; a label is set only where it
    /// differs.
    void setLabels(const QStringList& labels);
    QStringList labels() const;
    int count() const { return static_cast<int>(buttons_.size()); }
    QAbstractButton* segment(int index) const;

    /// Checks the segment at `index`, or none for an index outside the segments: exclusivity is switched
    /// off for that, since an exclusive group never unchecks its last button.
    void setSelectedIndex(int index);
    /// The checked segment, −1 for none.
    int selectedIndex() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// The user clicked the segment at `index`.
    void chosen(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSegments();

    QButtonGroup* group_;
    std::vector<QToolButton*> buttons_;
};

}  // namespace quarrow::app
