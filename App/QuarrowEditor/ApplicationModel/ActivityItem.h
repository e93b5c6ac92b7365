#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"
#include "Support/Observable.h"

#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

namespace quarrow::app {

/// One activity recording of the project (FIT, GPX or TCX), with the time shift the user gave it. `activity`
/// is the recording with its start moved by `timeShift` seconds: the form every link, lane and widget uses.
/// Held by `std::shared_ptr` without a parent; GUI thread only.
class ActivityItem final : public QObject, public Observable<ActivityItem> {
    Q_OBJECT
public:
    enum class Field { timeShift, activity };

    /// A new id (or the one that stood for the file while the project kept it without loading it); `activity`
    /// is `recording` moved by `timeShift` seconds.
    ActivityItem(std::filesystem::path url, std::shared_ptr<const Activity> recording, double timeShift = 0,
                 base::Uuid id = base::Uuid::random());

    const base::Uuid& id() const { return id_; }
    const std::filesystem::path& url() const { return url_; }
    /// As read from the file; never changes.
    const std::shared_ptr<const Activity>& original() const { return original_; }
    double timeShift() const { return timeShift_; }
    /// `original` with its start moved by `timeShift`.
    const std::shared_ptr<const Activity>& activity() const { return activity_; }

    /// Stores the shift (notifying when it differs) and always rebuilds `activity` (notifying).
    void setTimeShift(double seconds);

    /// The device's name when the file names one, the length as a clock text, and the distance
    /// ("35.2 km") when the recording has one, joined by " · ".
    std::string summary(UnitSystem units) const;
    /// The channels worth naming ("elevation · HR · GPS"): the metrics but speed, distance and gradient,
    /// then "GPS" when the recording has positions; empty when nothing is left.
    std::string metricsText() const;

Q_SIGNALS:
    void changed(ActivityItem::Field field);

private:
    base::Uuid id_;
    std::filesystem::path url_;
    std::shared_ptr<const Activity> original_;
    double timeShift_ = 0;
    std::shared_ptr<const Activity> activity_;
};

}  // namespace quarrow::app
