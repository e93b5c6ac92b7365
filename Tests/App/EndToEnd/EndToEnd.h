#pragma once

// The checks that every end-to-end test makes of a run of the editor.

#include "App/EndToEnd/EditorRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::testing {

/// How long one run may take before it is killed: far beyond what a sanitized build needs.
inline constexpr std::chrono::milliseconds kRunTimeout{90'000};

/// The run ended by itself, with exit code 0 and no sanitizer report; a failure shows its stderr.
inline void expectCleanExit(const EditorExit& exit) {
    EXPECT_FALSE(exit.timedOut) << "killed at its timeout; stderr:\n" << exit.errors;
    EXPECT_FALSE(exit.crashed) << "ended by a signal; stderr:\n" << exit.errors;
    EXPECT_EQ(exit.code, 0) << "stderr:\n" << exit.errors;
    EXPECT_EQ(sanitizerReport(exit.errors), "");
}

/// The stdout lines that begin with `prefix`, in order.
inline std::vector<std::string> linesWith(const EditorExit& exit, std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& line : exit.lines)
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

}  // namespace quarrow::testing
