#pragma once

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JsonFwd.h"
#include "QuarrowKit/Core/MediaFingerprint.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Engine/EngineTuning.h"
#include "QuarrowKit/Engine/GearFit.h"
#include "QuarrowKit/Engine/GearModel.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow {

class EngineEvidence;

/// The stored engine reading of one ride: per frame of a fixed grid (frame i at i / `rate` seconds of
/// ride time) the RPM, how sure it is, how it was obtained, its gear line and road speed; the gear lines;
/// the outcome of each gear pin; the sound labels of each second; and the bike, tuning and ride files it
/// was made with. A plain value; every query is read-only and safe from any thread.
///
/// Readings that `decoded` returns keep the invariants the queries rely on: `rate` above 0; `rpm`,
/// `confidence`, `source` and `line` of one length; `speed` of that length or empty; every `line` entry
/// -1 or an index into `lines`; every gear-pin check's line an index into `lines`.
struct EngineAnalysis {
    /// How a frame's RPM was obtained; stored as its raw value.
    enum class Source { none = 0, heard = 1, filled = 2 };

    /// The identity of a ride's files, to tell whether a stored reading still belongs to the ride.
    struct Clip {
        std::vector<std::string> names;  // file names of the chapter files, in chapter order
        std::int64_t bytes = 0;          // their summed sizes
        double duration = 0;             // the ride's seconds
        /// What tells the recording from another of the same names and length (its camera's clocks and ids),
        /// where the ride had any; a reading of another recording is no reading of the ride.
        std::optional<std::string> recording = std::nullopt;
        /// The own media of each chapter: where both have them, they decide, whatever the names.
        std::optional<std::vector<MediaFingerprint>> media = std::nullopt;

        /// The identity of the ride with these chapter files and duration; a file that cannot be
        /// measured counts 0 bytes.
        static Clip of(const std::vector<std::filesystem::path>& urls, double duration);

        static Clip fromJson(const base::Json& object);
        base::Json toJson() const;
        bool operator==(const Clip&) const = default;
    };

    /// The activity whose GPS gave the road speed, when it was not the camera's.
    struct SpeedSource {
        std::string activity;
        double offset = 0;  // the activity's alignment offset to the ride, seconds

        /// Whether two sources count as the same: both absent, or one activity with offsets less than
        /// 0.05 s apart.
        static bool same(const std::optional<SpeedSource>& a, const std::optional<SpeedSource>& b);

        static SpeedSource fromJson(const base::Json& object);
        base::Json toJson() const;
        bool operator==(const SpeedSource&) const = default;
    };

    /// The sound labels of one second: scores 0 to 100 and the strongest class ("" for no result).
    struct SoundSecond {
        int engine = 0;
        int speech = 0;
        int wind = 0;
        std::string top;

        static SoundSecond fromJson(const base::Json& object);
        base::Json toJson() const;
        bool operator==(const SoundSecond&) const = default;
    };

    using GearPinCheck = quarrow::GearPinCheck;

    /// Seconds spent in one gear.
    struct GearTime {
        int gear = 0;
        double seconds = 0;
        bool operator==(const GearTime&) const = default;
    };

    /// The reading summed up, for the engine panel's header and badges.
    struct Summary {
        double heard = 0;   // share of frames heard, 0 … 1
        double filled = 0;  // share of frames filled from gear and speed
        int median = 0;     // RPM at the 50th, 95th and 99.5th percentile of the positive RPMs
        int high = 0;
        int top = 0;
        std::vector<GearTime> gearSeconds;  // ascending gear
        int speechSeconds = 0;
        int windSeconds = 0;
        int engineSeconds = 0;
        bool operator==(const Summary&) const = default;
    };

    /// Riding time at ratios from `low` to `high` RPM per m/s.
    struct SpectrumBin {
        double rpmPerMps = 0;  // geometric centre
        double low = 0;
        double high = 0;
        double seconds = 0;
        bool operator==(const SpectrumBin&) const = default;
    };

    static constexpr int currentVersion = 1;

    int version = currentVersion;
    base::Date analyzedAt;
    EngineProfile profile;
    EngineTuning tuning;
    std::optional<Clip> clip;
    double duration = 0;   // seconds of ride audio covered
    double rate = 10;      // frames per second
    std::vector<int> rpm;  // 0 = no RPM
    std::vector<int> confidence;
    std::vector<int> source;  // raw `Source` values
    std::vector<int> line;    // index into `lines`; -1 = none
    std::vector<int> speed;   // tenths of m/s; -1 = none; may be empty
    std::vector<GearLine> lines;
    std::vector<GearPinCheck> gearPins;
    std::optional<SpeedSource> speedFrom;
    std::vector<SoundSecond> sounds;  // entry k: second k to k + 1

    // MARK: Reading

    /// The reading of a ride's engine from its evidence, for a bike and the user's tuning: the path of the
    /// firing frequency through the scores (twice: the second pass pulled toward the gear lines the first
    /// found, the spans' lines and the RPM pins), which frames are heard, filled from gear and speed or
    /// empty, and their gear lines, on a grid of 10 frames per second. `clip` is left for the caller.
    /// Pure apart from `analyzedAt`; never fails.
    static EngineAnalysis track(const EngineEvidence& evidence, const EngineProfile& profile,
                                const EngineTuning& tuning);
    /// The centred moving average over `window` values, cut at both ends; fewer than 2 values unchanged.
    static std::vector<float> smooth(const std::vector<float>& values, int window);
    /// The value at index min(count − 1, trunc(p × (count − 1))) of the sorted values; 0 for none.
    static float percentile(std::vector<float> values, double p);

