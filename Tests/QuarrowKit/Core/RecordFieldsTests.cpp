/*
 * Checks the table that maps a struct's members to JSON keys and does both the reading and the
 * writing. A sample record with one member of each kind is described once in a constant table, and
 * its fromJson and toJson just pass through it. The tests then cover what is written, which
 * defaults fill the gaps, how errors name the path to a bad value, and reading on top of an
 * existing record. The order of the table's entries matters, since a default can be computed from
 * members read earlier.
 */
#include "QuarrowKit/Core/RecordFields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quarrow {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using Bytes = std::vector<std::uint8_t>;

// One member of every kind a table stores.
struct Sample {
    std::string name;                          // required
    double level = 0.5;                        // defaulted
    std::optional<int> count;                  // optional
    std::vector<std::string> tags = {"a"};     // defaulted, not empty by default
    std::optional<Bytes> data;                 // Base64
    std::optional<std::vector<Bytes>> chunks;  // Base64 list
    std::optional<std::vector<int>> notes;     // dropped when damaged
    double half = 0;                           // defaulted to half the level read before it
    std::vector<Sample> children;              // defaulted, records of their own

    // Declared here but defined below the table: the table needs the finished struct for its
    // member pointers, and these two need the table.
    static Sample fromJson(const base::Json& object);
    base::Json toJson() const;
    // Compares the members one by one, children included, so a single check covers a whole tree of
    // records.
    bool operator==(const Sample&) const = default;
};

// Entries are read from top to bottom. "half" has to come after "level", because its default is
// computed from the record as read so far; placed earlier, it would see a level not yet read. The
// children go through Sample's own fromJson and toJson, which makes the table recursive.
constexpr auto kFields = record::Fields<Sample>()
                             .required("name", &Sample::name)
                             .defaulted("level", &Sample::level)
                             .optional("count", &Sample::count)
                             .defaulted("tags", &Sample::tags)
                             .optional<record::Base64>("data", &Sample::data)
                             .optional<record::Base64>("chunks", &Sample::chunks)
                             .optional("notes", &Sample::notes, record::lenient)
                             .defaulted("half", &Sample::half, [](const Sample& s) { return s.level / 2; })
                             .defaulted("children", &Sample::children);

Sample Sample::fromJson(const base::Json& object) { return kFields.read(object); }
base::Json Sample::toJson() const { return kFields.write(*this); }

// One fixed layout, without spaces or escaped slashes, lets the tests compare the output as plain
// strings.
std::string text(const base::Json& value) {
    return base::writeJson(value, base::Layout::compact, base::Slashes::plain);
}
Sample read(std::string_view json) { return Sample::fromJson(base::parseJson(json)); }

TEST(RecordFields, WritesAlwaysTheDefaultedMembersAndOnlyThePresentOptionalOnes) {
    Sample bare;
    bare.name = "x";
    // "half" is written as the member stands, 0.0, and not as half of 0.5: the computed default
    // applies only when reading. Absent optional members leave no key, not even a null.
    EXPECT_EQ(text(bare.toJson()), R"({"children":[],"half":0.0,"level":0.5,"name":"x","tags":["a"]})");

    // The empty tags have to be written as [], since a missing key would read back as the default
    // {"a"}. An empty chunk likewise keeps its place in the list as "".
    Sample full{"y", 2, 3, {}, Bytes{0, 255}, std::vector<Bytes>{{1}, {}}, std::vector<int>{4}, 1, {bare}};
    const std::string written = text(full.toJson());
    EXPECT_EQ(written,
              R"({"children":[{"children":[],"half":0.0,"level":0.5,"name":"x","tags":["a"]}],"chunks":["AQ==",""],)"
              R"("count":3,"data":"AP8=","half":1.0,"level":2.0,"name":"y","notes":[4],"tags":[]})");
    // The child comes back equal because its "half" of 0.0 was written out; without the key it
    // would read as 0.25.
    EXPECT_EQ(Sample::fromJson(base::parseJson(written)), full);
}

