#pragma once

#include "ApplicationModel/ModelRecords.h"

#include <QLocale>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quarrow::app {

/// The "Copy Media into Project?" question the project header asks while the model holds a media summary.
namespace CopyMediaQuestion {

inline constexpr std::string_view kTitle = "Copy Media into Project?";

/// The question's message: what is copied where, which files are missing, and the shortfall of space.
/// `mediaFolder` is the project's "media" folder; sizes in the locale's SI units.
std::string message(const MediaSummary& summary, const std::filesystem::path& mediaFolder,
                    const QLocale& locale = QLocale());

/// Whether "Copy" may be pressed: not when the free space is known and the copy needs at least all of it.
bool canCopy(const MediaSummary& summary);

/// A byte count as file sizes are shown: "12 bytes", "3.4 MB".
std::string fileSize(std::int64_t bytes, const QLocale& locale = QLocale());

}  // namespace CopyMediaQuestion

}  // namespace quarrow::app
