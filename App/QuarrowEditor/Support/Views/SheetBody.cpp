#include "Support/Views/SheetBody.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace quarrow::app {

namespace {

// Enough to show that there is more, and to grab.
constexpr int kLeastLines = 4;

}  // namespace

SheetBody::SheetBody(QWidget* rows, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("SheetBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The sheet's own background shows through, as it would behind rows that do not scroll.
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    setWidget(rows);
    rows->installEventFilter(this);
}

QSize SheetBody::sizeHint() const {
    const QWidget* rows = widget();
    if (!rows) return QScrollArea::sizeHint();
    const QSize hint = rows->sizeHint();
    const int height = hasHeightForWidth() ? heightForWidth(width()) : hint.height();
    // Room for the scroll bar beside the rows, so that they are never narrowed when it shows.
    return {hint.width() + verticalScrollBar()->sizeHint().width(), height};
}

bool SheetBody::hasHeightForWidth() const { return widget() && widget()->hasHeightForWidth(); }

int SheetBody::heightForWidth(int width) const {
    return widget() ? widget()->heightForWidth(width) : QScrollArea::heightForWidth(width);
}

QSize SheetBody::minimumSizeHint() const {
    const QWidget* rows = widget();
    const int rowsWidth = rows ? rows->minimumSizeHint().width() : 0;
    return {rowsWidth + verticalScrollBar()->sizeHint().width(), fontMetrics().lineSpacing() * kLeastLines};
}

bool SheetBody::eventFilter(QObject* watched, QEvent* event) {
    // The rows' height changed (a row came or went, a text wrapped again): the sheet asks anew.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace quarrow::app
