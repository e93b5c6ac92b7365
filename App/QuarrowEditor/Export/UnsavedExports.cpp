#include "Export/UnsavedExports.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/AppSettings.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Support/MessageText.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace quarrow::app {

namespace {

// Past any folder's count of exports of one name: only a file system that says every name is taken gets here.
constexpr int kMaxNumber = 10000;

std::string whyNotMoved(int error) {
    if (error == EXDEV) return "the project is on another drive";
    std::string reason = std::strerror(error);
    if (!reason.empty()) reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    return reason;
}

}  // namespace

UnsavedExports::UnsavedExports(AppModel& model) : model_(model) {}

UnsavedExports::~UnsavedExports() = default;

UnsavedExports& UnsavedExports::of(const AppModel& model) { return model.part<UnsavedExports>(); }

void UnsavedExports::projectReplaced() { files_.clear(); }

void UnsavedExports::projectMoved(const ProjectMove&) {
    // Only a project with a file moves; its exports were taken along at its first save.
}

void UnsavedExports::written(const Path& file) {
    if (!model_.projectURL()) {
        files_.push_back(file);
        return;
    }
    move({file});
}

void UnsavedExports::projectSaved() { move(std::exchange(files_, {})); }

void UnsavedExports::move(std::vector<Path> files) {
    if (files.empty() || !model_.projectURL()) return;
    const Path folder = model_.settings().projectExportsFolder(model_.projectURL());
    std::vector<std::string> left;
    std::string why;
    Path leftIn;
    bool moved = false;
    for (const Path& file : files) {
        struct stat there {};
        // Removed or moved by the rider meanwhile: nothing of the project's is there to take.
        if (::lstat(file.c_str(), &there) != 0) continue;
        if (standardized(file.parent_path()) == standardized(folder)) continue;
        AppSettings::prepare(folder);
        int error = 0;
        for (int number = 1; number <= kMaxNumber; ++number) {
            const std::string name =
                number == 1 ? file.filename().string()
                            : file.stem().string() + " " + std::to_string(number) + file.extension().string();
            error = base::renameAsNew(file, folder / name);
            if (error != EEXIST) break;
        }
        if (error == 0) {
            moved = true;
            continue;
        }
        left.push_back(isolatedName(file.filename().string()));
        if (why.empty()) why = whyNotMoved(error);
        leftIn = file.parent_path();
    }
    if (moved) model_.setExportsRevision(model_.exportsRevision() + 1);
    if (left.empty()) return;
    model_.setError(
        left.size() == 1 ? "Couldn't move the export into the project" : "Couldn't move the exports into the project",
        joinedNames(left) + (left.size() == 1 ? " stays in " : " stay in ") + isolatedName(homeAbbreviated(leftIn)) +
            ": " + asSentence(why));
}

}  // namespace quarrow::app
