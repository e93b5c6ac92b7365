/*
 * Exercises the FIT decoder on byte strings put together in memory. FitBuilder writes definition
 * and data records, file() wraps them in a header, and the bytes then take one of three routes:
 * walk() collects the messages as the walker delivers them, fieldValue() reads a single field with
 * no container around it, and decode() produces a finished Activity. The container tests come
 * first, with headers, chaining, truncation and compressed timestamps. After them come base types,
 * strings, scaling, and the choice of device, sport and laps. A definition has to be written
 * before the data records of its local type, because the reader takes their layout from it.
 */
#include "QuarrowKit/Activity/FIT.h"

#include "FitBuilder.h"
#include "Platform/Foundation/AtomicFile.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using testing::FitBuilder;
using testing::le;
namespace T = testing::FitType;

constexpr std::uint32_t kTime = 1000000000;  // 2021-09-09 in FIT seconds
// FIT seconds count from the format's own epoch, so the offset moves kTime onto the scale of
// base::Date. This is the start expected of an activity whose earliest accepted record is stamped
// kTime.
const base::Date kDate{kTime + FIT::kEpochOffset};

// What the walker handed over, copied out of the reused message.
struct Seen {
    std::uint16_t global;
    std::optional<std::uint32_t> timestamp;
    std::optional<double> field3;
};

// Keeps the messages in the order the walker met them, so a test can index them across chained
// files. A file that ends early shows up as a shorter vector, not as an exception.
std::vector<Seen> walk(const std::string& bytes) {
    std::vector<Seen> seen;
    FIT::forEachMessage(bytes, [&](const FIT::Message& m) { seen.push_back({m.global, m.timestamp, m.value(3)}); });
    return seen;
}

// A file of `count` records, one second apart from `first`, each with a heart rate of 100 + i.
FitBuilder heartRateRecords(int count, std::uint32_t first = kTime) {
    // The single definition binds local type 0 to global message 20 with a four-byte timestamp and
    // a one-byte field 3. Tests append their own data(0, ...) records to the returned builder, so
    // this layout must stay at five body bytes in this order.
    FitBuilder fit;
    fit.define(0, 20, {{253, 4, T::uint32}, {3, 1, T::uint8}});
    // le() keeps one byte of 100 + i: i = 155 gives 0xFF, which uint8 reads as no value, and i =
    // 156 starts again at 0. A test with many records should therefore rely on counts and times
    // rather than on the heart rates.
    for (int i = 0; i < count; ++i) fit.data(0, le(first + i, 4) + le(100 + i, 1));
    return fit;
}

// "ride" is the name handed in from outside; it comes back as the activity's name when the records
// supply none.
std::optional<Activity> decode(const std::string& bytes) { return FIT::decode(bytes, "ride"); }

// Returns a reference into the activity, which has to outlive it. An absent channel gives the
// static empty vector, so comparing whole vectors works in either case, but indexing needs a
// channel that exists.
const std::vector<double>& channel(const Activity& activity, ActivityMetric metric) {
    static const std::vector<double> kNone;
    const auto found = activity.channels.find(metric);
    return found == activity.channels.end() ? kNone : found->second;
}

TEST(FITContainer, HeaderSizesTwelveThirteenAndFourteenReadAlike) {
    // The builder pads the header to the size asked for, so equal results for 12, 13 and 14 show
    // that the records are looked for at the offset given in the header's first byte and not at a
    // fixed position.
    const auto records = heartRateRecords(3);
    for (const std::uint8_t size : {12, 13, 14}) {
        const auto activity = decode(records.file(size));
        ASSERT_TRUE(activity.has_value()) << int(size);
        EXPECT_EQ(activity->count(), 3u);
        EXPECT_EQ(activity->start, kDate);
        EXPECT_EQ(channel(*activity, ActivityMetric::heartRate), (std::vector<double>{100, 101, 102})) << int(size);
        EXPECT_EQ(activity->name, "ride");
    }
}

