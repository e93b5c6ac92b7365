#pragma once

#include <QWidget>

namespace quarrow::app {

/// One line of text that shortens itself with "…" to the width it is given (at the end, or in the middle
/// for paths, so both the start and the file's name stay readable), instead of widening its column. The
/// full text is the tooltip while it is shortened, above the help text when one is set. The
/// colour is the palette's WindowText. GUI thread only.
class ElidedLabel final : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setHelp(const QString& help);
    /// The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateTip();

    Qt::TextElideMode mode_;
    QString text_;
    QString help_;
};

}  // namespace quarrow::app
