/*
 * Sends made-up drag and drop events to a shown ride list and checks which drags it takes and
 * highlights, and what a drop leaves in the model or in its error message. Files are expected to
 * be imported from where they lie, while bare image data goes through a temporary folder into the
 * kept copies of photos. A drag enters before it is dropped, as it does in Qt. Imports and writes
 * finish on the event loop, so most results are waited for rather than read straight after the
 * drop.
 */
#include "Shell/Views/DropTarget.h"

#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/AtomicFile.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/ProjectSession.h"
#include "Shell/MenuCommands.h"
#include "Shell/Views/RideList.h"
#include "Support/BackgroundTask.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/RecordingDesktop.h"
#include "Support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::waitFor;

constexpr const char* kNothingUsable = "Olvara can import videos, photos, GPX tracks and songs.";

QUrl fileURL(const fs::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }

// With no urls the URL list is left unset, so a payload of bare data has no address format at all.
// The caller owns the result and the events only borrow a pointer to it, so it has to outlive the
// enter and the drop that use it.
std::unique_ptr<QMimeData> mimeData(const QList<QUrl>& urls, const std::vector<std::pair<QString, QByteArray>>& data) {
    auto mime = std::make_unique<QMimeData>();
    if (!urls.isEmpty()) mime->setUrls(urls);
    for (const auto& [type, bytes] : data) mime->setData(type, bytes);
    return mime;
}

/// The temporary drop folders that exist now.
std::set<fs::path> dropFolders() {
    // Tests compare this set before and after a drop instead of expecting it to be empty, so a
    // folder left there by something else does not fail them.
    std::set<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(QDir::tempPath().toStdString()))
        if (entry.path().filename().string().starts_with("QuarrowEditor-drop-")) folders.insert(entry.path());
    return folders;
}

/// Points `QDir::tempPath()` elsewhere while it lives.
class ScopedTemporaryFolder {
public:
    // Works because Qt reads TMPDIR on Unix each time the temporary path is asked for, so a change
    // made while the process runs takes effect at once.
    explicit ScopedTemporaryFolder(const fs::path& folder) {
        if (const char* value = std::getenv("TMPDIR")) previous_ = value;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    // A copy would put the old value back a second time, perhaps over a newer one.
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

private:
    // Empty only when TMPDIR was not set at all, which is not the same as set to an empty text:
    // the destructor then removes the variable instead of giving it a value.
    std::optional<std::string> previous_;
};

// The list is built from the commands and the desktop, so both have to stay declared above it:
// they are then made before it and destroyed after it.
struct Sidebar : testing::ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    MenuCommands commands;
    testing::RecordingDesktop desktop;
    RideList list{model, commands, desktop};

    Sidebar() {
        list.resize(280, 600);
        list.show();
        // A widget counts as visible only while its window is shown, so without this the checks of
        // the highlight would fail whatever the drop target did.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    QWidget& highlight() { return list.dropTarget().highlight(); }
    // Over the list, below the tool row and the header.
    QPoint inside() const { return {140, 400}; }
    // True only if the drag was accepted as a copy; accepting it as a move gives false. The event
    // is delivered before sendEvent returns, so the highlight can be checked right after.
    bool enter(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QDragEnterEvent event(inside(), actions, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&list, &event);
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    }
    void leave() {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&list, &event);
    }
    // Offers both copy and move, so true also shows that copy was settled on where a move was
    // possible.
    bool drop(const QMimeData& data) {
        QDropEvent event(QPointF(inside()), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&list, &event);
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    }
    // Also true before any work has begun, so the waits below pair it with another condition, such
    // as the number of photos or an error message.
    bool quiet() const { return model.importing() == 0 && model.photosCopying() == 0; }
};

