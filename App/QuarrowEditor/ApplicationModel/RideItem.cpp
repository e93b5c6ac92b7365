/*
 * Holds one ride of the project and keeps its effective form, `ride_`, in step with what is
 * attached to it. The camera's own recording, `cameraRide_`, stays the base; a linked activity, an
 * engine reading and the sensor streams each store their part and then call `refreshRide`, which
 * joins them into a new ride and resamples the speeds. The sensors are read once on a work pool,
 * and callers who ask meanwhile wait for that same read. Dates and the choice of GPS are judged by
 * the camera's recording, while the summary and clip figures come from the effective ride.
 */
#include "ApplicationModel/RideItem.h"

#include "Platform/Foundation/FileGate.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Rides/Analysis/ActivityAligner.h"
#include "QuarrowKit/Rides/Analysis/EngineSound.h"
#include "QuarrowKit/Rides/Analysis/RideSensorData.h"
#include "QuarrowKit/Telemetry/DataLanes.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quarrow::app {

// What the sensor read hands back from the work pool: the data together with the lanes and horizon
// made from it, so that this work is not done on the item's thread.
struct RideItem::SensorReading {
    std::shared_ptr<const SensorData> sensors;
    Lanes lanes;
    std::shared_ptr<const HorizonTrack> horizon;
};

namespace {

std::string lower(std::string_view unit) { return base::asciiLowercased(unit); }

}  // namespace

RideItem::RideItem(std::shared_ptr<const Ride> ride) : RideItem(ride, gpsShareOf(*ride)) {}

RideItem::RideItem(std::shared_ptr<const Ride> ride, double cameraGPSShare, base::Uuid id)
    : id_(id),
      cameraRide_(ride),
      ride_(ride),
      cameraGPSShare_(cameraGPSShare),
      clipEnd_(ride->duration()),
      speedSamples_(samples(*ride)),
      filmstrip_(std::make_unique<FilmstripCache>(ride)) {
    // Taken while the ride's files are there, as they were to load it: a card taken out later reads as 0.
    firstChapterBytes();
}

double RideItem::gpsShareOf(const Ride& ride) { return EngineSound::goodGPSShare(ride); }

// Only a size above 0 is remembered. After a failed look the result stays 0 and the next call asks
// the file system again.
std::int64_t RideItem::firstChapterBytes() const {
    if (firstChapterBytes_ > 0 || cameraRide_->chapters().empty()) return firstChapterBytes_;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(cameraRide_->chapters().front().url, error);
    if (!error) firstChapterBytes_ = static_cast<std::int64_t>(bytes);
    return firstChapterBytes_;
}

// The read's completion uses a bare `this`, so the read is cancelled before the item goes.
RideItem::~RideItem() { sensorRead_.cancel(); }

// An image that is the same picture is swapped in directly, without `setAlways`.
void RideItem::setThumbnail(Image image) {
    if (sameImage(thumbnail_, image)) {
        thumbnail_ = std::move(image);
        return;
    }
    setAlways(Field::thumbnail, thumbnail_, std::move(image));
}

void RideItem::setRide(std::shared_ptr<const Ride> ride) {
    if (ride == ride_) return;
    setAlways(Field::ride, ride_, std::move(ride));
}

// Asks the camera's recording, so positions taken from a linked activity do not count as a clock.
bool RideItem::hasGPSClock() const {
    const auto& telemetry = cameraRide_->telemetry();
    return telemetry.source == Telemetry::Source::gopro && telemetry.utcAtZero.has_value();
}

// The sources in order of precedence: the camera's GPS clock, the start found by aligning an
// activity, then the file's creation date shifted by the clock correction. Without any of them
// there is no date.
std::optional<base::Date> RideItem::startDate() const {
    if (hasGPSClock()) return cameraRide_->telemetry().utcAtZero;
    if (alignedStart_) return alignedStart_;
    if (const auto created = cameraRide_->creationDate()) return *created + clockCorrection_;
    return std::nullopt;
}

