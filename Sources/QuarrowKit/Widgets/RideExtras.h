#pragma once

#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Render/HorizonTrack.h"
#include "QuarrowKit/Telemetry/DataLane.h"

#include <map>
#include <memory>
#include <optional>

namespace quarrow {

/// What a ride knows besides its camera GPS, for the widgets that draw it: the linked activity and the
/// offset between the two clocks, the motion lanes from the camera's sensors, the engine reading of its
/// soundtrack and its horizon track. Times `at` are seconds on the ride's clock. Never stored.
///
/// Immutable once built: the compositor reads copies while the application builds new ones. The activity,
/// engine reading and horizon track are shared rather than copied, since a copy of the extras goes into
/// every composition built; a null pointer means the ride has none.
struct RideExtras {
    std::shared_ptr<const Activity> activity;
    double activityOffset = 0;  // added to ride time to give activity time
    std::map<DataLaneKind, DataLane> motion;
    std::shared_ptr<const EngineAnalysis> engine;
    std::shared_ptr<const HorizonTrack> horizon;

    /// An activity is linked and holds a finite value of the metric.
    bool has(ActivityMetric metric) const;
    /// The activity's value of the metric at a ride time, with gaps up to 10 s bridged.
    std::optional<double> value(ActivityMetric metric, double at) const;
    /// The centred three-second power: the mean of the power values found at `at` − 1, `at` and `at` + 1.
    std::optional<double> power3s(double at) const;

    bool hasRPM() const { return engine != nullptr; }
    /// A reading is present and at least one of its frames lies on a gear line.
    bool hasGear() const;
    /// The engine RPM, blended between neighbouring frames that both have one.
    std::optional<double> rpm(double at) const;
    /// The RPM at that instant was filled in from gear and speed rather than heard.
    bool rpmEstimated(double at) const;
    std::optional<int> gear(double at) const;

    bool isEmpty() const { return !activity && motion.empty() && !engine && !horizon; }
};

}  // namespace quarrow
