/*
 * Checks the Text tab, where titles are listed, added, deleted, edited and timed against a clip.
 * Most tests use TextTab, a panel on its own whose callbacks read and write a ride's titles. A
 * click or key writes to the ride, the ride's change refreshes the panel, and the test then
 * compares the ride, the rows and the visible sections. The selected title is held by the model,
 * not by the panel, so tests can set it directly. One test runs the same panel inside the whole
 * ride editor, with a real playhead and the editor's own keys.
 */
#include "Inspectors/Views/TextSections.h"

#include "ApplicationModel/RideItem.h"
#include "Inspectors/Views/TextPanel.h"
#include "RideEditor/EditorSession.h"
#include "RideEditor/Views/EditorInspector.h"
#include "RideEditor/Views/EditorView.h"
#include "Support/LaunchArguments.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/Views/FormSection.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

TextOverlay title(std::string text, double start, double end) {
    return TextOverlay(base::Uuid::random(), std::move(text), "", TextOverlay::Style::panel, 1,
                       TextOverlay::Tint::white, TextPlacement::topCenter, start, end);
}

/// The Text tab of a 60 s ride cut to 10…50 s, wired as the ride editor wires it: the item's titles, the
/// footage the test sets, and a show action that records what it is asked to show. At the inspector's width.
struct DarkLook {
    // As the first base of TextTab it is constructed before the model fixture and the panel, so
    // the look is set before any widget there exists.
    DarkLook() { Colors::useDarkLook(); }
};

struct TextTab : DarkLook, testing::ModelFixture {
    // Declared before the panel because the panel's callbacks read it. In reverse, the panel is
    // destroyed first.
    std::shared_ptr<RideItem> item = addRide(60);
    std::vector<TextOverlay> shown;
    TextPanel panel;

    // The footage holds the clip's range, the playhead, which may be missing, and the ride's
    // length of 60 s.
    explicit TextTab(std::vector<TextOverlay> texts, std::optional<double> playhead = 20)
        : panel(
              model,
              {[this] { return item->texts(); }, [this](std::vector<TextOverlay> t) { item->setTexts(std::move(t)); }},
              {{10, 50}, playhead, 60}, [this](const TextOverlay& t) { shown.push_back(t); }) {
        item->setTexts(std::move(texts));
        // Closes the loop: an edit in the panel goes to the ride through the callback above, and
        // the ride's change of texts comes back here as a refresh.
        observe(item.get(), {RideItem::Field::texts}, &panel, [this] { panel.refresh(); });
        // The titles were set before the observer was attached, so the first refresh has to be
        // asked for.
        panel.refresh();
        panel.resize(300, 720);
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    TextSections& sections() const { return *panel.sections(); }
    // Asks whether the section is shown relative to the panel, so the answer does not depend on
    // the panel's own window being visible.
    bool editorShown() const { return sections().editorSection()->isVisibleTo(&panel); }
    QStringList rowNames() const {
        QStringList names;
        for (auto* row : sections().rows()) names << row->text();
        return names;
    }
    // Finds the row at the moment of the click, so the index means the list's present order and
    // not the order in which titles were added.
    void clickRow(int index) const {
        auto* row = sections().rows().at(static_cast<std::size_t>(index));
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    }
};

// For looking at the panel: its picture in the folder OLVARA_TEXT_PANEL_PICTURES names, when set.
void savePicture(QWidget& panel, const char* name) {
    // The folder must already exist, as saving does not create it. The result is not checked, so a
    // picture that can't be written fails no test.
    if (const char* folder = std::getenv("OLVARA_TEXT_PANEL_PICTURES"))
        panel.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name));
}

