#pragma once

#include <QWidget>

class QStackedLayout;

namespace quarrow::app {

/// "The first layout that fits": variants of one row, widest first, of which it shows the first whose
/// size hint fits the width it is given, and the last when none does. It asks for the first variant's
/// width and can shrink to the last one's minimum, so a layout around it gives room for the full row and
/// takes it back as the window narrows; its height is the shown variant's. GUI thread only.
class FittingRow final : public QWidget {
    Q_OBJECT
public:
    explicit FittingRow(QWidget* parent = nullptr);

    /// Adds a variant after the others; the row takes it over.
    void addVariant(QWidget* variant);
    int count() const;
    /// The variant shown now.
    int currentIndex() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose();

    QStackedLayout* stack_;
};

}  // namespace quarrow::app
