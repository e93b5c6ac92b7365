/*
 * Checks both directions of the GPMF record format: `GPMF::parse` with the `GPMFNode` accessors,
 * and `GPMFEncoder`. The reader tests build their input with `record`, which lays out the header
 * bytes itself, so a mistake shared by reader and encoder cannot cancel out. The encoder tests
 * compare some literal bytes and send the rest back through the parser. Damaged, oversized and
 * deeply nested input has its own tests, which pin down what is kept and what bounds the work.
 * Most tests walk a table of cases and name the current one with `SCOPED_TRACE`.
 */
#include "QuarrowKit/Telemetry/GPMF.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace quarrow {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `Bytes` is only an alias of a standard vector, so argument-dependent lookup searches `std` and
// not this namespace. The operator has to be visible where it is used, which is why it is declared
// here.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies the view's whole length, zero bytes included, and adds no terminator.
Bytes text(std::string_view s) { return {s.begin(), s.end()}; }

// A record header written by hand, independent of the encoder.
Bytes record(std::string_view key, char type, std::uint8_t size, std::uint16_t repeat, const Bytes& payload = {}) {
    // The header is 8 bytes: key, type, structure size, then the repeat count with its high byte
    // first. Nothing here checks that size times repeat matches the payload and no fill is added,
    // so callers can write damaged records, and must add the fill themselves where a sound record
    // needs it.
    return text(key) +
           Bytes{static_cast<std::uint8_t>(type), size, static_cast<std::uint8_t>(repeat >> 8),
                 static_cast<std::uint8_t>(repeat)} +
           payload;
}

// Copies each row into a vector of its own, so that a whole table can be compared with nested
// initializer lists.
std::vector<std::vector<double>> rowsOf(const GPMFRows& rows) {
    std::vector<std::vector<double>> all;
    for (size_t i = 0; i < rows.count(); ++i) all.emplace_back(rows[i].begin(), rows[i].end());
    return all;
}

// Converts the file's characters to unsigned bytes, the element type that the parser's other
// inputs here have.
Bytes fileBytes(std::string_view fixture) {
    const auto content = base::readFile(testing::sharedFixture(fixture));
    return {content.begin(), content.end()};
}

