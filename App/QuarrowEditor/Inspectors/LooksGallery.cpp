/*
 * Presents built-in and saved looks as one list, marks those that match the edited colour settings
 * and turns a click into a set of adjustments for the caller to write. The look's id ties the
 * parts together: tiles, thumbnails and deletion all go by it. Picking changes nothing by itself;
 * only `saveLook` and `deleteLook` touch the settings.
 */
#include "Inspectors/LooksGallery.h"

#include "ApplicationModel/AppSettings.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Uuid.h"

#include <algorithm>

namespace quarrow::app {

std::vector<ImageLook> galleryLooks(const std::vector<ImageLook>& saved) {
    std::vector<ImageLook> looks = ImageLook::builtIn();
    looks.insert(looks.end(), saved.begin(), saved.end());
    return looks;
}

std::vector<std::string> lookIds(const std::vector<ImageLook>& looks) {
    std::vector<std::string> ids;
    ids.reserve(looks.size());
    for (const auto& look : looks) ids.push_back(look.id);
    return ids;
}

std::vector<LookTileState> lookTiles(const std::vector<ImageLook>& saved, const ImageAdjustments& values) {
    // The footage's own settings are left out of the comparison, so a straightened clip can still
    // match a look.
    const ImageAdjustments colour = values.colorOnly();
    std::vector<LookTileState> tiles;
    tiles.push_back({std::string(kOriginalThumb), "Original", colour.isIdentity(), false});
    for (const auto& look : galleryLooks(saved)) {
        const bool isSaved =
            std::any_of(saved.begin(), saved.end(), [&](const ImageLook& entry) { return entry.id == look.id; });
        // The look's adjustments are compared as stored, so a look must hold colour settings only;
        // `saveLook` ensures this with `colorOnly`.
        tiles.push_back({look.id, look.name, colour == look.adjustments, isSaved});
    }
    return tiles;
}

LookPick pickOriginal(const ImageAdjustments& values) {
    return {ImageAdjustments::identity().keepingFootage(values), std::nullopt};
}

LookPick pickLook(const ImageLook& look, const ImageAdjustments& values) {
    return {look.adjustments.keepingFootage(values),
            look.name + ". The sliders show what it set, so you can fine-tune."};
}

bool canSaveLook(const ImageAdjustments& values) { return values.changesColor(); }

std::string trimmedLookName(std::string_view typed) { return std::string(base::trimmingSpaces(typed)); }

std::optional<std::string> saveLook(AppSettings& settings, std::string_view typed, const ImageAdjustments& values) {
    // Trimmed before the test, so a name of spaces alone counts as blank.
    const std::string name = trimmedLookName(typed);
    if (name.empty()) return std::nullopt;
    // The fresh id lets two saved looks share a name and still be told apart.
    settings.addSavedLook(ImageLook(base::Uuid::random().text(), name, values.colorOnly()));
    return "Saved “" + name + "”. It's in Looks for every project.";
}

void deleteLook(AppSettings& settings, const std::string& id) { settings.removeSavedLooks(id); }

}  // namespace quarrow::app
