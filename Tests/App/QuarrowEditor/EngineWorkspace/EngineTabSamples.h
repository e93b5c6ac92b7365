#pragma once
// Small engine readings built frame by frame, for the Engine tab's rules.
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include <optional>
#include <vector>

namespace quarrow::app::testing {

/// A frame of a sample reading.
struct SampleFrame {
    int rpm = 0;
    int source = 1;  // heard
    int line = -1;
    int speed = -1;  // tenths of m/s
    int confidence = 80;
};

/// A reading at 10 frames a second of these frames and gear lines, its bike a four-stroke single with a top
/// of 12,000 RPM.
inline EngineAnalysis sampleReading(const std::vector<SampleFrame>& frames, std::vector<GearLine> lines = {}) {
    EngineAnalysis engine;
    engine.rate = 10;
    engine.profile.name = "Trail";
    engine.profile.idleRPM = 1500;
    engine.profile.maxRPM = 12000;
    engine.duration = static_cast<double>(frames.size()) / 10;
    for (const auto& frame : frames) {
        engine.rpm.push_back(frame.rpm);
        engine.source.push_back(frame.source);
        engine.line.push_back(frame.line);
        engine.speed.push_back(frame.speed);
        engine.confidence.push_back(frame.confidence);
    }
    engine.lines = std::move(lines);
    return engine;
}

/// `count` frames on one line at a steady speed and the RPM the line's ratio gives.
inline std::vector<SampleFrame> framesOnLine(int count, int line, double rpmPerMps, int speedTenths = 100) {
    return std::vector<SampleFrame>(static_cast<size_t>(count),
                                    {static_cast<int>(rpmPerMps * speedTenths / 10), 1, line, speedTenths, 80});
}

inline GearLine foundLine(double rpmPerMps, std::optional<int> gear = std::nullopt) {
    GearLine line;
    line.rpmPerMps = rpmPerMps;
    line.gear = gear;
    return line;
}

}  // namespace quarrow::app::testing
