#pragma once

#include <QLayout>

#include <vector>

namespace quarrow::app {

/// A row of controls that goes on onto further lines where the width it is given cannot hold them side by
/// side, so that a narrow inspector column never cuts one off: each line takes as many as fit, in order. A
/// control added as trailing keeps to the right end of its line, as after a stretch. Its height follows its
/// width (`heightForWidth`), so a form gives it the lines it needs; its least width is its widest control's.
/// GUI thread only.
class FlowRow final : public QLayout {
public:
    explicit FlowRow(QWidget* parent = nullptr);
    ~FlowRow() override;

    void addWidget(QWidget* widget, bool trailing = false);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        bool trailing;
    };
    /// Lays the shown items out in `area` (moving them when `apply`) and returns the height they take.
    int arrange(const QRect& area, bool apply) const;
    int gap() const;

    std::vector<Entry> entries_;
};

}  // namespace quarrow::app
