/*
 * Checks how dropped content becomes imports, in two stages. The first tests are pure: tables of
 * addresses and offered data types go through dropItems, droppedDataName and DropTypes, and the
 * results are compared with no model involved. The later ones hand ready-made DropItem lists to
 * MediaLibrary::importDrop on a fresh model, wait for its completion callback, and then read the
 * photos, rides and error message left in the model. The kind given to each item links the stages:
 * a file is imported from its own place, image data arrives as a temporary file, and other stands
 * for something that can't be used.
 */
#include "ProjectFiles/Drop.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/PhotoItem.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Foundation/UnicodeText.h"
#include "ProjectFiles/MediaLibrary.h"
#include "QuarrowKit/Project/Photo.h"
#include "Support/Fixtures.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
using Kind = DropItem::Kind;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::waitFor;

TEST(Drop, ItemsComeFromURLsElseFromVideoThenImageData) {
    // Stands in for saving the dropped data and touches no disk: "video/mp4" gives
    // /tmp/drop/video/mp4, so an expected path shows which type was picked. The two refused types
    // give nullopt, as a failed write would.
    const auto written = [](std::string_view type) -> std::optional<fs::path> {
        if (type == "image/broken" || type == "image/gif") return std::nullopt;
        return fs::path("/tmp/drop") / std::string(type);
    };
    // A nullopt among the urls is an address that is no file. It still yields an item of kind
    // other, in its place in the order. Data types are consulted only when no url is a file:
    // {nullopt} with image/png gives other and then the image, while /a.jpg with image/png gives
    // the file alone.
    const struct {
        const char* name;
        std::vector<std::optional<fs::path>> urls;
        std::vector<std::string> types;
        std::vector<DropItem> expected;
    } rows[] = {
        {"files and a web address",
         {fs::path("/a.mp4"), std::nullopt, fs::path("/b.gpx")},
         {"text/uri-list", "image/png"},
         {{Kind::file, "/a.mp4"}, {Kind::other, {}}, {Kind::file, "/b.gpx"}}},
        {"a movie before an image", {}, {"image/png", "video/mp4"}, {{Kind::video, "/tmp/drop/video/mp4"}}},
        {"an image", {}, {"text/plain", "image/jpeg"}, {{Kind::image, "/tmp/drop/image/jpeg"}}},
        {"data that could not be written", {}, {"image/broken"}, {{Kind::other, {}}}},
        {"a type that cannot be used gives way to the next",
         {},
         {"image/gif", "image/png"},
         {{Kind::image, "/tmp/drop/image/png"}}},
        {"text only", {}, {"text/plain"}, {{Kind::other, {}}}},
        {"an image out of a browser: its address is no file, its data is the image",
         {std::nullopt},
         {"text/uri-list", "text/html", "image/png"},
         {{Kind::other, {}}, {Kind::image, "/tmp/drop/image/png"}}},
        {"a file with a rendition of it: the file alone",
         {fs::path("/a.jpg")},
         {"text/uri-list", "image/png"},
         {{Kind::file, "/a.jpg"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dropItems(row.urls, row.types, written), row.expected);
    }
}

TEST(Drop, DroppedDataIsNamedAfterItsAddressWithAnExtensionTheImportReads) {
    // The extension follows the type and only the stem follows the web name, so chart.php sent as
    // IMAGE/PNG becomes chart.png. An empty, hidden, ".." or non-UTF-8 name falls back to "Dropped
    // photo" or "Dropped video". A nullopt marks a type that gets no name at all.
    const struct {
        const char* type;
        const char* webName;
        std::optional<std::string> expected;
    } rows[] = {
        {"image/jpeg", "IMG_0001.JPG", "IMG_0001.jpg"},
        {"image/png", "", "Dropped photo.png"},
        {"IMAGE/PNG", "chart.php", "chart.png"},
        {"image/heic", ".hidden", "Dropped photo.heic"},
        {"image/heif", "..", "Dropped photo.heif"},
        {"image/tiff", "scan.tif", "scan.tiff"},
        {"video/quicktime", "GX010001.MP4", "GX010001.mov"},
        {"video/mp4", "", "Dropped video.mp4"},
        {"video/x-m4v", "\xff\xfe.m4v", "Dropped video.m4v"},
        {"image/gif", "cat.gif", std::nullopt},
        {"video/webm", "", std::nullopt},
        {"text/plain", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        const auto name = droppedDataName(row.type, row.webName);
        EXPECT_EQ(name, row.expected);
        if (!name) continue;
        // The import must take the file by its name: a photo as a photo, a movie as a movie.
        const std::string extension = fs::path(*name).extension().string().substr(1);
        // Lowercased because one row spells its type IMAGE/PNG, which would otherwise be checked
        // as a movie.
        if (base::lowercased(row.type).starts_with("image/")) {
            EXPECT_TRUE(Photo::isPhotoFile(*name));
        } else {
            EXPECT_FALSE(Photo::isPhotoFile(*name));
            // The space after the extension ends the pattern, so a longer extension that merely
            // begins the same way can't satisfy the check.
            EXPECT_THAT(MediaLibrary::importTypes(), Contains(HasSubstr("*." + extension + " ")));
        }
    }
}

TEST(Drop, AcceptedTypesAreFileURLsMoviesAndImages) {
    // Compares a vector, so the order of the types is fixed too.
    EXPECT_EQ(DropTypes::accepted(), (std::vector<std::string>{"text/uri-list", "video/*", "image/*"}));
    // One usable type among those offered is enough.
    EXPECT_TRUE(DropTypes::accepts({"text/plain", "video/quicktime"}));
    EXPECT_TRUE(DropTypes::accepts({"image/png"}));
    EXPECT_TRUE(DropTypes::accepts({"text/uri-list"}));
    EXPECT_FALSE(DropTypes::accepts({"text/plain", "application/json"}));
}

// Runs one drop to its end on a model of its own. The flag is a member, so the callback still has
// a valid target if the wait gives up and drop() returns first.
struct Dropping : testing::ModelFixture {
    quarrow::testing::ScratchDirectory scratch;
    bool done = false;
    void drop(std::vector<DropItem> items) {
        done = false;
        MediaLibrary::of(model).importDrop(std::move(items), [this] { done = true; });
        // A failed ASSERT here leaves only drop(), not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(waitFor([this] { return done; }));
    }
};

TEST(Drop, FilesImportTogetherAndTextBesideThemIsNoError) {
    Dropping d;
    const fs::path canon = quarrow::testing::sharedFixture("photos/Canon_40D.jpg");
    const fs::path portrait = quarrow::testing::sharedFixture("photos/portrait_6.jpg");
    d.drop({{Kind::file, portrait}, {Kind::other, {}}, {Kind::file, canon}});
    ASSERT_EQ(d.model.photos().size(), 2u);
    // Compared as sets because the order of the imported photos is not part of this check.
    EXPECT_EQ((std::set<fs::path>{d.model.photos()[0]->photo()->url(), d.model.photos()[1]->photo()->url()}),
              (std::set<fs::path>{portrait, canon}));
    EXPECT_EQ(d.model.errorMessage(), std::nullopt);
}

TEST(Drop, NothingUsableSaysWhatCanBeImportedAndChangesNothingElse) {
    Dropping d;
    d.drop({{Kind::other, {}}});
    EXPECT_EQ(d.model.errorMessage(), "Olvara can import videos, photos, GPX tracks and songs.");
    EXPECT_TRUE(d.model.photos().empty() && d.model.rides().empty());
    EXPECT_EQ(d.model.importing(), 0);
}

TEST(Drop, MediaDataIsKeptInFromPhotosAndImported) {
    Dropping d;
    const fs::path temporary = d.scratch / "dropped" / "portrait_6.jpg";
    fs::create_directories(temporary.parent_path());
    // The import removes the temporary file, as checked below, so it is given a copy and the
    // shared fixture stays.
    fs::copy_file(quarrow::testing::sharedFixture("photos/portrait_6.jpg"), temporary);
    std::vector<int> counts;
    // Registered before the drop so that the first value is recorded as well.
    observe(&d.model, {AppModel::Field::photosCopying}, &d.model, [&] { counts.push_back(d.model.photosCopying()); });
    // The second file is never created, which makes one item fail beside one that succeeds.
    d.drop({{Kind::image, temporary}, {Kind::image, d.scratch / "vanished.png"}});
    EXPECT_FALSE(fs::exists(temporary));
    ASSERT_EQ(d.model.photos().size(), 1u);
    EXPECT_EQ(d.model.photos()[0]->photo()->url(), MediaLibrary::photosCopiesFolder() / "portrait_6.jpg");
    EXPECT_THAT(d.model.errorMessage().value_or(""), StartsWith("Couldn't get what was dropped: "));
    // Two items start the count at 2, and each lowers it by one when it ends, the failed one
    // included, so it returns to 0.
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 0}));
}

}  // namespace
}  // namespace quarrow::app
