/*
 * Turns the contents of a drag and drop into items the media library can import, then runs that
 * import. Local files win over raw data, and data is written to a file only when no URL of the
 * drop is local. On import, paths of dropped files wait in a list while each written file is
 * copied into the photos copies folder, one after another in the background. The paths of the
 * copies join the same list, which goes to importURLs in a single call at the end.
 */
#include "ProjectFiles/Drop.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RunningWork.h"
#include "ApplicationModel/WorkOrigin.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Utf8.h"
#include "ProjectFiles/MediaLibrary.h"
#include "ProjectFiles/PhotosCopies.h"
#include "Support/BackgroundTask.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace quarrow::app {

namespace fs = std::filesystem;

namespace {

// substr clamps the count to the text's length, so a text shorter than the prefix just compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

const std::vector<std::string>& DropTypes::accepted() {
    static const std::vector<std::string> types = {"text/uri-list", "video/*", "image/*"};
    return types;
}

// One fitting type is enough, and passing here does not promise a file: "image/gif" matches the
// "image/" prefix, yet droppedDataName has no extension for it.
bool DropTypes::accepts(const std::vector<std::string>& mimeTypes) {
    for (const auto& type : mimeTypes)
        if (type == "text/uri-list" || startsWith(type, "video/") || startsWith(type, "image/")) return true;
    return false;
}

std::vector<DropItem> dropItems(const std::vector<std::optional<fs::path>>& localFiles,
                                const std::vector<std::string>& mimeTypes,
                                const std::function<std::optional<fs::path>(std::string_view)>& writeData) {
    std::vector<DropItem> items;
    bool anyFile = false;
    for (const auto& file : localFiles) {
        items.push_back(file ? DropItem{DropItem::Kind::file, *file} : DropItem{DropItem::Kind::other, {}});
        anyFile = anyFile || file.has_value();
    }
    // Dropped files carry their own content; data beside them is a rendition of the same thing. A web
    // address beside the data (an image dragged out of a browser) is no file, so the data is used.
    if (anyFile) return items;
    // A movie before an image, as the drop's item would be taken as the first type it conforms to.
    for (const auto& [prefix, kind] :
         {std::pair{"video/", DropItem::Kind::video}, std::pair{"image/", DropItem::Kind::image}})
        for (const auto& type : mimeTypes)
            if (startsWith(type, prefix))
                if (auto written = writeData(type)) {
                    // Appended after any "other" items: a browser image with its web address gives
                    // {other, image}, and importDrop passes over the "other" because the image is
                    // usable.
                    items.push_back(DropItem{kind, *written});
                    return items;
                }
    if (items.empty()) items.push_back(DropItem{DropItem::Kind::other, {}});
    return items;
}

std::optional<std::string> droppedDataName(std::string_view mimeType, std::string_view webName) {
    // The types the import reads, each with the extension it knows them by.
    static constexpr std::pair<std::string_view, std::string_view> kExtensions[] = {
        {"video/mp4", ".mp4"},
        {"video/quicktime", ".mov"},
        {"video/x-m4v", ".m4v"},
        {"image/jpeg", ".jpg"},
        {"image/jpg", ".jpg"},
        {"image/pjpeg", ".jpg"},
        {"image/png", ".png"},
        {"image/heic", ".heic"},
        {"image/heic-sequence", ".heic"},
        {"image/heif", ".heif"},
        {"image/heif-sequence", ".heif"},
        {"image/tiff", ".tiff"},
    };
    // Parameters are cut off before the lookup: "Video/MP4;codecs=avc1" becomes "video/mp4".
    // Without a semicolon find gives npos, and substr then takes the whole type.
    const std::string type = base::lowercased(mimeType.substr(0, mimeType.find(';')));
    const auto found = std::find_if(std::begin(kExtensions), std::end(kExtensions),
                                    [&](const auto& entry) { return entry.first == type; });
    if (found == std::end(kExtensions)) return std::nullopt;
    // The web name's own extension is dropped, since the data's type decides: "cat.webp" sent as
    // image/jpeg becomes "cat.jpg". A name such as ".jpg" has itself as stem and fails the leading
    // dot test below. The limit of 200 counts bytes, not characters, and the separator string
    // needs its explicit length because a NUL would otherwise end it.
    std::string stem = fs::path(std::string(webName)).stem().string();
    // A name that would hide the file, leave the folder or not be a name at all gives way to ours.
    const bool usable = !stem.empty() && stem.front() != '.' && stem.size() <= 200 &&
                        stem.find_first_of(std::string_view("/\0", 2)) == std::string::npos && base::isValidUtf8(stem);
    if (!usable) stem = startsWith(type, "video/") ? "Dropped video" : "Dropped photo";
    return stem + std::string(found->second);
}

// State shared by the steps of one drop: `media` stays as it was filled while `next` walks through
// it, and `urls` grows with each copy that succeeds.
struct MediaLibrary::DropRun : Keeping {
    std::vector<fs::path> urls;
    std::vector<DropItem> media;
};

void MediaLibrary::importDrop(std::vector<DropItem> items, Done done) {
    auto run = std::make_shared<DropRun>();
    run->done = std::move(done);
    bool others = false;
    for (auto& item : items) {
        if (item.kind == DropItem::Kind::file)
            run->urls.push_back(std::move(item.path));
        else if (item.kind == DropItem::Kind::other)
            others = true;
        else
            run->media.push_back(std::move(item));
    }
    // Moves the list and the callback out of the run, so it must be called once only. With nothing
    // to import it calls `done` itself, as importURLs is then not reached.
    const auto finish = [this, run] {
        if (run->urls.empty()) {
            if (run->done) run->done();
            return;
        }
        importURLs(std::move(run->urls), true, std::move(run->done));
    };
    if (run->media.empty()) {
        // Reported only when nothing of the drop could be used.
        if (run->urls.empty() && others)
            model_.setError("Couldn't import", "Olvara can import videos, photos, GPX tracks and songs.");
        return finish();
    }
    const fs::path folder = photosCopiesFolder();
    startKeeping(run, run->media.size(), folder);
    // The function starts its own successor, so it holds itself only weakly; a strong pointer
    // would be a cycle that never frees the run. Between steps the completion callback's
    // `keepStep` keeps it alive, after the local pointer here is gone.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, run, folder, finish, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        // Asked again before each copy and once more before the import, so a run that no longer
        // holds stops between two files.
        if (!keeps(*run)) return abandonKeeping(*run, "what was dropped");
        if (run->next == run->media.size()) {
            run->ticket.reset();
            return finish();
        }
        // `next` moves on before the task starts, so a file whose copy fails is not tried again.
        // One copy at a time also keeps the copies in the order of `media`, behind the dropped
        // files.
        const fs::path file = run->media[run->next++].path;
        run->step = startTask(
            WorkPool::longWork, &model_,
            [file, folder, hold = holdForTesting_](std::stop_token stop) {
                if (hold) hold(WorkKind::keeping, stop);
                return PhotosCopies::keep(file, false, folder, {}, stop);
            },
            [this, run, keepStep = weakStep.lock()](TaskResult<fs::path> result) {
                // A failure is told and the run goes on with the next file. A result that is
                // neither ok nor failed adds no path and shows no message.
                if (result.ok())
                    run->urls.push_back(result.value());
                else if (result.failed())
                    model_.setError("Couldn't import", "Couldn't get what was dropped: " + result.errorMessage());
                // Counted down whatever the outcome, once per file, to match the number given to
                // startKeeping.
                model_.setPhotosCopying(model_.photosCopying() - 1);
                (*keepStep)();
            });
    };
    (*step)();
}

}  // namespace quarrow::app
