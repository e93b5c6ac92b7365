/*
 * Paints the logo's thumbnail from back to front: white, translucent grey checker cells, then the
 * image, under one rounded clip that is set first so it cuts them all. The image is kept by
 * setImage() and read again at each paint.
 */
#include "Inspectors/Views/LogoThumbnail.h"

#include "Inspectors/LogoEdit.h"

#include <QPainter>
#include <QPainterPath>

namespace quarrow::app {

namespace {

constexpr double kCornerRadius = 5;
constexpr double kImagePadding = 3;

}  // namespace

LogoThumbnail::LogoThumbnail(QWidget* parent) : QWidget(parent) { setFixedSize(kWidth, kHeight); }

void LogoThumbnail::setImage(QImage image) {
    image_ = std::move(image);
    update();
}

void LogoThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    QPainterPath rounded;
    rounded.addRoundedRect(area, kCornerRadius, kCornerRadius);
    painter.setClipPath(rounded);

    painter.fillRect(area, Qt::white);
    QColor grey(142, 142, 147);
    grey.setAlphaF(0.35f);
    for (const CheckerCell& cell : checkerboardGreyCells(area.width(), area.height())) {
        painter.fillRect(QRectF(cell.column * kCheckerCell, cell.row * kCheckerCell, kCheckerCell, kCheckerCell), grey);
    }

    if (image_.isNull()) return;
    const QRectF box = area.adjusted(kImagePadding, kImagePadding, -kImagePadding, -kImagePadding);
    // Fits the whole image into the 58 × 34 box, enlarging small ones too: 116 × 58 becomes 58 ×
    // 29, and centring leaves 2.5 pixels free above and below.
    QSizeF fitted = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, image_);
}

}  // namespace quarrow::app
