/*
 * Builds the exception's text from the operation's name and the reason.
 */
#include "Platform/Imaging/ImagingError.h"

namespace quarrow::imaging {

ImagingError::ImagingError(const std::string& operation, const std::string& reason)
    : std::runtime_error(operation + " failed: " + reason) {}

}  // namespace quarrow::imaging