TEST(FITContainer, ChainedFilesAndTrailingBytes) {
    const auto first = heartRateRecords(2).file(14);
    const auto second = heartRateRecords(2, kTime + 10).file(12);
    // The tail is no FIT header, yet nothing is thrown: once a first file has been read, an
    // unusable header just ends the walk. Index 2 below is the first message of the second file.
    const auto seen = walk(first + second + "trailing garbage that is not a header");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].timestamp, kTime + 10);
    EXPECT_EQ(decode(first + second)->count(), 4u);

    // A later file with a broken header ends the walk; what came before stands.
    auto broken = second;
    // The signature fills bytes 8 to 11, after one byte of header size, one of protocol, two of
    // profile and four of data size, so this overwrites its F.
    broken[9] = 'G';
    // The intact third file is not reached either, because a broken header gives no data size by
    // which to skip to the next one: two messages, not four.
    EXPECT_EQ(walk(first + broken + second).size(), 2u);
}

TEST(FITContainer, WhatDoesNotStartWithAFITHeaderIsRejected) {
    const auto good = heartRateRecords(2).file();
    // Byte 8 is the dot of the signature and byte 0 the header size. Of the two sizes tried, 11 is
    // less than the 12 bytes a header needs, and 200 runs past the whole file, which is 14 + 24 +
    // 2 = 40 bytes long.
    auto wrongMagic = good;
    wrongMagic[8] = '-';
    auto smallHeader = good;
    smallHeader[0] = 11;
    auto hugeHeader = good;
    hugeHeader[0] = static_cast<char>(200);
    for (const auto& bytes : {wrongMagic, smallHeader, hugeHeader, std::string("<?xml version=\"1.0\"?><gpx/>")}) {
        try {
            decode(bytes);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining inputs
            // are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const QuarrowError& error) {
            EXPECT_EQ(error.kind(), QuarrowError::Kind::invalidFile);
            // decode() is given bytes and a name but no path, so the error carries no file and its
            // text begins with the plain word "file".
            EXPECT_EQ(error.file(), std::nullopt);
            EXPECT_STREQ(error.what(), "file: not a FIT file");
        }
    }
    // Fewer than 12 bytes hold no header: too short to be a FIT file; no bytes hold no messages.
    EXPECT_THAT([&] { decode(good.substr(0, 11)); },
                ::testing::ThrowsMessage<QuarrowError>(::testing::StrEq("file: it is too short to be a FIT file")));
    EXPECT_EQ(decode(""), std::nullopt);
}

TEST(FITContainer, TruncatedRecordsEndTheirFileOnly) {
    const auto records = heartRateRecords(3);
    // A data size past the end of the data: read up to the end, drop the record cut short.
    auto cut = records.file(14);
    // The definition takes 12 bytes and each data message 6, so the header still announces 30
    // bytes while 28 are left: the third message has 4 of its 6.
    cut.resize(cut.size() - 2 - 2);  // no CRC and half of the last record
    EXPECT_EQ(walk(cut).size(), 2u);
    // A data size shorter than the records: the limit is the data size.
    EXPECT_EQ(walk(records.file(14, static_cast<std::uint32_t>(records.records().size() - 1))).size(), 2u);
    // A record of an undefined local type stops the file; the next chained file is still read.
    FitBuilder undefined = heartRateRecords(1);
    // Without a definition for local type 5 the length of its record is unknown, so the reader
    // cannot find where the next one starts, and the well-formed record behind it is lost as well.
    // The two messages counted are the first record here and the one in the chained file.
    undefined.data(5, "x").data(0, le(kTime + 1, 4) + le(99, 1));
    EXPECT_EQ(walk(undefined.file() + heartRateRecords(1, kTime + 5).file()).size(), 2u);
    // A definition cut inside its developer section.
    FitBuilder developerCut = heartRateRecords(1);
    // 0x61 is the definition bit 0x40, the developer bit 0x20 and local type 1. Global message 20
    // and one field follow, then a count of two developer fields, and the data ends before either
    // is described. The length 10 is passed explicitly because the literal contains zero bytes.
    developerCut.raw(std::string("\x61\0\0\x14\0\x01\x03\x01\x02\x02", 10));  // two developer fields announced
    EXPECT_EQ(walk(developerCut.file()).size(), 1u);
}