bool RideItem::dateIsCorrected() const {
    if (hasGPSClock()) return false;
    const auto start = startDate();
    const auto created = cameraRide_->creationDate();
    // A difference of exactly 60 still counts as uncorrected; 61 in either direction is marked.
    return start && created && std::abs(*start - *created) > 60;
}

std::string RideItem::dateText() const {
    const auto start = startDate();
    if (!start) return {};
    std::string text = base::localizedDate(*start, base::DateStyle::abbreviated, base::TimeStyle::shortened);
    if (dateIsCorrected()) text += " (corrected)";
    return text;
}

bool RideItem::activityHasGPS() const { return link_ && linkedActivity_ && linkedActivity_->hasPosition(); }

// The activity's positions are used when asked for, and also unasked when the camera's series is
// not valid.
bool RideItem::usesActivityGPS() const {
    return activityHasGPS() && (activityGPS_ || !cameraRide_->series()->isValid());
}

// The ride with the positions in use. `usesActivityGPS` being true guarantees both the link and
// the activity, which are dereferenced below. The built ride is kept and made again only when the
// camera ride, the activity or the offset differs.
std::shared_ptr<const Ride> RideItem::gpsRide() const {
    if (!usesActivityGPS()) return cameraRide_;
    const double offset = link_->alignment.offset;
    const auto& built = builtGPS_;
    if (built && built->camera == cameraRide_ && built->activity == linkedActivity_ && built->offset == offset) {
        return built->ride;
    }
    builtGPS_ = BuiltGPS{cameraRide_, linkedActivity_, offset, withGPS(*cameraRide_, *linkedActivity_, offset)};
    return builtGPS_->ride;
}

// None means that the speeds come from the camera's own recording.
std::optional<EngineAnalysis::SpeedSource> RideItem::speedSource() const {
    if (!usesActivityGPS()) return std::nullopt;
    return EngineAnalysis::SpeedSource{linkedActivity_->name, link_->alignment.offset};
}

RideItem::Lanes RideItem::lanes() const { return merged(cameraLanes_, activityLanes_, engineLanes_); }

// Where two sources offer the same kind, the camera's lane wins over the activity's, and the
// activity's over the engine's.
RideItem::Lanes RideItem::merged(const Lanes& camera, const Lanes& activity, const Lanes& engine) {
    Lanes all = camera;
    all.insert(activity.begin(), activity.end());  // keeps a kind already there
    all.insert(engine.begin(), engine.end());
    return all;
}

std::string RideItem::summary(UnitSystem units) const {
    std::string text = TimeFormat::clock(ride_->duration(), false);
    const auto& series = *ride_->series();
    if (series.isValid()) {
        const double metres = series.count() > 0 ? series.distance().back() : 0;
        text += base::formatted(" · %.1f %s", distance(units, metres), lower(distanceUnit(units)));
        text += base::formatted(" · top %.0f %s", speed(units, series.maxSpeed()), lower(speedUnit(units)));
    }
    if (ride_->chapters().size() > 1) text += " · " + countText(ride_->chapters().size(), "chapter");
    return text;
}

std::optional<std::string> RideItem::clipStats(UnitSystem units) const {
    const auto& series = *ride_->series();
    if (!series.isValid()) return std::nullopt;
    // The difference of two running distances: a clip from 100 m to 350 m gives 250 m.
    const double metres = series.state(clipEnd_).distance - series.state(clipStart_).distance;
    return base::formatted("%.2f %s", distance(units, metres), lower(distanceUnit(units)));
}

// A clip lasts at least 0.5 s here: a start of 4 and an end of 4.2 give 4 to 4.5. The stored end
// is not changed.
ClosedRange RideItem::clip() const { return {clipStart_, clipEnd_ >= clipStart_ + 0.5 ? clipEnd_ : clipStart_ + 0.5}; }

