#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace quarrow {

/// The library's own failure. Each case carries what the thrower knows; `what()` is the one sentence
/// shown to the user.
class QuarrowError : public std::exception {
public:
    enum class Kind { invalidFile, damagedFile, noVideo, noTelemetry, alignmentFailed, exportFailed };

    /// A file that cannot be read or used; `file` is absent when the input is not one particular file.
    static QuarrowError invalidFile(std::optional<std::filesystem::path> file, std::string reason);
    /// A file of this program's own format that holds something else than it writes: the text stops being
    /// JSON, or a value has the wrong form or an absurd size. `reason` says where ("not valid JSON at line 3,
    /// column 14: …", "key \"rides\": [2]: …"); the message is "<file name> is damaged: <reason>".
    static QuarrowError damagedFile(std::filesystem::path file, std::string reason);
    /// A media file without a video track; `holdsSound` when it has an audio track instead, so that the
    /// caller may say what a song must be. The message is the same either way.
    static QuarrowError noVideo(std::filesystem::path file, bool holdsSound = false);
    /// GPS telemetry that is missing or cannot be placed in time.
    static QuarrowError noTelemetry(std::string reason);
    static QuarrowError alignmentFailed(std::string reason);
    static QuarrowError exportFailed(std::string reason);

    Kind kind() const { return kind_; }
    const std::optional<std::filesystem::path>& file() const { return file_; }
    /// The thrower's reason; empty for `noVideo`.
    const std::string& reason() const { return reason_; }
    /// For `noVideo`: whether the file holds sound.
    bool holdsSound() const { return holdsSound_; }

    /// The user-facing message, e.g. "GX010123.MP4: no moov box".
    const std::string& errorDescription() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    QuarrowError(Kind kind, std::optional<std::filesystem::path> file, std::string reason);

    Kind kind_;
    std::optional<std::filesystem::path> file_;
    std::string reason_;
    std::string message_;
    bool holdsSound_ = false;
};

}  // namespace quarrow
