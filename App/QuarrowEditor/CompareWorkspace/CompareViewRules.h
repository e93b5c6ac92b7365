#pragma once

#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Render/CompareMode.h"

#include <optional>
#include <string>

namespace quarrow::app {

class AppModel;
class RideItem;

/// The compare workspace's texts and conditions, apart from its widgets.
namespace compare {

inline constexpr const char* kEmptyTitle = "Import two rides";
inline constexpr const char* kEmptyText =
    "Import two recordings of the same trail, then pick the section on ride A. Ride B is lined up by GPS "
    "position.";

/// The workspace shows its pickers and "Import two rides" only, until the project has two rides.
bool showsEmptyState(const AppModel& model);

/// The mark editor takes the preview's place: manual sync, the View set to Mark, not cropping, and two
/// different rides chosen.
bool showsMarkEditor(const AppModel& model, bool cropping);

/// A ride menu's entry: the ride's name, two spaces and the clip's date text (empty without a date).
std::string rideEntryText(const RideItem& item);

/// "1 mark", else the count and " marks".
std::string markCountText(std::size_t count);

/// The caption under the Mode picker.
std::string modeCaption(CompareMode mode);

/// The caption over the speed chart of ride A.
std::string sectionCaption(RideAlignment::Method sync);

/// What the status line shows: the first that applies of the error, the progress, and the alignment's
/// summary with its method's symbol; nothing otherwise.
struct StatusContent {
    enum class Kind { none, error, aligning, aligned };
    Kind kind = Kind::none;
    std::string symbol;  // empty for none and while aligning (a spinner instead)
    std::string text;
    bool operator==(const StatusContent&) const = default;
};
StatusContent statusContent(const std::optional<RideAlignment>& alignment, bool aligning,
                            const std::optional<std::string>& error, UnitSystem units);

}  // namespace compare
}  // namespace quarrow::app
