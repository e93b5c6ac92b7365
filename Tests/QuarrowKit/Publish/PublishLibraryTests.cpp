/*
 * Checks how a library of hashtag sets and links passes between memory, JSON text and a file. The
 * first tests work on strings through decode and encoded, the later ones on files in scratch
 * directories through save and load. Link ids are not stored and each read makes new ones, so
 * whole libraries are compared only where they hold no links; elsewhere the sets and single link
 * fields are compared. Text that makes decode throw does not make load throw: it moves the file
 * aside and returns an empty library.
 */
#include "QuarrowKit/Publish/PublishLibrary.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/Json.h"
#include "Support/FileSizeLimit.h"
#include "Support/Fixtures.h"
#include "Support/StoredBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each list holds a filled entry and an empty one, so the writing tests also show that empty
// values keep their keys.
PublishLibrary sample() {
    PublishLibrary library;
    library.hashtagSets = {{"Enduro", {"#enduro", "#KTM"}}, {"Empty", {}}};
    library.links = {PublishLink("Route", "https://example.org/routes/42"), PublishLink("", "")};
    return library;
}

TEST(PublishLibrary, ReadsMissingKeysAsEmpty) {
    // A missing key, a null and a key the library does not know all read alike, with no error.
    for (const char* json : {"{}", R"({"hashtagSets":null})", R"({"links":null,"other":[1]})"}) {
        EXPECT_EQ(PublishLibrary::decode(json), PublishLibrary()) << json;
    }
    // An empty object still counts as a link, its missing fields read as empty text. A hashtag set
    // is stricter and needs both of its keys, as the next test shows.
    const auto links = PublishLibrary::decode(R"({"links":[{},{"url":"u"}]})").links;
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].label, "");
    EXPECT_EQ(links[1].url, "u");
}

// A set or link this version cannot read (a newer version's) is passed over, the others read; a malformed
// list or object fails the whole library.
TEST(PublishLibrary, PassesOverAnEntryItCannotReadAndFailsWholeOnAMalformedList) {
    // In turn, the first set lacks its hashtags, lacks its name, or has a number among its
    // hashtags; the bare 7 is no set at all. Each time B alone is left.
    for (const char* json :
         {R"({"hashtagSets":[{"name":"A"},{"name":"B","hashtags":["#b"]}]})",
          R"({"hashtagSets":[{"hashtags":[]},{"name":"B","hashtags":["#b"]}]})",
          R"({"hashtagSets":[{"name":"A","hashtags":["#a",1]},{"name":"B","hashtags":["#b"]},7]})"}) {
        EXPECT_EQ(PublishLibrary::decode(json).hashtagSets, (std::vector<PublishLibrary::HashtagSet>{{"B", {"#b"}}}))
            << json;
    }
    // A label of the wrong type drops the whole link, though a missing label does not, as the
    // second link shows.
    const auto links = PublishLibrary::decode(R"({"links":[{"label":1},{"url":"u"},null]})").links;
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].url, "u");

    struct Case {
        const char* json;
        const char* message;
    };
    // The message has to name the key at fault, so that a failure can be traced to its list.
    const Case cases[] = {
        {R"({"hashtagSets":{}})", "hashtagSets"},
        {R"({"links":"https://example.org"})", "links"},
        {R"([])", "an object"},
        {"{", ""},
    };
    for (const auto& [json, message] : cases) {
        EXPECT_THAT([&] { PublishLibrary::decode(json); }, ThrowsMessage<base::DataError>(HasSubstr(message))) << json;
    }
}

TEST(PublishLibrary, WritesBothKeysAndPlainSlashes) {
    // Parsed values are compared, so layout plays no part; what counts is that empty lists are
    // written and not left out.
    EXPECT_EQ(base::parseJson(PublishLibrary().encoded()), base::parseJson(R"({"hashtagSets":[],"links":[]})"));
    const auto json = sample().encoded();
    // JSON also allows a slash to be written with a backslash before it, and this search would
    // then find nothing.
    EXPECT_THAT(json, HasSubstr("https://example.org/routes/42"));
    EXPECT_THAT(json, ::testing::Not(HasSubstr("\"id\"")));
    EXPECT_LT(json.find("\"hashtagSets\""), json.find("\"links\""));
}

