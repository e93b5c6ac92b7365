#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace quarrow {

/// Something that failed for one file while the work around it went on: a chapter whose telemetry could
/// not be read adds none, a chapter whose sound could not be placed plays silent. Kept with what was
/// made, so that the application can say why a map is empty or a clip is silent.
struct FileWarning {
    std::filesystem::path file;
    std::string reason;  // the failure's message without the file's name, e.g. "no moov box"

    /// The warning of `error` about `file`: its message less a leading "<file>: " or "<file name>: ",
    /// which the errors of the file layers begin with.
    static FileWarning of(const std::filesystem::path& file, const std::exception& error);

    friend bool operator==(const FileWarning&, const FileWarning&) = default;
};

/// Adds `warning` unless `warnings` already holds it: a chapter that fails once fails again for every clip
/// cut from it.
void addWarning(std::vector<FileWarning>& warnings, FileWarning warning);

}  // namespace quarrow
