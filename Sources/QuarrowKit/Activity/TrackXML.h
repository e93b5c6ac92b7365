#pragma once

#include "QuarrowKit/Activity/Activity.h"

#include <optional>
#include <string>
#include <string_view>

/// Reads the two XML activity formats, GPX (tracks of points with optional sensor extensions) and TCX
/// (laps of trackpoints with heart rate, cadence and power), with one event-driven reader that reacts
/// to element names found in either, compared without namespace prefix and without regard to case.
/// Not the reader of GPX tracks attached to camera rides. Safe from any thread.
namespace quarrow::TrackXML {

/// The activity of a GPX or TCX document, named after the document's track or metadata name, else
/// `name`; nothing when no point has a time. Throws `QuarrowError::invalidFile` for a document that is not
/// well-formed XML ("not a GPX or TCX file", "it is cut short at line 40", "it is damaged at line 3, column 5")
/// or that declares entities. `tally`, when given, receives the points met.
std::optional<Activity> decode(std::string_view document, std::string name, PointTally* tally = nullptr);

}  // namespace quarrow::TrackXML
