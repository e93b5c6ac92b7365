#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarrow {

/// One sensor stream of a camera's metadata track as a table: every data record with one four-character
/// key ("ACCL", "SCEN", …) with its display name, columns, units and timed rows. Rows are kept flat, the
/// cells of all rows in one list with row boundaries in `offsets`, because an hour holds millions of
/// samples. A plain value, built by `SensorData::Builder` and not changed afterwards; safe to share
/// between threads.
///
/// Invariants: `offsets` has one more entry than `times`, never decreases, and ends at the number of
/// `values`. A row may hold no values.
struct SensorStream {
    std::string key;  // also the stream's identity
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> units;  // one per column, empty where none
    /// Columns whose cells are texts: their stored values index `labels`.
    std::set<std::size_t> textColumns;
    /// A row holds any number of entries of `width()` values each (scene classes with their chances).
    bool isList = false;
    /// Per column, the decimals to show; nothing means as many as the value needs.
    std::vector<std::optional<int>> decimals;
    std::vector<double> times;  // row starts, seconds on the ride's clock
    std::vector<std::size_t> offsets{0};
    std::vector<double> values;
    std::vector<std::string> labels;  // the distinct texts met, in order of first appearance

    std::string_view id() const { return key; }
    std::size_t width() const { return columns.empty() ? 1 : columns.size(); }
    std::size_t count() const { return times.size(); }
    /// Rows per second over the stream's span; 0 with fewer than two rows or no span.
    double rate() const;

    /// The cells of a row; none for a row that does not exist.
    std::span<const double> row(std::size_t row) const;
    /// The cell at a column of a row; NaN at or past the row's end, and for a row that does not exist.
    double value(std::size_t row, std::size_t column) const;
    /// The row cut into consecutive entries of `width()` values, the last one shorter when the row is.
    std::vector<std::span<const double>> entries(std::size_t row) const;
    /// The row showing at a ride time: the last one starting at or before it, the first from half a second
    /// before its start; nothing before that or without rows.
    std::optional<std::size_t> index(double at) const;
    /// The text a label value stands for, "?" outside `labels`.
    std::string label(double value) const;
    /// The position of a text in `labels`, adding it when it is new.
    std::size_t labelIndex(const std::string& text);

    /// A cell as text: a label for a text column, nothing for a non-finite value, else the value with the
    /// column's decimals (or as few as it needs) but never more than `maxDecimals`.
    std::string format(double value, std::size_t column, int maxDecimals) const;
    /// " " and the column's unit, or nothing without one.
    std::string unitSuffix(std::size_t column) const;
    /// One readout line of a row for the inspector ("x 0.01234 · y -0.99812 · z 0.05121").
    std::string describe(std::size_t row) const;

    /// Adds one row of cells at a ride time.
    void append(double time, std::span<const double> numbers);
    /// Ends the row being filled: the cells added to `values` since the last row become one row at a time.
    void endRow(double time);

    /// The whole stream as CSV: a header, then one line per entry of every row. Cells holding a comma, a
    /// quote or a line break are quoted, so that no camera text can break the file.
    std::string csv() const;

private:
    std::unordered_map<std::string, std::size_t> labelIndex_;
};

}  // namespace quarrow
