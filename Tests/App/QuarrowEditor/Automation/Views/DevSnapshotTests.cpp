#include "Automation/Views/DevSnapshot.h"

#include "Support/Fixtures.h"
#include "Support/Views/PlayerView.h"

#include <QDialog>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;

/// The main window and the settings window, each maybe shown, and sheets over the main window.
struct Windows {
    std::unique_ptr<QWidget> main = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> settings = std::make_unique<QWidget>();
    Windows() {
        main->resize(400, 300);
        settings->resize(220, 180);
    }
    QDialog* sheet(QWidget* over, Qt::WindowModality modality, bool shown = true) {
        auto* dialog = new QDialog(over);
        dialog->setWindowModality(modality);
        dialog->resize(over->width() - 40, over->height() - 40);
        if (shown) dialog->show();
        return dialog;
    }
};

TEST(DevSnapshot, DrawsTheFirstVisibleWindowOrItsInnermostSheet) {
    enum class Expected { main, settings, sheet, innerSheet, none };
    struct Row {
        const char* name;
        bool mainShown;
        bool settingsShown;
        int sheets;  // window-modal sheets shown, each over the one before
        Expected expected;
        bool applicationModal = false;  // a dialog over the main window that is no sheet
        bool hiddenSheet = false;       // a sheet made but not shown
    };
    const Row rows[] = {
        {"the main window", true, true, 0, Expected::main},
        {"a sheet over it", true, false, 1, Expected::sheet},
        {"a sheet over the sheet", true, false, 2, Expected::innerSheet},
        {"an application-modal dialog is no sheet", true, false, 0, Expected::main, true},
        {"a hidden sheet", true, false, 0, Expected::main, false, true},
        {"the main window hidden", false, true, 0, Expected::settings},
        {"nothing shown", false, false, 0, Expected::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Windows w;
        if (row.mainShown) w.main->show();
        if (row.settingsShown) w.settings->show();
        QWidget* sheet = nullptr;
        QWidget* inner = nullptr;
        if (row.sheets >= 1) sheet = w.sheet(w.main.get(), Qt::WindowModal);
        if (row.sheets >= 2) inner = w.sheet(sheet, Qt::WindowModal);
        if (row.applicationModal) w.sheet(w.main.get(), Qt::ApplicationModal);
        if (row.hiddenSheet) w.sheet(w.main.get(), Qt::WindowModal, false);

        const QWidget* expected = nullptr;
        switch (row.expected) {
        case Expected::main:
            expected = w.main.get();
            break;
        case Expected::settings:
            expected = w.settings.get();
            break;
        case Expected::sheet:
            expected = sheet;
            break;
        case Expected::innerSheet:
            expected = inner;
            break;
        case Expected::none:
            break;
        }
        EXPECT_EQ(DevSnapshot::front({w.main.get(), w.settings.get()}), expected);
    }
}

TEST(DevSnapshot, WritesThePictureAndPrintsItsAbsolutePathAndLogicalSize) {
    const quarrow::testing::ScratchDirectory folder;
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    Windows w;
    w.main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.main.get()));

    EXPECT_EQ(DevSnapshot::write({w.main.get(), nullptr}, "s.png"),
              "snapshot: wrote " + (folder / "s.png").string() + " 400x300");
    const QImage image(QString::fromStdString((folder / "s.png").string()));
    EXPECT_EQ(image.size(), QSize(400, 300) * w.main->devicePixelRatio());
    fs::current_path(before);
}

// A script finds the players' pictures in the PNG by the rectangles written beside them, whatever they show.
TEST(DevSnapshot, ThePngNamesWhereEachPlayersPictureIsDrawn) {
    const quarrow::testing::ScratchDirectory folder;
    Windows w;
    auto* wide = new PlayerView(w.main.get());
    wide->setGeometry(20, 10, 200, 200);
    auto* empty = new PlayerView(w.main.get());  // no frame yet: no picture
    empty->setGeometry(220, 10, 100, 100);
    auto* hidden = new PlayerView(w.main.get());
    hidden->setGeometry(220, 150, 100, 100);
    hidden->hide();
    // A 16:9 frame, black at its edges as in-car footage is: it is fitted 200 × 112 with bars above and
    // below.
    std::shared_ptr<media::VideoFrame> frame = media::VideoFramePool::make({160, 90})->acquire();
    for (int y = 0; y < 90; ++y) std::fill_n(frame->mutableRow(y), 160 * 4, std::uint8_t{0});
    wide->frameSink()(frame);
    hidden->frameSink()(frame);
    w.main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.main.get()));

    DevSnapshot::write({w.main.get()}, folder / "s.png");
    const QImage image(QString::fromStdString((folder / "s.png").string()));
    const QRectF fitted = wide->pictureRect().translated(20, 10);
    const double scale = w.main->devicePixelRatio();
    const QRect expected = QRectF(fitted.topLeft() * scale, fitted.size() * scale).toRect();
    EXPECT_EQ(
        image.text(QStringLiteral("Pictures")),
        QStringLiteral("%1,%2,%3,%4").arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height()));
    EXPECT_LT(expected.height(), expected.width()) << "the bars are left out";

    wide->hide();
    DevSnapshot::write({w.main.get()}, folder / "t.png");
    EXPECT_EQ(QImage(QString::fromStdString((folder / "t.png").string())).text(QStringLiteral("Pictures")), QString());
}

// A picture that cannot be written says so and why, in place of the line of one written; what is at the
// path stays as it was. A pipe stands for every name that is not a regular file: the window once waited on
// it for a reader that never came.
TEST(DevSnapshot, APictureThatCannotBeWrittenSaysWhyAndLeavesWhatIsThere) {
    const quarrow::testing::ScratchDirectory folder;
    fs::create_directories(folder / "folder.png");
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    Windows w;
    w.main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.main.get()));
    const struct {
        fs::path path;
        const char* reason;
    } rows[] = {
        {folder / "missing" / "s.png", "cannot create: No such file or directory"},
        {folder / "folder.png", "cannot write over a folder"},
        {folder / "pipe.png", "cannot write over a pipe"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_THAT(DevSnapshot::write({w.main.get()}, row.path),
                    ::testing::StartsWith(std::string("snapshot: not written: ") + row.reason));
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(fs::is_directory(folder / "folder.png"));
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.png"));
}

TEST(DevSnapshot, WithNoVisibleWindowCountsTheWindowsThatExist) {
    const quarrow::testing::ScratchDirectory folder;
    Windows w;
    EXPECT_EQ(DevSnapshot::write({w.main.get(), w.settings.get()}, folder / "s.png"),
              "snapshot: no visible window (2 windows)");
    EXPECT_EQ(DevSnapshot::write({w.main.get(), nullptr}, folder / "s.png"), "snapshot: no visible window (1 windows)");
    EXPECT_FALSE(fs::exists(folder / "s.png"));
}

}  // namespace
}  // namespace quarrow::app
