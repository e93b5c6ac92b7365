#include "Support/Views/ElidingLineEdit.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

const QString kPlace = QStringLiteral("Kershaw County Heritage Trailhead, South Carolina");

struct Fields {
    QWidget window;
    ElidingLineEdit* field = new ElidingLineEdit;
    QLineEdit* other = new QLineEdit;
    // Beside the field in the same window, so that it has the same look.
    QLineEdit* plain = new QLineEdit;

    Fields() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(plain);
        layout->addWidget(other);
        field->setFixedWidth(120);
        plain->setFixedWidth(120);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        other->setFocus();
    }

    // What a plain field holding `text`, its cursor at the start, draws in the field's place.
    QImage plainDrawing(const QString& text) {
        plain->setAlignment(field->alignment());
        plain->setText(text);
        plain->setCursorPosition(0);
        return plain->grab().toImage();
    }
};

// A value wider than its field shows its start with "…" while the rider is elsewhere, drawn where the field draws
// its text, and whole in the tooltip; clicked into, the field is a plain one, its end in view where the cursor is.
TEST(ElidingLineEdit, AValueTooWideShowsItsStartWithAnEllipsisAndWholeAsItsTooltip) {
    for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignRight}) {
        SCOPED_TRACE(alignment == Qt::AlignLeft ? "set left" : "set right");
        Fields f;
        f.field->setAlignment(alignment);
        f.field->setText(kPlace);
        QApplication::processEvents();

        EXPECT_TRUE(f.field->shortened());
        const QString shown = f.field->shownText();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
        EXPECT_TRUE(kPlace.startsWith(shown.chopped(1))) << "its start: " << shown.toStdString();
        EXPECT_GE(shown.size(), 8) << "as much as the field holds";
        EXPECT_EQ(f.field->toolTip(), kPlace);
        EXPECT_EQ(f.field->grab().toImage(), f.plainDrawing(shown)) << "drawn as a field holding the start";

        f.field->setFocus();
        QApplication::processEvents();
        EXPECT_FALSE(f.field->shortened());
        EXPECT_EQ(f.field->shownText(), kPlace);
        EXPECT_TRUE(f.field->toolTip().isEmpty());
        EXPECT_EQ(f.field->text(), kPlace) << "the text itself is never shortened";

        f.other->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(f.field->shortened());
    }
}

// What fits shows as it is, with no tooltip but the field's help; a hint too long for the empty field is whole in
// the tooltip (the field itself shortens the hint); the help stays under a shortened text.
TEST(ElidingLineEdit, TheTooltipHoldsWhatTheFieldCannotShowAndTheHelp) {
    Fields f;
    const struct {
        const char* name;
        QString text;
        QString hint;
        QString help;
        QString tip;
    } rows[] = {
        {"fits", QStringLiteral("Kershaw"), {}, {}, {}},
        {"fits, with help",
         QStringLiteral("Kershaw"),
         {},
         QStringLiteral("Where the ride starts"),
         QStringLiteral("Where the ride starts")},
        {"too wide", kPlace, {}, {}, kPlace},
        {"too wide, with help",
         kPlace,
         {},
         QStringLiteral("Where the ride starts"),
         kPlace + QStringLiteral("\nWhere the ride starts")},
        {"short hint", {}, QStringLiteral("Town"), {}, {}},
        {"long hint",
         {},
         QStringLiteral("Pick one on the platform after the upload"),
         {},
         QStringLiteral("Pick one on the platform after the upload")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        f.field->setHelp(row.help);
        f.field->setPlaceholderText(row.hint);
        f.field->setText(row.text);
        f.field->repaint();
        EXPECT_EQ(f.field->toolTip(), row.tip);
        if (row.text == QStringLiteral("Kershaw")) {
            EXPECT_FALSE(f.field->shortened());
            EXPECT_EQ(f.field->grab().toImage(), f.plainDrawing(row.text));
        }
    }
}

}  // namespace
}  // namespace quarrow::app
