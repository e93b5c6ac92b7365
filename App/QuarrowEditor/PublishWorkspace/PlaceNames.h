#pragma once

#include "ApplicationModel/ModelPart.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Maps/PlaceGeocoder.h"
#include "QuarrowKit/Publish/PlaceName.h"
#include "QuarrowKit/Publish/RideFacts.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quarrow::app {

class AppModel;

/// A place's names and the identifier of its time zone, as one look-up gives them.
struct PlaceAnswer {
    PlaceName place;
    std::optional<std::string> timeZone;

    friend bool operator==(const PlaceAnswer&, const PlaceAnswer&) = default;
};

/// The toast of a start place that could not be looked up.
inline constexpr std::string_view kPlaceLookupFailed = "Couldn't look up the place (offline?)";

/// The two-letter postal codes of the United States (the 50 states and the District of Columbia) with
/// their names.
const std::map<std::string, std::string>& usStates();

/// The region of a town named with its context ("Moab, UT"): the text after the last comma, trimmed of
/// spaces and tabs, a state's code replaced by its name; none without a text or a comma.
std::optional<std::string> regionOf(const std::optional<std::string>& cityWithContext);

/// What a post stores of a map service's place: the town, region and country from its address parts, its
/// name unless that is a street address, the address itself or the town, and its time zone.
PlaceAnswer placeAnswer(const maps::GeocodedPlace& found);

/// How the model reaches the map service: the geocoder place look-ups run through, on `longWork`. It is the
/// offline gazetteer of the place table the program ships with (`maps::GazetteerGeocoder::shippedFile()`);
/// tests put in their own. GUI thread only.
class PlaceLookup final : public ModelPart {
public:
    explicit PlaceLookup(AppModel& model);
    ~PlaceLookup() override;
    static PlaceLookup& of(const AppModel& model);

    void projectReplaced() override;
    void projectMoved(const ProjectMove& move) override;

    std::shared_ptr<const maps::PlaceGeocoder> geocoder() const { return geocoder_; }
    /// Used by the look-ups started from now on; ones already running keep theirs. Null: one that never answers.
    void setGeocoder(std::shared_ptr<const maps::PlaceGeocoder> geocoder);

private:
    AppModel& model_;
    std::shared_ptr<const maps::PlaceGeocoder> geocoder_;
};

/// Reverse-geocodes one coordinate off the GUI thread and hands the first place found to `done` on the GUI
/// thread, or nothing (no place, a failure of the service, a coordinate that is no place on Earth). `done`
/// is dropped when the model is gone by then.
void place(const AppModel& model, RideFacts::Coordinate at, std::function<void(std::optional<PlaceAnswer>)> done);

/// Looks up the places of a ride from `start` to `end` and stores them in the post: its start place and
/// time zone from `start`, its end place from `end` when that lies more than 2 km away (else, or when that
/// look-up finds nothing, the start place). With no answer for `start` it shows the toast
/// `kPlaceLookupFailed` and leaves the post alone; a post gone meanwhile is left alone too. Does not save the
/// post. `done` follows on the GUI thread in every case but a model gone meanwhile.
void lookUpPlaces(AppModel& model, const base::Uuid& postID, RideFacts::Coordinate start,
                  std::optional<RideFacts::Coordinate> end, std::function<void()> done = {});

}  // namespace quarrow::app
