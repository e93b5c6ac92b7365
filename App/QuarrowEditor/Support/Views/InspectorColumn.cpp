/*
 * Builds a workspace's two-column frame in two steps: a splitter laid out to fill the view, then
 * the content and the inspector added to it in that order.
 */
#include "Support/Views/InspectorColumn.h"

#include <QSplitter>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {
constexpr int kInspectorMinimum = 260;
constexpr int kInspectorIdeal = 300;
constexpr int kInspectorMaximum = 380;
}  // namespace

QSplitter* workspaceSplitter(QWidget* view) {
    auto* splitter = new QSplitter(Qt::Horizontal, view);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    // `view` must have no layout yet, since Qt refuses to install a second one.
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    return splitter;
}

void placeWithInspector(QSplitter& splitter, QWidget* content, QWidget* inspector) {
    inspector->setMinimumWidth(kInspectorMinimum);
    inspector->setMaximumWidth(kInspectorMaximum);
    splitter.addWidget(content);
    splitter.addWidget(inspector);
    // Indexes 0 and 1 are these two widgets only if the splitter was empty before.
    splitter.setStretchFactor(0, 1);
    splitter.setStretchFactor(1, 0);
    // The content's share only has to be large: the splitter gives it whatever the inspector leaves.
    splitter.setSizes({1000, kInspectorIdeal});
}

}  // namespace quarrow::app
