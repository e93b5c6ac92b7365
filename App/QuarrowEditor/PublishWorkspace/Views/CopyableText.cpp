/*
 * Shows a text in a tinted box over a row with its character count, a warning and a copy button.
 * The constructor builds the widgets once and picks the kind of label; display() then fills them
 * all from the same text, so that count, warning and clipboard agree, and can be called again for
 * each new text.
 */
#include "PublishWorkspace/Views/CopyableText.h"

#include "PublishWorkspace/PostEditorRules.h"
#include "PublishWorkspace/Views/CopyButton.h"
#include "Support/Views/Colors.h"
#include "Support/Views/LineLimitedLabel.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quarrow::app {

namespace {

/// The text's box: the primary colour at 5 % behind it, rounded by 6.
class TextBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Colors::primary(palette());
        fill.setAlphaF(0.05f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, fill);
    }
};

// Changes a copy of the widget's palette in the one role a QLabel draws its text with, leaving its
// other colours alone.
void paintText(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}  // namespace

CopyableText::CopyableText(Desktop& desktop, bool multiline, bool showText, QWidget* parent)
    : QWidget(parent), multiline_(multiline) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    box_ = new TextBox;
    auto* boxLayout = new QVBoxLayout(box_);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    // A title shows at most two lines, its start with "…" where it runs on.
    if (multiline_) {
        text_ = new QLabel;
        text_->setWordWrap(true);
        text_->setTextFormat(Qt::PlainText);
        text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Ignoring the width hint lets a long text wrap to the width the box has instead of
        // widening it.
        text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    } else {
        text_ = new LineLimitedLabel(2);
    }
    text_->setObjectName(QStringLiteral("CopyableTextText"));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxLayout->addWidget(text_);
    column->addWidget(box_);
    // Only after the box has a parent: shown without one it would open as a window of its own. A
    // hidden box is still filled, so count and copying work without it.
    box_->setVisible(showText);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    const QFont caption = styledFont(TextStyle::caption, font());
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("CopyableTextCount"));
    count_->setFont(monospacedDigits(caption));
    row->addWidget(count_, 0, Qt::AlignVCenter);

    warning_ = new QWidget;
    warning_->setObjectName(QStringLiteral("CopyableTextWarning"));
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(4);
    auto* icon = new QLabel;
    // The icon is a square as high as a caption line: at 14 and a pixel ratio of 2 it asks for
    // 28×28 pixels.
    const int side = QFontMetrics(caption).height();
    icon->setPixmap(Symbols::tinted("exclamationmark.triangle.fill", Colors::orange())
                        .pixmap(QSize(side, side), devicePixelRatioF()));
    warningRow->addWidget(icon);
    auto* warningText = new QLabel(QStringLiteral("YouTube doesn't allow < or >"));
    warningText->setFont(caption);
    paintText(warningText, Colors::orange());
    warningRow->addWidget(warningText);
    warning_->setVisible(false);
    row->addWidget(warning_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    copy_ = new CopyButton(desktop);
    row->addWidget(copy_, 0, Qt::AlignVCenter);
    // Joining the column gives the row's widgets this widget as their parent, which then owns
    // them.
    column->addLayout(row);
}

void CopyableText::display(const std::string& text, std::optional<int> limit, const std::u32string& forbidden) {
    // An empty text shows one space so that the empty box keeps its height.
    const QString shown = text.empty() ? QStringLiteral(" ") : QString::fromStdString(text);
    if (auto* title = qobject_cast<LineLimitedLabel*>(text_)) {
        title->setFullText(shown);
    } else {
        text_->setText(shown);
    }
    count_->setText(QString::fromStdString(characterCountText(text, limit)));
    over_ = isOverLimit(text, limit);
    // Set in both cases, so that the count loses its orange once a shortened text fits again.
    paintText(count_, over_ ? Colors::orange() : Colors::secondary(palette()));
    warning_->setVisible(containsAny(text, forbidden));
    // Neither the limit nor a forbidden character holds back copying; both only change what the
    // row shows.
    copy_->setText(text);
}

}  // namespace quarrow::app
