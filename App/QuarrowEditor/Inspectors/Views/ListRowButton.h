#pragma once

#include <QAbstractButton>

namespace quarrow::app {

/// One row of an inspector's list (effects, titles): a flat, full-width button with a symbol, a title on one
/// line and a caption in monospaced digits at its end. Tinted when selected, shaded under the pointer or
/// pressed, outlined when it has the keyboard focus.
class ListRowButton : public QAbstractButton {
public:
    ListRowButton(const QString& objectName, QWidget* parent);

    bool isSelectedRow() const { return selected_; }
    QString caption() const { return caption_; }
    double opacity() const { return opacity_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    struct Row {
        QString title;
        QString caption;
        bool selected = false;
        /// The title stands for a missing one ("Empty"), shown in the secondary colour.
        bool placeholder = false;
        /// Symbol, title and caption fade together; the selection and focus marks do not.
        double opacity = 1;
    };
    /// Shows `row`; repaints only when something changed (rows are shown again on every model change).
    void showRow(const Row& row);
    /// Paints the symbol into its square; `selected` lets a row tint it.
    virtual void paintSymbol(QPainter& painter, const QRect& square) const = 0;

    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
    bool selected_ = false;
    bool placeholder_ = false;
    double opacity_ = 1;
};

}  // namespace quarrow::app
