#include "Support/Views/CentredText.h"

#include <QResizeEvent>

#include <algorithm>

namespace quarrow::app {

namespace {

// Taller than any text a page shows; only the wrapped height is read from it.
constexpr int kUnbounded = 100000;

}  // namespace

CentredText::CentredText(int widest, QWidget* parent) : CentredText(QString(), widest, parent) {}

CentredText::CentredText(const QString& text, int widest, QWidget* parent) : QLabel(text, parent), widest_(widest) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CentredText::lineWidth(int width) const { return std::clamp(width, 1, widest_); }

int CentredText::heightForWidth(int width) const {
    // The words' own bounding box: the label's hint can come out a pixel short of a font's descent.
    return fontMetrics()
        .boundingRect(QRect(0, 0, lineWidth(width), kUnbounded), Qt::TextWordWrap | Qt::AlignCenter, text())
        .height();
}

QSize CentredText::sizeHint() const {
    const int width = std::min(fontMetrics().horizontalAdvance(text()), widest_);
    return {width, heightForWidth(width)};
}

QSize CentredText::minimumSizeHint() const {
    // Down to one word a line; a page narrower than that has other troubles.
    int longest = 0;
    for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max(longest, fontMetrics().horizontalAdvance(word));
    return {longest, heightForWidth(longest)};
}

void CentredText::resizeEvent(QResizeEvent* event) {
    // The lines wrap in the middle column, as `heightForWidth` measured them.
    const int side = (event->size().width() - lineWidth(event->size().width())) / 2;
    if (contentsMargins() != QMargins(side, 0, side, 0)) setContentsMargins(side, 0, side, 0);
    QLabel::resizeEvent(event);
}

}  // namespace quarrow::app
