/*
 * Takes photos into the project through the window's file picker and through a drop on its empty
 * workspace. Picked files are copied into the kept folder, with a count in the model and a
 * progress row in the sidebar while that goes on; a dropped file is used where it lies. The picker
 * does not block, so the tests go on working with it after asking for the import, and then wait
 * for the copies on the event loop.
 */
#include "Shell/Views/ContentView.h"

#include "ApplicationModel/PhotoItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/RideList.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::waitFor;

// The commands are declared above the window that is built from them, so they outlive it.
struct Window : testing::ModelFixture {
    MenuCommands commands;
    ContentView window{model, commands, scheduler};

    Window() {
        Colors::useDarkLook();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // False as well when the window has no sidebar, so a false answer says something only next to
    // a true one, as in the first test.
    bool sidebarShows(SidebarRow::Kind kind) const {
        auto* sidebar = window.findChild<RideList*>();
        return sidebar && sidebar->rows().find([&](const SidebarRow& row) { return row.kind == kind; }).isValid();
    }
};

TEST(PhotosPicker, PicksSeveralPhotosAndVideosInThePicturesFolderAndCopiesThemWithProgress) {
    Window w;
    const fs::path pictures = fs::path(std::getenv("HOME")) / "Pictures";
    fs::create_directories(pictures);
    const fs::path canon = pictures / "Canon_40D.jpg";
    const fs::path portrait = pictures / "portrait_6.jpg";
    // Overwriting lets the test run again in a home folder that still holds the files of an
    // earlier run.
    fs::copy_file(quarrow::testing::sharedFixture("photos/Canon_40D.jpg"), canon, fs::copy_options::overwrite_existing);
    fs::copy_file(quarrow::testing::sharedFixture("photos/portrait_6.jpg"), portrait,
                  fs::copy_options::overwrite_existing);

    w.commands.importFromPhotos();
    QFileDialog* picker = w.window.fileChooser(ImportKind::photos);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(fs::path(picker->directory().absolutePath().toStdString()), pictures);
    ASSERT_EQ(picker->nameFilters().size(), 3);
    EXPECT_TRUE(picker->nameFilters().front().startsWith(QStringLiteral("Photos and videos (*.jpg *.JPG")));
    w.commands.importFromPhotos();
    EXPECT_EQ(w.window.fileChooser(ImportKind::photos), picker) << "asked again, the same picker";

    // Both picked in the list, as a person does, once the folder has been read.
    auto* files = picker->findChild<QFileSystemModel*>();
    // The name is the one Qt gives the list in its own dialog. A native dialog has no such child,
    // and the assertion below would stop the test.
    auto* list = picker->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(files && list);
    const QModelIndex folder = files->index(QString::fromStdString(pictures.string()));
    // The file system model reads folders in the background, so the rows come in later. The folder
    // must hold nothing else that the picker lists, or the count never is two.
    ASSERT_TRUE(waitFor([&] { return files->rowCount(folder) == 2; }));
    // Selecting without clearing adds each file to the selection, so the second does not replace
    // the first.
    for (const auto& file : {canon, portrait})
        list->selectionModel()->select(files->index(QString::fromStdString(file.string())),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(picker->selectedFiles().size(), 2);
    // The call is virtual, so the file dialog's own accept still runs and reports the picked
    // files.
    static_cast<QDialog*>(picker)->accept();  // the dialog's own accept is protected
    // Counted from the pick on, and shown in the sidebar while the copies run.
    EXPECT_EQ(w.model.photosCopying(), 2);
    EXPECT_TRUE(w.sidebarShows(SidebarRow::Kind::photosProgress));
    ASSERT_TRUE(waitFor([&] { return w.model.photos().size() == 2 && w.model.importing() == 0; }));
    EXPECT_EQ(w.model.photosCopying(), 0);
    EXPECT_FALSE(w.sidebarShows(SidebarRow::Kind::photosProgress));
    const fs::path kept = MediaLibrary::photosCopiesFolder();
    // Only the folder is compared, as either photo may come first; the names are checked below.
    EXPECT_EQ(w.model.photos()[0]->photo()->url().parent_path(), kept);
    EXPECT_TRUE(fs::exists(kept / "Canon_40D.jpg") && fs::exists(kept / "portrait_6.jpg"));
    EXPECT_TRUE(fs::exists(canon) && fs::exists(portrait)) << "the picked files stay where they are";
    EXPECT_EQ(w.model.errorMessage(), std::nullopt);
}

TEST(PhotosPicker, ACancelledPickChangesNothing) {
    Window w;
    w.commands.importFromPhotos();
    QFileDialog* picker = w.window.fileChooser(ImportKind::photos);
    ASSERT_TRUE(picker);
    // Dismisses the dialog without a choice, so no count may start and no progress row may appear.
    picker->reject();
    EXPECT_EQ(w.model.photosCopying(), 0);
    EXPECT_FALSE(w.sidebarShows(SidebarRow::Kind::photosProgress));
    EXPECT_TRUE(w.model.photos().empty());
}

TEST(EmptyState, TakesDroppedFilesAsTheSidebarDoes) {
    // Its text says "Drop GoPro clips …": it is a drop target too.
    Window w;
    QWidget* empty = w.window.workspace();
    ASSERT_TRUE(empty);
    QMimeData data;
    const fs::path photo = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(photo.string()))});
    const QPoint centre = empty->rect().center();
    // The position is in the coordinates of the workspace, since the event goes straight to that
    // widget and not through the window.
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(empty, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(empty, &drop);
    ASSERT_TRUE(waitFor([&] { return w.model.photos().size() == 1 && w.model.importing() == 0; }));
    // The path is that of the fixture itself: unlike a picked photo, a dropped one is not copied.
    EXPECT_EQ(w.model.photos()[0]->photo()->url(), photo);
}

}  // namespace
}  // namespace quarrow::app
