/*
 * Builds small telemetry payloads byte by byte, decodes them and compares the resulting streams
 * with values worked out by hand. The helpers nest from the inside out: records go into a stream,
 * streams into a device, and devices become payloads with a start and a length in seconds. Most
 * cases go through SensorData::decode; name parsing, cut records and chapter joining also call
 * SensorData::Builder directly. The later tests go through files, first chapters written to a
 * scratch directory and then a real camera recording. No state is shared between tests.
 */
#include "QuarrowKit/Telemetry/SensorData.h"

#include "GPMFPayload.h"
#include "MP4BoxWriter.h"
#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Telemetry/GPMF.h"
#include "Support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;
using testing::gpmf::device;
using testing::gpmf::numbers;
using testing::gpmf::stream;
using testing::gpmf::text;
using testing::mp4::ChapterFile;
using testing::mp4::writeChapter;
using testing::gpmf::operator+;

// Lays the payloads end to end: payload i starts at i * seconds and lasts that long, so two
// payloads with the default length start at 0 and 1 and end at 2.
SensorData decoded(const std::vector<Bytes>& payloads, double seconds = 1) {
    std::vector<SensorData::Payload> all;
    for (size_t i = 0; i < payloads.size(); ++i) {
        all.push_back({payloads[i], static_cast<double>(i) * seconds, seconds});
    }
    return SensorData::decode(all);
}

// Puts the records into one stream of one device in a single one-second payload, so expected times
// are plain fractions of a second.
SensorData decodedStream(std::vector<Bytes> records) { return decoded({device({stream(std::move(records))})}); }

// The extra records go in front because a stream's descriptive records must precede the data they
// apply to; ACCL therefore stays last, right after its scale. Its twelve numbers make four samples
// of three axes, and dividing by 418 turns the first two into 1, 2, -1 and 0, 0.5, 10.
std::vector<Bytes> accelerometerRecords(std::vector<Bytes> extra = {}) {
    extra.push_back(numbers("SCAL", 's', 1, {418}));
    extra.push_back(numbers("ACCL", 's', 3, {418, 836, -418, 0, 209, 4180, 1, 2, 3, 4, 5, 6}));
    return extra;
}

Bytes accelerometer() { return stream(accelerometerRecords()); }