// NaN is tested by itself because every ordered comparison with it is false. An unusable bound
// falls back to the start or the end of the ride.
void RideItem::setClip(double lower, double upper) {
    setClipStart(std::isnan(lower) || lower < 0 ? 0 : lower);
    const double length = ride_->duration();
    setClipEnd(std::isnan(upper) || upper > length ? length : upper);
}

// Attaches an activity, or detaches it when either the link or the activity is missing. All the
// fields are set before the one `refreshRide` at the end, which reads them together.
void RideItem::apply(const std::optional<DataLink>& link, std::shared_ptr<const Activity> activity, UnitSystem units,
                     std::shared_ptr<const Ride> builtGPS) {
    if (link && activity) {
        const double offset = link->alignment.offset;
        // Fills the cache under the key that `gpsRide` will look for, so that the refresh below
        // takes this ride instead of building it again.
        if (builtGPS) builtGPS_ = BuiltGPS{cameraRide_, activity, offset, std::move(builtGPS)};
        set(Field::link, link_, link);
        setAlways(Field::linkedActivity, linkedActivity_, activity);
        set(Field::alignedStart, alignedStart_, std::optional(activity->start + offset));
        setAlways(Field::activityLanes, activityLanes_,
                  DataLanes::make(*activity, offset, cameraRide_->duration(), units));
    } else {
        set(Field::link, link_, std::nullopt);
        setAlways(Field::linkedActivity, linkedActivity_, nullptr);
        set(Field::alignedStart, alignedStart_, std::nullopt);
        setAlways(Field::activityLanes, activityLanes_, Lanes{});
    }
    refreshRide();
}

void RideItem::setActivityGPS(bool value) {
    if (!set(Field::activityGPS, activityGPS_, value)) return;
    refreshRide();
}

// A null reading takes the engine's lanes away as well.
void RideItem::setEngine(std::shared_ptr<const EngineAnalysis> reading) {
    setAlways(Field::engine, engine_, reading);
    setAlways(Field::engineLanes, engineLanes_, reading ? DataLanes::make(*reading) : Lanes{});
    refreshRide();
}

// Builds the effective ride from the GPS ride and all that is attached. Whatever changes one of
// those parts must call this afterwards, or `ride_` keeps showing the old one.
void RideItem::refreshRide() {
    auto gps = gpsRide();
    RideExtras extras;
    extras.activity = linkedActivity_;
    extras.activityOffset = link_ ? link_->alignment.offset : 0;
    // Of the camera's lanes only these two go into the ride, each only if it was read.
    for (const auto kind : {DataLaneKind::lean, DataLaneKind::gForce}) {
        if (const auto lane = cameraLanes_.find(kind); lane != cameraLanes_.end()) extras.motion.insert(*lane);
    }
    extras.engine = engine_;
    extras.horizon = horizon_;
    // With nothing attached the GPS ride itself is used, so the pointer comparison below can find
    // that nothing changed.
    auto effective = extras.isEmpty() ? std::move(gps) : gps->with(std::move(extras));
    if (effective == ride_) return;
    setRide(std::move(effective));
    // Comes after `setRide`, since the samples are taken from the new `ride_`.
    setAlways(Field::speedSamples, speedSamples_, samples(*ride_));
}

