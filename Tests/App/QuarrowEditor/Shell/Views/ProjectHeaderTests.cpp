/*
 * Works the project header as a person would: it edits the project's name, reads the status line,
 * opens the menu and answers the question about copying media. A finished edit of the name renames
 * the project and writes it to disk, so the tests count the rename signals and wait for the
 * project's address to change. Edits of a ride reach the header only after a pause, which the
 * tests pass by advancing the fixture's scheduler. Each fixture has a projects folder of its own
 * and a second field to take the focus.
 */
#include "Shell/Views/ProjectHeader.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/RideItem.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/Views/ProjectNameField.h"
#include "Support/Contrast.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Alert.h"
#include "Support/Views/Colors.h"
#include "Support/Views/ElidedLabel.h"
#include "Support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace quarrow::app {
namespace {

using testing::waitFor;
using Path = std::filesystem::path;

// The header in a window beside another text field that can take the focus, as the sidebar's search and
// the workspaces' fields do.
struct HeaderFixture : testing::ModelFixture {
    // A projects folder of its own: a project an earlier test saved under the same name is not this one's.
    quarrow::testing::ScratchDirectory projects;
    // Owns the header and the other field as its children. It is declared after the projects
    // folder, so the widgets are gone before the folder is removed.
    QWidget window;
    ProjectHeader* header = new ProjectHeader(model, &window);
    QLineEdit* elsewhere = new QLineEdit(&window);
    // Counts renames that are started, not those that are finished, so a second attempt shows even
    // if it changes nothing.
    QSignalSpy renames{header->nameField(), &ProjectNameField::renameStarted};

    HeaderFixture() {
        model.settings().setProjectsFolder(projects.path());
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(header);
        layout->addWidget(elsewhere);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // A field can hold the focus only in the active window, and the tests depend on the focus
        // coming and going.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QLineEdit* field() const { return header->nameField()->findChild<QLineEdit*>(); }
    ElidedLabel* name() const { return header->nameField()->findChild<ElidedLabel*>(); }

    /// Clicks the name and waits until the field has the focus with the name selected, as a person sees it.
    void startEditing() {
        QTest::mouseClick(name(), Qt::LeftButton);
        // A failed assertion in here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(header->nameField()->isEditing());
        ASSERT_TRUE(waitFor([&] { return field()->hasFocus(); }));
        // With the whole name selected, the first key typed replaces it instead of adding to it.
        ASSERT_EQ(field()->selectedText(), field()->text());
    }
    // A project lies in a folder of its own name: Trip is kept as Trip/Trip.json in the projects
    // folder.
    Path projectsFile(const std::string& name) const {
        return model.settings().projectsFolder() / name / (name + ".json");
    }
};

TEST(ProjectNameField, ReturnRenamesOnceAndTheFocusLossAfterItDoesNothing) {
    HeaderFixture f;
    f.startEditing();
    QTest::keyClicks(f.field(), "Trip");
    QTest::keyClick(f.field(), Qt::Key_Return);
    EXPECT_FALSE(f.header->nameField()->isEditing());
    // Losing the focus is enough to rename, as the next test shows. Here Return has already ended
    // the edit, so the count must stay at one.
    f.elsewhere->setFocus();
    // The project had no file before: renaming it saves it for the first time, and that is when it
    // gets an address.
    ASSERT_TRUE(waitFor([&] { return f.model.projectURL().has_value(); }));
    EXPECT_EQ(f.renames.count(), 1);
    EXPECT_EQ(f.model.projectURL(), f.projectsFile("Trip"));
    EXPECT_TRUE(waitFor([&] { return f.name()->text() == "Trip"; }));
}

TEST(ProjectNameField, ClickingElsewhereRenamesAsReturnDoes) {
    HeaderFixture f;
    // Saved first, so this rename takes a project that already has a file from Trip to Alps.
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(f.projectsFile("Trip")));
    f.startEditing();
    QTest::keyClicks(f.field(), "Alps");
    QTest::mouseClick(f.elsewhere, Qt::LeftButton);
    EXPECT_FALSE(f.header->nameField()->isEditing());
    EXPECT_EQ(f.renames.count(), 1);
    ASSERT_TRUE(waitFor([&] { return f.model.projectURL() == f.projectsFile("Alps"); }));
    // Counted again, since a second rename could have started while the first was being carried
    // out.
    EXPECT_EQ(f.renames.count(), 1);
}

TEST(ProjectNameField, EscapeDropsTheEditAndIsNoWindowShortcut) {
    HeaderFixture f;
    int windowEscapes = 0;
    auto* escape = new QAction(&f.window);
    // Qt offers a key to the focused widget before it looks for shortcuts. Unless the field claims
    // Escape there, this action fires and the count becomes one.
    escape->setShortcut(Qt::Key_Escape);
    QObject::connect(escape, &QAction::triggered, [&] { ++windowEscapes; });
    f.window.addAction(escape);

    f.startEditing();
    QTest::keyClicks(f.field(), "Alps");
    QTest::keyClick(f.field(), Qt::Key_Escape);
    EXPECT_FALSE(f.header->nameField()->isEditing());
    // Moving the focus away and running the loop gives an edit that is only hidden, not dropped,
    // the chance to rename after all.
    f.elsewhere->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.renames.count(), 0);
    EXPECT_EQ(windowEscapes, 0);
    EXPECT_EQ(f.model.projectURL(), std::nullopt);
    EXPECT_EQ(f.name()->text(), "Untitled Project");
}

