// Where media files lie, and "Copy Media into Project…": gathering what a project uses from cards and
// drives into its folder, so that it keeps working once they are ejected.

#include "ApplicationModel/AppModel.h"

#include "Support/MediaCopier.h"

#include <QStorageInfo>

#include <sys/stat.h>

namespace quarrow::app {

namespace {

/// The device a path lies on; none when it cannot be told.
std::optional<dev_t> volumeOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status.st_dev;
}

bool somethingAt(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

FileLocation AppModel::location(const Path& url) const {
    if (liesInside(url, settings_->projectFolder(projectURL_))) return FileLocation::inProject();
    if (auto name = removableVolume(url)) return FileLocation::removable(std::move(*name));
    return FileLocation::folder(homeAbbreviated(url.parent_path()));
}

MediaSummary AppModel::mediaOutsideProject() const {
    const Path folder = settings_->projectFolder(projectURL_);
    MediaSummary summary;
    for (const auto& file : mediaFiles()) {
        if (liesInside(file, folder)) continue;
        (somethingAt(file) ? summary.files : summary.missing).push_back(file);
    }
    // A project folder not made yet lands on the volume of its nearest existing parent.
    Path target = folder;
    while (!somethingAt(target) && std::distance(target.begin(), target.end()) >= 2) target = target.parent_path();
    const auto targetVolume = volumeOf(target);
    for (const auto& file : summary.files) {
        const auto size = MediaCopier::size(file);
        summary.bytes += size;
        const auto volume = volumeOf(file);
        if (!targetVolume || !volume || *volume != *targetVolume) summary.bytesNeeded += size;
    }
    const QStorageInfo storage(QString::fromStdString(target.string()));
    if (storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0)
        summary.available = storage.bytesAvailable();
    return summary;
}

void AppModel::askToCopyMedia() {
    if (!projectURL_) {
        setSaveSheet(SaveSheetRequest::beforeCopyMedia());
        return;
    }
    auto summary = mediaOutsideProject();
    if (!summary.files.empty()) {
        setCopyMediaPrompt(std::move(summary));
    } else if (!summary.missing.empty()) {
        std::string names;
        for (const auto& file : summary.missing) names += (names.empty() ? "" : ", ") + file.filename().string();
        setErrorMessage("Couldn't find " + names + ". Connect the card or drive they're on, then try again.");
    } else {
        setErrorMessage("Everything this project uses is already in its folder.");
    }
}

void AppModel::copyMediaIntoProject(Done done) {
    const auto finish = [done] {
        if (done) done();
    };
    if (!projectURL_) return finish();
    auto files = mediaOutsideProject().files;
    if (files.empty()) return finish();
    const auto generation = projectGeneration_;
    copyIntoProject(files, true, [this, files, generation, finish](std::optional<std::vector<Path>> copies) {
        // A project opened or started meanwhile is not this one.
        if (!copies || generation != projectGeneration_ || !projectURL_) return finish();
        std::map<std::string, std::string> moves;
        for (std::size_t i = 0; i < files.size() && i < copies->size(); ++i)
            if (standardized(files[i]) != standardized((*copies)[i]))
                moves.insert_or_assign(files[i].string(), (*copies)[i].string());
        if (moves.empty()) return finish();
        const auto count = moves.size();
        const Path url = *projectURL_;
        reopen(makeDocument(true).relocating(moves), url, [this, url, count, finish] {
            if (saveProject(url))
                showToast("Copied " + std::to_string(count) + " file" + (count == 1 ? "" : "s") + " into the project");
            finish();
        });
    });
}

}  // namespace quarrow::app
