#pragma once

// What a label that shows at most a few lines of a text shows of it at its width.

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

namespace quarrow::app::testing {

// The height the lines of `text` take, each whole, at the width `label` gives them.
inline int wrappedHeight(const QLabel& label, const QString& text) {
    return label.fontMetrics()
        .boundingRect(QRect(0, 0, label.contentsRect().width(), 100000), Qt::TextWordWrap, text)
        .height();
}

// Lets the windows lay out what was just changed, and again where the first layout wrapped a line.
inline void layOut() {
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// `label` shows `text` in at most `lines` lines, each whole: the whole text where it fits, else its start with
// "…" at the end of the last line, and the whole text in the tooltip.
inline void expectAtMostLines(const QLabel& label, const QString& text, int lines) {
    const QString shown = label.text();
    const int lineSpacing = label.fontMetrics().lineSpacing();
    EXPECT_LE(wrappedHeight(label, shown), lines * lineSpacing) << shown.toStdString();
    EXPECT_GE(label.height(), wrappedHeight(label, shown)) << "every line shown whole";
    if (wrappedHeight(label, text) <= lines * lineSpacing) {
        EXPECT_EQ(shown, text);
        EXPECT_TRUE(label.toolTip().isEmpty());
        return;
    }
    ASSERT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
    EXPECT_TRUE(text.startsWith(QString(shown).chopped(1).replace(QLatin1Char('\n'), QLatin1Char(' '))))
        << shown.toStdString();
    EXPECT_EQ(label.toolTip(), text);
}

}  // namespace quarrow::app::testing
