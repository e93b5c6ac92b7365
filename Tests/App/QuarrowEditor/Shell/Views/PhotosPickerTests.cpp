#include "Shell/Views/ContentView.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/RideList.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"
#include "Support/WaitFor.h"

#include <QApplication>
#include <QFileDialog>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using testing::waitFor;

struct Window : testing::ModelFixture {
    MenuCommands commands;
    ContentView window{model, commands, scheduler};

    Window() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(Colors::darkPalette());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    bool sidebarShows(SidebarRow::Kind kind) const {
        const auto* sidebar = window.findChild<RideList*>();
        return sidebar && sidebar->rows().find([&](const SidebarRow& row) { return row.kind == kind; }).isValid();
    }
};

TEST(PhotosPicker, PicksSeveralPhotosAndVideosInThePicturesFolderAndCopiesThemWithProgress) {
    Window w;
    const fs::path pictures = fs::path(std::getenv("HOME")) / "Pictures";
    fs::create_directories(pictures);
    const fs::path canon = pictures / "Canon_40D.jpg";
    const fs::path portrait = pictures / "portrait_6.jpg";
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

    picker->selectFile(QStringLiteral("\"Canon_40D.jpg\" \"portrait_6.jpg\""));
    ASSERT_EQ(picker->selectedFiles().size(), 2);
    static_cast<QDialog*>(picker)->accept();  // the dialog's own accept is protected
    // Counted from the pick on, and shown in the sidebar while the copies run.
    EXPECT_EQ(w.model.photosCopying(), 2);
    EXPECT_TRUE(w.sidebarShows(SidebarRow::Kind::photosProgress));
    ASSERT_TRUE(waitFor([&] { return w.model.photos().size() == 2 && w.model.importing() == 0; }));
    EXPECT_EQ(w.model.photosCopying(), 0);
    EXPECT_FALSE(w.sidebarShows(SidebarRow::Kind::photosProgress));
    const fs::path folder = AppModel::photosCopiesFolder();
    EXPECT_EQ(w.model.photos()[0]->photo()->url().parent_path(), folder);
    EXPECT_TRUE(fs::exists(folder / "Canon_40D.jpg") && fs::exists(folder / "portrait_6.jpg"));
    EXPECT_TRUE(fs::exists(canon) && fs::exists(portrait)) << "the picked files stay where they are";
    EXPECT_EQ(w.model.errorMessage(), std::nullopt);
}

TEST(PhotosPicker, ACancelledPickChangesNothing) {
    Window w;
    w.commands.importFromPhotos();
    QFileDialog* picker = w.window.fileChooser(ImportKind::photos);
    ASSERT_TRUE(picker);
    picker->reject();
    EXPECT_EQ(w.model.photosCopying(), 0);
    EXPECT_FALSE(w.sidebarShows(SidebarRow::Kind::photosProgress));
    EXPECT_TRUE(w.model.photos().empty());
}

}  // namespace
}  // namespace quarrow::app
