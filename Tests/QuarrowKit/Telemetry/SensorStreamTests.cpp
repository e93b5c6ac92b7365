/*
 * Checks the table that holds decoded readings, without any decoding: streams are filled by hand
 * and then read back as cells, rows, readout lines and CSV. Rows are appended with a time and a
 * run of cells, and the offsets between rows let them differ in length. Text columns store indices
 * into the labels, so formatting a cell depends on its column as well as its value. Several cases
 * use short rows, empty rows or inconsistent offsets, which must read as missing cells.
 */
#include "QuarrowKit/Telemetry/SensorStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarrow {
namespace {

// NaN stands for a missing cell and never equals itself, so the tests for it use std::isnan
// instead of a comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns a stream with its columns described but no rows; the decimals given here decide how
// format() prints each axis.
SensorStream threeAxes(std::vector<std::optional<int>> decimals = {3, 3, 3}) {
    SensorStream stream;
    stream.key = "ACCL";
    stream.name = "Accelerometer";
    stream.columns = {"x", "y", "z"};
    stream.units = {"m/s²", "m/s²", "m/s²"};
    stream.decimals = std::move(decimals);
    return stream;
}

TEST(SensorStream, CellTexts) {
    // Each column takes a different path: 0 has no fixed decimals and prints as short as possible,
    // 1 has three, 2 has none, and 3 looks its value up in labels.
    SensorStream stream = threeAxes({std::nullopt, 3, 0});
    stream.textColumns = {3};
    stream.labels = {"VEGE"};
    const struct {
        double value;
        size_t column;
        int maxDecimals;
        std::string text;
    } cases[] = {
        {2.0, 0, 9, "2"},
        {0.1, 0, 9, "0.1"},
        {-12.75, 0, 9, "-12.75"},
        {0.123456789, 0, 5, "0.12346"},  // too many digits: cut at the cap
        {0.00001, 0, 5, "1e-05"},        // an exponent is shown as it stands
        {3e20, 0, 2, "3e+20"},
        {kNaN, 0, 5, ""},
        {std::numeric_limits<double>::infinity(), 1, 5, ""},
        {9.8019, 1, 9, "9.802"},
        {9.8019, 1, 2, "9.80"},  // the cap wins over the column's decimals
        {2.5, 2, 9, "3"},        // no decimals: rounded half away from zero
        {-2.5, 2, 9, "-3"},
        {-0.4, 2, 9, "0"},
        {1e19, 2, 9, "10000000000000000000"},  // beyond 64-bit integers, still whole digits
        {-1e20, 2, 9, "-100000000000000000000"},
        {7.6, 5, 9, "8"},  // a column past the decimals shows none
        {0, 3, 9, "VEGE"},
        {1, 3, 9, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " column " << c.column);
        EXPECT_EQ(stream.format(c.value, c.column, c.maxDecimals), c.text);
    }
    // A label index arrives as a double, and converting a negative, NaN or huge one to an unsigned
    // integer is undefined in C++, so the range has to be checked first.
    EXPECT_EQ(stream.label(-1), "?");
    EXPECT_EQ(stream.label(kNaN), "?");
    EXPECT_EQ(stream.label(1e30), "?");
    EXPECT_EQ(stream.unitSuffix(0), " m/s²");
    EXPECT_EQ(stream.unitSuffix(7), "");
}

TEST(SensorStream, RowsAndTheirCells) {
    SensorStream stream = threeAxes();
    stream.append(10, std::vector<double>{1, 2, 3});
    stream.append(10.5, std::vector<double>{4});
    stream.append(11, {});
    EXPECT_EQ(stream.count(), 3u);
    // The short row adds one cell and the empty row none, so the last offset repeats.
    EXPECT_EQ(stream.offsets, (std::vector<size_t>{0, 3, 4, 4}));
    EXPECT_DOUBLE_EQ(stream.value(0, 2), 3);
    EXPECT_TRUE(std::isnan(stream.value(1, 1)));  // past the row's end
    EXPECT_TRUE(std::isnan(stream.value(0, 3)));
    EXPECT_TRUE(std::isnan(stream.value(9, 0)));
    EXPECT_EQ(stream.entries(1).size(), 1u);
    EXPECT_TRUE(stream.entries(2).empty());
    // Three rows from 10 to 11 s make two intervals in one second.
    EXPECT_DOUBLE_EQ(stream.rate(), 2);

    // The row found is the last one that starts at or before the time, so 10.49 still gives row 0
    // and a time far past the end gives the last row. Slightly before the first row is also
    // accepted, as 9.6 is, but 9.49 is too early.
    const struct {
        double at;
        std::optional<size_t> row;
    } cases[] = {{9.49, std::nullopt}, {9.6, 0}, {10, 0}, {10.49, 0}, {10.5, 1}, {11, 2}, {1e9, 2}};
    for (const auto& c : cases) EXPECT_EQ(stream.index(c.at), c.row) << c.at;

    SensorStream single = threeAxes();
    single.append(5, std::vector<double>{1, 2, 3});
    EXPECT_EQ(single.index(100), 0u);
    EXPECT_EQ(single.index(4.4), std::nullopt);
    // One row has no interval to measure, so the rate is 0.
    EXPECT_EQ(single.rate(), 0);
    EXPECT_EQ(SensorStream{}.index(0), std::nullopt);

    // Boundaries that claim more cells than there are read as cut rows, never past the cells.
    SensorStream broken = threeAxes();
    broken.times = {0, 1};
    broken.offsets = {0, 2, 9};
    broken.values = {1, 2, 3, 4};
    // Row 1 claims cells 2 to 8, but only cells 2 and 3 exist.
    EXPECT_EQ(broken.row(1).size(), 2u);
    EXPECT_TRUE(std::isnan(broken.value(1, 2)));
    EXPECT_EQ(broken.entries(1).size(), 1u);
    EXPECT_EQ(broken.describe(1), "x 3.000 m/s² · y 4.000 m/s²");
}

TEST(SensorStream, ReadoutLines) {
    SensorStream gravity = threeAxes({5, 5, 5});
    gravity.units = {"", "", ""};
    gravity.append(0, std::vector<double>{0.01234, -0.998123, 0.05121});
    gravity.append(1, {});
    EXPECT_EQ(gravity.describe(0), "x 0.01234 · y -0.99812 · z 0.05121");
    EXPECT_EQ(gravity.describe(1), "—");

    SensorStream accel = threeAxes();
    accel.append(0, std::vector<double>{9.8019, 0.311, -1.52});
    EXPECT_EQ(accel.describe(0), "x 9.802 m/s² · y 0.311 m/s² · z -1.520 m/s²");

    SensorStream temperature;
    temperature.columns = {"temperature"};
    temperature.units = {"°C"};
    temperature.decimals = {std::nullopt};
    temperature.append(0, std::vector<double>{41.25});
    // With a single column the name is left out, as it would tell nothing beyond the stream's own
    // name.
    EXPECT_EQ(temperature.describe(0), "41.25 °C");

    SensorStream unnamed;
    unnamed.columns = {"", "b"};
    unnamed.decimals = {0, 0};
    unnamed.append(0, std::vector<double>{1, 2});
    // A column without a name is called by its number, counted from 1; the units list is empty
    // here and adds nothing.
    EXPECT_EQ(unnamed.describe(0), "1 1 · b 2");

    SensorStream scenes;
    scenes.columns = {"class", "prob"};
    scenes.textColumns = {0};
    scenes.isList = true;
    scenes.decimals = {0, std::nullopt};
    scenes.labels = {"VEGE", "URBA"};
    // Five cells over two columns make two full entries and one with only a class. The readout
    // caps the chance at three decimals, so 0.123456 becomes 0.123 while 0.25 stays short.
    scenes.append(0, std::vector<double>{0, 0.25, 1, 0.123456, 0});
    EXPECT_EQ(scenes.describe(0), "VEGE 0.25, URBA 0.123, VEGE");
}

TEST(SensorStream, CsvQuotesCellsThatWouldBreakTheFile) {
    SensorStream accel = threeAxes();
    accel.columns = {"x, forward", "y", ""};
    accel.append(12.34567, std::vector<double>{9.8019, 0.311, -1.52});
    accel.append(13, {});
    // The comma in a column name turns into a semicolon, the nameless third column gets its
    // number, and the time is rounded to four decimals. The empty row at 13 s writes no line.
    EXPECT_EQ(accel.csv(), "time,x; forward (m/s²),y (m/s²),3 (m/s²)\n12.3457,9.802,0.311,-1.520\n");

    SensorStream labels;
    labels.columns = {"mode", "gain"};
    labels.units = {"", "say \"dB\""};
    labels.textColumns = {0};
    labels.isList = true;
    labels.decimals = {0, std::nullopt};
    labels.labelIndex("Video, 4K");
    labels.labelIndex("a \"quoted\" mode");
    labels.labelIndex("two\nlines");
    labels.labelIndex("plain");
    // Asking for a known label returns its existing index, here the fourth, and adds nothing.
    EXPECT_EQ(labels.labelIndex("plain"), 3u);
    // The eight cells are four pairs of label index and gain. In the CSV a label with a comma,
    // quote or line break is put in quotes with inner quotes doubled, and the long gain is cut to
    // nine decimals.
    labels.append(0.5, std::vector<double>{0, 1.5, 1, 2, 2, 0.000123456789, 3, 3});
    EXPECT_EQ(labels.csv(),
              "time,mode,\"gain (say \"\"dB\"\")\"\n"
              "0.5000,\"Video, 4K\",1.5\n"
              "0.5000,\"a \"\"quoted\"\" mode\",2\n"
              "0.5000,\"two\nlines\",0.000123457\n"
              "0.5000,plain,3\n");
}

}  // namespace
}  // namespace quarrow