TEST(RecordFields, MissingOrNullKeysTakeTheirDefaults) {
    struct Case {
        const char* json;
        Sample expected;
    };
    // Null counts as missing, and the unknown key "more" is ignored. A missing "half" follows the
    // level: 0.5 gives 0.25 and 3 gives 1.5, while a given 7 wins even when it precedes the level
    // in the text. Damaged notes are dropped as a whole: [1, "two"] leaves no list, not one
    // holding just 1.
    const Case cases[] = {
        {R"({"name": "x"})", {"x", 0.5, {}, {"a"}, {}, {}, {}, 0.25, {}}},
        {R"({"name": "x", "level": null, "count": null, "tags": null, "data": null, "half": null, "more": 1})",
         {"x", 0.5, {}, {"a"}, {}, {}, {}, 0.25, {}}},
        {R"({"name": "x", "level": 3, "tags": []})", {"x", 3, {}, {}, {}, {}, {}, 1.5, {}}},
        {R"({"half": 7, "name": "x", "level": 3})", {"x", 3, {}, {"a"}, {}, {}, {}, 7, {}}},
        {R"({"name": "x", "notes": "damaged", "count": 2})", {"x", 0.5, 2, {"a"}, {}, {}, {}, 0.25, {}}},
        {R"({"name": "x", "notes": [1, "two"]})", {"x", 0.5, {}, {"a"}, {}, {}, {}, 0.25, {}}},
        {R"({"name": "x", "notes": [1, 2]})", {"x", 0.5, {}, {"a"}, {}, {}, std::vector<int>{1, 2}, 0.25, {}}},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(read(json), expected);
    }
}

TEST(RecordFields, ReadingFailsNamingThePathToTheBadValue) {
    struct Case {
        const char* json;
        const char* message;  // the whole message
    };
    // The path runs from the outer key inwards, with list positions counted from 0. A list in
    // place of the outermost record reads as one without keys, so "name" is missing, while inside
    // "children" it is refused as no object. Base64 needs its padding: "AP8" fails where "AP8="
    // would pass.
    const Case cases[] = {
        {R"({})", R"(missing key "name")"},
        {R"({"name": null})", R"(missing key "name")"},
        {R"([])", R"(missing key "name")"},
        {R"({"name": 1})", R"(key "name": expected a text, found 1)"},
        {R"({"name": "x", "count": 1.5})", R"(key "count": expected an integer in range, found 1.5)"},
        {R"({"name": "x", "level": "high"})", R"(key "level": expected a number, found "high")"},
        {R"({"name": "x", "tags": ["a", 2]})", R"(key "tags": [1]: expected a text, found 2)"},
        {R"({"name": "x", "data": "AP8"})", R"(key "data": expected Base64 data, found "AP8")"},
        {R"({"name": "x", "data": [0]})", R"(key "data": expected Base64 data, found [0])"},
        {R"({"name": "x", "chunks": "AQ=="})", R"(key "chunks": expected a list, found "AQ==")"},
        {R"({"name": "x", "chunks": ["AQ==", "!"]})", R"(key "chunks": [1]: expected Base64 data, found "!")"},
        {R"({"name": "x", "children": [{"name": "y"}, {"name": "z", "count": "2"}]})",
         R"(key "children": [1]: key "count": expected an integer, found "2")"},
        {R"({"name": "x", "children": [{}]})", R"(key "children": [0]: missing key "name")"},
        {R"({"name": "x", "children": [[]]})", R"(key "children": [0]: expected an object, found [])"},
        // Keys are read in the table's order, whatever the order in the text.
        {R"({"tags": 1, "level": "high", "name": "x"})", R"(key "level": expected a number, found "high")"},
    };
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(json);
        // The whole text is compared, so a change of wording or of the path's form fails here.
        EXPECT_THAT([&] { read(json); }, ThrowsMessage<base::DataError>(::testing::StrEq(message)));
    }
}

TEST(RecordFields, StartsFromTheGivenRecord) {
    Sample start;
    start.name = "unused";
    start.level = 4;
    start.count = 9;
    // A missing defaulted key keeps the start's value, so the level stays 4. The computed default
    // still runs on top of it: half becomes 4 / 2 = 2, not the start's 0. The start's name doesn't
    // satisfy the required key, which has to be in the JSON.
    const Sample read = kFields.read(base::parseJson(R"({"name": "x"})"), start);
    EXPECT_EQ(read.level, 4);
    EXPECT_EQ(read.half, 2);
    EXPECT_EQ(read.count, std::nullopt);  // a missing optional key is absent, not the start's
}

TEST(RecordFields, AKeyListedTwiceIsRefused) {
    // In a constant table this stops the build; built at run time, it throws.
    const auto twice = [] {
        // The two entries name different members, so it is the repeated key alone that is refused.
        return record::Fields<Sample>().required("name", &Sample::name).defaulted("name", &Sample::level);
    };
    EXPECT_THROW(twice(), std::logic_error);
}

}  // namespace
}  // namespace quarrow
