#pragma once

#include "QuarrowKit/Telemetry/SensorData.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

/// One CSV file offered for a sensor stream: the stream's key and the file name offered, extension included.
struct CSVFile {
    std::string key;
    std::string name;

    friend bool operator==(const CSVFile&, const CSVFile&) = default;
};

/// Where one stream's CSV text goes.
struct CSVTarget {
    std::string key;
    std::filesystem::path path;

    friend bool operator==(const CSVTarget&, const CSVTarget&) = default;
};

/// "Ridge-ACCL.csv": the ride's name, "-", the stream key and ".csv". A "/" (or a NUL) in the ride's name
/// or the key becomes "-", so the name is always one file name: a folder export stays in its folder.
std::string csvFileName(std::string_view rideName, std::string_view key);

/// One file per stream, in the order given. Names that would repeat (two keys that read the same once
/// mended) get " 2", " 3", … before the extension, so that no file of an export replaces another.
std::vector<CSVFile> csvFiles(std::string_view rideName, const std::vector<const SensorStream*>& streams);

/// The files laid out in a chosen folder.
std::vector<CSVTarget> folderTargets(const std::filesystem::path& folder, const std::vector<CSVFile>& files);
/// The title of the folder chooser that takes several files: "Choose a Folder for 12 CSV Files".
std::string folderChooserTitle(std::size_t files);

/// What to ask before writing over files that are there: one question for all of them. Nothing when no
/// target exists yet.
struct ReplaceQuestion {
    std::string text;
    std::string informativeText;
};
std::optional<ReplaceQuestion> replaceQuestion(const std::vector<CSVTarget>& targets);

/// Writes each target's CSV text (`SensorStream::csv`, UTF-8, unchanged) whole: to a part file beside it,
/// then renamed over it, so that a failure or a stop leaves an earlier file untouched and no half file.
/// Stops between files when asked (`base::CancellationError`). Returns the paths written, in order. Throws
/// `QuarrowError` naming a key that `data` does not hold, and what writing throws (`base::FileError`, naming
/// the file). Any thread: `data` is immutable.
std::vector<std::filesystem::path> writeCSVFiles(const SensorData& data, const std::vector<CSVTarget>& targets,
                                                 std::stop_token stop = {});

/// The confirmation after an export: "Saved Ridge-ACCL.csv" for one file, "Saved 12 CSV files" for more,
/// nothing for none.
std::optional<std::string> savedToast(const std::vector<std::filesystem::path>& written);

}  // namespace quarrow::app