// A refresh that always rewrote the field from the model would put the cursor at the end after each key.
TEST(TextSections, TypingInTheMiddleWritesEachKeyAndKeepsTheCursor) {
    TextTab tab({title("Stlvio", 12, 17)});
    tab.model.setSelectedTextID(tab.item->texts()[0].id);
    for (QLineEdit* field : {tab.sections().textField(), tab.sections().subtitleField()}) {
        SCOPED_TRACE(field->placeholderText().toStdString());
        field->setFocus();
        // Gives both fields the same starting text. setText leaves the cursor at the end, so it is
        // put back to 2 afterwards.
        field->setText(QStringLiteral("Stlvio"));
        field->setCursorPosition(2);
        // Typed after "St", the e gives "Stelvio" with the cursor at 3. Then x and y go in at 3
        // and 4, giving "Stexylvio" with the cursor at 5. A cursor thrown to the end would have
        // put them after the last letter.
        QTest::keyClick(field, Qt::Key_E);
        const TextOverlay& written = tab.item->texts()[0];
        EXPECT_EQ(field == tab.sections().textField() ? written.text : written.subtitle, "Stelvio");
        EXPECT_EQ(field->cursorPosition(), 3);
        QTest::keyClicks(field, QStringLiteral("xy"));
        EXPECT_EQ(field->text(), QStringLiteral("Stexylvio"));
        EXPECT_EQ(field->cursorPosition(), 5);
    }
    EXPECT_EQ(tab.rowNames(), QStringList{"Stexylvio"}) << "the row follows the typing";
}

TEST(TextSections, ClickingTheSelectedRowDeselectsItWithoutShowingIt) {
    TextTab tab({title("Pass", 12, 17), title("Lake", 30, 35)});
    ASSERT_EQ(tab.rowNames(), (QStringList{"Pass", "Lake"}));
    EXPECT_FALSE(tab.editorShown());

    tab.clickRow(1);  // the playhead (20 s) lies outside: selected and shown
    EXPECT_EQ(tab.model.selectedTextID(), tab.item->texts()[1].id);
    EXPECT_TRUE(tab.editorShown());
    EXPECT_EQ(tab.sections().textField()->text(), QStringLiteral("Lake"));
    ASSERT_EQ(tab.shown.size(), 1u);

    // A click on the row already selected takes the selection away, and the editor goes with it.
    // The count of shown titles stays at one.
    tab.clickRow(1);
    EXPECT_EQ(tab.model.selectedTextID(), std::nullopt);
    EXPECT_FALSE(tab.editorShown());
    EXPECT_EQ(tab.shown.size(), 1u) << "deselecting never shows";
}

TEST(TextSections, StartAndEndHereAreDisabledWithoutAPlayhead) {
    TextTab tab({title("Pass", 12, 17)}, std::nullopt);
    tab.model.setSelectedTextID(tab.item->texts()[0].id);
    ASSERT_TRUE(tab.editorShown());
    EXPECT_FALSE(tab.sections().startHereButton()->isEnabled());
    EXPECT_FALSE(tab.sections().endHereButton()->isEnabled());
    // Covering the whole clip needs its range but no playhead, so this button stays enabled.
    EXPECT_TRUE(tab.sections().wholeButton()->isEnabled());

    // New footage alone, with the title unchanged, has to enable the buttons. The playhead at 14
    // then becomes the title's start.
    tab.panel.setFootage({{10, 50}, 14, 60});
    EXPECT_TRUE(tab.sections().startHereButton()->isEnabled());
    QTest::mouseClick(tab.sections().startHereButton(), Qt::LeftButton);
    EXPECT_EQ(tab.item->texts()[0].start, 14);

    tab.panel.setFootage({{10, 50}, std::nullopt, 60});
    EXPECT_FALSE(tab.sections().endHereButton()->isEnabled());
}

