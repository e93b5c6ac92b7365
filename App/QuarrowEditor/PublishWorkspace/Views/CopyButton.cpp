/*
 * Copies one text to the clipboard and marks the press on the button itself. setText() supplies
 * the text and enables the button, a click runs copy(), and showCopied() switches label and icon
 * together, back again when the timer ends.
 */
#include "PublishWorkspace/Views/CopyButton.h"

#include "Support/Desktop.h"
#include "Support/Scheduler.h"
#include "Support/Views/Symbols.h"

namespace quarrow::app {

namespace {

constexpr double kCopiedSeconds = 1.5;

// One scheduler, made on first use, serves the buttons built without one of their own.
Scheduler& timers() {
    static TimerScheduler scheduler;
    return scheduler;
}

}  // namespace

CopyButton::CopyButton(Desktop& desktop, QWidget* parent) : CopyButton(desktop, timers(), parent) {}

CopyButton::CopyButton(Desktop& desktop, Scheduler& scheduler, QWidget* parent)
    : QToolButton(parent), desktop_(desktop), scheduler_(scheduler) {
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

// A "Copied" mark left from the previous text is not cleared here; it goes when its timer ends.
void CopyButton::setText(const std::string& text) {
    text_ = text;
    setEnabled(!text_.empty());
}

void CopyButton::copy() {
    if (text_.empty()) return;
    desktop_.copyText(text_);
    showCopied(true);
    // Every press times its own 1.5 s and cancels none, so the first of them to end clears the mark.
    scheduler_.after(kCopiedSeconds, this, [this] { showCopied(false); });
}

void CopyButton::showCopied(bool copied) {
    copied_ = copied;
    // The class's own setText() hides the base's, so the label needs the qualified call.
    QToolButton::setText(copied ? tr("Copied") : tr("Copy"));
    setIcon(Symbols::icon(copied ? "checkmark" : "doc.on.doc"));
}

}  // namespace quarrow::app
