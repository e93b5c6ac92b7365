#include "Shell/Views/DetailStack.h"

#include "Support/Views/DeleteAfterEvent.h"

#include <QVBoxLayout>

namespace quarrow::app {

DetailStack::DetailStack(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

void DetailStack::setContent(QWidget* content) {
    if (content == content_) return;
    // The change that replaces a workspace may come from inside it: a choice in its toolbar menu, its own button.
    deleteAfterEvent(content_.data());
    content_ = content;
    if (content) layout()->addWidget(content);
}

}  // namespace quarrow::app