TEST(GPMF, ReadsEveryElementType) {
    struct Case {
        char type;
        Bytes bytes;
        double value;
    };
    // Elements are big-endian. For `q` the low 16 bits are the fraction: 0x00018000 is 98304, and
    // 98304 / 65536 = 1.5. `Q` has 32 fraction bits, so 0x180000000 / 2^32 is 1.5 too. The signed
    // cases set the top bit to show that the sign is extended.
    const std::vector<Case> cases = {
        {'b', {0xFF}, -1},
        {'B', {0xFF}, 255},
        {'c', {'A'}, 65},
        {'s', {0xFF, 0xFE}, -2},
        {'S', {0xFF, 0xFE}, 65534},
        {'l', {0xFF, 0xFF, 0xFF, 0xFE}, -2},
        {'L', {0xFF, 0xFF, 0xFF, 0xFE}, 4294967294.0},
        {'F', text("GPS5"), 0x47505335},
        {'f', {0x3F, 0xC0, 0x00, 0x00}, 1.5},
        {'q', {0x00, 0x01, 0x80, 0x00}, 1.5},
        {'q', {0xFF, 0xFF, 0x80, 0x00}, -0.5},
        {'j', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}, -3},
        {'J', {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, 1099511627776.0},
        {'d', {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, 3.141592653589793},
        {'Q', {0x00, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00}, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Exact comparison is right here, since each expected value can be held by a double
        // without rounding.
        EXPECT_EQ(GPMF::readNumber(c.type, c.bytes, 0), c.value);
        EXPECT_EQ(GPMF::elementSize(c.type), static_cast<int>(c.bytes.size()));
        // An element that the bytes end before is not a number.
        EXPECT_TRUE(std::isnan(GPMF::readNumber(c.type, c.bytes, 1)));
    }
    // `G` and `U` take up 16 bytes but have no numeric value. Their size must still be known, or a
    // reader could not step over them, while reading them as a number gives NaN.
    const Bytes sixteen(16, '1');
    for (const char type : {'G', 'U'}) {
        EXPECT_EQ(GPMF::elementSize(type), 16);
        EXPECT_TRUE(std::isnan(GPMF::readNumber(type, sixteen, 0)));
    }
    // Neither an unknown type nor `?` has a size of its own. The result is an empty optional and
    // not 0, so it cannot be taken for a stride.
    EXPECT_FALSE(GPMF::elementSize('x'));
    EXPECT_FALSE(GPMF::elementSize('?'));
    EXPECT_TRUE(std::isnan(GPMF::readNumber('x', sixteen, 0)));
}

TEST(GPMF, ParsesLeavesNestedRecordsAndTheirFill) {
    // Two structures of 20 bytes, five `l` values each, make the 40 payload bytes.
    const Bytes gps = record("GPS5", 'l', 20, 2, Bytes(40, 0));
    const Bytes odd = record("ODD3", 'B', 3, 1, {1, 2, 3}) + Bytes{0};  // one fill byte
    const Bytes after = record("NEXT", 'c', 1, 2, {'h', 'i', 0, 0});
    // The stream counts its body in bytes: 48 + 12 = 60 structures of size 1. The device below
    // counts in words: (68 + 12) / 4 = 20 structures of size 4. The parser has to multiply both
    // fields to find the end of a nested record.
    const Bytes strm = record("STRM", 0, 1, static_cast<std::uint16_t>(gps.size() + odd.size()), gps + odd);
    const Bytes payload =
        record("DEVC", 0, 4, static_cast<std::uint16_t>((strm.size() + after.size()) / 4), strm + after);

    const auto nodes = GPMF::parse(payload);
    ASSERT_EQ(nodes.size(), 1u);
    const GPMFNode& device = nodes[0];
    EXPECT_TRUE(device.isNested());
    // A nested record holds its content as children only; the raw bytes are not kept beside them.
    EXPECT_TRUE(device.payload.empty());
    ASSERT_EQ(device.children.size(), 2u);
    const GPMFNode& stream = device.children[0];
    ASSERT_EQ(stream.children.size(), 2u);
    EXPECT_EQ(stream.children[0].key, "GPS5");
    EXPECT_EQ(stream.children[0].type, 'l');
    EXPECT_EQ(stream.children[0].structSize, 20);
    EXPECT_EQ(stream.children[0].repeatCount, 2);
    EXPECT_EQ(stream.children[0].payload.size(), 40u);
    // The fill byte is skipped to reach the next record but is not part of the payload, whose
    // length is size times repeat, here 3 × 1.
    EXPECT_EQ(stream.children[1].payload, (Bytes{1, 2, 3}));
    EXPECT_EQ(device.children[1].string(), "hi");
    // `first` returns a pointer into `children`, so the test compares addresses and not equal
    // copies. Such a pointer is good only as long as the node it came from.
    EXPECT_EQ(device.first("NEXT"), &device.children[1]);
    EXPECT_EQ(device.first("GPS5"), nullptr);  // only direct children
    EXPECT_EQ(device.all("STRM"), (std::vector<const GPMFNode*>{&stream}));
}

TEST(GPMF, DamagedListsKeepTheRecordsBeforeTheFault) {
    const Bytes first = record("AAAA", 'B', 1, 4, {1, 2, 3, 4});
    const Bytes last = record("ZZZZ", 'B', 1, 4, {1, 2, 3, 4});
    struct Case {
        const char* name;
        Bytes payload;
        std::vector<std::string> keys;
    };
    // In the first three cases `AAAA` survives and the parser does not search for a later record
    // to resume at, although `ZZZZ` is intact in two of them. `LONG` claims 255 × 255 = 65025
    // bytes. The last case is accepted: its one payload byte is complete and only the fill after
    // it is absent.
    const std::vector<Case> cases = {
        {"a zero key ends the list", first + Bytes(8, 0) + last, {"AAAA"}},
        {"a leaf longer than the buffer", first + record("LONG", 'B', 255, 255, {1, 2, 3, 4}) + last, {"AAAA"}},
        {"a header cut short", first + Bytes{'C', 'U', 'T'}, {"AAAA"}},
        {"a last record without its fill", first + record("SHRT", 'B', 1, 1, {7}), {"AAAA", "SHRT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> keys;
        for (const auto& node : GPMF::parse(c.payload)) keys.push_back(node.key);
        EXPECT_EQ(keys, c.keys);
    }

    // A nested record that runs past its parent is dropped with the records after it.
    const Bytes inner = first + record("OVER", 0, 1, 200, Bytes(8, 0)) + last;
    // `OVER` claims 200 bytes where 20 are left in its parent, so the inner list ends there. The
    // length of `DEVC` itself is right, so the outer list goes on with the `ZZZZ` that follows it.
    const Bytes parent = record("DEVC", 0, 1, static_cast<std::uint16_t>(inner.size()), inner) + last;
    const auto nodes = GPMF::parse(parent);
    ASSERT_EQ(nodes.size(), 2u);
    ASSERT_EQ(nodes[0].children.size(), 1u);
    EXPECT_EQ(nodes[0].children[0].key, "AAAA");
    EXPECT_EQ(nodes[1].key, "ZZZZ");

    // A key of invalid UTF-8 is kept with the bytes replaced.
    EXPECT_EQ(GPMF::parse(record("\xFF\x41\x42\x43", 'B', 1, 0))[0].key,
              "\xEF\xBF\xBD"
              "ABC");
}

TEST(GPMF, DeepNestingStopsAtTheDepthLimit) {
    // Nested headers with nothing else: a crafted payload of this kind must not recurse without bound.
    Bytes payload = record("LEAF", 'B', 1, 4, {1, 2, 3, 4});
    // The first level holds 12 bytes, a repeat of 3, and each further level adds a header of two
    // words. The last repeat is 3 + 2 × 99 = 201, well inside 16 bits, so the lengths stay true at
    // every level.
    for (int level = 0; level < 100; ++level) {
        payload = record("NEST", 0, 4, static_cast<std::uint16_t>(payload.size() / 4), payload);
    }
    auto nodes = GPMF::parse(payload);
    int depth = 0;
    while (!nodes.empty()) {
        ++depth;
        ASSERT_EQ(nodes.size(), 1u);
        // The children are copied into a new vector before the assignment, because they belong to
        // the very vector that is being replaced.
        nodes = std::vector<GPMFNode>(nodes[0].children);
    }
    // The payload has 101 levels counting the leaf, so `kMaxDepth` must stay below that for this
    // test to show a cut. Nodes at the limit have no children, which ends the loop above.
    EXPECT_EQ(depth, GPMF::kMaxDepth);
}

TEST(GPMF, ReadsRowsOfNumbers) {
    Bytes gpsPayload;
    // Each value is written as four bytes, highest first. 0xFFFFFFFF comes back as -1 because `l`
    // is signed.
    for (const std::uint32_t value : {1u, 2u, 3u, 4u, 0xFFFFFFFFu, 6u, 7u, 8u, 9u, 10u}) {
        gpsPayload = gpsPayload + Bytes{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    }
    // The node is copied out of the parser's result, since the vector returned by `parse` is gone
    // at the end of the statement.
    const GPMFNode gps = GPMF::parse(record("GPS5", 'l', 20, 2, gpsPayload))[0];
    EXPECT_EQ(rowsOf(gps.numericRows()), (std::vector<std::vector<double>>{{1, 2, 3, 4, -1}, {6, 7, 8, 9, 10}}));
    EXPECT_EQ(gps.numbers(), (std::vector<double>{1, 2, 3, 4, -1, 6, 7, 8, 9, 10}));

    // A complex record needs its descriptor; the structure size stays the stride.
    Bytes row(32, 0);
    // Seven `l` values fill bytes 0 to 27 and the two `S` values bytes 28 to 31. With the highest
    // byte first, a small number sits in the last byte of its element: 3, 29 and 31.
    row[3] = 5;   // first l
    row[29] = 7;  // first S
    row[31] = 3;  // second S
    const GPMFNode gps9 = GPMF::parse(record("GPS9", '?', 32, 2, row + row))[0];
    // Without a descriptor there is no way to divide a `?` structure, so no rows come back, not
    // rows of guesses.
    EXPECT_TRUE(gps9.numericRows().empty());
    const auto rows = gps9.numericRows("lllllllSS");
    ASSERT_EQ(rows.count(), 2u);
    EXPECT_EQ(rows.width, 9u);
    EXPECT_EQ(rowsOf(rows)[1], (std::vector<double>{5, 0, 0, 0, 0, 0, 0, 7, 3}));
    // The descriptor covers 4 of the 32 bytes in a structure. The next row still starts 32 bytes
    // on, which is why both rows read 5 and not the zero that follows the first value.
    EXPECT_EQ(rowsOf(gps9.numericRows("l")), (std::vector<std::vector<double>>{{5}, {5}}));

    struct Empty {
        const char* name;
        GPMFNode node;
        std::optional<std::string_view> descriptor;
    };
    // In each case no element can be read from a structure, by its type, its size or its nesting.
    // The answer is an empty table and not an error.
    const std::vector<Empty> empty = {
        {"a type without a size", GPMF::parse(record("XXXX", 'x', 4, 1, {1, 2, 3, 4}))[0], std::nullopt},
        {"a structure smaller than its element", GPMF::parse(record("XXXX", 'l', 2, 2, {1, 2, 3, 4}))[0], std::nullopt},
        {"a descriptor of elements without a size", GPMF::parse(record("XXXX", '?', 4, 1, {1, 2, 3, 4}))[0], "xyz"},
        {"a nested record", GPMF::parse(record("XXXX", 0, 4, 1, record("YYYY", 'B', 0, 0)))[0], std::nullopt},
    };
    for (const auto& c : empty) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.node.numericRows(c.descriptor).empty());
    }

    // A payload shorter than its header claims (a hand-built node) stops at the last whole row.
    GPMFNode handBuilt{"ACCL", 's', 6, 3, {0, 1, 0, 2, 0, 3, 0, 4}, {}};
    // The header claims 3 × 6 = 18 bytes and 8 are present. One row of 6 bytes fits; the value 4
    // in the last two bytes is dropped.
    EXPECT_EQ(rowsOf(handBuilt.numericRows()), (std::vector<std::vector<double>>{{1, 2, 3}}));
}

TEST(GPMF, CraftedDescriptorsCannotInflateASmallPayload) {
    // Rows wider than their stride overlap; elements without a size take no bytes. Either way the rows
    // never hold more values than the payload has bytes.
    const GPMFNode node = GPMF::parse(record("SCEN", '?', 1, 4096, Bytes(4096, 1)))[0];
    // A row of 4000 one-byte elements with a stride of 1 could start at 97 offsets in 4096 bytes,
    // which would give 388000 values. The bound on values leaves room for a single row.
    const auto overlapping = node.numericRows("c[4000]");
    EXPECT_EQ(overlapping.width, 4000u);
    EXPECT_LE(overlapping.values.size(), 4096u);
    // Here a row takes one byte but would hold 60001 values. Over 4096 structures that would be
    // more than 245 million values from a 4 KB payload.
    const auto sizeless = node.numericRows("cx[60000]");
    EXPECT_LE(sizeless.values.size(), 4096u);
}

TEST(GPMF, ExpandsTypeDescriptors) {
    struct Case {
        std::string_view descriptor;
        std::string types;
    };
    // A count that is absent or 0 stands for 1. The character that ends the digits is taken as the
    // closing bracket whatever it is, and a zero byte ends the descriptor; the explicit length 5
    // is needed to get that byte into the view. The last case shows that the bound also covers the
    // sum: 40000 + 40000 elements are refused.
    const std::vector<Case> cases = {
        {"lllllllSS", "lllllllSS"},
        {"f[3]L", "fffL"},
        {"f[0]L", "fL"},
        {"f[1]L", "fL"},
        {"f[]L", "fL"},
        {"B[12)c", "BBBBBBBBBBBBc"},
        {"f[3", "fff"},
        {std::string_view("Ff\0ll", 5), "Ff"},
        {"", ""},
        // Counts that overflow, or expand beyond any real structure, refuse the whole descriptor.
        {"c[99999999999999999999999999]", ""},
        {"c[70000]", ""},
        {"c[40000]S[40000]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptor);
        EXPECT_EQ(GPMF::expandTypeDescriptor(c.descriptor), c.types);
    }
}

TEST(GPMF, ReadsTexts) {
    const GPMFNode units = GPMF::parse(record("UNIT", 'c', 4, 2, text(std::string_view("AB\0\0CD\0\0", 8))))[0];
    // `strings` cuts the payload at each structure size and drops the zero bytes at the end of
    // each piece, while `string` joins the whole payload without them.
    EXPECT_EQ(units.strings(), (std::vector<std::string>{"AB", "CD"}));
    EXPECT_EQ(units.string(), "ABCD");
    const GPMFNode shortPayload{"UNIT", 'c', 4, 3, text("ABCDEF"), {}};
    // Here 12 bytes are claimed and 6 are present. The incomplete last text is kept, unlike an
    // incomplete last row of numbers, which `numericRows` drops.
    EXPECT_EQ(shortPayload.strings(), (std::vector<std::string>{"ABCD", "EF"}));
    // A structure size of 0 gives no pieces; cutting by it would never advance. The extra
    // parentheses keep the macro from splitting its argument at the commas inside the braces.
    EXPECT_TRUE((GPMFNode{"UNIT", 'c', 0, 3, text("ABC"), {}}.strings().empty()));
    const GPMFNode date = GPMF::parse(record("GPSU", 'U', 16, 1, text("230415123045.500")))[0];
    EXPECT_EQ(date.string(), "230415123045.500");
    // The date counts as one element without a numeric value, so the list holds a NaN and is not
    // empty; `at` would throw if it were.
    EXPECT_TRUE(std::isnan(date.numbers().at(0)));
}

TEST(GPMF, ReadsARealPayload) {
    const auto nodes = GPMF::parse(fileBytes("gpmf/hero5.raw"));
    ASSERT_EQ(nodes.size(), 1u);
    const GPMFNode& device = nodes[0];
    EXPECT_EQ(device.key, "DEVC");
    ASSERT_NE(device.first("DVNM"), nullptr);
    EXPECT_EQ(device.first("DVNM")->string(), "Camera");
    const auto streams = device.all("STRM");
    ASSERT_EQ(streams.size(), 5u);

    const GPMFNode* accl = streams[0]->first("ACCL");
    ASSERT_NE(accl, nullptr);
    const auto acclRows = accl->numericRows();
    EXPECT_EQ(acclRows.count(), 199u);
    EXPECT_EQ(rowsOf(acclRows).front(), (std::vector<double>{4084, -76, 387}));
    EXPECT_EQ(rowsOf(acclRows).back(), (std::vector<double>{4189, -220, 702}));
    EXPECT_EQ(streams[0]->first("SCAL")->numbers(), std::vector<double>{418});
    // The superscript is the single byte 0xB2, which is not valid UTF-8 by itself, so it reads as
    // U+FFFD, the three bytes expected here.
    EXPECT_EQ(streams[0]->first("SIUN")->string(), "m/s\xEF\xBF\xBD");  // a Latin-1 ²

    const GPMFNode& gpsStream = *streams[2];
    EXPECT_EQ(gpsStream.first("UNIT")->strings(), (std::vector<std::string>{"deg", "deg", "m", "m/s", "m/s"}));
    EXPECT_EQ(gpsStream.first("GPSU")->string(), "170417173103.000");
    const auto gps = gpsStream.first("GPS5")->numericRows();
    EXPECT_EQ(gps.count(), 18u);
    // The rows are raw integers. Scaling is left to the caller: 331264969 / 1e7 gives the latitude
    // 33.1264969.
    EXPECT_EQ(rowsOf(gps).front(), (std::vector<double>{331264969, -1173273542, -20184, 167, 19}));
    EXPECT_EQ(rowsOf(gps).back(), (std::vector<double>{331264973, -1173273579, -20041, 676, 63}));
}

TEST(GPMFEncoder, WritesRecordsThatReadBack) {
    EXPECT_EQ(GPMFEncoder::leaf("ACCL", 'S', 1, std::vector<double>{1, 2}),
              (Bytes{'A', 'C', 'C', 'L', 'S', 2, 0, 2, 0, 1, 0, 2}));

    struct Case {
        char type;
        int perSample;
        std::vector<double> values;
    };
    // The values sit at the ends of each type's range and are exact in a double, so the round trip
    // can be compared without tolerance. For `J` the entry is 2^64 - 2048, the largest double
    // below 2^64.
    const std::vector<Case> cases = {
        {'b', 3, {-128, 0, 127}},
        {'B', 1, {0, 255, 7}},
        {'s', 3, {-32768, 1, 32767, -1, -2, -3}},
        {'S', 2, {0, 65535}},
        {'l', 5, {-2147483648.0, 1, 2, 3, 2147483647.0}},
        {'L', 1, {4294967295.0}},
        {'f', 2, {1.5, -0.25}},
        {'j', 1, {-9223372036854775808.0}},
        {'J', 1, {18446744073709549568.0}},
        {'d', 3, {3.141592653589793, -1e300, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const Bytes bytes = GPMFEncoder::leaf("TEST", c.type, c.perSample, c.values);
        // Every record ends on a four-byte boundary. The three `b` values need one fill byte: 8 +
        // 3 + 1 = 12.
        EXPECT_EQ(bytes.size() % 4, 0u);
        const auto nodes = GPMF::parse(bytes);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].type, c.type);
        EXPECT_EQ(nodes[0].structSize, c.perSample * *GPMF::elementSize(c.type));
        EXPECT_EQ(nodes[0].repeatCount, static_cast<int>(c.values.size()) / c.perSample);
        const auto rows = nodes[0].numericRows();
        EXPECT_EQ(rows.width, static_cast<size_t>(c.perSample));
        EXPECT_EQ(rows.values, c.values);
    }

    const Bytes name = GPMFEncoder::string("DVNM", "HERO11 Black");
    const Bytes date = GPMFEncoder::string("GPSU", "230415123045.500", 'U');
    const Bytes stream = GPMFEncoder::nested("STRM", std::vector<Bytes>{date});
    const auto device = GPMF::parse(GPMFEncoder::nested("DEVC", std::vector<Bytes>{name, stream}));
    ASSERT_EQ(device.size(), 1u);
    EXPECT_EQ(device[0].first("DVNM")->string(), "HERO11 Black");
    // Plain text is written as 12 structures of one byte, whereas the `U` date below is one
    // structure of 16.
    EXPECT_EQ(device[0].first("DVNM")->repeatCount, 12);
    const GPMFNode& gpsu = device[0].first("STRM")->children.at(0);
    EXPECT_EQ(gpsu.type, 'U');
    EXPECT_EQ(gpsu.structSize, 16);
    EXPECT_EQ(gpsu.string(), "230415123045.500");

    // A body beyond 16 bits counts in words.
    const std::vector<Bytes> big(7, GPMFEncoder::leaf("BIGS", 'B', 1, std::vector<double>(9992, 1)));
    // Each leaf is 8 + 9992 = 10000 bytes, so seven make 70000, more than a 16-bit repeat can
    // count with size 1. With size 4 the repeat is 70000 / 4 = 17500.
    const Bytes bigRecord = GPMFEncoder::nested("DEVC", big);
    ASSERT_EQ(bigRecord.size(), 8u + 70000);
    EXPECT_EQ(bigRecord[5], 4);
    EXPECT_EQ(bigRecord[6] << 8 | bigRecord[7], 17500);
    const auto parsedBig = GPMF::parse(bigRecord);
    ASSERT_EQ(parsedBig.size(), 1u);
    EXPECT_EQ(parsedBig[0].children.size(), 7u);

    EXPECT_EQ(GPMFEncoder::header("GPS9", '?', 32, 300), (Bytes{'G', 'P', 'S', '9', '?', 32, 1, 44}));
    EXPECT_EQ(GPMFEncoder::pad({1, 2, 3, 4, 5}), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST(GPMFEncoder, NumbersFitTheirTypesOrAreRefused) {
    struct Case {
        char type;
        double value;
        // Absent means that the encoder must throw. An empty list means that the type has no
        // number encoding, which `encodeNumber` reports by returning no bytes.
        std::optional<Bytes> bytes;
    };
    // Fractions are cut towards zero before the range is judged: 255.9 fits `B` as 255 and -0.9 as
    // 0, but -1 does not fit. NaN is refused for integers. The bounds matter because converting a
    // double outside the target's range to an integer is undefined in C++.
    const std::vector<Case> cases = {
        {'B', 255.9, Bytes{0xFF}},
        {'B', -0.9, Bytes{0x00}},
        {'B', 256, std::nullopt},
        {'B', -1, std::nullopt},
        {'b', -128.5, Bytes{0x80}},
        {'b', 128, std::nullopt},
        {'S', 65536, std::nullopt},
        {'s', -32769, std::nullopt},
        {'L', 4294967296.0, std::nullopt},
        {'l', -2147483649.0, std::nullopt},
        {'l', 2147483648.0, std::nullopt},
        {'J', 18446744073709551616.0, std::nullopt},
        {'J', -1, std::nullopt},
        {'j', 9223372036854775808.0, std::nullopt},
        {'j', -9223372036854775808.0, Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}},
        {'S', std::nan(""), std::nullopt},
        {'f', 1e300, Bytes{0x7F, 0x80, 0, 0}},  // beyond a float: infinity
        {'c', 65, Bytes{}},
        {'F', 1, Bytes{}},
        {'q', 1.5, Bytes{}},
        {'U', 1, Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.value));
        if (c.bytes) {
            EXPECT_EQ(GPMFEncoder::encodeNumber(c.type, c.value), *c.bytes);
        } else {
            EXPECT_THROW(GPMFEncoder::encodeNumber(c.type, c.value), std::invalid_argument);
        }
    }
}

TEST(GPMFEncoder, RefusesRecordsWhoseHeaderWouldDisagreeWithThePayload) {
    const std::vector<double> three{1, 2, 3};
    // A key must be exactly four ASCII characters. The third key below is four bytes long but
    // holds only three characters, one of them not ASCII.
    EXPECT_THROW(GPMFEncoder::leaf("ACC", 'S', 1, three), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::leaf("ACCLX", 'S', 1, three), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::leaf("AC\xC3\xA9", 'S', 1, three), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::leaf("ACCL", 'c', 1, three), std::invalid_argument);  // no payload writer
    EXPECT_THROW(GPMFEncoder::leaf("ACCL", 'S', 2, three), std::invalid_argument);  // not whole samples
    EXPECT_THROW(GPMFEncoder::leaf("ACCL", 'd', 32, std::vector<double>(32)), std::invalid_argument);  // 256 bytes
    // The repeat count has 16 bits, so 65535 samples are the most that one leaf can hold.
    EXPECT_THROW(GPMFEncoder::leaf("ACCL", 'B', 1, std::vector<double>(65536)), std::invalid_argument);
    // Three samples of one byte plus the header and one fill byte make 12.
    EXPECT_EQ(GPMFEncoder::leaf("ACCL", 'B', 0, three).size(), 12u);  // below 1 counts as 1
    EXPECT_THROW(GPMFEncoder::string("GPSU", "2304151230", 'U'), std::invalid_argument);
    // Type 0 marks a nested record, so text written with it would be parsed as a list of records.
    EXPECT_THROW(GPMFEncoder::string("STNM", "x", '\0'), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::string("STNM", std::string(65536, 'x')), std::invalid_argument);
    // Children must already end on a four-byte boundary, since the next record's header is looked
    // for there.
    EXPECT_THROW(GPMFEncoder::nested("DEVC", std::vector<Bytes>{{1, 2, 3}}), std::invalid_argument);
    // 262144 / 4 = 65536 words, one more than the repeat count can hold even in the larger unit.
    EXPECT_THROW(GPMFEncoder::nested("DEVC", std::vector<Bytes>{Bytes(262144, 0)}), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::header("DEVC", 0, 256, 1), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::header("DEVC", 0, 1, 65536), std::invalid_argument);
}

}  // namespace
}  // namespace quarrow
