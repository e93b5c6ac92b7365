#include "Support/Views/LineLimitedLabel.h"

#include "Support/Views/MeasuredText.h"

#include <QEvent>
#include <QLayout>
#include <QTextLayout>

#include <algorithm>

namespace quarrow::app {

LineLimitedLabel::LineLimitedLabel(int lines, QWidget* parent) : QLabel(parent), lines_(std::max(lines, 1)) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Its width is the layout's to give; its height follows.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void LineLimitedLabel::setFullText(const QString& text) {
    if (text == full_) return;
    full_ = text;
    fit();
    updateGeometry();
    QMetaObject::invokeMethod(
        this, [this] { claimHeight(); }, Qt::QueuedConnection);
}

void LineLimitedLabel::claimHeight() {
    if (height() >= heightForWidth(width())) return;
    // A form's layout keeps the row heights it worked out while the lines around were still changing, and
    // gives this label fewer lines than it asks for: the layouts up to the window work them out again.
    for (QWidget* around = parentWidget(); around && !around->isWindow(); around = around->parentWidget())
        if (QLayout* layout = around->layout()) layout->invalidate();
}

QString LineLimitedLabel::fitted(int width) const {
    if (width <= 0 || full_.isEmpty()) return full_;
    // Broken where the label breaks its lines, and inside a word longer than the width, which the label would
    // let run past its edge.
    QString laid = measurableText(full_);
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    bool more = false;
    layout.beginLayout();
    for (int count = 0;; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (count == lines_ - 1) {
            // The last line that shows takes the rest of the text, shortened if it does not fit.
            const QString rest = laid.mid(line.textStart());
            more = layout.createLine().isValid();
            if (!more) {
                shown.append(rest);
                break;
            }
            QString start = rest;
            start.replace(QChar::LineSeparator, QLatin1Char(' '));
            // Never the whole rest: what follows is cut, so the line ends in "…" even where its start fits.
            const QString cut =
                elidedText(fontMetrics(), start + QStringLiteral("\u2026\u2026"), Qt::ElideRight, width);
            shown.append(cut.endsWith(QStringLiteral("\u2026\u2026")) ? cut.chopped(1) : cut);
            break;
        }
        shown.append(laid.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (!more) return full_;
    return shown.join(QLatin1Char('\n'));
}

void LineLimitedLabel::fit() {
    const QString shown = fitted(contentsRect().width());
    if (shown != text()) setText(shown);
    setToolTip(shown != full_ ? measurableText(full_) : QString());
}

int LineLimitedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = std::max(width - margins.left() - margins.right(), 1);
    const QString shown = fitted(inner);
    const int lines = fontMetrics()
                          .boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap | Qt::AlignLeft,
                                        shown.isEmpty() ? QStringLiteral(" ") : shown)
                          .height();
    return lines + margins.top() + margins.bottom();
}

QSize LineLimitedLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    return {hint.width(), heightForWidth(width() > 0 ? width() : hint.width())};
}

QSize LineLimitedLabel::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(QStringLiteral("\u2026")) * 3 + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
    QMetaObject::invokeMethod(
        this, [this] { claimHeight(); }, Qt::QueuedConnection);
}

void LineLimitedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fit();
        updateGeometry();
    }
}

}  // namespace quarrow::app
