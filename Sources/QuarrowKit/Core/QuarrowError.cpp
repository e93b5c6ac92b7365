/*
 * Builds the library's exception with its message composed once, at construction, from the kind,
 * file and reason. The private constructor is reached through one factory per kind, which passes
 * an empty file or reason where its kind has none.
 */
#include "QuarrowKit/Core/QuarrowError.h"

namespace quarrow {
namespace {

// Only the last path component is shown, and an absent file reads as "file", as in "file: reason".
std::string fileName(const std::optional<std::filesystem::path>& file) {
    return file ? file->filename().string() : "file";
}

}  // namespace

QuarrowError::QuarrowError(Kind kind, std::optional<std::filesystem::path> file, std::string reason)
    : kind_(kind), file_(std::move(file)), reason_(std::move(reason)) {
    // The parameters have been moved from by now, so the messages are built from file_ and
    // reason_.
    switch (kind_) {
    case Kind::invalidFile:
        message_ = fileName(file_) + ": " + reason_;
        break;
    case Kind::damagedFile:
        message_ = fileName(file_) + " is damaged: " + reason_;
        break;
    case Kind::noVideo:
        message_ = fileName(file_) + " has no video track";
        break;
    case Kind::noTelemetry:
        message_ = "No GPS telemetry: " + reason_;
        break;
    case Kind::alignmentFailed:
        message_ = "Alignment failed: " + reason_;
        break;
    case Kind::exportFailed:
        message_ = "Export failed: " + reason_;
        break;
    }
}

QuarrowError QuarrowError::invalidFile(std::optional<std::filesystem::path> file, std::string reason) {
    return {Kind::invalidFile, std::move(file), std::move(reason)};
}

QuarrowError QuarrowError::damagedFile(std::filesystem::path file, std::string reason) {
    return {Kind::damagedFile, std::move(file), std::move(reason)};
}

QuarrowError QuarrowError::noVideo(std::filesystem::path file, bool holdsSound) {
    QuarrowError error(Kind::noVideo, std::move(file), {});
    // The constructor takes no such flag, so it is set afterwards; no message depends on it.
    error.holdsSound_ = holdsSound;
    return error;
}

QuarrowError QuarrowError::noTelemetry(std::string reason) { return {Kind::noTelemetry, {}, std::move(reason)}; }

QuarrowError QuarrowError::alignmentFailed(std::string reason) {
    return {Kind::alignmentFailed, {}, std::move(reason)};
}

QuarrowError QuarrowError::exportFailed(std::string reason) { return {Kind::exportFailed, {}, std::move(reason)}; }

}  // namespace quarrow
