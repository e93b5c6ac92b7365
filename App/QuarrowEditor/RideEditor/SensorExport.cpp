/*
 * Carries a sensor export from naming to confirmation. csvFiles gives each stream a name,
 * folderTargets places the names in the chosen folder, replaceQuestion looks for files already
 * there, and writeCSVFiles returns the paths that savedToast reports. The stream key travels
 * beside the name throughout, because a mended or numbered name cannot lead back to the data.
 * Asking and writing are separate steps, so the question describes the folder only as it was when
 * checked.
 */
#include "RideEditor/SensorExport.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Cancellation.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace quarrow::app {

namespace fs = std::filesystem;

namespace {

std::string mended(std::string_view text) {
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '/' || c == '\0'; }, '-');
    return out;
}

// The names that are listed in full in the question; the rest are counted.
constexpr std::size_t kNamesListed = 5;

}  // namespace

std::string csvFileName(std::string_view rideName, std::string_view key) {
    return mended(rideName) + "-" + mended(key) + ".csv";
}

std::vector<CSVFile> csvFiles(std::string_view rideName, const std::vector<const SensorStream*>& streams) {
    std::vector<CSVFile> files;
    std::set<std::string> taken;
    for (const SensorStream* stream : streams) {
        const std::string base = csvFileName(rideName, stream->key);
        std::string name = base;
        // Cutting four characters removes the ".csv" that csvFileName appends. For ride "Ridge",
        // keys "A/B" and "A-B" give "Ridge-A-B.csv" and "Ridge-A-B 2.csv". The loop tests each
        // numbered name too, since an earlier stream may already have taken it.
        for (int n = 2; taken.contains(name); ++n)
            name = base.substr(0, base.size() - 4) + " " + std::to_string(n) + ".csv";
        taken.insert(name);
        files.push_back({stream->key, std::move(name)});
    }
    return files;
}

std::vector<CSVTarget> folderTargets(const fs::path& folder, const std::vector<CSVFile>& files) {
    std::vector<CSVTarget> targets;
    for (const auto& file : files) targets.push_back({file.key, folder / file.name});
    return targets;
}

std::string folderChooserTitle(std::size_t files) { return "Choose a Folder for " + countText(files, "CSV File"); }

std::optional<ReplaceQuestion> replaceQuestion(const std::vector<CSVTarget>& targets) {
    std::vector<std::string> existing;
    for (const auto& target : targets) {
        std::error_code error;
        // A path that cannot be looked at is not known to exist; writing it then says why it failed.
        if (fs::exists(target.path, error)) existing.push_back(target.path.filename().string());
    }
    if (existing.empty()) return std::nullopt;
    // An existing file implies at least one target, so front() is valid here. The first target's
    // folder stands for all of them, which fits targets laid out by folderTargets.
    const std::string folder = targets.front().path.parent_path().filename().string();
    if (existing.size() == 1) {
        return ReplaceQuestion{
            "“" + existing.front() + "” already exists. Do you want to replace it?",
            "A file with the same name is already in “" + folder + "”. Replacing it overwrites what it holds."};
    }
    std::string names;
    for (std::size_t i = 0; i < std::min(existing.size(), kNamesListed); ++i) {
        if (i > 0) names += ", ";
        names += existing[i];
    }
    // With seven existing files the text lists five names and ends in "and 2 more".
    if (existing.size() > kNamesListed) names += " and " + std::to_string(existing.size() - kNamesListed) + " more";
    return ReplaceQuestion{std::to_string(existing.size()) + " of these files already exist in “" + folder +
                               "”. Do you want to replace them?",
                           names + ". Replacing them overwrites what they hold."};
}

std::vector<fs::path> writeCSVFiles(const SensorData& data, const std::vector<CSVTarget>& targets,
                                    std::stop_token stop) {
    std::vector<fs::path> written;
    for (const auto& target : targets) {
        base::throwIfStopped(stop);
        // Keys are looked up one target at a time, so a missing key ends the export after the
        // files before it have been written, and those stay in place.
        const SensorStream* stream = data[target.key];
        if (!stream) {
            throw QuarrowError::exportFailed("the camera data holds no sensor stream “" + target.key + "” for " +
                                             target.path.filename().string());
        }
        base::writeFileAtomically(target.path, stream->csv());
        written.push_back(target.path);
    }
    return written;
}

std::optional<std::string> savedToast(const std::vector<fs::path>& written) {
    if (written.empty()) return std::nullopt;
    if (written.size() == 1) return "Saved " + written.front().filename().string();
    return "Saved " + countText(written.size(), "CSV file");
}

}  // namespace quarrow::app