TEST(TextSections, AnEmptyListShowsTheHintAndAnotherFootagesTitleNoEditor) {
    TextTab tab({});
    auto* hint = tab.sections().findChild<QLabel*>(QStringLiteral("TextHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisibleTo(&tab.panel));
    EXPECT_TRUE(hint->text().endsWith(QStringLiteral("part of the clip.")));
    EXPECT_TRUE(tab.rowNames().isEmpty());
    savePicture(tab.panel, "text-panel-empty.png");
    // The selection is not empty, yet its id matches no title in this list, so there is nothing to
    // edit.
    tab.model.setSelectedTextID(base::Uuid::random());  // a title of other footage
    EXPECT_FALSE(tab.editorShown());

    // Adding also selects the new title in place of the foreign id, which is why the editor
    // appears without a click on the row.
    QTest::mouseClick(tab.sections().addButton(), Qt::LeftButton);
    EXPECT_FALSE(hint->isVisibleTo(&tab.panel));
    EXPECT_EQ(tab.rowNames(), QStringList{"Trail name"});
    EXPECT_TRUE(tab.editorShown());
    QTest::mouseClick(tab.sections().deleteButton(), Qt::LeftButton);
    EXPECT_TRUE(tab.item->texts().empty());
    EXPECT_TRUE(hint->isVisibleTo(&tab.panel));
    EXPECT_FALSE(tab.editorShown());
}

TEST(TextSections, SteppersShowClocksAndTheListResortsAfterAStep) {
    TextTab tab({title("Pass", 12, 17), title("Lake", 12.5, 35)});
    ASSERT_EQ(tab.rowNames(), (QStringList{"Pass", "Lake"}));
    tab.model.setSelectedTextID(tab.item->texts()[0].id);
    auto* starts = tab.sections().findChild<QWidget*>(QStringLiteral("StartsStepper"));
    ASSERT_NE(starts, nullptr);
    // The stepper's two buttons come in the order earlier, later, so index 1 moves the time
    // forward.
    auto* later = starts->findChildren<QToolButton*>().at(1);
    QTest::mouseClick(later, Qt::LeftButton);
    QTest::mouseClick(later, Qt::LeftButton);
    // Two steps of half a second take 12 to 13. The ride keeps its own order, so Pass is still at
    // index 0 there, while the rows are sorted by start and put Lake, at 12.5, first.
    EXPECT_EQ(tab.item->texts()[0].start, 13);
    EXPECT_EQ(starts->findChild<QLabel*>(QStringLiteral("StepperValue"))->text(), QStringLiteral("0:13.0"));
    EXPECT_EQ(tab.rowNames(), (QStringList{"Lake", "Pass"}));
    // Twelve more steps would reach 19, but the start stops at 17 - 0.5 = 16.5, so the title keeps
    // a length of at least half a second.
    for (int i = 0; i < 12; ++i) QTest::mouseClick(later, Qt::LeftButton);
    EXPECT_EQ(tab.item->texts()[0].start, 16.5) << "half a second before the end";
}

// Everything fits the inspector's 300 px: no control reaches past the form's right edge.
TEST(TextSections, FitsTheInspectorsWidth) {
    TextTab tab({title("Passo dello Stelvio, the long way round", 12, 17), title("Lake", 30, 35)});
    // Selecting a title brings out the editor section, so its controls are measured too. The long
    // first title tests the row.
    tab.model.setSelectedTextID(tab.item->texts()[1].id);
    // Lets pending layout events run before anything is measured.
    QTest::qWait(0);
    QWidget* content = tab.panel.form()->widget();
    for (QWidget* child : content->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(content)) continue;
        // A widget's own geometry is relative to its direct parent, so nested controls are mapped
        // to the form's content first.
        const QRect inContent(child->mapTo(content, QPoint(0, 0)), child->size());
        EXPECT_LE(inContent.right(), tab.panel.form()->viewport()->width())
            << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
    // Fitting the form is not enough, as a button could have been squeezed. Each must also be as
    // wide as its label asks for.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(tab.sections().startHereButton()),
                                    static_cast<QAbstractButton*>(tab.sections().endHereButton()),
                                    static_cast<QAbstractButton*>(tab.sections().wholeButton())}) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString() << " is cut";
    }
    savePicture(tab.panel, "text-panel.png");
}