TEST(DropTarget, DragsOfFilesMoviesAndImagesThatMayBeCopiedAreTakenAndHighlighted) {
    Sidebar s;
    const QList<QUrl> file = {fileURL(s.scratch / "a.mp4")};
    const struct {
        const char* name;
        std::unique_ptr<QMimeData> data;
        Qt::DropActions actions;
        bool accepted;
    } rows[] = {
        {"files", mimeData(file, {}), Qt::CopyAction | Qt::MoveAction, true},
        {"a web address", mimeData({QUrl("https://example.com/a.jpg")}, {}), Qt::CopyAction, true},
        {"image data", mimeData({}, {{"image/png", "png"}}), Qt::CopyAction, true},
        {"movie data", mimeData({}, {{"video/quicktime", "mov"}}), Qt::CopyAction | Qt::LinkAction, true},
        {"text", mimeData({}, {{"text/plain", "GX010001.MP4"}}), Qt::CopyAction, false},
        {"files that may only be moved", mimeData(file, {}), Qt::MoveAction, false},
    };
    // The rows share one sidebar, so an accepted drag has to leave before the next one enters, or
    // its highlight would carry over. The two refused rows differ: text is not usable whatever the
    // action, while the files are usable but may not be copied.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(s.enter(*row.data, row.actions), row.accepted);
        EXPECT_EQ(s.highlight().isVisible(), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(s.highlight().geometry(), s.list.rect()) << "over the whole column";
            s.leave();
            EXPECT_FALSE(s.highlight().isVisible());
        }
    }
    // Refusing a drag is silent; the message about what can be imported comes only with a drop.
    EXPECT_EQ(s.model.errorMessage(), std::nullopt);
}

TEST(DropTarget, DroppedFilesAreImportedWhereTheyAreAndTextBesideThemIsNoError) {
    Sidebar s;
    const fs::path canon = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    const fs::path portrait = quarrow::testing::sharedFixture("photos/portrait_6.jpg");
    const auto data = mimeData({fileURL(portrait), fileURL(canon)}, {{"text/plain", "two photos"}});
    ASSERT_TRUE(s.enter(*data));
    EXPECT_TRUE(s.drop(*data));
    EXPECT_FALSE(s.highlight().isVisible());
    ASSERT_TRUE(waitFor([&] { return s.model.photos().size() == 2 && s.quiet(); }));
    // Compared as sets, so the order in which the two photos arrive does not matter. Equal paths
    // also show that the model refers to the fixtures themselves and not to copies.
    EXPECT_EQ((std::set<fs::path>{s.model.photos()[0]->photo()->url(), s.model.photos()[1]->photo()->url()}),
              (std::set<fs::path>{portrait, canon}));
    EXPECT_EQ(s.model.errorMessage(), std::nullopt);
}

// A name written by an old camera or card reader in Latin-1: the drop names that very file, so the model
// refuses it for its name, not for being missing.
TEST(DropTarget, AFileWhoseNameIsNoUtf8TextReachesTheModelWithItsOwnBytes) {
    Sidebar s;
    // In UTF-8 the byte E9 has to be followed by continuation bytes, and the dot is none, so this
    // name is not valid text. The address is therefore not made with fileURL, whose conversion to
    // QString would replace the byte; encoded by hand, it ends in caf%E9.mp4.
    const fs::path file = s.scratch / "caf\xE9.mp4";
    base::writeFileAtomically(file, "not really a movie");
    // As a file manager hands it over: the byte percent-encoded in the address.
    const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(file.string()).toPercentEncoding("/"));
    ASSERT_TRUE(url.isLocalFile());
    const auto data = mimeData({url}, {});
    ASSERT_TRUE(s.enter(*data));
    EXPECT_TRUE(s.drop(*data));
    ASSERT_TRUE(waitFor([&] { return s.model.errorMessage().has_value() && s.quiet(); }));
    // The message opens with an invisible isolate character that sets the name off from the text
    // around it. Only the letters before the odd byte are compared, which leaves open how that
    // byte is shown.
    EXPECT_THAT(*s.model.errorMessage(), StartsWith("\u2068caf"));
    EXPECT_THAT(*s.model.errorMessage(),
                HasSubstr("a project can only hold files whose name and folders are UTF-8 text"));
    EXPECT_TRUE(s.model.rides().empty());
}

