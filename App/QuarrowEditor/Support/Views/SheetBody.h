#pragma once

#include <QScrollArea>

namespace quarrow::app {

/// The rows of a sheet that scroll when the sheet cannot be as tall as they are (on a small screen), while
/// the sheet's title and buttons stay in view around them. It asks for its rows' whole height at its width
/// and can shrink to a few lines; it scrolls up and down only, never sideways. GUI thread only.
class SheetBody final : public QScrollArea {
    Q_OBJECT
public:
    /// Takes over `rows`.
    explicit SheetBody(QWidget* rows, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// Its rows' whole height at that width, where they wrap.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quarrow::app
