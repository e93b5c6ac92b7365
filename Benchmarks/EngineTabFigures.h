#pragma once
// The Engine tab's part of bench-engine-tab: re-tunes from the model's cached evidence, and both charts
// painted into a picture, on the reading of real files and on generated readings of any length.

#include "AppBench.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "EngineWorkspace/EngineEvidenceSlot.h"
#include "EngineWorkspace/Views/GearChart.h"
#include "EngineWorkspace/Views/GearSpectrumChart.h"
#include "QuarrowKit/Engine/EngineEvidence.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <stop_token>
#include <vector>

namespace quarrow::bench {

/// The gears of the generated ride, RPM per m/s, and the RPM it pulls through in each: 20 s per gear,
/// climbing 4000 → 8000 RPM, then the next gear, round and round.
struct GeneratedRide {
    std::vector<double> gears = {1100, 760, 560, 440, 370};
    double rpm(double t) const { return 4000 + 4000 * std::fmod(t, 20) / 20; }
    double speed(double t) const {
        return rpm(t) / gears[static_cast<size_t>(std::fmod(std::floor(t / 20), static_cast<double>(gears.size())))];
    }
};

/// Scored evidence of a synthetic engine (firing bursts at the ride's RPM over a faint hiss, 8 kHz mono)
/// of `seconds`, with the ride's speeds: what a read of that ride would cache.
inline std::shared_ptr<const EngineEvidence> generatedEvidence(double seconds, const EngineProfile& bike) {
    constexpr double kRate = 8000;
    const GeneratedRide ride;
    const auto count = static_cast<size_t>(seconds * kRate);
    std::vector<float> sound(count, 0.0f);
    std::mt19937 random(7);
    std::normal_distribution<float> hiss(0, 0.003f);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        phase += ride.rpm(static_cast<double>(i) / kRate) / 60 * bike.pulsesPerRev() / kRate;
        if (phase >= 1) {
            phase -= 1;
            for (size_t k = 0; k < 200 && i + k < count; ++k) {
                const double t = static_cast<double>(k) / kRate;
                sound[i + k] +=
                    static_cast<float>(0.3 * std::exp(-t / 0.006) * std::sin(2 * std::numbers::pi * 310 * t));
            }
        }
        sound[i] += hiss(random);
    }
    std::vector<EngineAnalysis::SoundSecond> sounds(static_cast<size_t>(std::ceil(seconds)), {90, 0, 0, "engine"});
    const auto scored = EngineEvidence::scored(sound, seconds, std::move(sounds), bike);
    return scored->withSpeed([ride](double t) -> std::optional<double> { return ride.speed(t); }, std::nullopt);
}

/// The median of `count` re-tunes of the ride through the model's evidence slot, each with another smoothing,
/// the evidence cached as `evidence` (the ride's own when null).
inline double retuneMedianMs(app::AppModel& model, const std::shared_ptr<app::RideItem>& item,
                             const EngineProfile& bike, std::shared_ptr<const EngineEvidence> evidence = nullptr,
                             int count = 20) {
    if (evidence) model.setEngineEvidence(std::pair(item->id(), evidence));
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        EngineTuning tuning = item->engine() ? item->engine()->tuning : EngineTuning{};
        tuning.smoothing = (i % 10) / 10.0 + 0.05;
        bool done = false;
        const double start = nowMs();
        app::EngineEvidenceSlot::of(model).retune(*item, bike, tuning, std::stop_token{}, [&done] { done = true; });
        runUntil([&] { return done; }, "a re-tune");
        times.push_back(nowMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// The 95th percentile of painting the gear chart and the gear spectrum chart, at the inspector's width,
/// into one picture, `count` times.
inline double chartsP95Ms(const std::shared_ptr<const EngineAnalysis>& engine, int count = 50) {
    QImage image(280, 150 + 124, QImage::Format_ARGB32_Premultiplied);
    app::GearSpectrumChart::Inputs inputs;
    inputs.engine = engine;
    inputs.playhead = engine->duration / 2;
    // The chart works out its bins and axis when its reading is set; each drawing then uses them.
    const auto prepared = app::GearSpectrumChart::Prepared::of(*engine);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        image.fill(Qt::transparent);
        const double start = nowMs();
        QPainter painter(&image);
        app::GearChart::paint(painter, QSizeF(280, 150), *engine, {}, UnitSystem::metric);
        painter.translate(0, 150);
        app::GearSpectrumChart::paint(painter, QSizeF(280, 124), inputs, prepared, 140.0);
        painter.end();
        times.push_back(nowMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1,
                          static_cast<size_t>(std::ceil(0.95 * static_cast<double>(times.size()))) - 1)];
}

}  // namespace quarrow::bench
