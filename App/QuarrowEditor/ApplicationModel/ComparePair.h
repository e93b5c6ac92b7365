#pragma once

namespace quarrow::app {

class AppModel;

/// Makes A ride B and the reverse, carrying the pair's marks (mirrored, with new ids), framings and labels,
/// in one change of the model that observers see whole.
void swapCompareRides(AppModel& model);

}  // namespace quarrow::app
