#pragma once

#include "Platform/Media/AssetTrack.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Engine/EngineEvidence.h"
#include "QuarrowKit/Telemetry/Telemetry.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

namespace quarrow {

class Ride;

/// Reading a ride's engine from its own sound: the media half (decoding and labelling every chapter's
/// sound and scoring the ride-long 8 kHz signal) and the one call that reads and tracks.
///
/// Long work that uses every core: chapters are decoded and labelled at once and the scores computed in
/// parallel, on the process's worker pool. Progress (0 … 1, never falling) may be reported from any of its
/// threads, one report at a time. Cancellation through the `std::stop_token` throws
/// `base::CancellationError`, checked after every decoded block and every batch of scored frames. Any
/// thread; reads share nothing.
namespace EngineSound {

/// The labelling rate and the analysis rate.
inline constexpr double kLabelRate = 16000;
inline constexpr double kAnalysisRate = 8000;

/// Decodes one sound track mono at its own rate (48 kHz when it states none) and converts it to
/// `sampleRate`, handing each block of output to `chunk` on the calling thread, the filter's tail last.
/// `progress` gets the share of the track read, in steps of 0.01. Throws the media layer's `MediaError`
/// unchanged, `base::CancellationError` when stopped.
void decode(const media::AssetTrack& track, double sampleRate, const std::function<void(double)>& progress,
            const std::function<void(std::span<const float>)>& chunk, std::stop_token stop = {});

/// The evidence of a ride's engine sound for a bike; with `useGPS` the speeds come from the ride's GPS and
/// `speedFrom` is kept with them, else there are none. Every second of sound is labelled in its place on
/// the ride's clock: the seconds of a chapter without sound stay empty. The evidence covers the ride's
/// `heldDuration`, not a longer duration that damaged files state; chapters that begin beyond it are not
/// read. Throws `QuarrowError` invalidFile "has no audio" (with the first chapter's file) when no chapter
/// has sound, and the media layer's errors; `base::AnotherFileError` where a chapter's file holds another
/// recording, found when its sound is opened, while it is read or once it has been (`Ride::admit`).
std::shared_ptr<const EngineEvidence> readEvidence(const Ride& ride, const EngineProfile& profile, bool useGPS,
                                                   const std::optional<EngineAnalysis::SpeedSource>& speedFrom,
                                                   const std::function<void(double)>& progress = {},
                                                   std::stop_token stop = {});

/// The identity of the ride's files a reading of it notes: its chapters, its length, their own media (`rideMedia`)
/// and what told its recording to earlier versions (`recordingKey`).
EngineAnalysis::Clip clipOf(const Ride& ride);

/// `readEvidence` and then `EngineAnalysis::track`, with the ride's `clip` set.
EngineAnalysis analyze(const Ride& ride, const EngineProfile& profile, const EngineTuning& tuning, bool useGPS,
                       const std::optional<EngineAnalysis::SpeedSource>& speedFrom,
                       const std::function<void(double)>& progress = {}, std::stop_token stop = {});

/// How much of the ride the camera's GPS speed covers, 0 … 1.
double goodGPSShare(const Ride& ride);

inline constexpr int kSmallestUsableGPS = 20;
inline constexpr double kLongestSpeedGap = 1.5;

/// The cleaned points with a speed, a 3D fix (or none stated) and a precision below 5.
std::vector<GPSPoint> speedPoints(const std::vector<GPSPoint>& gps);
/// Speeds interpolated between usable points at most 1.5 s apart; none with fewer than 20 points.
std::optional<EngineEvidence::SpeedTrack> speedTrack(const std::vector<GPSPoint>& gps);
/// The share of `duration` that usable speed points cover (gaps of at most 1.5 s), 0 … 1.
double goodShare(const std::vector<GPSPoint>& gps, double duration);
/// The evidence with its speeds taken from these GPS points.
std::shared_ptr<const EngineEvidence> withSpeed(const EngineEvidence& evidence, const std::vector<GPSPoint>& gps,
                                                std::optional<EngineAnalysis::SpeedSource> from);

}  // namespace EngineSound
}  // namespace quarrow
