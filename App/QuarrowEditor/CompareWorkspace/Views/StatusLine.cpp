/*
 * Shows the state of the pair's alignment as a symbol, a progress bar and a text. The choice of
 * content lies in compare::statusContent; show applies its kind, symbol and text to the three
 * widgets, and nothing else is remembered between calls.
 */
#include "CompareWorkspace/Views/StatusLine.h"

#include "CompareWorkspace/CompareViewRules.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace quarrow::app {

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(16, 16);
    row->addWidget(symbol_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);  // indeterminate
    progress_->setTextVisible(false);
    progress_->setFixedSize(48, 8);
    row->addWidget(progress_);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("StatusText"));
    text_->setFont(styledFont(TextStyle::callout));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A column too narrow for the whole line (a small screen) gets it on more lines, never cut.
    text_->setWordWrap(true);
    Colors::dimText(text_);
    row->addWidget(text_, 1);
    // The line keeps its height when empty, so the chart under it does not jump.
    setMinimumHeight(QFontMetrics(text_->font()).height() + 2);
    show(std::nullopt, false, std::nullopt, UnitSystem::metric);
}

// This name hides QWidget::show(), so code holding a StatusLine makes the widget visible with
// setVisible(true).
void StatusLine::show(const std::optional<RideAlignment>& alignment, bool aligning,
                      const std::optional<std::string>& error, UnitSystem units) {
    using Kind = compare::StatusContent::Kind;
    const compare::StatusContent content = compare::statusContent(alignment, aligning, error, units);
    progress_->setVisible(content.kind == Kind::aligning);
    symbol_->setVisible(!content.symbol.empty());
    // Without a symbol the old pixmap stays in the hidden label. Kinds other than error are tinted
    // green.
    if (!content.symbol.empty()) {
        const QColor tint = content.kind == Kind::error ? Colors::yellow() : Colors::green();
        symbol_->setPixmap(Symbols::tinted(content.symbol, tint).pixmap(16, 16));
    }
    text_->setText(QString::fromStdString(content.text));
}

}  // namespace quarrow::app
