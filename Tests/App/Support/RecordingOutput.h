#pragma once

#include "Support/Output.h"

#include <string>
#include <vector>

namespace quarrow::app::testing {

/// Keeps the lines written and marks each flush with the entry "<flush>", so tests see where flushes fall.
class RecordingOutput final : public Output {
public:
    void line(std::string_view text) override { entries.emplace_back(text); }
    void flush() override { entries.emplace_back(kFlush); }

    /// The lines without the flush marks.
    std::vector<std::string> lines() const {
        std::vector<std::string> only;
        for (const auto& entry : entries)
            if (entry != kFlush) only.push_back(entry);
        return only;
    }

    static constexpr const char* kFlush = "<flush>";
    std::vector<std::string> entries;
};

}  // namespace quarrow::app::testing
