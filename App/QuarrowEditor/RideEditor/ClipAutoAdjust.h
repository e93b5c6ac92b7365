#pragma once

#include "Inspectors/AdjustEditing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"

#include <functional>
#include <memory>
#include <optional>

namespace quarrow::app {

class RideItem;

/// Proposes picture settings for the ride item's In–Out clip and changes nothing: up to five frames of the
/// clip give exposure, colour and the rest (`AutoAdjust::adjustments`, on `interactiveWork`), then the
/// camera's sensor streams, read once per item (a read already running is waited for, through its own
/// completion), give the straightening from the mount tilt over the same range. The ride and the range are
/// taken at the call, so moving In or Out meanwhile changes nothing. `done` gets the proposal on the GUI
/// thread, or none when no frame could be read, in which case the sensors are not read. GUI thread only.
void autoAdjust(const std::shared_ptr<RideItem>& item, std::function<void(std::optional<ImageAdjustments>)> done);

/// The straightening a measured mount tilt calls for: the tilt in tenths of a degree (halves away from
/// zero) once it is at least 0.5° either way; none for a smaller tilt or none measured.
std::optional<double> straightenForTilt(std::optional<double> tilt);

/// The proposal with the straightening a measured mount tilt calls for, held to the key's range, so that what
/// shows is what a saved project reopens with; as it was when the tilt calls for none.
ImageAdjustments withMountTilt(ImageAdjustments proposal, std::optional<double> tilt);

/// What the Adjust panel's notes need to know of the item's footage: gravity is lacking only once the
/// sensor streams were read without a horizon track; speed when the ride's GPS series is not valid; the
/// tilt range over the clip when there is a horizon track with angles in it.
FootageData footageData(const RideItem& item);

}  // namespace quarrow::app
