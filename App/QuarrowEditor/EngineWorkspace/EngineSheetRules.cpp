/*
 * Works out what the sheet shows and offers, without changing the model. The requested ids are
 * first turned into SheetRide values, and the wording functions then work on those plain values
 * alone: totals, counts and singular or plural forms. Whether a ride is silent is decided in one
 * place, filmedWithoutSound, which both the sheet's rows and the list of rides to read go through,
 * so the two agree. The bike functions pass an id about and look it up among the choices last.
 */
#include "EngineWorkspace/EngineSheetRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/EngineJob.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/BikeEditing.h"
#include "Platform/Foundation/CheckedCast.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Telemetry/TelemetrySeries.h"
#include "Support/LaunchArguments.h"

#include <algorithm>
#include <cmath>

namespace quarrow::app::engineSheet {

std::vector<SheetRide> sheetRides(const AppModel& model, const EngineSheetRequest& request) {
    std::vector<SheetRide> rides;
    for (const auto& id : request.rides) {
        const auto item = model.item(id);
        if (!item) continue;
        SheetRide ride;
        ride.name = item->ride()->name();
        ride.duration = item->ride()->duration();
        // The series comes from cameraRide(), not ride(), which is what keeps borrowed GPS out of
        // this flag.
        const auto& series = item->cameraRide()->series();
        ride.cameraGPS = series && series->isValid();
        if (const auto& reading = item->engine()) ride.readingBike = reading->profile.id;
        ride.sound = !filmedWithoutSound(*item->ride());
        rides.push_back(std::move(ride));
    }
    return rides;
}

bool filmedWithoutSound(const Ride& ride) {
    const auto& chapters = ride.chapters();
    // all_of is true for an empty list, so the next line also asks for at least one chapter; a
    // ride without chapters is not called silent.
    const bool opened = std::all_of(chapters.begin(), chapters.end(), [](const auto& c) { return c.asset != nullptr; });
    return opened && !chapters.empty() && !ride.hasAudio();
}

std::optional<std::string> noSoundText(const std::vector<SheetRide>& rides) {
    const auto silent = std::count_if(rides.begin(), rides.end(), [](const SheetRide& ride) { return !ride.sound; });
    if (silent == 0) return std::nullopt;
    // At least one ride is silent by now, so a list of one means that very ride.
    if (rides.size() == 1) return std::string(kNoSoundTrack);
    if (static_cast<std::size_t>(silent) == rides.size())
        return "These rides' videos have no sound track, so there is no engine sound to read.";
    // With 1 silent ride of 3 the verbs are "has" and "is"; with 2 of 3 they are "have" and "are".
    return std::to_string(silent) + " of these " + countText(rides.size(), "ride") + " " +
           (silent == 1 ? "has" : "have") + " no sound track and " + (silent == 1 ? "is" : "are") + " left out.";
}

std::vector<base::Uuid> readableRides(const AppModel& model, const EngineSheetRequest& request) {
    std::vector<base::Uuid> readable;
    // An id the model no longer knows is kept, because there is no ride to ask about its sound.
    for (const auto& id : request.rides)
        if (const auto item = model.item(id); !item || !filmedWithoutSound(*item->ride())) readable.push_back(id);
    return readable;
}

namespace {

double totalDuration(const std::vector<SheetRide>& rides) {
    double total = 0;
    for (const auto& ride : rides) total += ride.duration;
    return total;
}

}  // namespace

std::string ridesText(const std::vector<SheetRide>& rides) {
    const std::string clock = TimeFormat::clock(totalDuration(rides), false);
    if (rides.size() == 1) return rides.front().name + " \u00B7 " + clock;
    return countText(rides.size(), "ride") + " \u00B7 " + clock;
}

std::string gpsText(const std::vector<SheetRide>& rides) {
    const auto withGPS = static_cast<std::size_t>(
        std::count_if(rides.begin(), rides.end(), [](const auto& ride) { return ride.cameraGPS; }));
    const std::size_t all = rides.size();
    if (withGPS == all) return "Yes: the gears are found from RPM and speed";
    if (withGPS > 0) {
        // Some but not all rides have GPS here, so there are at least two; the verb follows the
        // number with GPS, not the total.
        return std::to_string(withGPS) + " of " + countText(all, "ride") + (withGPS == 1 ? " has" : " have") +
               " GPS (the others get RPM only)";
    }
    return all == 1 ? "No GPS in this clip: RPM only, no gears" : "No GPS in these clips: RPM only, no gears";
}

std::string estimate(double totalSeconds) {
    // Rounded up to whole seconds before the unit is chosen: 600 s of footage is 10 minutes, times
    // 0.4 gives 4, "4 seconds". One minute gives 0.4, rounded up to 1 and then raised to the floor
    // of 3.
    const double seconds = std::ceil(totalSeconds / 60 * 0.4);
    if (seconds <= 59) return countText(base::clampedRound<long long>(std::max(seconds, 3.0)), "second");
    // 60 seconds and more are told in minutes, rounded up again: 12000 s of footage needs 80 s of
    // work, which reads "2 minutes".
    return countText(base::clampedRound<long long>(std::ceil(seconds / 60)), "minute");
}

std::string takesAboutText(const std::vector<SheetRide>& rides) {
    return "Takes about " + estimate(totalDuration(rides)) +
           ". RPM, Gear and Sounds lanes show under the filmstrip, and the Engine tab in the inspector tunes it. "
           "Saved with the project.";
}

std::string engineLine(const EngineProfile& bike) {
    return bike.engineDescription() + " \u00B7 " + bikes::wholeText(bike.idleRPM) + "\u2013" +
           bikes::wholeText(bike.maxRPM) + " rpm";
}

std::string gearsLine(const EngineProfile& bike) {
    if (bike.gearing) return "Named from the gearing (" + countText(bike.gearing->gears.size(), "gear") + ")";
    return "Numbered in order (add the bike's gearing to name them)";
}

std::optional<base::Uuid> defaultBike(const std::vector<SheetRide>& rides,
                                      const std::optional<EngineProfile>& projectBike,
                                      const std::vector<EngineProfile>& choices) {
    // Only the first ride is asked; earlier readings of the other rides have no say in the bike.
    if (!rides.empty() && rides.front().readingBike) return rides.front().readingBike;
    if (projectBike) return projectBike->id;
    if (!choices.empty()) return choices.front().id;
    return std::nullopt;
}

// Gives a copy, so editing the result leaves the choices as they are. An id that is not among them
// gives none, which is how a bike from defaultBike that is no longer offered ends up unselected.
std::optional<EngineProfile> chosen(const std::optional<base::Uuid>& id, const std::vector<EngineProfile>& choices) {
    if (!id) return std::nullopt;
    const auto found = std::find_if(choices.begin(), choices.end(), [&](const auto& bike) { return bike.id == *id; });
    if (found == choices.end()) return std::nullopt;
    return *found;
}

LaunchOptions launchOptions(const LaunchArguments& arguments, const std::vector<EngineProfile>& choices) {
    LaunchOptions options;
    options.addBike = arguments.prefixPresent("--add-bike");
    if (const auto name = arguments.joinedValue("--edit-bike")) {
        // Names need not be unique here: the first choice with the name wins, and an unknown name
        // leaves editBike empty.
        const auto found =
            std::find_if(choices.begin(), choices.end(), [&](const auto& bike) { return bike.name == *name; });
        if (found != choices.end()) options.editBike = *found;
    }
    return options;
}

}  // namespace quarrow::app::engineSheet