    // MARK: Record and files

    /// Compact JSON with sorted keys, escaped slashes and whole-second dates. Throws `DataError` for a
    /// number that is not finite.
    std::string encoded() const;
    /// The text of a reading file that held `stored` (the object it held; anything else for none) once this
    /// reading is written there: what this version reads is this reading's, and what it does not read (a
    /// newer version's keys, at every depth: in the bike, the tuning's pins and spans, the sounds second by
    /// second) stays; "version" is this reading's, so the file never claims a newer form for what this version
    /// wrote. A stored object this version cannot read is replaced, unless a newer version wrote it: writing
    /// over that would cut what it holds, and none is given, the file to be left as it is; so too where the
    /// file holds a value in another form than this version writes. Throws as `encoded`.
    std::optional<std::string> encodedOver(const base::Json& stored) const;
    /// Reads `encoded`'s form. Throws `DataError` for text that is not such a reading, and for one whose
    /// per-frame lists differ in length, whose indexes point outside their lists or whose rate is not
    /// above 0; nothing partial is returned.
    static EngineAnalysis decoded(std::string_view text);
    /// The largest reading file `read` takes. A reading holds some 13 bytes a video frame, under 3 MB an hour
    /// at 60 frames a second; this leaves room for twelve such hours and keeps the parsed value (up to some
    /// eight times the file, a number taking 16 bytes) to a few hundred MB whatever the file holds.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{32} << 20;
    /// `decoded` of the file at `file`. Before reading, a path that is no regular file or a file larger than
    /// `kMaxFileBytes` is refused with `base::FileError`, as are files that cannot be read; `stop` ends the
    /// read (`base::CancellationError`).
    static EngineAnalysis read(const std::filesystem::path& file, std::stop_token stop = {});

    /// Whether this stored reading belongs to the ride with these chapter files and duration, and, where both tell
    /// it, this recording: by its chapters' own `media` where both tell them, whatever the files are called; else by
    /// the chapter names and what told the recording to earlier versions.
    bool matches(const std::vector<std::filesystem::path>& urls, double rideDuration,
                 const std::optional<std::string>& recording = std::nullopt,
                 const std::optional<std::vector<MediaFingerprint>>& media = std::nullopt) const;
    /// Whether this stored reading was made of the recording with chapters' own `media` before its sound was made
    /// anew (a filter in another program): every chapter's picture and telemetry agree, and the sound of one
    /// differs. Such a reading is no reading of the sound the ride has now.
    bool ofEarlierSound(const std::vector<MediaFingerprint>& media) const;

    /// "time,rpm,source,confidence,gear,engine,speech,wind" and one line per frame. Only frames that
    /// every per-frame list covers are written, and none when `rate` is not above 0.
    std::string csv() const;

    /// Whether any line carries a gear number.
    bool gearsNamed() const;
    /// The gear of a line: its number when lines are named, else index + 1. None for an invalid index.
    std::optional<int> gearOfLine(int index) const;

    // MARK: Queries at a time (seconds of ride time)

    std::optional<double> rpmAt(double t) const;
    Source sourceAt(double t) const;
    std::optional<int> gearAt(double t) const;
    std::optional<double> speedAt(double t) const;  // m/s
    /// The frame's line, or the most frequent line within 0.3 s around it.
    std::optional<int> lineIndexAt(double t) const;

    // MARK: Gear lines, learning and notes

    /// The line's gear, or index + 1 when it has none.
    int gearNumber(int index) const;
    std::optional<ExpectedGears::Basis> gearBasis() const;
    std::optional<GearFit> gearFit() const;
    /// The line a span is forced onto.
    std::optional<int> lineIndexFor(const EngineTuning::Span& span) const;
    static std::optional<int> lineIndexFor(const EngineTuning::Span& span, const std::vector<GearLine>& lines,
                                           const EngineTuning& tuning);

    /// This ride's RPM per m/s of each numbered found gear, to learn into the bike.
    std::optional<LearnedGears::Ride> learnedRide() const;
    /// Why each gear pin was left out, or none when none was.
    std::optional<std::string> gearPinNote() const;
    bool hadSpeed() const;
    std::optional<std::string> speedNote() const;
    Summary summary() const;

    // MARK: Gear spectrum

    /// Riding time per bin of width `step` on the natural logarithm of the clear ratio, ascending, only
    /// bins with time.
    std::vector<SpectrumBin> gearSpectrum(double step, int minConfidence) const;
    /// The clear ratio of the frame at a time.
    std::optional<double> ratioAt(double t, int minConfidence) const;
    /// The found line nearest to a ratio, no farther than `within` in log distance.
    std::optional<int> foundLineNear(double ratio, double within) const;
    double secondsOnLine(int index) const;
    /// The first and last time of the longest run of frames on a line (the earliest of equals).
    std::optional<std::pair<double, double>> longestStretchOnLine(int index) const;

    base::Json toJson() const;
    static EngineAnalysis fromJson(const base::Json& object);
    bool operator==(const EngineAnalysis&) const = default;

private:
    static bool gearsNamed(const std::vector<GearLine>& lines);
    /// The one rule behind every gear of a line: with `named` (any line carries a number) the line's own
    /// number, else index + 1. None for an invalid index.
    static std::optional<int> gearOfLine(const std::vector<GearLine>& lines, int index, bool named);

    std::optional<size_t> frameAt(double t) const;
    std::optional<double> clearRatio(size_t frame, int minConfidence) const;
};

}  // namespace quarrow
