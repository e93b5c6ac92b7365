#include "Support/Views/FormSection.h"

#include <QComboBox>
#include <QLabel>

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

}  // namespace
}  // namespace quarrow::app
