/*
 * Keeps a recording as loaded beside a copy moved by the time shift, and words the sidebar's texts
 * from the moved copy. Each new shift starts from the untouched original, so shifts replace one
 * another: 5 and then 8 gives 8, not 13.
 */
#include "ApplicationModel/ActivityItem.h"

#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/TimeFormat.h"

#include <vector>

namespace quarrow::app {

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    // The separator is chosen before the part is appended, so "A" and "B" give "A · B" and an
    // empty list gives an empty text.
    for (const auto& part : parts) text += (text.empty() ? "" : " · ") + part;
    return text;
}

}  // namespace

ActivityItem::ActivityItem(std::filesystem::path url, std::shared_ptr<const Activity> recording, double timeShift,
                           base::Uuid id)
    : id_(id),
      url_(std::move(url)),
      original_(std::move(recording)),
      timeShift_(timeShift),
      activity_(std::make_shared<const Activity>(original_->shifted(timeShift))) {}

void ActivityItem::setTimeShift(double seconds) {
    set(Field::timeShift, timeShift_, seconds);
    setAlways(Field::activity, activity_, std::make_shared<const Activity>(original_->shifted(seconds)));
}

std::string ActivityItem::summary(UnitSystem units) const {
    std::vector<std::string> parts;
    if (activity_->device) parts.push_back(*activity_->device);
    parts.push_back(TimeFormat::clock(activity_->duration(), false));
    if (const auto metres = activity_->totalDistance()) {
        parts.push_back(
            base::formatted("%.1f %s", distance(units, *metres), base::asciiLowercased(distanceUnit(units))));
    }
    return joined(parts);
}

std::string ActivityItem::metricsText() const {
    std::vector<std::string> parts;
    for (const auto metric : activity_->metrics()) {
        // These three are left out, so a recording with nothing else and no position yields an
        // empty text.
        if (metric == ActivityMetric::speed || metric == ActivityMetric::distance || metric == ActivityMetric::grade) {
            continue;
        }
        parts.emplace_back(shortName(metric));
    }
    if (activity_->hasPosition()) parts.emplace_back("GPS");
    return joined(parts);
}

}  // namespace quarrow::app