TEST(ProjectNameField, AnotherProjectDropsTheEditInProgress) {
    HeaderFixture f;
    f.startEditing();
    QTest::keyClicks(f.field(), "Alps");
    // Saving under another name changes the project under the open editor. Were the edit kept,
    // Alps would be given to a project it was not typed for.
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(f.projectsFile("Other")));
    EXPECT_FALSE(f.header->nameField()->isEditing());
    // This click would rename if the edit were still going on.
    QTest::mouseClick(f.elsewhere, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(f.renames.count(), 0);
    EXPECT_EQ(f.model.projectURL(), f.projectsFile("Other"));
}

TEST(ProjectNameField, RenameProjectStartsEditingAndAnswersTheRequest) {
    HeaderFixture f;
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(f.projectsFile("Trip")));
    f.model.setRenamingProject(true);
    // The flag is a request: the header takes it back as soon as it starts editing, so a later
    // request is again a change from false to true.
    EXPECT_FALSE(f.model.renamingProject());
    EXPECT_TRUE(f.header->nameField()->isEditing());
    ASSERT_TRUE(waitFor([&] { return f.field()->hasFocus(); }));
    EXPECT_EQ(f.field()->text(), "Trip");
}

// A rename writes the project, edits not yet saved included: the header says so while the name is edited,
// however the edit was started, and the project menu's entry says it too.
TEST(ProjectNameField, SaysThatRenamingSavesTheProjectWhileTheNameIsEdited) {
    struct Row {
        const char* name;
        bool saved;
        std::function<void(HeaderFixture&)> start;
    };
    const std::vector<Row> rows = {
        {"a click on the name of an unsaved project", false, [](HeaderFixture& f) { f.startEditing(); }},
        {"Rename Project… of a saved one", true, [](HeaderFixture& f) { f.model.setRenamingProject(true); }},
    };
    const QString note = QStringLiteral("Saves the project under its new name");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HeaderFixture f;
        // The saved project also gets an edit, so the line before the rename does not simply say
        // that all is saved.
        if (row.saved) {
            ASSERT_TRUE(ProjectSession::of(f.model).saveProject(f.projectsFile("Trip")));
            f.addRide(60);  // an edit the rename saves
        }
        // The label may follow the header's state with a delay. Reading it only once both agree
        // keeps an outdated text out of the comparison after Escape.
        ASSERT_TRUE(waitFor(
            [&] { return f.header->statusLabel()->text() == QString::fromStdString(f.header->state().status); }));
        const QString standing = f.header->statusLabel()->text();
        ASSERT_NE(standing, note);

        row.start(f);
        ASSERT_TRUE(f.header->nameField()->isEditing());
        // Read without a wait: the note has to be there as soon as the editing starts.
        EXPECT_EQ(f.header->statusLabel()->text(), note);
        EXPECT_TRUE(f.header->statusLabel()->isVisible());
        EXPECT_EQ(f.field()->toolTip(), note);

        QTest::keyClick(f.field(), Qt::Key_Escape);
        EXPECT_EQ(f.header->statusLabel()->text(), standing) << "the line tells how the project stands again";
    }

    HeaderFixture f;
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(f.projectsFile("Trip")));
    QMenu* menu = f.header->projectMenu();
    // Emits the signal that comes before a menu is shown, so the entries are brought up to date
    // without opening the menu.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QAction* rename = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Rename Project…") rename = action;
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->toolTip(), note);
}

TEST(ProjectHeader, FollowsAnEditOfAnItemOnceEditsRest) {
    HeaderFixture f;
    const auto ride = f.addRide();
    ASSERT_TRUE(ProjectSession::of(f.model).saveProject(f.projectsFile("Trip")));
    auto* save = f.header->saveButton();
    ASSERT_TRUE(waitFor([&] { return f.header->state().status.starts_with("Saved"); }));
    EXPECT_FALSE(save->isVisible());

    // Only the item changes: the model's own fields stay as they were.
    ride->setClipEnd(12);
    // The second edit starts the pause anew. Another 0.2 makes 0.4 since the first edit but only
    // 0.2 since the last, so the button stays hidden; 0.11 more makes 0.31, and it appears.
    f.scheduler.advance(0.2);
    ride->setClipEnd(11);
    f.scheduler.advance(0.2);
    // Runs whatever is already queued, so a button that came too early would be seen by the check
    // below.
    QApplication::processEvents();
    EXPECT_FALSE(save->isVisible()) << "edits still going on";
    f.scheduler.advance(0.11);
    ASSERT_TRUE(waitFor([&] { return save->isVisible(); }));
    EXPECT_TRUE(f.header->state().editedDot);
    EXPECT_EQ(f.header->state().status, "Edited · not saved");

    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !save->isVisible(); }));
    EXPECT_FALSE(ProjectSession::of(f.model).isEdited());
}

