#pragma once

#include <QImage>
#include <QWidget>

namespace quarrow::app {

/// The logo's 64 × 40 thumbnail: a white and grey checkerboard, so that transparent parts of the image
/// show as such, with the image fitted in front of it 3 px inside the edges, all within a rounded
/// rectangle. Without an image only the checkerboard shows. GUI thread only.
class LogoThumbnail final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 40;

    explicit LogoThumbnail(QWidget* parent = nullptr);

    /// The image in front of the checkerboard; a null image shows none.
    void setImage(QImage image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace quarrow::app
