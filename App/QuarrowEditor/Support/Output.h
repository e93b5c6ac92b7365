#pragma once

#include <string_view>

namespace quarrow::app {

/// Where the automation's and the developer options' report lines go. A line is built whole by the caller
/// and written as one text and one line feed; `flush` is called only where a step's rule says so, so lines
/// otherwise stay in the ordinary stdout buffer. GUI thread only.
class Output {
public:
    virtual ~Output() = default;
    virtual void line(std::string_view text) = 0;
    virtual void flush() = 0;
};

/// Standard output, UTF-8, with its ordinary buffering.
class StandardOutput final : public Output {
public:
    void line(std::string_view text) override;
    void flush() override;
};

}  // namespace quarrow::app
