#pragma once

#include "ApplicationModel/FilmstripCache.h"
#include "ApplicationModel/ModelRecords.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Activity/Activity.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/HorizonTrack.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Telemetry/DataLane.h"
#include "QuarrowKit/Telemetry/SensorData.h"
#include "QuarrowKit/Telemetry/UnitSystem.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "Support/BackgroundTask.h"
#include "Support/Observable.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

/// One ride clip of the project: the camera recording as loaded (`cameraRide`, never replaced) with what
/// the user decided about it (in and out points, framing, picture settings, clock correction, the activity
/// link and the GPS choice, the engine reading), and what follows from that: the effective ride `ride`
/// that everything drawing widgets, building compositions or exporting uses, its lanes and speed curve,
/// and the camera's sensor streams once read.
///
/// `ride` is `cameraRide` itself while the clip has no extras and takes no activity GPS; every change of
/// those inputs rebuilds it as a new object (`refreshRide`). Held by `std::shared_ptr` without a parent
/// (undo snapshots keep removed items alive); GUI thread only. The only work it starts is the sensor read,
/// on `interactiveWork`, stopped when the item goes.
class RideItem final : public QObject, public Observable<RideItem> {
    Q_OBJECT
public:
    // The observed fields, in the order of the item's table; `ride` notifies when it is another object.
    enum class Field {
        ride,
        link,
        clockCorrection,
        activityGPS,
        alignedStart,
        linkedActivity,
        activityLanes,
        clipStart,
        clipEnd,
        framings,
        adjust,
        texts,
        thumbnail,
        speedSamples,
        sensors,
        cameraLanes,
        sensorsLoading,
        horizon,
        engine,
        engineLanes,
    };
    using Lanes = std::map<DataLaneKind, DataLane>;

    /// Every field at its start: both rides are `ride`, the clip spans it whole, the speed curve is made;
    /// nothing is loaded or started.
    explicit RideItem(std::shared_ptr<const Ride> ride);
    /// The same with the camera's GPS share already worked out by `gpsShareOf`, which takes a while for a
    /// long ride: loaders work it out on their worker, so that the GUI thread only makes the item. An item that
    /// loads a ride the project kept without loading it takes the `id` that stood for it.
    RideItem(std::shared_ptr<const Ride> ride, double cameraGPSShare, base::Uuid id = base::Uuid::random());
    /// The share of the ride's time with a good camera GPS fix; any thread.
    static double gpsShareOf(const Ride& ride);
    ~RideItem() override;

    const base::Uuid& id() const { return id_; }
    const std::shared_ptr<const Ride>& cameraRide() const { return cameraRide_; }
    /// The effective ride.
    const std::shared_ptr<const Ride>& ride() const { return ride_; }
    const std::optional<DataLink>& link() const { return link_; }
    /// Seconds added to the camera's creation date when it recorded no GPS clock.
    double clockCorrection() const { return clockCorrection_; }
    void setClockCorrection(double seconds) { set(Field::clockCorrection, clockCorrection_, seconds); }
    /// The user chose the activity's GPS over the camera's (`setActivityGPS`).
    bool activityGPS() const { return activityGPS_; }
    /// The share of the camera ride covered by usable camera GPS speed; computed once.
    double cameraGPSShare() const { return cameraGPSShare_; }
    /// The size in bytes of the camera ride's first chapter file when the item was made, else when it was
    /// first found since; 0 while it never was. The ride's reading file is named by it, so the name stays
    /// while the card is out.
    std::int64_t firstChapterBytes() const;
    /// The clip's real start as the activity link places it.
    const std::optional<base::Date>& alignedStart() const { return alignedStart_; }
    const std::shared_ptr<const Activity>& linkedActivity() const { return linkedActivity_; }
    const Lanes& activityLanes() const { return activityLanes_; }
    double clipStart() const { return clipStart_; }
    void setClipStart(double seconds) { set(Field::clipStart, clipStart_, seconds); }
    double clipEnd() const { return clipEnd_; }
    void setClipEnd(double seconds) { set(Field::clipEnd, clipEnd_, seconds); }
    const FramingSet& framings() const { return framings_; }
    void setFramings(FramingSet value) { set(Field::framings, framings_, std::move(value)); }
    /// The clip's own picture settings; the project look is laid over them when drawn.
    const ImageAdjustments& adjust() const { return adjust_; }
    void setAdjust(ImageAdjustments value) { set(Field::adjust, adjust_, std::move(value)); }
    /// Titles over the clip on the active timeline.
    const std::vector<TextOverlay>& texts() const { return texts_; }
    void setTexts(std::vector<TextOverlay> value) { set(Field::texts, texts_, std::move(value)); }
    const Image& thumbnail() const { return thumbnail_; }
    void setThumbnail(Image image);
    /// The effective ride's thinned speed curve (`samples`).
    const std::vector<SpeedSample>& speedSamples() const { return speedSamples_; }
    /// Every sensor stream of the camera files once read (empty when the read failed); null before.
    const std::shared_ptr<const SensorData>& sensors() const { return sensors_; }
    const Lanes& cameraLanes() const { return cameraLanes_; }
    bool sensorsLoading() const { return sensorsLoading_; }
    const std::shared_ptr<const HorizonTrack>& horizon() const { return horizon_; }
    const std::shared_ptr<const EngineAnalysis>& engine() const { return engine_; }
    const Lanes& engineLanes() const { return engineLanes_; }

