/*
 * Drives the save sheet with simulated keys and clicks and checks the outcome in the model and on
 * disk. Each test builds a SheetFixture, whose presenter ties the sheet to the model's saveSheet
 * field: setting a request brings the sheet up, and clearing it takes the sheet down. Files
 * waiting for import are set before the request. The fixture's finders look inside the sheet, so
 * they can be used only while one is presented.
 */
#include "Shell/Views/SaveProjectSheet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "ApplicationModel/PhotoItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/ProjectSession.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/Views/SheetPresenter.h"
#include "Support/WaitFor.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace quarrow::app {
namespace {

using testing::waitFor;
using Path = std::filesystem::path;

// The sheet presented on the model's request, as the main window presents it.
struct SheetFixture : testing::ModelFixture {
    // The members are destroyed before the ModelFixture base, so the window goes while the model
    // handed to its sheets still exists.
    QWidget window;
    SheetPresenter* presenter;
    quarrow::testing::ScratchDirectory projects;  // of its own: a name another test saved is not taken here

    SheetFixture() {
        // Comes before any request, so the sheet's saves and projectsFile() both land in the
        // scratch directory.
        model.settings().setProjectsFolder(projects.path());
        window.resize(800, 600);
        window.show();
        // The factory captures this and passes &window on, so a fixture has to stay at its
        // address: the tests keep it as a local and never copy it.
        presenter = presentSheet(
            &model, AppModel::Field::saveSheet, &AppModel::saveSheet, &AppModel::setSaveSheet,
            [this](const SaveSheetRequest& request) { return new SaveProjectSheet(model, request, &window); }, &window);
    }

    // Null while nothing is presented. Tests ask again after each step that may close the sheet
    // instead of keeping the pointer.
    SaveProjectSheet* sheet() const { return qobject_cast<SaveProjectSheet*>(presenter->sheet()); }
    // Finds the field by type alone, so a second line edit added to the sheet could be returned
    // instead.
    QLineEdit* name() const { return sheet()->findChild<QLineEdit*>(); }
    // The match is on the exact title, and null is a useful answer: it tells whether the sheet
    // currently offers "Save" or "Replace".
    QPushButton* button(const QString& title) const {
        for (auto* button : sheet()->findChildren<QPushButton*>())
            if (button->text() == title) return button;
        return nullptr;
    }
    // isVisibleTo() asks whether the label is hidden within the sheet, whether or not the sheet
    // itself is on screen.
    bool warns() const {
        for (auto* label : sheet()->findChildren<QLabel*>())
            if (label->text().startsWith("A project with this name")) return label->isVisibleTo(sheet());
        return false;
    }
    // Selecting everything first makes the keys replace the old name. Tests that call
    // QTest::keyClicks directly append instead: "Alps" and then " 2" gives "Alps 2".
    void type(const QString& text) {
        name()->selectAll();
        QTest::keyClicks(name(), text);
    }
    // A project is a folder holding a file of the same name: "Trip" gives Trip/Trip.json under the
    // projects folder.
    Path projectsFile(const std::string& name) const {
        return model.settings().projectsFolder() / name / (name + ".json");
    }
};

TEST(SaveProjectSheet, OpensOnTheRequestAndASaveClosesItAndClearsIt) {
    SheetFixture f;
    f.model.setSaveSheet(SaveSheetRequest::save());
    ASSERT_NE(f.sheet(), nullptr);
    EXPECT_TRUE(f.sheet()->isVisible());
    EXPECT_EQ(f.name()->text(), "Untitled Project");

    f.type("Trip");
    // The checks below follow without waiting, so the save, the clearing of the request and the
    // closing must all happen within this key press.
    QTest::keyClick(f.name(), Qt::Key_Return);
    EXPECT_EQ(f.model.projectURL(), f.projectsFile("Trip"));
    EXPECT_TRUE(std::filesystem::exists(f.projectsFile("Trip")));
    EXPECT_EQ(f.model.saveSheet(), std::nullopt);
    EXPECT_EQ(f.presenter->sheet(), nullptr);
}

TEST(SaveProjectSheet, ABlankNameCannotBeSaved) {
    SheetFixture f;
    f.model.setSaveSheet(SaveSheetRequest::save());
    // Spaces rather than an empty string: a check for emptiness alone would let this name through.
    f.type("   ");
    EXPECT_FALSE(f.button("Save")->isEnabled());
    // Return must not get round the disabled button.
    QTest::keyClick(f.name(), Qt::Key_Return);
    EXPECT_NE(f.sheet(), nullptr);
    EXPECT_EQ(f.model.projectURL(), std::nullopt);
}

TEST(SaveProjectSheet, TheWarningAndTheButtonFollowTheTypedName) {
    SheetFixture f;
    std::filesystem::create_directories(f.projectsFile("Alps").parent_path());
    // These two bytes are the size checked after Return, which shows that the file was not
    // overwritten.
    base::writeFileAtomically(f.projectsFile("Alps"), "{}");
    f.model.setSaveSheet(SaveSheetRequest::save());
    f.type("Alps");
    EXPECT_TRUE(f.warns());
    ASSERT_NE(f.button("Replace"), nullptr);
    // Replacing another project is clicked: Return leaves it alone.
    EXPECT_FALSE(f.button("Replace")->isDefault());
    QTest::keyClick(f.name(), Qt::Key_Return);
    EXPECT_EQ(f.model.projectURL(), std::nullopt);
    EXPECT_EQ(std::filesystem::file_size(f.projectsFile("Alps")), 2u);
    QTest::keyClicks(f.name(), " 2");
    EXPECT_FALSE(f.warns());
    ASSERT_NE(f.button("Save"), nullptr);
    EXPECT_TRUE(f.button("Save")->isDefault());
}

// A project another editor holds was offered for replacing, and refused only once Replace was pressed, in an
// alert that said "Couldn't save" in its title and again in its text.
TEST(SaveProjectSheet, AProjectOpenElsewhereIsRefusedBeforeSaveIsPressed) {
    SheetFixture f;
    // Held by pointer so that the test can end this second editor midway and release the project.
    auto other = std::make_unique<testing::ModelFixture>();
    ASSERT_TRUE(ProjectSession::of(other->model).saveProject(f.projectsFile("Alps")));
    f.model.setSaveSheet(SaveSheetRequest::save());

    f.type("Alps");
    EXPECT_EQ(f.button("Replace"), nullptr);
    QPushButton* save = f.button("Save");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    // Looked up by object name, since the wording is what is being checked.
    auto* note = f.sheet()->findChild<QLabel*>("SaveSheetWarning");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(f.sheet()));
    // The escapes are Unicode's directional isolates; they keep a right-to-left name from
    // reordering the sentence around it.
    EXPECT_THAT(note->text().toStdString(), ::testing::HasSubstr("\u2068Alps\u2069 is open in another window."));
    QTest::keyClick(f.name(), Qt::Key_Return);
    EXPECT_EQ(f.model.errorMessage(), std::nullopt) << "nothing was tried";
    EXPECT_NE(f.sheet(), nullptr);