// A compressed header holds only the low five bits of the time. The result is the first time at or
// after the base that has those bits, and it becomes the next base. From 1000 (992 + 8), offset 10
// gives 992 + 10 = 1002; offset 3 is less than 10, so it falls into the next block of 32: 992 + 32
// + 3 = 1027. From 2000 (1984 + 16), offset 5 gives 1984 + 32 + 5 = 2021.
TEST(FITContainer, CompressedTimestampsCountOnTheLastFullTimestamp) {
    FitBuilder fit;
    fit.define(0, 20, {{253, 4, T::uint32}})
        .define(1, 20, {{3, 1, T::uint8}})
        .define(2, 20, {{253, 4, T::uint32}, {3, 1, T::uint8}})
        .data(0, le(1000, 4))                      // low five bits 8
        .compressed(1, 10, le(1, 1))               // 1002
        .compressed(1, 3, le(2, 1))                // rolled over: 1027
        .data(0, le(2000, 4))                      // a full timestamp resets the base (low bits 16)
        .compressed(1, 5, le(3, 1))                // 2021
        .compressed(2, 7, le(5000, 4) + le(4, 1))  // its own field wins: 5000; the base becomes 2023
        .compressed(1, 8, le(5, 1));               // 2024
    const auto seen = walk(fit.file());
    std::vector<std::optional<std::uint32_t>> times;
    for (const auto& s : seen) times.push_back(s.timestamp);
    // The last value tells which base was kept: the low five bits of 5000 are 8, so with 5000 as
    // the base, offset 8 would have given 5000 again. 2024 follows from 2023, the time worked out
    // from the header before it.
    EXPECT_EQ(times, (std::vector<std::optional<std::uint32_t>>{1000, 1002, 1027, 2000, 2021, 5000, 2024}));
}

TEST(FITContainer, BigEndianDefinitionsAndDeveloperFields) {
    FitBuilder fit;
    // The byte order belongs to the definition, so one file can mix both. A one-byte field reads
    // the same either way, which is why le() serves for the heart rate inside a big-endian record.
    fit.define(0, 20, {{253, 4, T::uint32}, {3, 1, T::uint8}, {7, 2, T::uint16}}, {}, true)
        .data(0, testing::be(kTime, 4) + le(120, 1) + testing::be(250, 2))
        .define(1, 20, {{253, 4, T::uint32}, {7, 2, T::uint16}}, {3, 2})  // five developer bytes per record
        .data(1, le(kTime + 1, 4) + le(260, 2) + "devel")
        .data(1, le(kTime + 2, 4) + le(270, 2) + "oper!");
    // Checks the builder itself, since a mistake shared by writer and reader could cancel out. The
    // global number follows the record header, the reserved byte and the byte-order byte, hence
    // offset 3.
    EXPECT_EQ(fit.records().substr(3, 2), std::string("\x00\x14", 2));  // global 20 written big-endian
    const auto activity = decode(fit.file());
    ASSERT_TRUE(activity.has_value());
    // The value 270 can only be found if the five developer bytes "devel" are skipped in full;
    // otherwise the next record header would be looked for inside them.
    EXPECT_EQ(channel(*activity, ActivityMetric::power), (std::vector<double>{250, 260, 270}));
    EXPECT_EQ(activity->times, (std::vector<double>{0, 1, 2}));
}

// Reads one field of `size` bytes of `type` from a data message.
std::optional<double> fieldValue(std::uint8_t type, const std::string& bytes, bool bigEndian = false) {
    // The definition is built by hand, so no header or record framing is involved. The field's
    // size is the number of bytes given, which lets a case describe a field shorter than its type
    // or one holding several elements. The number 7 only has to agree between add() and value().
    FIT::MessageDef def;
    def.bigEndian = bigEndian;
    def.add({7, static_cast<int>(bytes.size()), type});
    return FIT::readData(bytes, 0, def).value(7);
}