    /// The trim strip's thumbnails of the camera ride, made with the item and never replaced. A separate
    /// object, so that views may ask it for pictures through an item they only read.
    FilmstripCache& filmstrip() const { return *filmstrip_; }

    /// The camera recorded GPS time, so the clip's real start is known.
    bool hasGPSClock() const;
    /// The camera's GPS time, else the activity link's start, else the creation date plus the correction.
    std::optional<base::Date> startDate() const;
    /// Without a GPS clock: the start shown lies more than a minute from the camera's own clock.
    bool dateIsCorrected() const;
    /// The start for the sidebar in the user's locale, with " (corrected)" when corrected; empty without one.
    std::string dateText() const;
    /// The linked activity carries positions.
    bool activityHasGPS() const;
    /// The effective ride takes the activity's GPS: the user chose it, or the camera has none usable.
    bool usesActivityGPS() const;
    /// The camera ride with the GPS it should use. The one on the activity's GPS is built once per camera
    /// ride, activity and offset: a change of units or of the engine reading builds nothing again.
    std::shared_ptr<const Ride> gpsRide() const;
    /// Where an engine reading takes road speed from when not from the camera.
    std::optional<EngineAnalysis::SpeedSource> speedSource() const;
    /// Every lane of the clip (`merged` of the camera's, the activity's and the engine reading's).
    Lanes lanes() const;
    /// The lanes of three sources; of a kind given twice the camera's wins, then the activity's.
    static Lanes merged(const Lanes& camera, const Lanes& activity, const Lanes& engine);
    /// The sidebar row: length, distance and top speed when the GPS is usable, and the chapter count.
    std::string summary(UnitSystem units) const;
    /// The distance ridden between the in and out points; none without usable GPS.
    std::optional<std::string> clipStats(UnitSystem units) const;

    /// The in and out points, never shorter than 0.5 s when read this way.
    ClosedRange clip() const;
    /// Stores the bounds held within the effective ride (a negative or NaN in-point gives 0, an out-point
    /// past the end or NaN the ride's length); the 0.5 s minimum is the reader's.
    void setClip(double lower, double upper);

    /// Ties the clip to `activity` with `link` (both present), or unties it; then rebuilds the effective
    /// ride. `units` are those the activity's lanes are built in. `builtGPS` is the camera ride on the
    /// activity's GPS at the link's offset, when the caller built it off the GUI thread already.
    void apply(const std::optional<DataLink>& link, std::shared_ptr<const Activity> activity, UnitSystem units,
               std::shared_ptr<const Ride> builtGPS = nullptr);
    /// Stores the GPS choice; rebuilds the effective ride when it changed.
    void setActivityGPS(bool value);
    /// Stores the engine reading with its lanes, then rebuilds the effective ride.
    void setEngine(std::shared_ptr<const EngineAnalysis> reading);
    /// Rebuilds the effective ride from the current inputs; keeps it when nothing would change.
    void refreshRide();
    /// Reads the camera's sensor streams once per item, off the GUI thread, then stores them with their
    /// lanes and horizon track and rebuilds the effective ride. A read that fails stores empty data, so
    /// the files are never read again. Calls `done` once the data is there: at once when it already is,
    /// at the end of the running read when one runs (no second read starts).
    void loadSensors(std::function<void()> done = {});

    /// The ride's speed at no more than 2,399 points: every sample of a series shorter than 2,400, else
    /// every (n ÷ 1200)-th; visited samples without a fix are left out and start a new segment.
    static std::vector<SpeedSample> samples(const Ride& ride);

Q_SIGNALS:
    void changed(RideItem::Field field);

private:
    struct SensorReading;

    void setRide(std::shared_ptr<const Ride> ride);
    void finishSensors(TaskResult<SensorReading> result);

    base::Uuid id_;
    std::shared_ptr<const Ride> cameraRide_;
    std::shared_ptr<const Ride> ride_;
    std::optional<DataLink> link_;
    double clockCorrection_ = 0;
    bool activityGPS_ = false;
    double cameraGPSShare_ = 0;
    mutable std::int64_t firstChapterBytes_ = 0;  // taken once it is more than 0
    std::optional<base::Date> alignedStart_;
    std::shared_ptr<const Activity> linkedActivity_;
    struct BuiltGPS {
        std::shared_ptr<const Ride> camera;
        std::shared_ptr<const Activity> activity;
        double offset = 0;
        std::shared_ptr<const Ride> ride;
    };
    mutable std::optional<BuiltGPS> builtGPS_;  // the last ride put on an activity's GPS
    Lanes activityLanes_;
    double clipStart_ = 0;
    double clipEnd_ = 0;
    FramingSet framings_;
    ImageAdjustments adjust_;
    std::vector<TextOverlay> texts_;
    Image thumbnail_;
    std::vector<SpeedSample> speedSamples_;
    std::shared_ptr<const SensorData> sensors_;
    Lanes cameraLanes_;
    bool sensorsLoading_ = false;
    std::shared_ptr<const HorizonTrack> horizon_;
    std::shared_ptr<const EngineAnalysis> engine_;
    Lanes engineLanes_;

    TaskHandle sensorRead_;
    std::vector<std::function<void()>> sensorWaiters_;
    std::unique_ptr<FilmstripCache> filmstrip_;
};

}  // namespace quarrow::app