    // Another name is free; back on the held one, it is refused again.
    QTest::keyClicks(f.name(), " 2");
    EXPECT_TRUE(f.button("Save")->isEnabled());
    EXPECT_FALSE(f.warns());
    f.type("Alps");
    EXPECT_FALSE(f.button("Save")->isEnabled());

    // Saved over it all the same (the keys of the window), the alert says what failed once.
    EXPECT_FALSE(ProjectSession::of(f.model).saveProject(f.projectsFile("Alps")));
    EXPECT_EQ(f.model.errorTitle(), "Couldn't save");
    EXPECT_THAT(f.model.errorMessage().value_or(""),
                ::testing::StartsWith("\u2068Alps\u2069 is open in another window."));
    f.model.setErrorMessage(std::nullopt);

    // Once that editor has let it go, it is an ordinary project to replace.
    other.reset();
    // The field already reads "Alps"; typing it again passes through "A", "Al" and "Alp", so the
    // sheet judges the name afresh after the release.
    f.type("Alps");
    EXPECT_TRUE(f.warns());
    ASSERT_NE(f.button("Replace"), nullptr);
    EXPECT_TRUE(f.button("Replace")->isEnabled());
}

TEST(SaveProjectSheet, AFailedSaveLeavesTheSheetAsItWas) {
    SheetFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    // A regular file used as the location makes the save fail, because no project folder can be
    // created beneath it.
    base::writeFileAtomically(scratch / "file", "not a folder");
    f.model.setSaveSheet(SaveSheetRequest::save());
    f.type("Trip");
    f.sheet()->setLocation(scratch / "file");
    QTest::mouseClick(f.button("Save"), Qt::LeftButton);
    EXPECT_THAT(f.model.errorMessage().value_or(""), ::testing::StartsWith("Couldn't save: "));
    ASSERT_NE(f.sheet(), nullptr);
    EXPECT_TRUE(f.sheet()->isVisible());
    EXPECT_EQ(f.name()->text(), "Trip");
    // The request must survive the failure, since clearing it would close the sheet and lose the
    // typed name.
    EXPECT_EQ(f.model.saveSheet(), SaveSheetRequest::save());
}

