#pragma once

#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Activity/ActivityAlignment.h"

#include <optional>
#include <utility>
#include <vector>

namespace quarrow::app {

/// How much an automatic placement is trusted: a camera clock alone counts least, then the data's score
/// adds half of itself (an absent score adds nothing).
double linkRating(const ActivityAlignment& placement);

/// The link to keep among one ride's placements, given in activity order (none where an activity does not
/// place the ride): the highest rating, the earliest activity on a tie.
std::optional<DataLink> bestLink(
    const std::vector<std::pair<base::Uuid, std::optional<ActivityAlignment>>>& placements);

}  // namespace quarrow::app
