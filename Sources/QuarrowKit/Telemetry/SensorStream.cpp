#include "QuarrowKit/Telemetry/SensorStream.h"

#include "Platform/Foundation/CheckedCast.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace quarrow {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Outside these magnitudes a value's shortest text is written with an exponent ("1e-05"), as the plain
// form would be mostly zeros.
constexpr float kSmallestPlain = 1e-4F;
constexpr float kLargestPlain = 1e16F;

// The shortest text that reads back as the same single-precision value: plain with at least one digit
// after the point, or with an exponent for very small and very large magnitudes.
std::string shortestText(double value) {
    const auto single = static_cast<float>(value);
    const float magnitude = std::fabs(single);
    char buffer[64];
    const bool plain = magnitude == 0 || (magnitude >= kSmallestPlain && magnitude < kLargestPlain);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, single,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (plain && text.find('.') == std::string::npos) text += ".0";
    return text;
}

// The value rounded half away from zero as a whole number; past the range of 64-bit integers the rounded
// value in plain digits, since a cast there has no defined result.
std::string wholeNumber(double value) {
    const double rounded = std::round(value);
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::fabs(rounded) < kLimit) return std::to_string(static_cast<std::int64_t>(rounded));
    return fmt::format("{:.0f}", rounded);
}

// RFC 4180: a cell with a separator, a quote or a line break is quoted, its quotes doubled.
void appendCell(std::string& out, std::string_view cell) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string columnTitle(const std::vector<std::string>& columns, std::size_t column) {
    if (column < columns.size() && !columns[column].empty()) return columns[column];
    return std::to_string(column + 1);
}

}  // namespace

double SensorStream::rate() const {
    if (times.size() < 2 || !(times.front() < times.back())) return 0;
    return static_cast<double>(times.size() - 1) / (times.back() - times.front());
}

std::span<const double> SensorStream::row(std::size_t row) const {
    if (row >= count() || row + 1 >= offsets.size()) return {};
    // Cut at the end of the cells, should the boundaries claim more than there are.
    const std::size_t end = std::min(offsets[row + 1], values.size());
    const std::size_t begin = std::min(offsets[row], end);
    return {values.data() + begin, end - begin};
}

double SensorStream::value(std::size_t row, std::size_t column) const {
    const auto cells = this->row(row);
    return column < cells.size() ? cells[column] : kNaN;
}

std::vector<std::span<const double>> SensorStream::entries(std::size_t row) const {
    const auto cells = this->row(row);
    std::vector<std::span<const double>> slices;
    for (std::size_t begin = 0; begin < cells.size(); begin += width()) {
        slices.push_back(cells.subspan(begin, std::min(width(), cells.size() - begin)));
    }
    return slices;
}

std::optional<std::size_t> SensorStream::index(double at) const {
    if (times.empty() || at < times.front() - 0.5) return std::nullopt;
    if (times.size() == 1) return 0;
    const auto after = std::upper_bound(times.begin(), times.end(), at);
    return after == times.begin() ? 0 : static_cast<std::size_t>(after - times.begin() - 1);
}

std::string SensorStream::label(double value) const {
    const auto i = base::clampedCast<std::int64_t>(value, -1);
    if (i < 0 || static_cast<std::uint64_t>(i) >= labels.size()) return "?";
    return labels[static_cast<std::size_t>(i)];
}

std::size_t SensorStream::labelIndex(const std::string& text) {
    const auto [found, added] = labelIndex_.try_emplace(text, labels.size());
    if (added) labels.push_back(text);
    return found->second;
}

std::string SensorStream::format(double value, std::size_t column, int maxDecimals) const {
    if (textColumns.contains(column)) return label(value);
    if (!std::isfinite(value)) return {};
    std::optional<int> decimals = column < this->decimals.size() ? this->decimals[column] : 0;
    if (!decimals) {
        std::string text = shortestText(value);
        const auto point = text.find('.');
        if (point == std::string::npos || text.find('e') != std::string::npos) return text;
        if (text.size() - point - 1 <= static_cast<std::size_t>(std::max(maxDecimals, 0))) {
            if (text.ends_with(".0")) text.resize(text.size() - 2);
            return text;
        }
        decimals = maxDecimals;
    }
    const int places = std::max(std::min(maxDecimals, *decimals), 0);
    if (places == 0) return wholeNumber(value);
    return fmt::format("{:.{}f}", value, places);
}

std::string SensorStream::unitSuffix(std::size_t column) const {
    if (column >= units.size() || units[column].empty()) return {};
    return " " + units[column];
}

std::string SensorStream::describe(std::size_t row) const {
    const auto cells = this->row(row);
    if (cells.empty()) return "—";
    std::string line;
    if (isList) {
        const auto slices = entries(row);
        for (std::size_t e = 0; e < slices.size(); ++e) {
            if (e > 0) line += ", ";
            const auto entry = slices[e];
            for (std::size_t k = 0; k < entry.size(); ++k) {
                if (k > 0) line += " ";
                line += format(entry[k], k, 3);
            }
        }
        return line;
    }
    if (cells.size() == 1) return format(cells[0], 0, 5) + unitSuffix(0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += " · ";
        line += columnTitle(columns, i) + " " + format(cells[i], i, 5) + unitSuffix(i);
    }
    return line;
}

void SensorStream::append(double time, std::span<const double> numbers) {
    values.insert(values.end(), numbers.begin(), numbers.end());
    endRow(time);
}

void SensorStream::endRow(double time) {
    times.push_back(time);
    offsets.push_back(values.size());
}

std::string SensorStream::csv() const {
    std::string text;
    // About 8 characters a cell and 10 for a line's time, counted from the cells there are rather than
    // from the width, which a damaged stream can claim in the tens of thousands for rows that hold none.
    std::size_t lines = 0;
    for (std::size_t row = 0; row < count(); ++row) lines += (this->row(row).size() + width() - 1) / width();
    text.reserve(values.size() * 8 + lines * 10);
    text += "time";
    for (std::size_t i = 0; i < width(); ++i) {
        std::string header = columnTitle(columns, i);
        std::replace(header.begin(), header.end(), ',', ';');
        if (i < units.size() && !units[i].empty()) header += " (" + units[i] + ")";
        text += ',';
        appendCell(text, header);
    }
    text += '\n';
    for (std::size_t row = 0; row < count(); ++row) {
        for (const auto entry : entries(row)) {
            fmt::format_to(std::back_inserter(text), "{:.4f}", times[row]);
            for (std::size_t k = 0; k < entry.size(); ++k) {
                text += ',';
                appendCell(text, format(entry[k], k, 9));
            }
            text += '\n';
        }
    }
    return text;
}

}  // namespace quarrow