TEST(SaveProjectSheet, TheFolderChooserOpensOverTheSheetAndMovesTheTarget) {
    SheetFixture f;
    const quarrow::testing::ScratchDirectory scratch;
    std::filesystem::create_directories(scratch / "Rides");
    std::filesystem::create_directories(f.model.settings().projectsFolder());
    f.model.setSaveSheet(SaveSheetRequest::save());
    f.type("Trip");
    QTest::mouseClick(f.button("Choose…"), Qt::LeftButton);
    // The click has returned with the chooser still open, so the sheet must open it without
    // blocking.
    QFileDialog* chooser = f.sheet()->folderChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->parentWidget(), f.sheet());
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(chooser->directory().absolutePath().toStdString(), f.model.settings().projectsFolder().string());

    chooser->setDirectory(QString::fromStdString((scratch / "Rides").string()));
    // QFileDialog makes accept() protected; through QDialog it is public, and the virtual call
    // still reaches the file dialog's own version.
    static_cast<QDialog*>(chooser)->accept();  // as the dialog's Choose button does
    EXPECT_EQ(f.sheet()->form().location, scratch / "Rides");
    QTest::mouseClick(f.button("Save"), Qt::LeftButton);
    // The chosen folder is the parent: the project gets its own Trip folder inside Rides.
    EXPECT_EQ(f.model.projectURL(), scratch / "Rides" / "Trip" / "Trip.json");

    SCOPED_TRACE("a cancelled choice changes nothing");
    f.model.setSaveSheet(SaveSheetRequest::saveAs());
    // Read from the form rather than spelled out, so the check holds whatever folder Save As
    // proposes.
    const Path proposed = f.sheet()->form().location;
    QTest::mouseClick(f.button("Choose…"), Qt::LeftButton);
    f.sheet()->folderChooser()->reject();
    EXPECT_EQ(f.sheet()->form().location, proposed);
}

TEST(SaveProjectSheet, EscapeBeforeAnImportDropsTheWaitingFiles) {
    SheetFixture f;
    f.model.setPendingImport(std::vector<Path>{quarrow::testing::sharedFixture("photos/Canon_40D.jpg")});
    f.model.setSaveSheet(SaveSheetRequest::beforeImport(1));
    QTest::keyClick(f.name(), Qt::Key_Escape);
    EXPECT_EQ(f.model.saveSheet(), std::nullopt);
    EXPECT_EQ(f.model.pendingImport(), std::nullopt);
    // Gives work left with the scheduler a chance to run; otherwise an import merely put off would
    // pass as dropped.
    f.scheduler.advance(1);
    EXPECT_EQ(f.model.importing(), 0);
    EXPECT_EQ(f.model.projectURL(), std::nullopt);
}

TEST(SaveProjectSheet, DontCopyImportsTheFilesWhereTheyAre) {
    SheetFixture f;
    const Path photo = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    f.model.setPendingImport(std::vector<Path>{photo});
    f.model.setSaveSheet(SaveSheetRequest::beforeImport(1));
    QTest::mouseClick(f.button("Don't Copy"), Qt::LeftButton);
    EXPECT_EQ(f.model.saveSheet(), std::nullopt);
    f.scheduler.advance(0);
    // The import finishes later, so wait for both: the photo listed and no import still counted.
    ASSERT_TRUE(waitFor([&] { return f.model.photos().size() == 1 && f.model.importing() == 0; }));
    // The photo keeps its original path, which shows that nothing was copied.
    EXPECT_EQ(f.model.photos().front()->photo()->url(), photo);
    EXPECT_EQ(f.model.projectURL(), std::nullopt);
}

TEST(SaveProjectSheet, ClosedByTheModelItRunsNoCancelPath) {
    SheetFixture f;
    f.model.setPendingImport(std::vector<Path>{quarrow::testing::sharedFixture("photos/Canon_40D.jpg")});
    f.model.setSaveSheet(SaveSheetRequest::beforeImport(1));
    ASSERT_NE(f.sheet(), nullptr);
    // Clears the request directly, as opposed to pressing Escape, which also drops the waiting
    // files. Here they must remain for whoever closed the sheet.
    f.model.setSaveSheet(std::nullopt);
    EXPECT_EQ(f.presenter->sheet(), nullptr);
    EXPECT_TRUE(f.model.pendingImport().has_value());
}

}  // namespace
}  // namespace quarrow::app