// A FourCC-and-float structure as scene classification writes it: "VEGE" 0.25, "URBA" 0.75 ...
Bytes sceneRecord(const std::vector<std::pair<std::string, float>>& classes) {
    Bytes payload;
    for (const auto& [code, chance] : classes) {
        // The code is copied as it is, with no length check, so callers must pass exactly four
        // characters; otherwise the entries no longer match the eight bytes each that the header
        // announces.
        payload.insert(payload.end(), code.begin(), code.end());
        const auto bytes = GPMFEncoder::encodeNumber('f', chance);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    // Eight bytes per structure are four for the code and four for the float, and the repeat count
    // is the number of classes.
    Bytes record = GPMFEncoder::header("SCEN", '?', 8, static_cast<int>(classes.size()));
    record.insert(record.end(), payload.begin(), payload.end());
    return GPMFEncoder::pad(record);
}

TEST(SensorData, MotionStreamTakesItsShapeFromScaleAndAxisOrder) {
    const auto sensors = decodedStream(accelerometerRecords());
    ASSERT_EQ(sensors.streams.size(), 1u);
    const SensorStream& accel = sensors.streams[0];
    EXPECT_EQ(accel.key, "ACCL");
    EXPECT_EQ(accel.name, "ACCL");
    EXPECT_EQ(accel.columns, (Strings{"x", "y", "z"}));
    // Without a unit record each column still gets an entry, an empty one, so units can be indexed
    // by column.
    EXPECT_EQ(accel.units, (Strings{"", "", ""}));
    // One raw step is 1/418, about 0.0024, so three decimals are enough to tell neighbouring
    // readings apart.
    EXPECT_EQ(accel.decimals, (std::vector<std::optional<int>>{3, 3, 3}));
    EXPECT_FALSE(accel.isList);
    // Four samples share the one-second payload evenly, at 0/4, 1/4, 2/4 and 3/4; the payload's
    // end itself gets no row.
    EXPECT_EQ(accel.times, (std::vector<double>{0, 0.25, 0.5, 0.75}));
    // There is one more offset than there are rows: row i holds the cells from offsets[i] up to
    // offsets[i + 1], and the last offset is the total number of cells.
    EXPECT_EQ(accel.offsets, (std::vector<size_t>{0, 3, 6, 9, 12}));
    EXPECT_DOUBLE_EQ(accel.value(0, 1), 2);
    // The sixth raw number is 4180, and 4180 / 418 = 10.
    EXPECT_DOUBLE_EQ(accel.value(1, 2), 10);
    // The rate comes from the distance between rows: three intervals in 0.75 s make 4 per second.
    EXPECT_DOUBLE_EQ(accel.rate(), 4);
    // The lookup by key gives a pointer into the streams vector rather than a copy, and null for a
    // key that was not recorded.
    EXPECT_EQ(sensors["ACCL"], &sensors.streams[0]);
    EXPECT_EQ(sensors["GYRO"], nullptr);
    EXPECT_DOUBLE_EQ(sensors.duration, 1);

    // The letters of ORIN become lower-case column names in their own order, whatever their case.
    // "ZX" has two letters for three columns, so it is passed over and the usual x, y, z remain.
    const struct {
        std::string_view orin;
        Strings columns;
    } cases[] = {{"ZXY", {"z", "x", "y"}}, {"XzY", {"x", "z", "y"}}, {"ZX", {"x", "y", "z"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.orin));
        EXPECT_EQ(decodedStream(accelerometerRecords({text("ORIN", c.orin)})).streams[0].columns, c.columns);
    }
}

TEST(SensorData, NamesAndColumnsComeFromTheStreamName) {
    using Builder = SensorData::Builder;
    // The bracketed part names the columns only when it splits into exactly as many parts as the
    // data is wide. Otherwise the key decides, as for GPS5 or the w, x, y, z of CORI; an unknown
    // key gets numbers, or one empty name when there is a single column. A stream name that is
    // blank, or has nothing before the bracket, is replaced by the key.
    const struct {
        std::string_view stnm;
        std::string_view key;
        size_t width;
        std::string name;
        Strings columns;
    } cases[] = {
        {"Accelerometer (up/down, right/left, forward/back)",
         "ACCL",
         3,
         "Accelerometer",
         {"up/down", "right/left", "forward/back"}},
        {"Scene classification[[CLASSIFIER_FOUR_CC,prob], ...]",
         "SCEN",
         2,
         "Scene classification",
         {"CLASSIFIER_FOUR_CC", "prob"}},
        {"GPS (Lat., Long., Alt., 2D speed, 3D speed)",
         "GPS5",
         5,
         "GPS",
         {"Lat.", "Long.", "Alt.", "2D speed", "3D speed"}},
        {"Gravity Vector", "GRAV", 3, "Gravity Vector", {"x", "y", "z"}},
        {"CameraOrientation", "CORI", 4, "CameraOrientation", {"w", "x", "y", "z"}},
        {"Exposure time (shutter speed)", "SHUT", 1, "Exposure time", {"shutter speed"}},
        {"Sensor ISO", "ISOE", 1, "Sensor ISO", {""}},
        // Two parts for three columns: the brackets are taken, then the columns numbered.
        {"Something (a, b)", "ABCD", 3, "Something", {"1", "2", "3"}},
        {"Wide (a, b)", "GPS5", 5, "Wide", {"lat", "lon", "alt", "speed 2D", "speed 3D"}},
        {" \t ", "XYZW", 2, "XYZW", {"1", "2"}},
        {"(only, columns)", "ABCD", 2, "ABCD", {"only", "columns"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stnm));
        const auto [name, columns] = Builder::parseName(c.stnm, c.key, c.width, std::nullopt);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(columns, c.columns);
    }

    // Commas inside round or square brackets do not split, and blanks around each part are
    // removed.
    EXPECT_EQ(Builder::splitTopLevel("a, (b, c), [d,e] ,f"), (Strings{"a", "(b, c)", "[d,e]", "f"}));
    // The empty part in the middle is kept, since dropping it would shift the names after it to
    // the wrong columns; the "..." is left out.
    EXPECT_EQ(Builder::splitTopLevel("a,,b, ..."), (Strings{"a", "", "b"}));
    EXPECT_EQ(Builder::splitTopLevel("..., a, ..."), (Strings{"a"}));
    EXPECT_EQ(Builder::splitTopLevel("a,"), (Strings{"a"}));
    EXPECT_EQ(Builder::splitTopLevel(""), Strings{});
}

TEST(SensorData, UnitsReadUtf8OrLatin1AndSpreadOverColumns) {
    // The unit records come in first and GYRO is appended after them, so that they precede the
    // data they describe.
    const auto units = [](std::vector<Bytes> records) {
        records.push_back(numbers("GYRO", 's', 3, {1, 2, 3}));
        return decodedStream(std::move(records)).streams.at(0).units;
    };
    EXPECT_EQ(units({text("SIUN", "m/s²")}), (Strings{"m/s²", "m/s²", "m/s²"}));
    // A lone byte B2 is not valid UTF-8 but is the superscript two in Latin-1, so it must come out
    // as the same text as the UTF-8 case above.
    EXPECT_EQ(units({text("SIUN", "m/s\xB2")}), (Strings{"m/s²", "m/s²", "m/s²"}));
    EXPECT_EQ(units({text("UNIT", " rad/s\t")}), (Strings{"rad/s", "rad/s", "rad/s"}));
    EXPECT_EQ(units({text("UNIT", "g"), text("SIUN", "m/s²")}), (Strings{"m/s²", "m/s²", "m/s²"}));
    // One unit per column in fixed-size cells; fewer cells than columns leave the rest without.
    Bytes perColumn = GPMFEncoder::header("SIUN", 'c', 3, 2);
    // The explicit length of 6 keeps the zero bytes, at which a view made from the bare literal
    // would stop. The two cells of three bytes are "deg" and the degree sign followed by two
    // zeros.
    for (const char c : std::string_view("deg\xB0\0\0", 6)) perColumn.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(units({GPMFEncoder::pad(perColumn)}), (Strings{"deg", "°", ""}));
    EXPECT_EQ(units({}), (Strings{"", "", ""}));
}

TEST(SensorData, TemperatureTakesOneRowPerPayload) {
    const auto payload = [](double celsius) {
        // Both streams carry a temperature, the second 5 degrees higher. Only the first in each
        // payload may count, so the expected values are 40.5 and 41 and neither 45.5 nor 46
        // appears.
        return device({stream({numbers("TMPC", 'f', 1, {celsius}), numbers("ACCL", 's', 3, {1, 2, 3})}),
                       stream({numbers("TMPC", 'f', 1, {celsius + 5}), numbers("GYRO", 's', 3, {1, 2, 3})})});
    };
    const auto sensors = decoded({payload(40.5), payload(41)});
    ASSERT_EQ(sensors.streams.size(), 3u);
    const SensorStream& tmpc = sensors.streams[0];
    EXPECT_EQ(tmpc.key, "TMPC");
    // No name or unit record was written, so the name, the column and the unit here are the ones
    // the decoder itself has for TMPC.
    EXPECT_EQ(tmpc.name, "Camera temperature");
    EXPECT_EQ(tmpc.columns, Strings{"temperature"});
    EXPECT_EQ(tmpc.units, Strings{"°C"});
    EXPECT_EQ(tmpc.times, (std::vector<double>{0, 1}));
    EXPECT_EQ(tmpc.values, (std::vector<double>{40.5, 41}));
    EXPECT_EQ(sensors.streams[1].key, "ACCL");
    EXPECT_EQ(sensors.streams[2].key, "GYRO");
}

TEST(SensorData, ListStreamsAndStreamsSharingARecord) {
    // Two data keys in one stream: each is named after the stream, then its own key.
    const auto shared = decodedStream({text("STNM", "CameraOrientation"), numbers("SCAL", 's', 1, {32767}),
                                       numbers("CORI", 's', 4, {32767, 0, 0, 0}), numbers("VPTS", 'l', 1, {36270693})});
    ASSERT_EQ(shared.streams.size(), 2u);
    EXPECT_EQ(shared.streams[0].name, "CameraOrientation · CORI");
    EXPECT_EQ(shared.streams[1].name, "CameraOrientation · VPTS");
    // The scale also applies to CORI: 32767 / 32767 = 1.
    EXPECT_DOUBLE_EQ(shared.streams[0].value(0, 0), 1);

    // Class and chance pairs: one row per payload, one entry per pair, the class kept as text.
    const auto scenes = [&](std::vector<std::pair<std::string, float>> classes) {
        // The type "Ff" describes one entry as a four-character code followed by a float, which
        // adds up to the eight bytes per structure in the record's header.
        return device({stream({text("STNM", "Scene classification[[CLASSIFIER_FOUR_CC,prob], ...]"), text("TYPE", "Ff"),
                               sceneRecord(classes)})});
    };
    const auto sensors = decoded({scenes({{"VEGE", 0.25F}, {"URBA", 0.75F}}), scenes({{"SNOW", 1}})});
    const SensorStream& scene = sensors.streams.at(0);
    EXPECT_TRUE(scene.isList);
    EXPECT_EQ(scene.textColumns, std::set<size_t>{0});
    // The label table is shared by the whole stream and grows in order of first appearance, so
    // SNOW from the second payload becomes the third label.
    EXPECT_EQ(scene.labels, (Strings{"VEGE", "URBA", "SNOW"}));
    EXPECT_EQ(scene.decimals, (std::vector<std::optional<int>>{0, std::nullopt}));
    // A row of a list stream is a whole payload: three pairs were written, but they make two rows,
    // and entries() gives the pairs within one.
    EXPECT_EQ(scene.count(), 2u);
    EXPECT_EQ(scene.entries(0).size(), 2u);
    EXPECT_EQ(scene.describe(0), "VEGE 0.25, URBA 0.75");
    // The CSV has one line per entry, so the two pairs of the first row repeat its time.
    EXPECT_EQ(scene.csv(), "time,CLASSIFIER_FOUR_CC,prob\n0.0000,VEGE,0.25\n0.0000,URBA,0.75\n1.0000,SNOW,1\n");

    // A key repeated within one stream: one row per record, each record's samples its entries.
    const auto repeated = decodedStream({text("STNM", "Hue (hue, weight)"), numbers("HUES", 'B', 2, {86, 144}),
                                         numbers("HUES", 'B', 2, {125, 79, 118, 15})});
    const SensorStream& hues = repeated.streams.at(0);
    EXPECT_TRUE(hues.isList);
    // Two records share the second, so they start at 0/2 and 1/2.
    EXPECT_EQ(hues.times, (std::vector<double>{0, 0.5}));
    // The first record holds one sample of two cells and the second holds two, so the rows end at
    // cells 2 and 6.
    EXPECT_EQ(hues.offsets, (std::vector<size_t>{0, 2, 6}));
    EXPECT_EQ(hues.describe(1), "125 79, 118 15");
}

TEST(SensorData, TextRecordsBecomeLabels) {
    const auto sensors = decodedStream(
        {text("STNM", "Lens"), GPMFEncoder::pad(GPMFEncoder::header("LENS", 'c', 4, 3) +
                                                Bytes{'W', 'I', 'D', 'E', 'L', 'I', 'N', 0, 'W', 'I', 'D', 'E'})});
    const SensorStream& lens = sensors.streams.at(0);
    EXPECT_EQ(lens.textColumns, std::set<size_t>{0});
    // The zero byte that fills up "LIN" is dropped, and the second "WIDE" finds its existing label
    // instead of adding another.
    EXPECT_EQ(lens.labels, (Strings{"WIDE", "LIN"}));
    // The cells of a text column are indices into labels, which lets text and numbers share one
    // vector of doubles.
    EXPECT_EQ(lens.values, (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(lens.times.size(), 3u);
    EXPECT_EQ(lens.describe(1), "LIN");

    // A single-byte text record is one cell, whatever its length.
    const auto mode = decodedStream({text("MODE", "Video, 4K")});
    EXPECT_EQ(mode.streams.at(0).labels, Strings{"Video, 4K"});
    EXPECT_EQ(mode.streams.at(0).count(), 1u);
}

TEST(SensorData, RecordsClaimingMoreThanTheirPayloadAreCut) {
    SensorStream target;
    // Places sample j of n at the fraction j / n, so the times expected below need no payload
    // length.
    const auto rowAt = [](size_t j, size_t n) { return static_cast<double>(j) / static_cast<double>(n); };

    // Four samples claimed, five bytes held: one whole sample, and nothing read past the end.
    GPMFNode shortRecord{"ACCL", 's', 6, 4, {0, 1, 0, 2, 0, 3}, {}};
    shortRecord.payload.pop_back();
    SensorData::Builder::appendRows(shortRecord, "sss", {}, target, rowAt);
    // Five bytes are less than one sample of three 16-bit numbers, which takes six, so no row may
    // appear.
    EXPECT_TRUE(target.values.empty());
    // Eight bytes hold one whole sample and two bytes over; the sample is read high byte first as
    // 1, 2, 3 and the rest is ignored, although the record still claims four.
    shortRecord.payload = {0, 1, 0, 2, 0, 3, 0, 4};
    SensorData::Builder::appendRows(shortRecord, "sss", {}, target, rowAt);
    EXPECT_EQ(target.values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(target.times, std::vector<double>{0});

    // A descriptor of elements without a size cannot turn a few bytes into a vast table.
    const auto wide =
        decodedStream({text("TYPE", std::string(60000, 'x') + "b"),
                       GPMFEncoder::pad(GPMFEncoder::header("WIDE", '?', 1, 8) + Bytes{1, 2, 3, 4, 5, 6, 7, 8})});
    size_t cells = 0;
    // Taken at its word, the descriptor would give 8 rows of 60001 elements, or 480008 cells. The
    // limit is the eight bytes that are really there.
    for (const auto& s : wide.streams) cells += s.values.size();
    EXPECT_LE(cells, 8u);

    // A structure wider than its record, or a type without a size, adds nothing.
    EXPECT_TRUE(
        decodedStream({text("TYPE", "lll"), GPMFEncoder::pad(GPMFEncoder::header("ABCD", '?', 8, 1) + Bytes(8, 1))})
            .isEmpty());
    EXPECT_TRUE(decodedStream({GPMFEncoder::pad(GPMFEncoder::header("ABCD", 'x', 4, 1) + Bytes(4, 1))}).isEmpty());
}

TEST(SensorData, BrokenPayloadsChangeNothing) {
    const Bytes good = device({text("DVNM", "HERO"), accelerometer()});
    const auto reference = decoded({good});
    // The three broken payloads are an empty one, one shorter than a record header, and one that
    // ends in the middle of the record inside the device.
    for (const Bytes& bad : {Bytes{}, Bytes{1, 2, 3}, Bytes(good.begin(), good.begin() + 12)}) {
        const auto sensors = decoded({good, bad});
        EXPECT_EQ(sensors.device, "HERO");
        ASSERT_EQ(sensors.streams.size(), 1u);
        EXPECT_EQ(sensors.streams[0].values, reference.streams[0].values);
        // The broken payload yields no rows but still takes up its second, so whatever follows it
        // keeps its place on the clock.
        EXPECT_DOUBLE_EQ(sensors.duration, 2);
    }
    EXPECT_TRUE(SensorData::decode({}).isEmpty());
    EXPECT_EQ(SensorData::decode({}).duration, 0);
    // The first name that says something names the camera.
    EXPECT_EQ(decoded({device({text("DVNM", "")}), device({text("DVNM", "Max")}), device({text("DVNM", "X")})}).device,
              "Max");
}

TEST(SensorData, ChaptersFollowEachOtherOnTheRidesClock) {
    testing::ScratchDirectory dir;
    // Only the first of a chapter's two payloads has a temperature, while both have acceleration;
    // this is why the row counts below differ.
    const auto chapter = [](double celsius) {
        return ChapterFile::of(
            {device({text("DVNM", "HERO11 Black"), stream({numbers("TMPC", 'f', 1, {celsius})}), accelerometer()}),
             device({accelerometer()})});
    };
    writeChapter(dir / "GX010001.MP4", chapter(40));
    writeChapter(dir / "GX020001.MP4", chapter(41));

    const auto first = SensorData::read(dir / "GX010001.MP4");
    EXPECT_EQ(first.device, "HERO11 Black");
    EXPECT_DOUBLE_EQ(first.duration, 2.002);
    // Two payloads of four samples each.
    EXPECT_EQ(first["ACCL"]->count(), 8u);

    // A ride reads its chapters one after another, each at its start on the ride's clock.
    SensorData::Builder builder;
    // The second argument is the chapter's start on the ride's clock and the result is its length,
    // from which the next start follows. The calls must run in chapter order, as rows are added
    // behind those already there.
    EXPECT_DOUBLE_EQ(builder.read(dir / "GX010001.MP4", 0), 2.002);
    EXPECT_DOUBLE_EQ(builder.read(dir / "GX020001.MP4", 2.002), 2.002);
    const auto streams = builder.finish();
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].times, (std::vector<double>{0, 2.002}));
    EXPECT_EQ(streams[0].values, (std::vector<double>{40, 41}));
    ASSERT_EQ(streams[1].count(), 16u);
    // Rows 0 to 7 belong to the first chapter, so row 8 is the first of the second and lies
    // exactly on its start.
    EXPECT_DOUBLE_EQ(streams[1].times[8], 2.002);
    EXPECT_TRUE(std::is_sorted(streams[1].times.begin(), streams[1].times.end()));

    auto withoutMetadata = chapter(40);
    // Leaves the file with a single video track. That is a valid recording without telemetry, so
    // reading it gives an empty result of length 0, whereas a missing file throws.
    withoutMetadata.media = {{"vide", "avc1", 30000, 1001, 30, 100}};
    withoutMetadata.metadataTrack = false;
    writeChapter(dir / "GX030001.MP4", withoutMetadata);
    const auto none = SensorData::read(dir / "GX030001.MP4");
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.duration, 0);
    EXPECT_THROW(SensorData::read(dir / "missing.MP4"), base::FileError);
}

TEST(SensorData, RealCameraFileKeepsEveryStream) {
    const auto sensors = SensorData::read(testing::sharedFixture("camera/max-heromode.mp4"));
    EXPECT_EQ(sensors.device, "GoPro Max");
    EXPECT_NEAR(sensors.duration, 10.543, 1e-9);
    Strings keys;
    for (const auto& s : sensors.streams) keys.push_back(s.key);
    // The comparison covers the order of the streams as well as their presence.
    EXPECT_EQ(keys, (Strings{"TMPC", "ACCL", "GYRO", "MAGN", "SHUT", "WBAL", "WRGB", "ISOE", "YAVG", "UNIF", "SCEN",
                             "HUES", "GPS5", "VPTS", "CORI", "IORI", "GRAV"}));

    const SensorStream& accel = *sensors["ACCL"];
    EXPECT_EQ(accel.name, "Accelerometer");
    EXPECT_EQ(accel.columns, (Strings{"x", "z", "y"}));  // the camera's axis order "XzY"
    EXPECT_EQ(accel.units, (Strings{"m/s²", "m/s²", "m/s²"}));
    EXPECT_EQ(accel.count(), 2082u);
    EXPECT_EQ(accel.describe(0), "x 0.475 m/s² · z -8.616 m/s² · y 1.619 m/s²");

    const SensorStream& gravity = *sensors["GRAV"];
    EXPECT_EQ(gravity.columns, (Strings{"x", "y", "z"}));
    EXPECT_EQ(gravity.count(), 316u);
    EXPECT_EQ(sensors["IORI"]->count(), gravity.count());
    EXPECT_EQ(sensors["CORI"]->columns, (Strings{"w", "x", "y", "z"}));
    EXPECT_EQ(sensors["MAGN"]->units.at(0), "µT");

    const SensorStream& scene = *sensors["SCEN"];
    EXPECT_TRUE(scene.isList);
    EXPECT_EQ(scene.name, "Scene classification");
    EXPECT_EQ(scene.labels, (Strings{"SNOW", "URBA", "INDO", "WATR", "VEGE", "BEAC"}));
    EXPECT_EQ(scene.entries(0).size(), 6u);
    EXPECT_TRUE(sensors["HUES"]->isList);
    // A single unnamed column without a unit reads as the bare number.
    EXPECT_EQ(sensors["YAVG"]->describe(0), "108");
    // "3D speed" shows that the name came from the recording's own stream name; the decoder's
    // fallback for GPS5 would be "speed 3D".
    EXPECT_EQ(sensors["GPS5"]->columns.at(4), "3D speed");
    EXPECT_EQ(sensors["TMPC"]->count(), 11u);
    // The float nearest 0.17, widened to double, would show as 0.170000002 at nine decimals. The
    // expected text is the shortest decimal that names the float, which for the second value is
    // 0.19999999.
    EXPECT_TRUE(scene.csv().starts_with("time,CLASSIFIER_FOUR_CC,prob\n0.0000,SNOW,0.17\n0.0000,URBA,0.19999999\n"));
}

}  // namespace
}  // namespace quarrow
