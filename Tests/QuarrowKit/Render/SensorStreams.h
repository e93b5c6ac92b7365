#pragma once

// Small sensor tables for the tests of what reads a camera's gravity.

#include "QuarrowKit/Telemetry/SensorData.h"

#include <string>
#include <utility>
#include <vector>

namespace quarrow::testing {

/// A stream of the rows at the times (0, 1, 2 … when none are given).
inline SensorStream stream(std::string key, std::vector<std::string> columns,
                           const std::vector<std::vector<double>>& rows, std::vector<double> times = {}) {
    SensorStream result;
    result.key = std::move(key);
    result.columns = std::move(columns);
    for (size_t i = 0; i < rows.size(); ++i) result.append(times.empty() ? static_cast<double>(i) : times[i], rows[i]);
    return result;
}

inline SensorStream gravity(const std::vector<std::vector<double>>& rows, std::vector<double> times = {}) {
    return stream("GRAV", {"x", "y", "z"}, rows, std::move(times));
}

inline SensorData sensors(std::vector<SensorStream> streams) { return {std::nullopt, std::move(streams), 10}; }

inline std::vector<std::vector<double>> repeated(std::vector<double> row, size_t count) { return {count, row}; }

}  // namespace quarrow::testing
