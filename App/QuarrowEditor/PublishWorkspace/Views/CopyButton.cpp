#include "PublishWorkspace/Views/CopyButton.h"

#include "Support/Desktop.h"
#include "Support/Views/Symbols.h"

#include <QPointer>
#include <QTimer>

namespace quarrow::app {

namespace {

constexpr int kCopiedMs = 1500;

}  // namespace

CopyButton::CopyButton(Desktop& desktop, QWidget* parent) : QToolButton(parent), desktop_(desktop) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(12, 12));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    setFocusPolicy(Qt::TabFocus);
    showCopied(false);
    setEnabled(false);
    connect(this, &QToolButton::clicked, this, &CopyButton::copy);
}

void CopyButton::setText(const std::string& text) {
    text_ = text;
    setEnabled(!text_.empty());
}

void CopyButton::copy() {
    if (text_.empty()) return;
    desktop_.copyText(text_);
    showCopied(true);
    // A second press restarts the 1.5 s; only the latest one clears the mark.
    const int generation = ++generation_;
    QTimer::singleShot(kCopiedMs, this, [this, generation] {
        if (generation == generation_) showCopied(false);
    });
}

void CopyButton::showCopied(bool copied) {
    copied_ = copied;
    QToolButton::setText(copied ? tr("Copied") : tr("Copy"));
    setIcon(Symbols::icon(copied ? "checkmark" : "doc.on.doc"));
}

}  // namespace quarrow::app
