#include "Support/Views/FormSection.h"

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

}  // namespace
}  // namespace quarrow::app