TEST(DropTarget, ADropWithNothingUsableSaysWhatCanBeImported) {
    // Text alone is refused as it is dragged in (see the first test): Qt delivers no drop for it.
    const struct {
        const char* name;
        std::unique_ptr<QMimeData> data;
    } rows[] = {
        {"a link with its text",
         mimeData({QUrl("https://example.com/ride")}, {{"text/plain", "https://example.com/ride"}})},
        {"an image of a type the import cannot read", mimeData({}, {{"image/gif", "GIF89a"}})},
        {"image data that is empty", mimeData({}, {{"image/png", ""}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new sidebar for each row, so that the message of one drop cannot pass for that of the
        // next.
        Sidebar s;
        // All three are taken while they are dragged; what they really hold is judged at the drop.
        ASSERT_TRUE(s.enter(*row.data));
        EXPECT_TRUE(s.drop(*row.data));
        // Read without a wait: nothing has to be written here, so the message is there when the
        // drop returns.
        EXPECT_EQ(s.model.errorMessage(), kNothingUsable);
        EXPECT_TRUE(s.model.photos().empty() && s.model.rides().empty());
        EXPECT_TRUE(s.quiet());
    }
}

TEST(DropTarget, ImageDataIsWrittenToATemporaryFileThatTheImportKeepsInFromPhotos) {
    Sidebar s;
    const std::string jpeg = base::readFile(quarrow::testing::sharedFixture("photos/portrait_6.jpg"));
    const auto before = dropFolders();
    // An image dragged out of a browser: its address names it, its data is the picture.
    const auto data = mimeData({QUrl("https://example.com/rides/Coast%20view.jpeg?size=large")},
                               {{"text/html", "<img>"}, {"image/jpeg", QByteArray::fromStdString(jpeg)}});
    ASSERT_TRUE(s.enter(*data));
    EXPECT_TRUE(s.drop(*data));
    // The photo alone is not enough to wait for: the drop's own temporary folder has to be gone
    // again too, which is when the set equals the one taken before.
    ASSERT_TRUE(waitFor([&] { return s.model.photos().size() == 1 && s.quiet() && dropFolders() == before; }));
    // The name is the last part of the address, decoded and without its query:
    // Coast%20view.jpeg?size=large gives Coast view, here with the extension jpg.
    const fs::path kept = MediaLibrary::photosCopiesFolder() / "Coast view.jpg";
    EXPECT_EQ(s.model.photos()[0]->photo()->url(), kept);
    EXPECT_EQ(base::readFile(kept), jpeg);
    EXPECT_EQ(s.model.errorMessage(), std::nullopt);
}

// Dropped data is written before it is imported; a project started meanwhile does not receive it, and the
// rider is told.
TEST(DropTarget, DataDroppedOnAProjectLeftWhileItIsWrittenLandsInNoOther) {
    Sidebar s;
    const std::string jpeg = base::readFile(quarrow::testing::sharedFixture("photos/portrait_6.jpg"));
    const auto before = dropFolders();
    const auto data = mimeData({}, {{"image/jpeg", QByteArray::fromStdString(jpeg)}});
    ASSERT_TRUE(s.enter(*data));
    EXPECT_TRUE(s.drop(*data));
    // The write's end is delivered on the event loop: New Project comes first.
    ProjectSession::of(s.model).newProject();
    // The photo list is empty from the start and proves nothing by itself, so this waits until no
    // background task runs and the temporary folder has been removed.
    ASSERT_TRUE(waitFor([&] { return WorkPools::runningCount() == 0 && s.quiet() && dropFolders() == before; }));
    // One more turn of the loop, so that a late delivery would still show up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.model.photos().empty()) << "the new project received the drop";
    EXPECT_THAT(s.model.errorMessage().value_or(""), HasSubstr("closed while what was dropped was being kept"));
}

TEST(DropTarget, DataThatCannotBeWrittenIsReportedAndNothingIsImported) {
    Sidebar s;
    // A temporary folder that is a file: nothing can be made inside it.
    const fs::path blocked = s.scratch / "tmp";
    base::writeFileAtomically(blocked, "not a folder");
    {
        // TMPDIR has its old value again before the wait below starts, so the drop must have
        // looked up the temporary path by then.
        const ScopedTemporaryFolder temporary(blocked);
        // The data must not be empty, or the drop would be turned down earlier with the message
        // about what can be imported.
        const auto data = mimeData({}, {{"image/png", "\x89PNG"}});
        ASSERT_TRUE(s.enter(*data));
        EXPECT_TRUE(s.drop(*data));
    }
    ASSERT_TRUE(waitFor([&] { return s.model.errorMessage().has_value(); }));
    EXPECT_THAT(*s.model.errorMessage(), StartsWith("Couldn't get what was dropped: "));
    EXPECT_THAT(*s.model.errorMessage(), HasSubstr("QuarrowEditor-drop-"));
    EXPECT_TRUE(s.model.photos().empty());
    EXPECT_TRUE(s.quiet());
}

}  // namespace
}  // namespace quarrow::app
