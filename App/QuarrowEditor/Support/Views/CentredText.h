#pragma once

#include <QLabel>

namespace quarrow::app {

/// A centred text that wraps within a column of at most `widest` pixels in the middle of the width it is
/// given: an empty state's title or its description. It takes its layout's whole width (placed without an
/// alignment) and asks for the height its wrapped lines need at that width, whatever the width, so no line
/// is cut however wide or narrow the page. GUI thread only.
class CentredText final : public QLabel {
    Q_OBJECT
public:
    explicit CentredText(int widest, QWidget* parent = nullptr);
    CentredText(const QString& text, int widest, QWidget* parent = nullptr);

    /// The width its lines wrap to when it is `width` wide.
    int lineWidth(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int widest_;
};

}  // namespace quarrow::app