TEST(ProjectHeader, AnalyzingAllRidesAsksForTheEngineSheetWithEveryRide) {
    HeaderFixture f;
    const auto first = f.addRide();
    const auto second = f.addRide();
    QMenu* menu = f.header->projectMenu();
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(menu->toolTipsVisible());
    QAction* analyze = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Analyze Engine Sound of All Rides…")) analyze = action;
    ASSERT_NE(analyze, nullptr);
    EXPECT_TRUE(analyze->isEnabled());
    EXPECT_TRUE(analyze->toolTip().isEmpty() || analyze->toolTip() != QStringLiteral("Not available yet"));
    analyze->trigger();
    ASSERT_TRUE(f.model.engineSheet());
    // The order counts as well: the sheet gets the rides as they were added.
    EXPECT_EQ(f.model.engineSheet()->rides, (std::vector{first->id(), second->id()}));
}

TEST(ProjectHeader, ItsLinesStayReadableOnTheBox) {
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(Colors::darkPalette());
    {
        // Lives in a block of its own, so the window is gone before the palette changes back.
        HeaderFixture f;
        f.addRide();
        ASSERT_TRUE(ProjectSession::of(f.model).saveProject(f.projectsFile("Trip")));
        ASSERT_TRUE(waitFor([&] { return f.header->state().status.starts_with("Saved"); }));
        // The box's fill, in the padding left of the symbol.
        const QImage picture = f.header->grab().toImage();
        // A pixel of the grabbed picture, 14 from the left at half the height. The assertion below
        // makes sure that it shows the box and not the bare window, or the contrasts would be
        // measured against the wrong colour.
        const QColor box = picture.pixelColor(14, picture.height() / 2);
        ASSERT_NE(box, f.window.palette().color(QPalette::Window));
        // The text colour is laid over the box first, because a translucent colour has a contrast
        // only once it is mixed with what lies beneath it.
        const auto contrast = [&](const QWidget* line) {
            return testing::contrastRatio(testing::over(line->palette().color(QPalette::WindowText), box), box);
        };
        const auto lines = f.header->findChildren<ElidedLabel*>();
        // Looks at the texts when it is called, so the same labels can be searched for Saved and,
        // after the edit, for Edited. Null if no line begins that way.
        const auto line = [&](const QString& startingWith) -> ElidedLabel* {
            for (auto* label : lines)
                if (label->text().startsWith(startingWith)) return label;
            return nullptr;
        };
        ASSERT_NE(line("Saved"), nullptr);
        EXPECT_GE(contrast(line("Saved")), 4.5);
        ASSERT_NE(line("/"), nullptr);        // the folder, a scratch one outside the home
        EXPECT_GE(contrast(line("/")), 3.0);  // a file line, tertiary

        f.model.rides().front()->setClipEnd(12);
        // Long enough for the pause after an edit to be over; the line itself may still change a
        // little later, hence the wait.
        f.scheduler.advance(0.3);
        ASSERT_TRUE(waitFor([&] { return line("Edited") != nullptr; }));
        EXPECT_GE(contrast(line("Edited")), 4.5);
    }
    QApplication::setPalette(before);
}

TEST(ProjectHeader, TheCopyQuestionCannotCopyWithoutRoomAndClearsItsRequest) {
    HeaderFixture f;
    // The last number, 1,000, falls far short of the 5,000,000 before it, so Copy is disabled and
    // the text speaks of too little space.
    f.model.setCopyMediaPrompt(MediaSummary{{"/card/a.mp4"}, {}, 5'000'000, 5'000'000, 1'000});
    Alert* alert = f.window.findChild<Alert*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), "Copy Media into Project?");
    EXPECT_EQ(alert->printedTitles(), (QStringList{"Copy", "Cancel"}));
    EXPECT_FALSE(alert->buttonAt(0)->isEnabled());
    EXPECT_TRUE(alert->informativeText().contains("Not enough space"));

    QTest::keyClick(alert, Qt::Key_Escape);
    // Escape counts as Cancel and has to clear the request too, or the model would go on asking a
    // question that has been answered.
    EXPECT_EQ(f.model.copyMediaPrompt(), std::nullopt);
    // The alert is not deleted while it handles the key but some time later, so its end is waited
    // for.
    EXPECT_TRUE(waitFor([&] { return f.window.findChild<Alert*>() == nullptr; }));
}

}  // namespace
}  // namespace quarrow::app
