#pragma once

// What the Looks section of the Adjust panel decides without drawing: its tiles and which are selected,
// what a click writes and says, whether the current settings can be saved as a look, and the saving and
// deleting of the user's looks.
//
// A look holds colour settings only. Picking one copies them into the edited set and keeps that set's
// straightening, horizon lock and speed blur, which belong to the footage; the copy never refers back, so
// deleting a saved look changes no clip.

#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/ImageLook.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::app {

class AppSettings;

/// The thumbnail key of the unadjusted picture; every other thumbnail is keyed by its look's id.
inline constexpr std::string_view kOriginalThumb = "original";

/// The looks the gallery offers: the built-in ones in their order, then the saved ones in the order saved.
std::vector<ImageLook> galleryLooks(const std::vector<ImageLook>& saved);
/// The ids of `looks`, in order: with the source, what the thumbnails depend on.
std::vector<std::string> lookIds(const std::vector<ImageLook>& looks);

/// One tile of the gallery, first "Original", then one per look.
struct LookTileState {
    std::string thumb;  // `kOriginalThumb` or the look's id
    std::string name;   // "Original" or the look's name
    bool selected = false;
    /// A saved look's tile, which offers "Delete Look"; the Original and built-in tiles do not.
    bool saved = false;
    friend bool operator==(const LookTileState&, const LookTileState&) = default;
};

/// The tiles for the edited set `values`. Original is selected when the set's colour settings are all 0, a
/// look when they equal the look's, so two looks with equal settings are both selected and a slider moved
/// after a pick selects none.
std::vector<LookTileState> lookTiles(const std::vector<ImageLook>& saved, const ImageAdjustments& values);

/// What a click on a tile does: the whole set to write, and the note to show (nothing clears it).
struct LookPick {
    ImageAdjustments values;
    std::optional<std::string> note;
    friend bool operator==(const LookPick&, const LookPick&) = default;
};

/// Original: no colour settings, the footage's own kept; no note.
LookPick pickOriginal(const ImageAdjustments& values);
/// A look: its colour settings, the footage's own kept; the note "<name>. The sliders show what it set, so
/// you can fine-tune."
LookPick pickLook(const ImageLook& look, const ImageAdjustments& values);

/// "Save as Look…" is offered while some colour setting is not 0; levelling and speed blur alone are not a
/// look.
bool canSaveLook(const ImageAdjustments& values);

/// The typed name without the tabs and spaces around it.
std::string trimmedLookName(std::string_view typed);

/// Appends a look of `values`' colour settings named the trimmed `typed`, with a fresh random id, to the
/// saved looks (which writes the settings) and returns the note "Saved “<name>”. It's in Looks for every
/// project."; a blank name saves nothing and gives no note.
std::optional<std::string> saveLook(AppSettings& settings, std::string_view typed, const ImageAdjustments& values);

/// Removes every saved look with that id; built-in looks are not saved looks and stay.
void deleteLook(AppSettings& settings, const std::string& id);

}  // namespace quarrow::app
