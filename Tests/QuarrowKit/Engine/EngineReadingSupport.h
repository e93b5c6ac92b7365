#pragma once

#include "QuarrowKit/Engine/EngineAnalysis.h"

namespace quarrow::testing {

/// A four-stroke single without gearing.
inline EngineProfile plainBike() {
    EngineProfile profile;
    profile.id = *base::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    profile.name = "KTM 350";
    profile.idleRPM = 2000;
    profile.maxRPM = 13500;
    return profile;
}

/// A reading of `frames` frames at 10 per second, every frame heard at 5000 RPM on no line, without
/// speeds.
inline EngineAnalysis reading(size_t frames) {
    EngineAnalysis analysis;
    analysis.analyzedAt = base::Date{1714552200};  // 2024-05-01T08:30:00Z
    analysis.profile = plainBike();
    analysis.duration = frames > 0 ? static_cast<double>(frames - 1) / 10 : 0;
    analysis.rate = 10;
    analysis.rpm.assign(frames, 5000);
    analysis.confidence.assign(frames, 80);
    analysis.source.assign(frames, 1);
    analysis.line.assign(frames, -1);
    return analysis;
}

inline GearLine gearLine(double rpmPerMps, std::optional<int> gear, bool predicted = false) {
    return {rpmPerMps, gear, predicted, std::nullopt, predicted ? 0 : 0.2, false, false};
}

}  // namespace quarrow::testing
