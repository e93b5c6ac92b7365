/*
 * Checks how JSON text is read and written, and the typed access built on top of it. Some tests
 * pass texts and values through parseJson and writeJson; others take typed values out with
 * json::required, json::value, json::optional and json::as, or store them with json::put. Shape
 * and Point serve as the sample enum and struct: the first converts through its enumCases table,
 * the second through its own fromJson and toJson. Refusals arrive as DataError, and the case
 * tables compare the whole message, so a change of wording has to be made here too.
 */
#include "Platform/Foundation/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>

namespace quarrow::base {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

enum class Shape { round, square };
// The argument only selects the overload by its type; its value is not used. The stored text and
// the title differ in case, so a mix-up of the two would show: "round" is what the JSON holds.
constexpr std::array<EnumCase<Shape>, 2> enumCases(Shape) {
    return {{{Shape::round, "round", "Round"}, {Shape::square, "square", "Square"}}};
}

struct Point {
    int x = 0;
    std::optional<std::string> label;

    // The key "x" must be there, while a missing or null "label" gives an empty optional. Errors
    // thrown here gain the position of the point when it is read as part of a list.
    static Point fromJson(const Json& object) {
        return {json::required<int>(object, "x"), json::optional<std::string>(object, "label")};
    }
    // An empty label leaves its key out instead of writing null, and fromJson reads that absence
    // back as an empty label.
    Json toJson() const {
        Json object = {{"x", x}};
        json::put(object, "label", label);
        return object;
    }
    bool operator==(const Point&) const = default;
};

TEST(Json, WritesKeysSortedAtEveryDepthInBothLayouts) {
    // The keys are added in descending order at both depths, so output in insertion order would
    // fail.
    Json value;
    value["zeta"] = 1;
    value["alpha"] = {{"b", 2}, {"a", 1}};
    EXPECT_EQ(writeJson(value, Layout::compact, Slashes::plain), R"({"alpha":{"a":1,"b":2},"zeta":1})");
    EXPECT_EQ(writeJson(value, Layout::pretty, Slashes::plain),
              "{\n  \"alpha\": {\n    \"a\": 1,\n    \"b\": 2\n  },\n  \"zeta\": 1\n}");
}

TEST(Json, EscapesSlashesOnlyWhenTheFormatAsksAndReadsThemBack) {
    const Json value = {{"path", "/Volumes/Card/DCIM/GX010123.MP4"}, {"n", 0.5}};
    const auto escaped = writeJson(value, Layout::compact, Slashes::escaped);
    EXPECT_EQ(escaped, R"({"n":0.5,"path":"\/Volumes\/Card\/DCIM\/GX010123.MP4"})");
    // In JSON "\/" and "/" are the same character, so the escaped text must read back as the
    // unescaped value.
    EXPECT_EQ(parseJson(escaped), value);
    EXPECT_EQ(writeJson(value, Layout::compact, Slashes::plain),
              R"({"n":0.5,"path":"/Volumes/Card/DCIM/GX010123.MP4"})");
    EXPECT_EQ(writeJson(value, Layout::pretty, Slashes::escaped),
              "{\n  \"n\": 0.5,\n  \"path\": \"\\/Volumes\\/Card\\/DCIM\\/GX010123.MP4\"\n}");
}

TEST(Json, RefusesToWriteWhatJsonCannotHold) {
    // JSON has no notation for NaN or infinity. The number sits inside a list within an object, so
    // the check has to reach nested values and not just the top one.
    for (const double number : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        const Json value = {{"list", {1.0, number}}};
        EXPECT_THROW(writeJson(value, Layout::compact, Slashes::plain), DataError);
    }
    // The bytes 0xFF and 0xFE never occur in UTF-8, so this text cannot be written as JSON.
    EXPECT_THROW(writeJson(Json("\xff\xfe"), Layout::compact, Slashes::plain), DataError);
}

TEST(Json, ParseErrorsSayWhereAndQuoteLittle) {
    const std::string longText(1'000'000, 'x');
    struct Case {
        std::string text;
        std::string message;
    };
    // Columns count from 1, and an input that ends too early is reported one past its last
    // character: the bracket, the quote and 1,000,000 letters make 1,000,002, hence column
    // 1000003. Both long cases keep 120 characters of the library's description before the
    // ellipsis: 87 of wording and 33 letters in one, 25 of wording and 95 digits in the other.
    const Case cases[] = {
        {R"({"a": 1,})",
         "not valid JSON at line 1, column 9: syntax error while parsing object key - unexpected '}'; expected "
         "string literal"},
        {"{\n  \"a\": tru\n}",
         "not valid JSON at line 2, column 11: syntax error while parsing value - invalid "
         "literal; last read: '\"a\": tru<U+000A>'"},
        {"",
         "not valid JSON at line 1, column 1: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal"},
        {"[1e999]", "not valid JSON: number overflow parsing '1e999'"},
        // The library quotes the whole token it stopped in; a message keeps only its start.
        {"[\"" + longText,
         "not valid JSON at line 1, column 1000003: syntax error while parsing value - invalid "
         "string: missing closing quote; last read: '\"" +
             std::string(33, 'x') + "…"},
        {"[" + std::string(1'000'000, '1') + "e999]",
         "not valid JSON: number overflow parsing '" + std::string(95, '1') + "…"},
    };
    for (const Case& c : cases) {
        // The trace is cut as well, or a failure would print a million characters.
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_THAT([&] { parseJson(c.text); }, ThrowsMessage<DataError>(StrEq(c.message)));
    }
}

// A value nested without bound would overflow the stack of whoever copies, compares, writes or describes
// it: such nesting is refused before anything is built, where it starts, and brackets in texts do not count.
TEST(Json, NestingDeeperThanTheBoundIsRefusedWhereItGoesTooDeep) {
    // Builds a value around a single 1, with the opening text repeated depth times before it and
    // the closing text as often after it.
    const auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open;
        text += "1";
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    struct Case {
        std::string text;
        std::string message;  // empty: read
    };
    // The column is that of the 513th opening. With "[" that is 513; with the five characters of
    // {"a": it is 512 * 5 + 1 = 2561. The unclosed brackets give the same message, so depth is
    // reported ahead of the missing ends. In the last case an escaped quote follows the brackets
    // and must not be taken for the end of the text.
    const Case cases[] = {
        {nested(100'000, "[", "]"), "values nested more than 512 deep at line 1, column 513"},
        {nested(100'000, "{\"a\":", "}"), "values nested more than 512 deep at line 1, column 2561"},
        {"\n\n" + nested(kMaxJsonDepth + 1, "[", "]"), "values nested more than 512 deep at line 3, column 513"},
        {std::string(100'000, '['), "values nested more than 512 deep at line 1, column 513"},
        {nested(kMaxJsonDepth, "[", "]"), ""},
        {"[\"" + std::string(100'000, '[') + "\\\"\", 1]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20) + " … " + std::to_string(c.text.size()) + " bytes");
        if (c.message.empty()) {
            const Json value = parseJson(c.text);
            // Describing the deepest accepted value must work and stay short: 60 bytes of text and
            // the three of the ellipsis fit within 64.
            EXPECT_LE(json::describe(value).size(), 64u);
        } else {
            EXPECT_THAT([&] { parseJson(c.text); }, ThrowsMessage<DataError>(StrEq(c.message)));
        }
    }
}

TEST(Json, MessagesQuoteOnlyTheStartOfLongTextsKeysAndValues) {
    const std::string longText(1'000'000, 'x');
    Json map = Json::object();
    map[longText] = "not a number";
    const std::string sixty(60, 'x');
    struct Case {
        std::function<void()> read;
        std::string message;
    };
    // Descriptions keep at most 60 bytes before the ellipsis, and the opening quote counts: one
    // quote and 59 letters. The key is cut to 60 letters without counting its quotes. The nested
    // lists are 301 deep, within the bound, so they parse and fail only as integers. In the last
    // case the quote and 58 letters take 59 bytes; a three-byte euro sign would end at 62, so it
    // is dropped whole.
    const Case cases[] = {
        {[&] { json::as<int>(Json(longText)); }, "expected an integer, found \"" + std::string(59, 'x') + "…"},
        {[&] { json::as<int>(parseJson("[" + std::string(300, '[') + std::string(300, ']') + "]")); },
         "expected an integer, found " + std::string(60, '[') + "…"},
        {[&] { json::as<std::map<std::string, double>>(map); },
         "key \"" + sixty + "…\": expected a number, found \"not a number\""},
        // Characters are never cut in half.
        {[&] { json::as<int>(Json(std::string(58, 'x') + "€€")); },
         "expected an integer, found \"" + std::string(58, 'x') + "…"},
    };
    for (const auto& [read, message] : cases) {
        SCOPED_TRACE(message.substr(0, 40));
        EXPECT_THAT(read, ThrowsMessage<DataError>(StrEq(message)));
    }
}

TEST(Json, MissingAndNullKeysTakeTheDefault) {
    const Json object = parseJson(R"({"a": null})");
    // The key "a" is present but null and "b" is absent; both count as no value.
    EXPECT_EQ(json::value<int>(object, "a", 7), 7);
    EXPECT_EQ(json::value<int>(object, "b", 8), 8);
    EXPECT_EQ(json::optional<double>(object, "a"), std::nullopt);
    EXPECT_EQ(json::value<Shape>(object, "shape", Shape::square), Shape::square);
}

TEST(Json, IntegersMustBeWholeAndInRange) {
    // The value of "huge" is 2^64 - 1, which fits std::uint64_t exactly and is too large for
    // std::int64_t.
    const Json object = parseJson(R"({"whole": 3.0, "fraction": 3.5, "big": 300, "negative": -1,
                                      "huge": 18446744073709551615, "text": "3", "flag": true})");
    EXPECT_EQ(json::required<int>(object, "whole"), 3);
    EXPECT_EQ(json::required<std::uint64_t>(object, "huge"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(json::required<double>(object, "big"), 300.0);
    struct Refused {
        const char* key;
        const char* message;
    };
    // A number that does not fit is told apart from a value that is no number at all: only the
    // former's message says "in range".
    for (const auto& [key, message] :
         {Refused{"fraction", "expected an integer in range, found 3.5"},
          Refused{"text", "expected an integer, found \"3\""}, Refused{"flag", "expected an integer, found true"}}) {
        SCOPED_TRACE(key);
        try {
            json::required<int>(object, key);
            // Reached only if nothing was thrown; FAIL returns from the test, so the remaining
            // keys are not tried.
            FAIL();
        } catch (const DataError& error) {
            EXPECT_EQ(std::string(error.what()), "key \"" + std::string(key) + "\": " + message);
        }
    }
    EXPECT_THROW(json::required<std::uint8_t>(object, "big"), DataError);
    // A negative number is refused and not wrapped round to a large unsigned one.
    EXPECT_THROW(json::required<unsigned>(object, "negative"), DataError);
    EXPECT_THROW(json::required<std::int64_t>(object, "huge"), DataError);
}

TEST(Json, WrongFormsNameTheKeyAndTheValue) {
    const Json object = parseJson(R"({"shape": "oval", "when": "2024-05-01T08:30:00.5Z", "id": "nope",
                                      "points": [{"x": 1}, {"x": "two"}], "flag": 1, "name": 5,
                                      "data": "AAE", "blob": [0, 1]})");
    struct Case {
        std::function<void()> read;
        const char* message;
    };
    // Each level puts its own place in front of the message, so the bad point reads: key "points",
    // then [1], the second element counted from 0, then key "x". A default does not excuse a wrong
    // form: "name" holds 5 and is refused although a fallback is given. "AAE" is refused because
    // Base64 with padding comes in groups of four characters.
    const Case cases[] = {
        {[&] { json::required<Shape>(object, "shape"); },
         R"(key "shape": expected one of the known values, found "oval")"},
        {[&] { json::required<Date>(object, "when"); },
         R"(key "when": expected an ISO 8601 date with whole seconds, found "2024-05-01T08:30:00.5Z")"},
        {[&] { json::required<Uuid>(object, "id"); }, R"(key "id": expected a UUID, found "nope")"},
        {[&] { json::required<std::vector<Point>>(object, "points"); },
         R"(key "points": [1]: key "x": expected an integer, found "two")"},
        {[&] { json::required<bool>(object, "flag"); }, R"(key "flag": expected true or false, found 1)"},
        {[&] { json::value<std::string>(object, "name", ""); }, R"(key "name": expected a text, found 5)"},
        {[&] { json::required<int>(object, "absent"); }, R"(missing key "absent")"},
        {[&] { json::optionalBytes(object, "data"); }, R"(key "data": expected Base64 data, found "AAE")"},
        {[&] { json::optionalBytes(object, "blob"); }, R"(key "blob": expected Base64 data, found [0,1])"},
    };
    for (const auto& [read, message] : cases) {
        SCOPED_TRACE(message);
        try {
            read();
            FAIL();
        } catch (const DataError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

TEST(Json, BytesTravelAsBase64Text) {
    const Json object = parseJson(R"({"data": "AAEC/w==", "none": null, "empty": ""})");
    // "AAEC" carries the bytes 0, 1 and 2, and "/w==" the single byte 255.
    EXPECT_EQ(json::optionalBytes(object, "data"), (std::vector<std::uint8_t>{0, 1, 2, 255}));
    EXPECT_EQ(json::optionalBytes(object, "empty"), std::vector<std::uint8_t>{});
    EXPECT_EQ(json::optionalBytes(object, "none"), std::nullopt);
    EXPECT_EQ(json::optionalBytes(object, "absent"), std::nullopt);
}

TEST(Json, TypedValuesRoundTrip) {
    const auto id = Uuid::random();
    Json object;
    json::put(object, "shape", Shape::round);
    json::put(object, "when", Date{1714552200});
    json::put(object, "id", id);
    json::put(object, "points", std::vector<Point>{{1, "a"}, {2, std::nullopt}});
    // A list keeps its empty entries as null, since dropping one would shift those after it; an
    // object leaves the key out, as "missing" shows below.
    json::put(object, "years", std::vector<std::optional<int>>{2020, std::nullopt});
    json::put(object, "missing", std::optional<int>());
    json::put(object, "table", std::map<std::string, double>{{"b", 2.5}, {"a", 1}});

    // Going through text, and not just the value in memory, also covers the layout, the escaping
    // and the parser.
    const Json read = parseJson(writeJson(object, Layout::pretty, Slashes::escaped));
    EXPECT_FALSE(read.contains("missing"));
    EXPECT_EQ(read["years"], parseJson("[2020, null]"));
    EXPECT_EQ(json::required<std::vector<std::optional<int>>>(read, "years"),
              (std::vector<std::optional<int>>{2020, std::nullopt}));
    EXPECT_EQ(read["when"], "2024-05-01T08:30:00Z");
    EXPECT_EQ(read["shape"], "round");
    EXPECT_EQ(json::required<Shape>(read, "shape"), Shape::round);
    EXPECT_EQ(json::required<Date>(read, "when"), Date{1714552200});
    EXPECT_EQ(json::required<Uuid>(read, "id"), id);
    EXPECT_EQ(json::required<std::vector<Point>>(read, "points"), (std::vector<Point>{{1, "a"}, {2, std::nullopt}}));
    // The extra parentheses keep the comma in the map's template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((json::required<std::map<std::string, double>>(read, "table")),
              (std::map<std::string, double>{{"a", 1}, {"b", 2.5}}));
}

}  // namespace
}  // namespace quarrow::base