// Calls `done` at once when the sensors are there; otherwise `done` waits for the read, whether it
// is already running or starts here.
void RideItem::loadSensors(std::function<void()> done) {
    if (sensors_) {
        if (done) done();
        return;
    }
    // Queued before the check for a running read, so that a later caller joins that read.
    if (done) sensorWaiters_.push_back(std::move(done));
    if (sensorsLoading_) return;
    set(Field::sensorsLoading, sensorsLoading_, true);
    // The worker gets its own share of the camera ride and does not touch the item; only the
    // completion does.
    sensorRead_ = startTask(
        WorkPool::interactiveWork, this,
        [ride = cameraRide_](std::stop_token stop) {
            SensorData data;
            try {
                data = readSensorData(*ride, stop);
            } catch (const base::CancellationError&) {
                // Passed on, not turned into empty data, which would count as a finished read.
                throw;
            } catch (const base::AnotherFileError&) {
                // Its file holds another recording now: the ride goes aside, told, and nothing of that file is kept.
                data = SensorData{};
            } catch (const std::exception& error) {
                // The clip plays on without lanes or horizon; its files are not read again.
                std::fprintf(stderr, "Olvara: the sensor streams of %s were not read: %s\n", ride->name().c_str(),
                             error.what());
                data = SensorData{};
            }
            SensorReading reading;
            reading.lanes = DataLanes::make(data);
            if (auto horizon = HorizonTrack::make(data)) {
                reading.horizon = std::make_shared<const HorizonTrack>(std::move(*horizon));
            }
            // Last, because it moves `data`, which the lanes and the horizon are made from.
            reading.sensors = std::make_shared<const SensorData>(std::move(data));
            return reading;
        },
        [this](TaskResult<SensorReading> result) { finishSensors(std::move(result)); });
}

// Stores the result and then calls the waiters, also after a cancelled read, so they must not
// assume that sensors are there.
void RideItem::finishSensors(TaskResult<SensorReading> result) {
    sensorRead_ = {};
    if (!result.cancelled()) {
        // Whatever went wrong past the read itself still leaves the item read, with empty data.
        SensorReading reading = result.ok() ? std::move(result.value()) : SensorReading{};
        // A non-null `sensors_` is what marks the read as done, so even a failed one stores an
        // empty value and is not repeated.
        if (!reading.sensors) reading.sensors = std::make_shared<const SensorData>();
        setAlways(Field::sensors, sensors_, std::move(reading.sensors));
        setAlways(Field::cameraLanes, cameraLanes_, std::move(reading.lanes));
        setAlways(Field::horizon, horizon_, std::move(reading.horizon));
    }
    set(Field::sensorsLoading, sensorsLoading_, false);
    if (sensors_) refreshRide();
    // The list is taken out first, since a waiter may call `loadSensors` and add to the member
    // during the loop.
    auto waiters = std::move(sensorWaiters_);
    sensorWaiters_.clear();
    for (auto& waiter : waiters) waiter();
}

// Thins the speeds out and numbers the stretches between gaps in the GPS fix, so that samples on
// two sides of a gap can be told apart. Samples without a fix are left out.
std::vector<SpeedSample> RideItem::samples(const Ride& ride) {
    std::vector<SpeedSample> kept;
    const auto& series = ride.series();
    if (!series || !series->isValid() || series->count() == 0) return kept;
    const std::size_t n = series->count();
    // Whole division: 3000 samples give a step of 2 and at most 1500 kept, while 2399 still give a
    // step of 1. The result therefore stays below 2400.
    const std::size_t step = n < 1200 ? 1 : n / 1200;
    const auto& hasFix = series->hasFix();
    int segment = 0;
    const auto keep = [&](std::size_t i) {
        kept.push_back(
            {static_cast<std::int64_t>(i), static_cast<double>(i) / series->rate(), series->speed()[i], segment});
    };
    for (std::size_t i = 0; i < n; i += step) {
        if (hasFix[i]) {
            // Segments count from 1. With a step of 1, the run fix, fix, none, none, fix is kept
            // as segments 1, 1 and 2.
            if (kept.empty()) ++segment;
            keep(i);
            continue;
        }
        // A run of visited samples without a fix ends the segment; the next fix starts another.
        while (i < n && !hasFix[i]) i += step;
        // The ride ends without another fix, so no further segment is opened.
        if (i >= n) break;
        ++segment;
        keep(i);
    }
    return kept;
}

}  // namespace quarrow::app
