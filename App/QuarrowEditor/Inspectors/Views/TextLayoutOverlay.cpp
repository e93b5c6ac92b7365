#include "Inspectors/Views/TextLayoutOverlay.h"

namespace quarrow::app {

TextLayoutOverlay::TextLayoutOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TextLayoutOverlay"));
}

TextLayoutOverlay::~TextLayoutOverlay() = default;

void TextLayoutOverlay::setLayer(std::shared_ptr<const TextLayer> layer) {
    layer_ = std::move(layer);
    update();
}

void TextLayoutOverlay::setTime(double seconds) {
    time_ = seconds;
    update();
}

void TextLayoutOverlay::refresh() { update(); }

void TextLayoutOverlay::setSelected(std::optional<base::Uuid> id) {
    selected_ = id;
    update();
}

}  // namespace quarrow::app
