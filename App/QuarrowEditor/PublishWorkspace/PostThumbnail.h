#pragma once

#include "ApplicationModel/ModelRecords.h"

#include <filesystem>

namespace quarrow::app {

/// The post panel's picture of a rendered video: the frame at 2.0 s, upright, scaled to fit 640 × 640
/// pixels with its shape kept. Nothing when the file is missing or no frame can be decoded. Decodes, so it
/// runs on a worker (`interactiveWork`); any thread.
Image postFrame(const std::filesystem::path& video);

/// The longest side of the picture, in pixels.
inline constexpr int kPostFrameSide = 640;
/// Where in the video the picture is taken, in seconds.
inline constexpr double kPostFrameTime = 2.0;

}  // namespace quarrow::app
