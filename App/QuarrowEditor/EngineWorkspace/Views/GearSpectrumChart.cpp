/*
 * Draws how long the engine spent at each ratio as bars, with gear lines, expected-gear ticks and
 * the playhead on top, and turns clicks into a menu about the line nearby. Setting the inputs
 * works out the bins and axis once per reading; each repaint, hover and click then reuses them.
 * Painting and clicking build the same geometry from the widget's size and that axis, so a click
 * resolves to the ratio drawn under it. The menu's buttons call back through the inputs held at
 * the time of the press.
 */
#include "EngineWorkspace/Views/GearSpectrumChart.h"

#include "EngineWorkspace/EngineChartScales.h"
#include "EngineWorkspace/Views/GearChart.h"
#include "QuarrowKit/Core/Ordinal.h"
#include "Support/Views/Colors.h"
#include "Support/Views/Popover.h"
#include "Support/Views/Symbols.h"
#include "Support/Views/Typography.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace quarrow::app {

namespace {

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// Qt counts dash patterns in pen widths, hence the divisions: a dash of 3 on a 1.6 wide pen is
// 1.875 widths. The width must not be zero.
QPen strokePen(const QColor& color, double width, LineDash dash) {
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap);
    if (dash == LineDash::dotted) pen.setDashPattern({1.5 / width, 3 / width});
    if (dash == LineDash::dashed) pen.setDashPattern({3 / width, 3 / width});
    return pen;
}

