#include "Support/Views/FormSection.h"

#include "Support/WaitFor.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

TEST(FormSection, ARowsLabelKeepsItsControlsHelpAsTheHelpChanges) {
    FormSection section(QStringLiteral("Music"));
    auto* cuts = new QComboBox;
    cuts->setToolTip(QStringLiteral("Cuts land on the song's beats."));
    section.addRow(QStringLiteral("Cuts"), cuts);
    QLabel* label = nullptr;
    for (QLabel* candidate : section.findChildren<QLabel*>())
        if (candidate->text() == QStringLiteral("Cuts")) label = candidate;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), cuts->toolTip());
    cuts->setToolTip(QStringLiteral("This song has no beat to cut on."));
    EXPECT_EQ(label->toolTip(), QStringLiteral("This song has no beat to cut on."));
}

// A row whose label and control do not fit side by side at the form's width puts the control under its
// label, while the rows that fit keep theirs beside it: an inspector column at its narrowest cuts no control.
TEST(FormSection, ARowThatDoesNotFitItsFormPutsTheControlUnderItsLabel) {
    GroupedForm form;
    auto* section = new FormSection(QStringLiteral("Style"));
    auto* units = new QComboBox;
    units->addItem(QStringLiteral("Metric"));
    section->addRow(QStringLiteral("Units"), units);
    auto* range = new QComboBox;
    range->addItem(QStringLiteral("Follows the fastest ride"));
    section->addRow(QStringLiteral("Automatic speedometer range"), range);
    form.addSection(section);
    form.resize(260, 400);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    const auto labelOf = [&](const QString& text) {
        for (QLabel* label : section->findChildren<QLabel*>())
            if (label->text() == text) return label;
        return static_cast<QLabel*>(nullptr);
    };
    for (QComboBox* control : {units, range}) {
        SCOPED_TRACE(control->currentText().toStdString());
        const QRect shown(control->mapTo(form.viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(form.viewport()->rect().contains(shown));
        EXPECT_GE(control->width(), control->minimumSizeHint().width());
    }
    ASSERT_TRUE(labelOf(QStringLiteral("Units")));
    EXPECT_EQ(units->geometry().center().y(), labelOf(QStringLiteral("Units"))->geometry().center().y());
    ASSERT_TRUE(labelOf(QStringLiteral("Automatic speedometer range")));
    EXPECT_GT(range->y(), labelOf(QStringLiteral("Automatic speedometer range"))->geometry().bottom());
}

// A row hidden while the form was wide keeps no claim on the layout: once the form narrows and a row above
// it puts its control under its label, that control still gets its full height.
TEST(FormSection, AHiddenRowTakesNoHeightFromTheRowsThatWrap) {
    for (const bool byRow : {false, true}) {
        SCOPED_TRACE(byRow ? "hidden as a row" : "hidden as a widget");
        GroupedForm form;
        auto* section = new FormSection(QStringLiteral("Timeline"));
        section->addRow(QStringLiteral("Length"), new QLabel(QStringLiteral("1:00.0 · 1 clip")));
        auto* metrics = new QComboBox;
        metrics->addItem(QStringLiteral("Per clip, continuing"));
        section->addRow(QStringLiteral("Timer & distance"), metrics);
        auto* warning = new QLabel(QStringLiteral("This timeline is longer than the platform allows."));
        warning->setWordWrap(true);
        section->addRow(warning);
        form.addSection(section);
        form.resize(400, 400);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (byRow) {
            section->setRowVisible(warning, false);
        } else {
            warning->hide();
        }
        EXPECT_FALSE(section->isRowVisible(warning));
        form.resize(250, 400);
        ASSERT_TRUE(testing::waitFor([&] { return metrics->y() > 0 && form.width() == 250; }));
        QTest::qWait(50);
        EXPECT_GE(metrics->height(), metrics->minimumSizeHint().height());
        EXPECT_LE(metrics->geometry().bottom(), metrics->parentWidget()->rect().bottom());

        // Shown again, it takes its place at the end.
        if (byRow) {
            section->setRowVisible(warning, true);
        } else {
            warning->show();
        }
        EXPECT_TRUE(section->isRowVisible(warning));
        ASSERT_TRUE(testing::waitFor([&] { return warning->y() > metrics->geometry().bottom(); }));
    }
}

}  // namespace
}  // namespace quarrow::app
