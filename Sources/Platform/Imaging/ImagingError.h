#pragma once

#include <stdexcept>
#include <string>

namespace quarrow::imaging {

/// Picture work that could not be done (the picture library refused it, memory ran out inside it).
/// `what()` says which operation failed and why. Wrong arguments (views of different sizes, an empty
/// picture) are std::invalid_argument instead: they are the caller's fault, not the picture's.
class ImagingError : public std::runtime_error {
public:
    ImagingError(const std::string& operation, const std::string& reason);
};

}  // namespace quarrow::imaging