QLabel* caption(const QString& text, QWidget* parent, const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(styledFont(TextStyle::caption));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// The axis is computed last because it depends on the bins, the found lines and the expected gears
// together.
GearSpectrumChart::Prepared GearSpectrumChart::Prepared::of(const EngineAnalysis& engine) {
    Prepared prepared;
    prepared.bins = engine.gearSpectrum(0.03, 50);
    prepared.expected = engine.profile.expectedGears();
    prepared.domain = spectrumDomain(prepared.bins, engine.lines, prepared.expected);
    return prepared;
}

GearSpectrumChart::GearSpectrumChart(QWidget* parent) : QWidget(parent) {
    setFixedHeight(124);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, Qt sends move events only while a button is held, and hovering would read
    // out nothing.
    setMouseTracking(true);
}

GearSpectrumChart::~GearSpectrumChart() {
    // The pointer is a QPointer, so it is already null if the menu was closed and destroyed
    // earlier, and nothing is deleted twice.
    if (menu_) delete menu_.data();
}

void GearSpectrumChart::setInputs(Inputs inputs) {
    // Compares pointers, not contents: a new playhead or hidden list with the same engine object
    // keeps the prepared data. It has to run before the move below, which replaces the old engine
    // pointer. A null engine resets the data to empty.
    if (inputs.engine != inputs_.engine) prepared_ = inputs.engine ? Prepared::of(*inputs.engine) : Prepared{};
    inputs_ = std::move(inputs);
    setToolTip(QString::fromStdString(spectrumHelp(inputs_.units)));
    update();
}

void GearSpectrumChart::paint(QPainter& painter, const QSizeF& size, const Inputs& inputs, const Prepared& drawn,
                              std::optional<double> hoverX) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Colors::primary(), 0.05));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    if (!inputs.engine) return;
    const EngineAnalysis& engine = *inputs.engine;
    const SpectrumGeometry g{size.width(), size.height(), drawn.domain};
    const double w = g.plotWidth();
    const double base = g.baseline();

    // Stays empty when the pointer is away or its x maps to no ratio, and then neither highlight
    // nor readout is drawn.
    std::optional<double> hoverRatio = hoverX ? g.ratioAtX(*hoverX) : std::nullopt;
    std::optional<int> hovered;
    // A line lights up under the pointer only while it can be pinned. The tolerance is the one
    // clickAt uses, so the highlighted line is the one a click opens.
    if (inputs.onPin && hoverRatio) hovered = engine.foundLineNear(*hoverRatio, kGearPeakTolerance);

    double maxSeconds = 0;
    for (const auto& bin : drawn.bins) maxSeconds = std::max(maxSeconds, bin.seconds);
    // Guards the division below. With no time in the bins the bars are left out, but the axis and
    // lines are still drawn.
    if (maxSeconds > 0) {
        const QColor bar = withOpacity(Colors::orange(), 0.75);
        for (const auto& bin : drawn.bins) {
            // Keeps bins that overlap the axis even partly; one that merely touches an end is
            // dropped. The clamps below then cut the overlapping ones to the plot, which starts at
            // x = 8.
            if (!(drawn.domain.lower < bin.high && bin.low < drawn.domain.upper)) continue;
            const double x0 = std::max(g.x(bin.low), 8.0);
            const double x1 = std::min(g.x(bin.high), 8 + w);
            // Heights are relative to the fullest bin: with a maximum of 24 seconds, a bin of 6
            // fills a quarter of the plot.
            const double height = g.plotHeight() * bin.seconds / maxSeconds;
            // Half a unit is taken off the right to separate neighbours, but a bar is at least 1
            // wide: from 20 to 24 it is 3.5 wide, from 20 to 21.2 it is 1 and not 0.7.
            painter.fillRect(QRectF(x0, base - height, std::max(x1 - x0 - 0.5, 1.0), height), bar);
        }
    }
    painter.setPen(QPen(withOpacity(Colors::secondary(), 0.5), 0.5));
    painter.drawLine(QPointF(8, base), QPointF(8 + w, base));

    // This one font is changed and reused by the blocks below, so each sets both size and weight;
    // otherwise the weight of the last gear line would carry over.
    QFont font = painter.font();
    for (size_t i = 0; i < engine.lines.size(); ++i) {
        const GearLine& line = engine.lines[i];
        if (!drawn.domain.contains(line.rpmPerMps)) continue;
        // Turned-off lines are matched by their ratio and not by their index in the engine's
        // lines.
        const bool hidden = isHiddenRatio(inputs.hidden, line.rpmPerMps);
        const QColor colour = withOpacity(GearChart::color(engine.gearNumber(static_cast<int>(i))), hidden ? 0.3 : 1);
        const double x = g.x(line.rpmPerMps);
        if (hovered && *hovered == static_cast<int>(i)) {
            painter.fillRect(QRectF(x - 7, 18, 14, base - 18), withOpacity(colour, 0.18));
        }
        // The order matters: a guess stays dotted even when it is also predicted or turned off,
        // and being turned off still shows through the fainter colour.
        const LineDash dash = line.guessed                 ? LineDash::dotted
                              : (line.predicted || hidden) ? LineDash::dashed
                                                           : LineDash::solid;
        painter.setPen(strokePen(colour, line.predicted ? 1 : 1.6, dash));
        painter.drawLine(QPointF(x, 18), QPointF(x, base));
        font.setPixelSize(9);
        font.setWeight(line.predicted ? QFont::Normal : QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(colour);
        QString label = QString::fromStdString(spectrumLineLabel(engine, static_cast<int>(i)));
        if (line.pinned) {
            // The pin sits left of the line, beside the label centred on it.
            const QRectF pin(x - 14, 6, 7, 7);
            Symbols::tinted("pin.fill", colour).paint(&painter, pin.toRect());
        }
        painter.drawText(QRectF(x - 30, 2, 60, 16), Qt::AlignCenter, label);
    }

    if (drawn.expected) {
        font.setPixelSize(9);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        for (size_t k = 0; k < drawn.expected->rpmPerMps.size(); ++k) {
            const auto& ratio = drawn.expected->rpmPerMps[k];
            // The list is indexed from 0 while gears count from 1, and the set of guessed gears is
            // looked up by gear number. A gear without a ratio leaves a gap and the numbers after
            // it are unaffected.
            const int gear = static_cast<int>(k) + 1;
            if (!ratio || !drawn.domain.contains(*ratio)) continue;
            const double x = g.x(*ratio);
            painter.setPen(QPen(Colors::secondary(), 1));
            painter.drawLine(QPointF(x, base), QPointF(x, base + 4));
            painter.setPen(drawn.expected->guessed.count(gear) ? Colors::tertiary() : Colors::secondary());
            painter.drawText(QRectF(x - 20, base + 11 - 8, 40, 16), Qt::AlignCenter, QString::number(gear));
        }
    }

    // No marker is drawn when the engine has no ratio at the playhead or when the ratio falls off
    // the axis.
    if (const auto ratio = engine.ratioAt(inputs.playhead, 50); ratio && drawn.domain.contains(*ratio)) {
        painter.setPen(QPen(withOpacity(Colors::primary(), 0.85), 1));
        const double x = g.x(*ratio);
        painter.drawLine(QPointF(x, 18), QPointF(x, base));
    }

    font.setPixelSize(8);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(Colors::secondary());
    // Drawing text at a point places its baseline there, so this is the baseline of both axis
    // texts and not their top.
    const double textY = size.height() - 5;
    painter.drawText(QPointF(10, textY), QString::fromStdString(spectrumLowerText(drawn.domain, inputs.units)));
    const QString upper = QString::fromStdString(spectrumUpperText(drawn.domain, inputs.units));
    // Right-aligned by subtracting the text's own width, so it ends 2 before the plot's right
    // edge. The metrics are the painter's, so the font must be set first.
    painter.drawText(QPointF(8 + w - 2 - painter.fontMetrics().horizontalAdvance(upper), textY), upper);

    if (hoverX && hoverRatio) {
        font.setPixelSize(9);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(Colors::primary());
        const QString text = QString::fromStdString(
            spectrumReadout(*hoverRatio, secondsAtRatio(drawn.bins, *hoverRatio), hovered.has_value(), inputs.units));
        const double cx = g.readoutX(*hoverX);
        painter.drawText(QRectF(cx - 150, 24 - 8, 300, 16), Qt::AlignCenter, text);
    }
}

void GearSpectrumChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, size(), inputs_, prepared_, hoverX_);
}

void GearSpectrumChart::mouseMoveEvent(QMouseEvent* event) {
    // Only the x is kept, and the ratio is worked out at paint time, so the readout stays right if
    // the axis or size changes under a still pointer.
    hoverX_ = event->position().x();
    update();
}

void GearSpectrumChart::leaveEvent(QEvent*) {
    hoverX_.reset();
    update();
}

void GearSpectrumChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) clickAt(event->position());
}

void GearSpectrumChart::clickAt(QPointF point) {
    if (!inputs_.engine) return;
    const SpectrumGeometry g{static_cast<double>(width()), static_cast<double>(height()), prepared_.domain};
    const auto ratio = g.ratioAtX(point.x());
    if (!ratio) return;
    // The menu opens even when no line is near; it then explains why there is nothing to name.
    showMenu(point, inputs_.engine->foundLineNear(*ratio, kGearPeakTolerance));
}

void GearSpectrumChart::closeMenu() {
    if (menu_) menu_->close();
}

// Needs a non-null engine, which clickAt has checked, and a line that is empty or a valid index
// into the engine's lines. A menu still open is deleted first, so there is one at most.
void GearSpectrumChart::showMenu(QPointF point, std::optional<int> line) {
    if (menu_) delete menu_.data();
    const EngineAnalysis& engine = *inputs_.engine;
    auto* panel = new Popover(this);
    // The panel destroys itself once closed, which clears the QPointer, so pinMenu() then returns
    // null.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFixedWidth(280);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    const auto headline = [&](const std::string& text) {
        auto* label = new QLabel(QString::fromStdString(text), panel);
        label->setFont(styledFont(TextStyle::headline));
        label->setWordWrap(true);
        column->addWidget(label);
    };
    if (!line) {
        headline("No gear line here");
        column->addWidget(
            caption(QStringLiteral("Click on a peak with a gear line. A peak without a line is too small or "
                                   "spread out for the finder to call it a gear."),
                    panel, Colors::secondary()));
    } else {
        const int c = *line;
        const GearLine& gearLine = engine.lines[static_cast<size_t>(c)];
        headline(pinMenuHeadline(engine, c, inputs_.units));
        column->addWidget(caption(QString::fromStdString(currentLineName(engine, c)), panel, Colors::secondary()));
        // A turned-off line gets a note in place of the gear buttons, though the jump button
        // further down is still offered for it.
        if (!isHiddenRatio(inputs_.hidden, gearLine.rpmPerMps)) {
            column->addWidget(caption(QStringLiteral("This peak is:"), panel, Colors::primary()));
            auto* grid = new QGridLayout;
            grid->setHorizontalSpacing(6);
            grid->setVerticalSpacing(6);
            const int columns = gearGridColumns(inputs_.gearCount);
            for (int gear = 1; gear <= offeredGears(inputs_.gearCount); ++gear) {
                auto* button = new QPushButton(QString::fromStdString(ordinal(gear)), panel);
                button->setObjectName(QStringLiteral("gear%1").arg(gear));
                button->setMinimumWidth(10);
                // Only a gear the line is pinned to is marked. A gear merely worked out by the
                // finder appears in the caption above, with no button emphasised.
                const bool current = gearLine.pinned && gearLine.gear == gear;
                button->setDefault(current);
                if (current) button->setStyleSheet(QStringLiteral("font-weight: 600;"));
                // While pinning is unavailable the buttons are shown disabled with a note, so the
                // menu still names the line and offers the jump.
                button->setEnabled(static_cast<bool>(inputs_.onPin));
                connect(button, &QPushButton::clicked, this, [this, c, gear] {
                    // The callback is copied before it is called because it may lead to new
                    // inputs, which would replace the stored function while it runs. It is read at
                    // the press, not when the menu was built, so it can be empty by now and is
                    // tested again.
                    const auto onPin = inputs_.onPin;
                    closeMenu();
                    if (onPin) onPin(c, gear);
                });
                // Fills row by row: with 3 columns, gear 5 goes to row 1, column 1, counting from
                // 0.
                grid->addWidget(button, (gear - 1) / columns, (gear - 1) % columns);
            }
            column->addLayout(grid);
            if (!inputs_.onPin) {
                column->addWidget(
                    caption(QStringLiteral("Reading the sound… one moment."), panel, Colors::secondary()));
            }
        } else {
            column->addWidget(caption(QStringLiteral("This line is turned off. Tick it again in the list to name it."),
                                      panel, Colors::orange()));
        }
        // The button is left out when the line has no stretch in the ride or there is no jump
        // callback.
        if (const auto stretch = engine.longestStretchOnLine(c); stretch && inputs_.onJump) {
            auto* jump = new QPushButton(QString::fromStdString(showOnTimelineTitle(stretch->first)), panel);
            jump->setObjectName(QStringLiteral("showOnTimeline"));
            jump->setToolTip(QStringLiteral("Move the playhead to the ride's longest stretch on this line"));
            // The title is built from the stretch's start, but the jump lands in its middle: a
            // stretch from 40 to 52 seconds moves the playhead to 46.
            const double middle = (stretch->first + stretch->second) / 2;
            connect(jump, &QPushButton::clicked, this, [this, middle] {
                // Copied before closing and calling, for the same reason as the pin callback.
                const auto onJump = inputs_.onJump;
                closeMenu();
                if (onJump) onJump(middle);
            });
            column->addWidget(jump);
        }
    }
    menu_ = panel;
    panel->popup(this);
    // Point at the click rather than the chart's middle.
    const QPoint at = mapToGlobal(point.toPoint());
    // Has to follow popup, whose vertical position is kept; only x changes. The panel is 280 wide,
    // so its left edge lands 140 left of the click.
    panel->move(at.x() - panel->width() / 2, panel->y());
}

}  // namespace quarrow::app
