#include "Shell/Views/DetailStack.h"

#include <QVBoxLayout>

namespace quarrow::app {

DetailStack::DetailStack(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void DetailStack::setContent(QWidget* content) {
    if (content == content_) return;
    delete content_.data();
    content_ = content;
    if (content) layout()->addWidget(content);
}

}  // namespace quarrow::app
