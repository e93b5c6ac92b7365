#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Engine/EngineProfile.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrow {
class Ride;
}

namespace quarrow::app {

class AppModel;
class LaunchArguments;
struct EngineSheetRequest;

namespace engineSheet {

/// What the Analyze Engine Sound sheet needs of one requested ride that is still in the project.
struct SheetRide {
    std::string name;
    double duration = 0;                    // seconds
    bool cameraGPS = false;                 // the camera's own track; GPS borrowed from an activity does not count
    std::optional<base::Uuid> readingBike;  // the bike of the ride's earlier reading
    bool sound = true;                      // the video has a sound track to read the engine from
};

/// The requested rides that are still in the project, in the order asked.
std::vector<SheetRide> sheetRides(const AppModel& model, const EngineSheetRequest& request);

/// Whether the ride was filmed without sound: its video files were opened and none has a sound track. A ride
/// whose files were not opened (media offline) is not known to be silent; its reading says what it finds.
bool filmedWithoutSound(const Ride& ride);

/// Said of one ride whose video has no sound track, on the Engine tab and in the sheet.
inline constexpr std::string_view kNoSoundTrack =
    "This ride's video has no sound track, so there is no engine sound to read.";
/// What the sheet says of rides filmed without sound, which are not read: none when every ride has sound.
std::optional<std::string> noSoundText(const std::vector<SheetRide>& rides);
/// The requested rides, as asked, less those filmed without sound (the queue passes over rides gone since).
std::vector<base::Uuid> readableRides(const AppModel& model, const EngineSheetRequest& request);

/// "<ride> · 10:00" for one ride, "<n> rides · <total>" otherwise.
std::string ridesText(const std::vector<SheetRide>& rides);
/// Whether the gears can be found: how many of the rides have the camera's GPS.
std::string gpsText(const std::vector<SheetRide>& rides);
/// How long reading takes, at 0.4 s of work per minute of footage: "4 seconds" (3 at least), "2 minutes".
std::string estimate(double totalSeconds);
/// The caption under the bike: the estimate and where the results show.
std::string takesAboutText(const std::vector<SheetRide>& rides);

/// "2-stroke single · 1500–10000 rpm".
std::string engineLine(const EngineProfile& bike);
/// Whether the gears will be named from the bike's gearing or numbered in order.
std::string gearsLine(const EngineProfile& bike);

/// The bike the sheet opens with: the first ride's earlier reading's, else the project's, else the first
/// choice. Not checked against the choices: a bike no longer offered leaves the sheet without one.
std::optional<base::Uuid> defaultBike(const std::vector<SheetRide>& rides,
                                      const std::optional<EngineProfile>& projectBike,
                                      const std::vector<EngineProfile>& choices);
/// The choice whose id is `id`.
std::optional<EngineProfile> chosen(const std::optional<base::Uuid>& id, const std::vector<EngineProfile>& choices);

/// The launch options the sheet reads when it shows: open Add Bike ("--add-bike" and its joined form), and
/// the choice "--edit-bike=" names exactly, if any.
struct LaunchOptions {
    bool addBike = false;
    std::optional<EngineProfile> editBike;
};
LaunchOptions launchOptions(const LaunchArguments& arguments, const std::vector<EngineProfile>& choices);

inline constexpr std::string_view kAddFirst =
    "Add your bike first: its engine type and rev range tell the app what the sound means.";

}  // namespace engineSheet
}  // namespace quarrow::app
