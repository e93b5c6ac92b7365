/*
 * Checks how an overlong text is cut before it is measured, and that ElidedLabel sizes itself by
 * that cut. The first tests call measurableText directly, with QString and UTF-8 input that must
 * give equal results. The label test then calls the same function to predict the label's size
 * hint, while text() must still return the full string.
 */
#include "Support/Views/MeasuredText.h"

#include "Support/Views/ElidedLabel.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <string>

namespace quarrow::app {
namespace {

const QChar kEllipsis(0x2026);

// The limit of 6 counts the ellipsis, so ten letters keep five: "abcde" or "fghij" at one end, or
// two at the start and three at the end for the middle mode. In the emoji rows the fifth kept unit
// would be half of the pair, so the whole pair goes and four letters stay.
TEST(MeasuredText, ALongTextIsCutBetweenCharactersKeepingTheEndsItsElisionShows) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8F\x8D");  // a motorcycle: two UTF-16 units
    const struct {
        const char* what;
        QString text;
        Qt::TextElideMode mode;
        QString expected;
    } rows[] = {
        {"short enough", QStringLiteral("abcdef"), Qt::ElideRight, QStringLiteral("abcdef")},
        {"the start", QStringLiteral("abcdefghij"), Qt::ElideRight, QStringLiteral("abcde") + kEllipsis},
        {"the end", QStringLiteral("abcdefghij"), Qt::ElideLeft, kEllipsis + QStringLiteral("fghij")},
        {"both ends", QStringLiteral("abcdefghij"), Qt::ElideMiddle,
         QStringLiteral("ab") + kEllipsis + QStringLiteral("hij")},
        {"a pair at the cut stays whole", QStringLiteral("abcd") + emoji + QStringLiteral("efgh"), Qt::ElideRight,
         QStringLiteral("abcd") + kEllipsis},
        {"a pair at the end's cut stays whole", QStringLiteral("abcd") + emoji + QStringLiteral("efgh"), Qt::ElideLeft,
         kEllipsis + QStringLiteral("efgh")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(measurableText(row.text, row.mode, 6), row.expected);
        // The cut has to fall between whole characters here too, although the emoji now takes four
        // bytes instead of two units.
        EXPECT_EQ(measurableText(row.text.toStdString(), row.mode, 6), row.expected) << "from UTF-8";
    }
}

TEST(MeasuredText, AMillionCharacterUtf8NameIsConvertedOnlyAtItsEnds) {
    std::string name = "Start ";
    name.append(2'000'000, 'x');
    name += " caf\xC3\xA9";  // é: a two-byte character at the very end
    // With no limit passed, the default applies, and it has to cover the ellipsis as well.
    const QString kept = measurableText(name, Qt::ElideMiddle);
    EXPECT_LE(kept.size(), kMeasuredTextLimit);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Start xxx")));
    // The last character is two bytes but one UTF-16 unit, so an end taken by bytes without regard
    // to characters could break it.
    EXPECT_TRUE(kept.endsWith(QStringLiteral("xx caf\u00e9")));
    EXPECT_EQ(kept.count(kEllipsis), 1);
}

// A name of two million characters froze the window: the label measured all of it to elide and size itself.
TEST(ElidedLabel, AHugeNameIsMeasuredAndShownCut) {
    const QString huge = QStringLiteral("Ride ") + QString(2'000'000, QLatin1Char('w'));
    for (const auto mode : {Qt::ElideRight, Qt::ElideMiddle}) {
        SCOPED_TRACE(mode);
        ElidedLabel label(mode);
        label.resize(200, 20);
        label.setText(huge);
        EXPECT_EQ(label.text(), huge) << "the label keeps the whole name";
        const QFontMetrics metrics = label.fontMetrics();
        // What is measured is the cut name: its width, not that of two million characters.
        EXPECT_EQ(label.sizeHint().width(), metrics.horizontalAdvance(measurableText(huge, mode)));
        // Bounds the hint by the limit times the advance of the letter that fills the name, so no
        // font-specific width is needed.
        EXPECT_LE(label.sizeHint().width(), metrics.horizontalAdvance(QLatin1Char('w')) * kMeasuredTextLimit);
        EXPECT_LE(metrics.horizontalAdvance(label.shownText()), 200);
        EXPECT_TRUE(label.shownText().contains(kEllipsis));
        // The tooltip is cut as well; the full name is available from text() alone.
        EXPECT_LE(label.toolTip().size(), kMeasuredTextLimit);
        EXPECT_TRUE(label.toolTip().startsWith(QStringLiteral("Ride w")));
        label.grab();  // paints the cut name
    }
}

}  // namespace
}  // namespace quarrow::app
