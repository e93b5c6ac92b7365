/*
 * Supplies the colours of the views and installs the application's dark style and palette. Text
 * shades are computed from a palette at the time of the call, by lowering the alpha of its
 * WindowText, while the named colours are constants. useDarkLook() ties the parts together: it
 * sets a Fusion-based proxy style and then the palette that the shades read by default.
 */
#include "Support/Views/Colors.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace quarrow::app::Colors {
namespace {

// Scales the alpha instead of replacing it, so a colour that is already translucent gets fainter
// still: 0.5 by 0.55 gives 0.275.
QColor withAlpha(QColor color, float alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// Fusion outlines an empty check box darker than its fill, which on the dark palette leaves it all but
// invisible on a form's box; an empty one gets a light rim, as a ticked one stands out by its fill.
class DarkStyle final : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it wraps.
    DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Fusion has drawn the box by now and the rim goes on top of it. Ticked and partly ticked
        // boxes keep Fusion's look.
        if (element != PE_IndicatorCheckBox || (option->state & (State_On | State_NoChange))) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor rim(0x8a, 0x8d, 0x94);
        if (!(option->state & State_Enabled)) rim.setAlpha(110);
        painter->setPen(QPen(rim, 1));
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on its path, so an inset of 1.5 makes the line cover the strip from 1
        // to 2 pixels inside the edge: one whole pixel, which antialiasing leaves sharp on the
        // straight sides.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
        painter->restore();
    }
};

}  // namespace

// Reading the Active group keeps the colour the same whether the window is inactive or the widget
// disabled.
QColor accent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }
QColor primary(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::WindowText); }
// Secondary text keeps 4.5:1 against the dark backgrounds, as body text should; tertiary 3:1, enough for the
// file lines and placeholders it is meant for.
QColor secondary(const QPalette& palette) { return withAlpha(primary(palette), 0.55f); }

// Works on a copy of the palette as it is now and stores the result for all colour groups, so
// disabled text gets the same shade. Call it once per widget: a second call would start from the
// dimmed colour and reach 0.55 × 0.55, about 0.30.
void dimText(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, secondary(palette));
    widget->setPalette(palette);
}
QColor tertiary(const QPalette& palette) { return withAlpha(primary(palette), 0.45f); }

// From here on the colours are opaque constants that ignore the palette.
QColor orange() { return QColor(0xff, 0x9a, 0x1f); }
QColor green() { return QColor(0x3c, 0xcb, 0x5a); }
QColor red() { return QColor(0xff, 0x4f, 0x45); }
QColor yellow() { return QColor(0xff, 0xd4, 0x26); }
QColor cyan() { return QColor(0x5a, 0xc8, 0xf0); }
QColor pink() { return QColor(0xff, 0x3d, 0x6e); }
QColor purple() { return QColor(0xb5, 0x5c, 0xf0); }
QColor mint() { return QColor(0x5f, 0xe0, 0xd2); }
QColor indigo() { return QColor(0x6b, 0x65, 0xf0); }

QPalette darkPalette() {
    const QColor window(0x26, 0x27, 0x2b);
    const QColor base(0x1c, 0x1d, 0x20);
    const QColor text(0xea, 0xeb, 0xee);
    const QColor disabled(0x7c, 0x7e, 0x85);
    const QColor highlight(0x2f, 0x7d, 0xf6);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x23, 0x24, 0x28));
    palette.setColor(QPalette::ToolTipBase, QColor(0x33, 0x35, 0x3a));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x34, 0x36, 0x3b));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, red());
    palette.setColor(QPalette::Light, QColor(0x45, 0x47, 0x4d));
    palette.setColor(QPalette::Midlight, QColor(0x3a, 0x3c, 0x41));
    palette.setColor(QPalette::Mid, QColor(0x2c, 0x2d, 0x31));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1b));
    palette.setColor(QPalette::Shadow, QColor(0x0c, 0x0c, 0x0d));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // lighter(130) multiplies the HSV value by 1.3. The highlight's value is already 246 of 255,
    // so the excess is taken off the saturation and the link turns paler.
    palette.setColor(QPalette::Link, highlight.lighter(130));
    palette.setColor(QPalette::LinkVisited, purple());
    // The calls above wrote all colour groups at once, so the Disabled entries must come after
    // them or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x3f, 0x41, 0x46));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
    return palette;
}

void useDarkLook() {
    // The application takes ownership of the style.
    QApplication::setStyle(new DarkStyle);
    QApplication::setPalette(darkPalette());
}

}  // namespace quarrow::app::Colors
