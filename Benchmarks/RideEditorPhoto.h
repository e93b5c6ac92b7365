#pragma once

// The photo editor's first picture. Part of bench-ride-editor; needs a QApplication.

#include <filesystem>

namespace quarrow::bench {

/// Prints "photo first_frame_ms=<median>": from making the photo editor on `file` and showing it to the first
/// picture of its preview reaching the player view, the photo decoded afresh each time (a new copy of the
/// file, which the process-wide picture cache has not seen).
void benchPhotoEditor(const std::filesystem::path& file);

/// A 12-megapixel (4000 × 3000) HEIC of a generated picture in `folder`, made by ffmpeg and heif-enc.
std::filesystem::path generatedHeic(const std::filesystem::path& folder);

}  // namespace quarrow::bench