TEST(PublishLibrary, WritesTheseExactBytes) {
    // Keys are sorted inside each object, so hashtags comes before name and label before url,
    // whatever order the fields were set in.
    const char* const expected =
        R"({"hashtagSets":[{"hashtags":["#enduro","#KTM"],"name":"Enduro"},{"hashtags":[],"name":"Empty"}],)"
        R"("links":[{"label":"Route","url":"https://example.org/routes/42"},{"label":"","url":""}]})";
    EXPECT_EQ(testing::compactForm(sample().encoded()), expected);
    // Reading the text and writing it again must give the same text. The links have new ids by
    // then, but ids never reach the JSON.
    EXPECT_EQ(testing::compactForm(PublishLibrary::decode(expected).encoded()), expected);
    const auto set = sample().hashtagSets[0];
    // The set that comes back is compared with the one written. For the link below only the bytes
    // are checked, since a link read back has a new id and would not compare equal.
    EXPECT_EQ(testing::expectStoredBytes(set, R"({"hashtags":["#enduro","#KTM"],"name":"Enduro"})"), set);
    testing::expectStoredBytes(PublishLink("Route", "https://example.org/routes/42"),
                               R"({"label":"Route","url":"https://example.org/routes/42"})");
}

TEST(PublishLibrary, ReadsBackEqualUpToFreshLinkIds) {
    const auto library = sample();
    const auto first = PublishLibrary::decode(library.encoded());
    EXPECT_EQ(first.hashtagSets, library.hashtagSets);
    EXPECT_NE(first, PublishLibrary::decode(library.encoded()));  // each read gives links fresh ids
    ASSERT_EQ(first.links.size(), 2u);
    EXPECT_EQ(first.links[0].url, "https://example.org/routes/42");

    PublishLibrary withoutLinks;
    withoutLinks.hashtagSets = library.hashtagSets;
    // Without links nothing gets a fresh id, so two reads are equal. This ties the inequality
    // above to the links alone.
    EXPECT_EQ(PublishLibrary::decode(withoutLinks.encoded()), PublishLibrary::decode(withoutLinks.encoded()));
    EXPECT_EQ(library.hashtagSets[0].id(), "Enduro");
}

TEST(PublishLibrary, SavesWholeAndLoads) {
    const testing::ScratchDirectory dir;
    const auto file = dir / "Projects" / std::string(PublishLibrary::kFileName);
    EXPECT_EQ(PublishLibrary::load(file), PublishLibrary());  // no file yet
    sample().save(file);                                      // makes the projects folder
    const auto loaded = PublishLibrary::load(file);
    EXPECT_EQ(loaded.hashtagSets, sample().hashtagSets);
    EXPECT_EQ(loaded.links.size(), 2u);
    // The finished file must stand alone, with no partly written file left beside it.
    EXPECT_TRUE(testing::partFilesIn(file.parent_path()).empty());
    PublishLibrary().save(file);
    EXPECT_EQ(PublishLibrary::load(file), PublishLibrary());
    // A default directory_iterator marks the end, so this counts the entries in the folder: the
    // second save replaced the file and added none.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(PublishLibrary, KeepsAnUnreadableFileAside) {
    const testing::ScratchDirectory dir;
    const auto file = dir / std::string(PublishLibrary::kFileName);
    const auto aside = dir / "Publish Library (unreadable).json";
    // The links are well formed, but an object where the list of sets belongs fails the whole
    // library, so nothing is read from this text.
    const std::string damaged = R"({"hashtagSets":{"name":"Enduro"},"links":[{"url":"https://example.org"}]})";

    // Loading sets it aside and gives the empty library; the next save cannot touch it.
    base::writeFileAtomically(file, damaged);
    EXPECT_EQ(PublishLibrary::load(file), PublishLibrary());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(base::readFile(aside), damaged);
    sample().save(file);
    EXPECT_EQ(base::readFile(aside), damaged);
    // The file saved after the damaged one was moved is an ordinary one and loads as usual.
    EXPECT_EQ(PublishLibrary::load(file).hashtagSets, sample().hashtagSets);

    // A save over a damaged file that was never loaded (another process wrote it) sets it aside too.
    base::writeFileAtomically(file, "{\"hashtagSets\":[");
    PublishLibrary().save(file);
    // The first name is taken by the earlier damaged file, so this one gets a number and neither
    // overwrites the other.
    EXPECT_EQ(base::readFile(dir / "Publish Library (unreadable 2).json"), "{\"hashtagSets\":[");
    EXPECT_EQ(PublishLibrary::load(file), PublishLibrary());
    EXPECT_EQ(base::readFile(aside), damaged);
}

TEST(PublishLibrary, AFailedSaveLeavesTheFileAsItWas) {
    const testing::ScratchDirectory dir;
    const auto file = dir / std::string(PublishLibrary::kFileName);
    sample().save(file);
    const auto before = base::readFile(file);
    {
        // A disk that fills up makes the write fail before the file is touched.
        const testing::FileSizeLimit limit(16);
        // Even an empty library takes 29 characters in its shortest form, well over the limit of
        // 16, so this save has to fail.
        EXPECT_THROW(PublishLibrary().save(file), base::FileError);
    }
    // The sample library must still be there byte for byte, and the failed attempt must have
    // cleared up its partial file.
    EXPECT_EQ(base::readFile(file), before);
    EXPECT_TRUE(testing::partFilesIn(dir.path()).empty());
}

}  // namespace
}  // namespace quarrow
