#include "Shell/Views/PathLines.h"

#include <QEvent>
#include <QTextLayout>

namespace quarrow::app {

namespace {

// Laid out as QLabel lays out wrapped plain text, so that what is measured here is what it shows.
bool fits(const QString& text, const QFont& font, int width, int lines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    int count = 0;
    bool within = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++count > lines || line.naturalTextWidth() > width) {
            within = false;
            break;
        }
    }
    layout.endLayout();
    return within;
}

QString cut(const QString& text, qsizetype kept) {
    const qsizetype tail = kept / 2;
    return text.left(kept - tail) + QChar(0x2026) + text.right(tail);
}

}  // namespace

QString elidedToLines(const QString& text, const QFont& font, int width, int lines) {
    if (text.isEmpty() || fits(text, font, width, lines)) return text;
    // Halving finds the longest cut that fits; wrapping makes fitting all but monotonic in the kept length,
    // and each answer taken was measured to fit.
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(cut(text, middle), font, width, lines))
            low = middle;
        else
            high = middle - 1;
    }
    return cut(text, low);
}

PathLines::PathLines(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The row gives the width; the text takes the lines it needs there, two at most.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLines::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    fit();
}

void PathLines::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void PathLines::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) fit();
}

void PathLines::fit() {
    const QString shown = elidedToLines(path_, font(), contentsRect().width(), kMaximumLines);
    if (shown != text()) setText(shown);
    setToolTip(shown == path_ ? QString() : path_);
}

}  // namespace quarrow::app