// The ride editor's Text tab: the ride's titles, its In–Out and the editor's playhead, and a click on a title
// away from the playhead moving the playhead half a second into it.
TEST(TextSections, TheRideEditorsTextTabEditsTheRideAndBringsThePlayheadToATitle) {
    DarkLook look;
    testing::ModelFixture fixture;
    auto item = fixture.addRide(120);
    item->setClipStart(30);
    item->setClipEnd(90);
    item->setTexts({title("Pass", 40, 50), title("Blip", 70, 70.4)});
    // Chosen before the view is built, so that the inspector opens with the Text panel as its
    // current one.
    fixture.model.setEditorInspectorTab(EditorInspectorTab::text);
    EditorView view(fixture.model, item, LaunchArguments({"olvara"}));
    view.resize(1100, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* panel = qobject_cast<TextPanel*>(view.inspector()->currentPanel());
    ASSERT_NE(panel, nullptr);
    TextSections& sections = *panel->sections();
    EditorSession& session = view.session();

    // 10 s lies outside both titles, so the click below has to move the playhead.
    session.goTo(10);
    QTest::mouseClick(sections.rows().at(0), Qt::LeftButton, {}, sections.rows().at(0)->rect().center());
    EXPECT_EQ(fixture.model.selectedTextID(), item->texts()[0].id);
    // 40 + 0.5. For Blip, from 70 to 70.4, half a second in would be 70.5 and past its end, so the
    // middle, 70.2, is used.
    EXPECT_DOUBLE_EQ(session.playhead(), 40.5);
    QTest::mouseClick(sections.rows().at(1), Qt::LeftButton, {}, sections.rows().at(1)->rect().center());
    EXPECT_DOUBLE_EQ(session.playhead(), 70.2) << "the middle of a short title";

    QTest::mouseClick(sections.startHereButton(), Qt::LeftButton);
    // The playhead at 70.2 is too close to the end at 70.4, so the start is held at 70.4 - 0.5 and
    // the title grows to half a second.
    EXPECT_DOUBLE_EQ(item->texts()[1].start, 69.9) << "half a second before its end";
    QTest::mouseClick(sections.wholeButton(), Qt::LeftButton);
    // The range from In to Out, not the ride's full 120 s.
    EXPECT_EQ(item->texts()[1].range(), (ClosedRange{30, 90}));

    // The editor's single keys (I sets the In point, Space plays) type into the field instead.
    sections.textField()->setFocus();
    sections.textField()->selectAll();
    QTest::keyClicks(sections.textField(), QStringLiteral("Iron Gate"));
    EXPECT_EQ(item->texts()[1].text, "Iron Gate");
    EXPECT_EQ(item->clipStart(), 30);
    EXPECT_FALSE(session.isPlaying());

    // Past the Out point a new title ends at it, so that it shows.
    session.goTo(118);
    QTest::mouseClick(sections.addButton(), Qt::LeftButton);
    ASSERT_EQ(item->texts().size(), 3u);
    // The playhead is at 118 and the Out point at 90, so the new title of 5 s is placed from 85 to
    // 90.
    EXPECT_EQ(item->texts()[2].range(), (ClosedRange{85, 90}));
    EXPECT_EQ(sections.rows().size(), 3u);
    EXPECT_FALSE(sections.outsideNote()->isVisibleTo(&view));
}

// A selected title wholly outside the clip says so, until it is over the clip again or the clip reaches it.
TEST(TextSections, ATitleOutsideTheClipIsTold) {
    TextTab tab({title("Pass", 12, 17)});
    tab.model.setSelectedTextID(tab.item->texts()[0].id);
    const QLabel* note = tab.sections().outsideNote();
    EXPECT_FALSE(note->isVisibleTo(&tab.panel));

    // Stepped back until it ends at the In point.
    auto* ends = tab.sections().findChild<QWidget*>(QStringLiteral("EndsStepper"));
    auto* starts = tab.sections().findChild<QWidget*>(QStringLiteral("StartsStepper"));
    ASSERT_TRUE(ends && starts);
    // Six half steps take the start from 12 to 9, then fourteen take the end from 17 to 10. The
    // start goes first because the end has to pass 12 on its way.
    for (int i = 0; i < 6; ++i) QTest::mouseClick(starts->findChildren<QToolButton*>().at(0), Qt::LeftButton);
    for (int i = 0; i < 14; ++i) QTest::mouseClick(ends->findChildren<QToolButton*>().at(0), Qt::LeftButton);
    // Ending exactly at the In point counts as outside: the two ranges touch but share no stretch
    // of time.
    ASSERT_EQ(tab.item->texts()[0].range(), (ClosedRange{9, 10}));
    EXPECT_TRUE(note->isVisibleTo(&tab.panel));
    EXPECT_EQ(note->text().toStdString(),
              "This text lies outside the clip (0:10.0\u20130:50.0), so it doesn't show there. \u201cWhole "
              "Clip\u201d puts it over the clip.");
    // A wrapped label's height depends on its width, so the layout is given several passes to
    // settle before the height is compared.
    for (int pass = 0; pass < 4; ++pass) QTest::qWait(0);
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "all its lines";

    // The clip's In point moved over it.
    tab.panel.setFootage({{5, 50}, 20, 60});
    EXPECT_FALSE(note->isVisibleTo(&tab.panel));
    tab.panel.setFootage({{10, 50}, 20, 60});
    EXPECT_TRUE(note->isVisibleTo(&tab.panel));
    QTest::mouseClick(tab.sections().wholeButton(), Qt::LeftButton);
    EXPECT_EQ(tab.item->texts()[0].range(), (ClosedRange{10, 50}));
    EXPECT_FALSE(note->isVisibleTo(&tab.panel));
}

}  // namespace
}  // namespace quarrow::app