TEST(FITFields, BaseTypesInvalidValuesAndShortFields) {
    struct Case {
        std::uint8_t type;
        std::string bytes;
        std::optional<double> value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Which bit pattern means "no value" depends on the type: all ones for unsigned integers,
    // enum, byte and floats, the largest positive number for signed integers, and zero for the z
    // types. The same four bytes 0xFFFFFFFF are therefore -1 as sint32 but nothing as uint32.
    const Case cases[] = {
        {T::enum_, "\x05", 5},
        {T::enum_, "\xFF", std::nullopt},
        {T::sint8, "\xFE", -2},
        {T::sint8, "\x7F", std::nullopt},
        {T::uint8, "\xFF", std::nullopt},
        {T::uint8, "\xFE\x01\x02", 254},  // an array: its first element
        {T::sint16, le(0xFFFE, 2), -2},
        {T::sint16, le(0x7FFF, 2), std::nullopt},
        {T::uint16, le(0xFFFF, 2), std::nullopt},
        {T::uint16, "\x01", std::nullopt},  // shorter than its type
        {T::sint32, le(0xFFFFFFFF, 4), -1},
        {T::sint32, le(0x7FFFFFFF, 4), std::nullopt},
        {T::uint32, le(0xFFFFFFFE, 4), 4294967294.0},
        {T::uint32, le(0xFFFFFFFF, 4), std::nullopt},
        {T::float32, le(std::bit_cast<std::uint32_t>(1.5f), 4), 1.5},
        {T::float32, le(0xFFFFFFFF, 4), std::nullopt},
        {T::float64, le(std::bit_cast<std::uint64_t>(-2.25), 8), -2.25},
        {T::float64, le(~std::uint64_t{0}, 8), std::nullopt},
        {T::uint8z, "\x00", std::nullopt},
        {T::uint16z, le(0, 2), std::nullopt},
        {T::uint32z, le(7, 4), 7},
        {T::byte, "\xFF", std::nullopt},
        {T::sint64, le(~std::uint64_t{0}, 8), -1},
        {T::sint64, le(0x7FFFFFFFFFFFFFFF, 8), std::nullopt},
        {T::uint64, le(~std::uint64_t{0}, 8), std::nullopt},
        {T::uint64z, le(0, 8), std::nullopt},
        {0x15, "\x01", std::nullopt},  // an unknown base type
        {0x02 | 0x60, "\x09", 9},      // only the low five bits name the type
    };
    for (const auto& [type, bytes, value] : cases) {
        EXPECT_EQ(fieldValue(type, bytes), value)
            << "type " << int(type) << " bytes " << ::testing::PrintToString(bytes);
    }
    // The bytes are FF FE here; taken in little-endian order they would read as -257.
    EXPECT_EQ(fieldValue(T::sint16, testing::be(0xFFFE, 2), true), -2);
    // A NaN bit pattern other than all ones is a valid float: stored, and later ignored where it is used.
    EXPECT_TRUE(std::isnan(*fieldValue(T::float64, le(std::bit_cast<std::uint64_t>(nan), 8))));
}

TEST(FITFields, StringsAreTrimmedUTF8UpToTheirFirstZero) {
    const auto text = [](const std::string& bytes) {
        FIT::MessageDef def;
        def.add({27, static_cast<int>(bytes.size()), T::string});
        const auto value = FIT::readData(bytes, 0, def).string(27);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    };
    // The length is spelled out (1 + 8 + 1 + 1 + 4 = 15) because a plain literal would end at the
    // zero. Cutting at the zero has to come before trimming, or the tab would not be at the end
    // and would survive.
    EXPECT_EQ(text(std::string(" Edge 530\t\0junk", 15)), "Edge 530");
    EXPECT_EQ(text("Fenix"), "Fenix");
    // A field of zeros is present but empty, which differs from having no value.
    EXPECT_EQ(text(std::string("\0\0\0", 3)), "");
    EXPECT_EQ(text("Gr\xC3\xBC"
                   "n"),
              "Gr\xC3\xBC"
              "n");
    // 0xFC followed by n is not valid UTF-8; the whole field is then without a value, rather than
    // being repaired or shortened.
    EXPECT_EQ(text("Gr\xFCn"), std::nullopt);
}

TEST(FITActivityDecoding, RecordFieldsAndScaling) {
    FitBuilder fit;
    fit.define(0, 20,
               {{253, 4, T::uint32},
                {0, 4, T::sint32},
                {1, 4, T::sint32},
                {2, 2, T::uint16},
                {78, 4, T::uint32},
                {6, 2, T::uint16},
                {73, 4, T::uint32},
                {5, 4, T::uint32},
                {3, 1, T::uint8},
                {4, 1, T::uint8},
                {53, 1, T::uint8},
                {7, 2, T::uint16},
                {9, 2, T::sint16},
                {13, 1, T::sint8}})
        .data(0, le(kTime, 4) + le(0x20000000, 4) + le(static_cast<std::uint32_t>(-0x10000000), 4) + le(2600, 2) +
                     le(3100, 4) + le(5000, 2) + le(6250, 4) + le(123456, 4) + le(150, 1) + le(90, 1) + le(64, 1) +
                     le(321, 2) + le(static_cast<std::uint16_t>(-250), 2) + le(static_cast<std::uint8_t>(-5), 1))
        // Second record: only position_lat, an invalid heart rate, no enhanced fields.
        .define(1, 20, {{253, 4, T::uint32}, {0, 4, T::sint32}, {2, 2, T::uint16}, {6, 2, T::uint16}, {3, 1, T::uint8}})
        .data(1, le(kTime + 1, 4) + le(0x20000000, 4) + le(2600, 2) + le(5000, 2) + le(0xFF, 1))
        // Records without a timestamp are dropped.
        .define(2, 20, {{3, 1, T::uint8}})
        .data(2, le(99, 1));
    const auto activity = decode(fit.file());
    ASSERT_TRUE(activity.has_value());
    ASSERT_EQ(activity->count(), 2u);
    // Positions are stored in semicircles, 2^31 of them to 180 degrees: 0x20000000 is 2^29, a
    // quarter of that, hence 45. Powers of two keep the result exact, so EXPECT_EQ is enough.
    EXPECT_EQ(activity->lat[0], 45.0);
    EXPECT_EQ(activity->lon[0], -22.5);
    EXPECT_TRUE(std::isnan(activity->lat[1]));  // no position_long: no position
    // Altitude is stored as (metres + 500) * 5. The first record has both fields, and 3100 / 5 -
    // 500 = 120 from field 78 wins over the 20 of field 2; the second has only 2600, which gives
    // 20.
    EXPECT_EQ(channel(*activity, ActivityMetric::altitude), (std::vector<double>{120, 20}));  // enhanced first
    EXPECT_EQ(channel(*activity, ActivityMetric::speed), (std::vector<double>{6.25, 5}));     // enhanced first
    EXPECT_EQ(channel(*activity, ActivityMetric::distance)[0], 1234.56);
    EXPECT_EQ(channel(*activity, ActivityMetric::heartRate)[0], 150);
    // An invalid value leaves a NaN in its place, so that every channel keeps one entry for each
    // time.
    EXPECT_TRUE(std::isnan(channel(*activity, ActivityMetric::heartRate)[1]));
    // The whole revolutions come from field 4 and the fraction from field 53 in units of 1/128: 90
    // + 64 / 128 = 90.5.
    EXPECT_EQ(channel(*activity, ActivityMetric::cadence)[0], 90.5);
    EXPECT_EQ(channel(*activity, ActivityMetric::power)[0], 321);
    EXPECT_EQ(channel(*activity, ActivityMetric::grade)[0], -2.5);
    EXPECT_EQ(channel(*activity, ActivityMetric::temperature)[0], -5);
}

// compressed_speed_distance: 12 bits of speed in cm/s, then 12 bits of distance in 1/16 m that roll over.
std::string speedDistance(std::uint32_t speed, std::uint32_t distance) { return le(speed | distance << 12, 3); }

// The distance counter has 12 bits and starts again at 4096, so the reader must add up differences
// modulo 4096. From 4090 to 20 that is 26, and 4090 + 26 = 4116 sixteenths, or 257.25 m. The last
// record is all ones, which means no value.
TEST(FITActivityDecoding, CompressedSpeedAndDistanceAddUpAcrossRollovers) {
    FitBuilder fit;
    fit.define(0, 20, {{253, 4, T::uint32}, {8, 3, T::byte}})
        .data(0, le(kTime, 4) + speedDistance(350, 4000))
        .data(0, le(kTime + 1, 4) + speedDistance(360, 4090))
        .data(0, le(kTime + 2, 4) + speedDistance(370, 20))  // rolled over: +26 sixteenths
        .data(0, le(kTime + 3, 4) + std::string("\xFF\xFF\xFF"));
    const auto activity = decode(fit.file());
    ASSERT_TRUE(activity.has_value());
    const auto& speed = channel(*activity, ActivityMetric::speed);
    // Only the first three entries are compared, because a NaN is not equal even to itself and
    // would make a comparison of the whole vector fail.
    EXPECT_EQ(std::vector<double>(speed.begin(), speed.begin() + 3), (std::vector<double>{3.5, 3.6, 3.7}));
    const auto& distance = channel(*activity, ActivityMetric::distance);
    EXPECT_EQ(std::vector<double>(distance.begin(), distance.begin() + 3),
              (std::vector<double>{4000 / 16.0, 4090 / 16.0, 4116 / 16.0}));
    EXPECT_TRUE(std::isnan(distance[3]));
}

struct Summary {
    std::optional<std::string> device;
    std::optional<std::string> sport;
    std::vector<double> laps;
};

// The device, sport and laps of two records followed by `extra`.
Summary summary(const FitBuilder& extra) {
    // The two heart-rate records give the activity its samples and its start at kTime, from which
    // laps are measured. They use local type 0, so the extra records take other local types.
    FitBuilder all = heartRateRecords(2);
    all.raw(extra.records());
    const auto activity = decode(all.file());
    if (!activity) return {};
    return {activity->device, activity->sport, activity->laps};
}

TEST(FITActivityDecoding, DeviceSportAndLaps) {
    struct Case {
        const char* what;
        FitBuilder fit;
        std::optional<std::string> device;
        std::optional<std::string> sport;
    };
    const auto fileId = [](std::uint16_t manufacturer) {
        return FitBuilder()
            .define(3, 0, {{1, 2, T::uint16}, {2, 2, T::uint16}})
            .data(3, le(manufacturer, 2) + le(1, 2));
    };
    // The product name is padded with zeros to the 8 bytes its definition states. A longer name
    // must not be passed, since 8 - size() is unsigned and would wrap to a huge count; "Edge 530"
    // fills the field exactly and so has no terminating zero.
    const auto deviceInfo = [](std::uint8_t index, const std::string& product, std::uint16_t manufacturer) {
        return FitBuilder()
            .define(4, 23, {{0, 1, T::uint8}, {27, 8, T::string}, {2, 2, T::uint16}})
            .data(4, le(index, 1) + product + std::string(8 - product.size(), '\0') + le(manufacturer, 2));
    };
    const auto session = [](std::uint8_t sport) {
        return FitBuilder().define(5, 18, {{5, 1, T::enum_}}).data(5, le(sport, 1));
    };
    const auto join = [](std::initializer_list<FitBuilder> parts) {
        FitBuilder all;
        for (const auto& part : parts) all.raw(part.records());
        return all;
    };
    // The cases fix an order of preference: a product name from device index 0 beats the maker's
    // name, an empty one falls back to the maker, and a device with index 1 has no say. A sport
    // without a name leaves the place open for a later session, whereas the first named one keeps
    // it.
    const Case cases[] = {
        {"nothing", FitBuilder(), std::nullopt, std::nullopt},
        {"known maker", fileId(1), "Garmin", std::nullopt},
        {"unknown maker", fileId(4242), "Device 4242", std::nullopt},
        {"creator's product name", join({fileId(1), deviceInfo(0, "Edge 530", 1)}), "Edge 530", std::nullopt},
        {"sensor's name is not the device", join({fileId(32), deviceInfo(1, "HRM-Pro", 1)}), "Wahoo", std::nullopt},
        {"empty product name", join({deviceInfo(0, "", 294)}), "COROS", std::nullopt},
        {"first name stays", join({deviceInfo(0, "First", 1), deviceInfo(0, "Second", 1)}), "First", std::nullopt},
        {"generic sport, then cycling", join({session(0), session(2)}), std::nullopt, "Cycling"},
        {"first named sport stays", join({session(22), session(1)}), std::nullopt, "Motorcycling"},
    };
    for (const auto& c : cases) {
        const auto result = summary(c.fit);
        EXPECT_EQ(result.device, c.device) << c.what;
        EXPECT_EQ(result.sport, c.sport) << c.what;
    }
    const auto laps = summary(FitBuilder()
                                  .define(6, 19, {{2, 4, T::uint32}})
                                  .data(6, le(kTime + 1, 4))  // 1 s after the start: dropped
                                  .data(6, le(kTime + 300, 4))
                                  .data(6, le(0xFFFFFFFF, 4)));  // invalid: no lap
    // Laps are stored as seconds after the start of the activity, not as timestamps.
    EXPECT_EQ(laps.laps, (std::vector<double>{300}));
}

// A number that the profile defines as an integer but the file stores as a float is ignored when it is
// not finite or does not fit, never converted blindly.
TEST(FITActivityDecoding, FloatingFieldsWhereIntegersBelongAreChecked) {
    // bit_cast keeps the exact pattern, so NaN and infinity reach the decoder unchanged.
    // Converting such a double to an integer type is undefined in C++, so the check has to come
    // before the conversion.
    const auto f64 = [](double v) { return le(std::bit_cast<std::uint64_t>(v), 8); };
    const double inf = std::numeric_limits<double>::infinity();
    FitBuilder fit;
    fit.define(3, 0, {{1, 8, T::float64}, {2, 8, T::float64}})
        .data(3, f64(std::numeric_limits<double>::quiet_NaN()) + f64(1e300))
        .data(3, f64(1e30) + f64(-inf))
        .define(4, 23, {{2, 8, T::float64}})
        .data(4, f64(32.7))  // the first usable manufacturer, truncated
        .define(5, 18, {{5, 8, T::float64}})
        .data(5, f64(inf))
        .data(5, f64(2))
        .define(6, 19, {{2, 8, T::float64}})
        .data(6, f64(inf))
        .data(6, f64(std::numeric_limits<double>::quiet_NaN()))
        .data(6, f64(kTime + 60.9));
    // Unusable numbers do not take the place of later ones: 32.7 is cut to 32 and names the maker,
    // the 2 after the infinity names the sport, and the lap at 60.9 s is cut to 60.
    const auto result = summary(fit);
    EXPECT_EQ(result.device, "Wahoo");
    EXPECT_EQ(result.sport, "Cycling");
    EXPECT_EQ(result.laps, (std::vector<double>{60}));
}

TEST(FITActivityDecoding, AStrayTimestampDoesNotStretchTheActivity) {
    FitBuilder fit = heartRateRecords(600);
    fit.data(0, le(3, 4) + le(60, 1));  // a record stamped three seconds after the FIT epoch
    const auto activity = decode(fit.file());
    ASSERT_TRUE(activity.has_value());
    // The stray record is left out altogether. Had it been kept, the start would lie almost 10^9
    // seconds earlier; as it is, 600 records one second apart span 599 seconds.
    EXPECT_EQ(activity->count(), 600u);
    EXPECT_EQ(activity->start, kDate);
    EXPECT_EQ(activity->duration(), 599);
}

TEST(FITNames, ManufacturersAndSports) {
    EXPECT_EQ(FIT::manufacturerName(1), "Garmin");
    EXPECT_EQ(FIT::manufacturerName(289, 42), "Hammerhead");
    // An unknown manufacturer number still yields a label that contains it, zero and negative
    // numbers included.
    EXPECT_EQ(FIT::manufacturerName(0), "Device 0");
    EXPECT_EQ(FIT::manufacturerName(-3), "Device -3");
    EXPECT_EQ(FIT::sportName(21), "E-biking");
    EXPECT_EQ(FIT::sportName(13), "Alpine skiing");
    // Sports have no such placeholder: a number without a name gives nothing, and that is what
    // lets a later session supply the sport.
    EXPECT_EQ(FIT::sportName(0), std::nullopt);
    EXPECT_EQ(FIT::sportName(4), std::nullopt);
}

}  // namespace
}  // namespace quarrow
