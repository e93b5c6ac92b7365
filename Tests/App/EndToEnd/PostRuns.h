#pragma once

// What the end-to-end tests of posts read: the post folders a project holds, a run that renders a post and is
// ended once its video is recorded, and what ffprobe and ffmpeg, readers independent of the editor, find in
// that video.

#include "App/EndToEnd/EditorRun.h"
#include "App/EndToEnd/EndToEnd.h"
#include "Platform/Foundation/Json.h"
#include "Support/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quarrow::testing {

/// The post folders under the project folder's "Publish", sorted by name.
inline std::vector<std::filesystem::path> postFolders(const std::filesystem::path& projectFolder) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(projectFolder / "Publish", error))
        if (entry.is_directory()) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    return folders;
}

/// A folder's "post.json"; none while it is missing or not whole.
inline std::optional<base::Json> postRecord(const std::filesystem::path& folder) {
    std::ifstream in(folder / "post.json", std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        return base::parseJson(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// How a render run ended.
enum class RenderRun {
    noPost,    ///< no post was written: this build makes no posts
    rendered,  ///< the project's one post names its rendered video
    notDone,   ///< a post was written but its video was not recorded before the timeout
};

/// Starts the editor with `arguments` (which make one post and render it, without a snapshot, so that the
/// run stays open), waits until the post's record names "video.mp4", then ends the run with SIGTERM, which
/// the editor answers by quitting at once; the exit must be clean.
inline RenderRun renderPostRun(EditorRun& editor, const std::vector<std::string>& arguments,
                               const std::filesystem::path& projectFolder,
                               const std::filesystem::path& workingDirectory) {
    using namespace std::chrono_literals;
    editor.start(arguments, workingDirectory);
    // The post is written as soon as the project is open, long before its video.
    const bool written = editor.waitUntil([&] { return !postFolders(projectFolder).empty(); }, 45s, 100ms);
    const bool rendered = written && editor.waitUntil(
                                         [&] {
                                             const auto folders = postFolders(projectFolder);
                                             if (folders.size() != 1) return false;
                                             const auto record = postRecord(folders.front());
                                             return record && record->value("videoFile", "") == "video.mp4";
                                         },
                                         kRunTimeout, 200ms);
    editor.signal(SIGTERM);
    const EditorExit exit = editor.finish(kRunTimeout);
    expectCleanExit(exit);
    return !written ? RenderRun::noPost : rendered ? RenderRun::rendered : RenderRun::notDone;
}

/// What ffprobe says of a file's first stream of one kind ("v:0", "a:0") and its container: codec_name,
/// width, height, avg_frame_rate and duration, by name; empty without such a stream.
inline std::map<std::string, std::string> probeStream(const std::filesystem::path& file, const std::string& stream) {
    const std::string output = runCommand("ffprobe -v error -select_streams " + stream +
                                          " -show_entries stream=codec_name,width,height,avg_frame_rate:format=duration"
                                          " -of default=noprint_wrappers=1 '" +
                                          file.string() + "'");
    std::map<std::string, std::string> fields;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

/// Frames a second of an "n/d" rate.
inline double frameRate(const std::string& fraction) {
    const auto slash = fraction.find('/');
    if (slash == std::string::npos) return std::stod(fraction);
    return std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

/// The loudest sample of the first `seconds` of the file's sound, in dB below full scale, as ffmpeg's
/// volume detector reads it; none when it reports nothing (no sound stream).
inline std::optional<double> peakVolume(const std::filesystem::path& file, double seconds) {
    const std::string output = runCommand("ffmpeg -nostdin -v info -t " + std::to_string(seconds) + " -i '" +
                                          file.string() + "' -map 0:a:0 -af volumedetect -f null -");
    const auto at = output.find("max_volume: ");
    if (at == std::string::npos) return std::nullopt;
    return std::stod(output.substr(at + 12));
}

}  // namespace quarrow::testing
