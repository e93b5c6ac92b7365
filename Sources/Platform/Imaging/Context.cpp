#include "Platform/Imaging/Context.h"

#include "Platform/Imaging/Scratch.h"

#include <stdexcept>
#include <string>

namespace quarrow::imaging {

Context::Context() : Context(Options{}) {}

Context::Context(Options options) : options_(options), scratch_(std::make_unique<detail::Scratch>()) {
    scratch_->fastPaths = options.fastPaths;
    // The pool installs itself as OpenCV's parallel backend: done here, before this context's first
    // OpenCV call, and once for the process.
    detail::WorkerPool::shared();
}

Context::~Context() = default;

namespace detail {

void requireSameSize(const base::ConstPixelView& a, const base::ConstPixelView& b, const char* operation) {
    if (a.width != b.width || a.height != b.height) {
        throw std::invalid_argument(std::string(operation) + ": pictures of different sizes (" +
                                    std::to_string(a.width) + "x" + std::to_string(a.height) + " and " +
                                    std::to_string(b.width) + "x" + std::to_string(b.height) + ")");
    }
}

}  // namespace detail
}  // namespace quarrow::imaging
