/*
 * Hands a file path to the desktop's share call and a text to its copy call, then reads the
 * application's clipboard back to check that each arrives in the form a paste would look for.
 */
#include "Support/Views/QtDesktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace quarrow::app {
namespace {

// Only the clipboard is tried here: opening and revealing would start other programs.
TEST(QtDesktop, SharingPutsTheFileOnTheClipboardAsAUriList) {
    QtDesktop desktop;
    desktop.share("/home/r/Videos/Olvara/Trip/exports/Trip ride.mp4");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat("text/uri-list"));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0], QUrl::fromLocalFile("/home/r/Videos/Olvara/Trip/exports/Trip ride.mp4"));
    EXPECT_EQ(data->text(), "/home/r/Videos/Olvara/Trip/exports/Trip ride.mp4");

    desktop.copyText("Coast road · 42 km");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Coast road · 42 km");
    // The copied text replaces the whole earlier content, so the shared file's URL must not linger
    // beside it.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());
}

}  // namespace
}  // namespace quarrow::app
