#pragma once

#include <memory>

namespace quarrow::imaging {

namespace detail {
struct Scratch;
}

/// What the picture operations of one caller need between frames: the working buffers of the blurs,
/// warps, resamplers and sharpeners, kept at their size so that steady work at one picture size
/// allocates nothing. One per compositor, exporter or tool: a context is used by one thread at a time
/// (the pixel work of each operation is still spread over the cores).
class Context {
public:
    struct Options {
        /// Off: every operation runs on the calling thread alone (for comparisons and for callers that
        /// already keep every core busy).
        bool parallel = true;
        /// Off: every operation takes its plain way (OpenCV's own filters, tables worked out afresh) where
        /// a faster one of ours gives the same bytes; for the tests that check that they do.
        bool fastPaths = true;
    };

    Context();
    explicit Context(Options options);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool parallel() const { return options_.parallel; }
    bool fastPaths() const { return options_.fastPaths; }

    detail::Scratch& scratch() { return *scratch_; }

private:
    Options options_;
    std::unique_ptr<detail::Scratch> scratch_;
};

}  // namespace quarrow::imaging
