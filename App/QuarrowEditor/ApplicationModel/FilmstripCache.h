#pragma once

#include "ApplicationModel/FilmstripBudget.h"
#include "ApplicationModel/ModelRecords.h"
#include "QuarrowKit/Project/Ride.h"
#include "Support/BackgroundTask.h"
#include "Support/Observable.h"

#include <QObject>

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace quarrow::app {

/// The trim strip's thumbnails of one ride, one per half-second slot (slot k stands for k × 0.5 s; a time
/// goes to the slot round(t × 2), halves away from zero). Missing thumbnails are made on request in the
/// background, each batch one job on `interactiveWork` that decodes every chapter's slots in rising order
/// with one thumbnailer, and each thumbnail is handed to the GUI thread the moment it is made, so the strip
/// fills in tile by tile.
///
/// At most `kRunningBatches` batches run at once, so a strip scrolled or zoomed through a long-GOP ride does
/// not take every processor from the interface and the player. One further request waits its turn; a newer
/// one takes its place, and the slots of the request it replaces count as dropped (`refill` asks for them
/// again when a view still draws them).
///
/// A slot is absent, pending (its batch runs) or present. A batch that ends without a slot's thumbnail (a
/// frame that does not decode, a time past the ride) leaves it absent, free for a later request. Present
/// thumbnails count against the process's `FilmstripBudget`; one it drops is absent again and is made again
/// when a view draws it (`refill`).
///
/// Held by its `RideItem`, made with it from the camera ride and never replaced. GUI thread only; the
/// workers get the ride and the slots as values and hand back through queued deliveries that a cache gone
/// meanwhile drops.
class FilmstripCache final : public QObject, public Observable<FilmstripCache> {
    Q_OBJECT
public:
    enum class Field { images };

    /// The box every thumbnail fits in, in pixels.
    static constexpr int kThumbnailSide = 240;
    /// The smallest time tolerance a thumbnail is asked for with.
    static constexpr double kMinimumTolerance = 0.05;
    /// Batches of one cache that decode at once.
    static constexpr std::size_t kRunningBatches = 2;

    explicit FilmstripCache(std::shared_ptr<const Ride> ride, FilmstripBudget& budget = FilmstripBudget::shared(),
                            QObject* parent = nullptr);
    ~FilmstripCache() override;

    const std::shared_ptr<const Ride>& ride() const { return ride_; }
    FilmstripBudget& budget() const { return budget_; }

    /// The slot of a ride time: round(t × 2), halves away from zero; clamped to the integers' range.
    static int slot(double seconds);
    /// The tolerance a thumbnail of the slot of `time` is made with when `time` is asked with `tolerance`:
    /// the same at most `kMinimumTolerance`, else grown by the distance from `time` to the slot's time.
    static double slotTolerance(double time, double tolerance);

    /// A slot to make and its tolerance.
    struct Slot {
        int index = 0;
        double tolerance = kMinimumTolerance;
    };

    /// The thumbnail of the slot of `seconds` (no neighbour stands in), or null. Counts as drawing it, so
    /// the budget keeps it longer; views call it for what they draw and observe `images`.
    Image image(double seconds);
    /// Makes the thumbnails of `times` that are neither present nor pending, in one batch, with the given
    /// tolerance (at least `kMinimumTolerance`); returns at once. Non-finite times are left out.
    void request(const std::vector<double>& times, double tolerance);
    /// Makes those of `times` whose thumbnails were dropped, with the batch that waits if one does; cheap
    /// when none was, so views call it whenever they draw.
    void refill(const std::vector<double>& times, double tolerance);
    /// Stops the running batches and forgets the waiting one (the item left the project); their slots are
    /// absent again once they end.
    void stop();

    const std::set<int>& pending() const { return pending_; }
    bool holds(int slot) const { return images_.contains(slot); }
    /// Thumbnails held now.
    std::size_t count() const { return images_.size(); }

Q_SIGNALS:
    void changed(quarrow::app::FilmstripCache::Field field);

private:
    friend class Observable<FilmstripCache>;
    friend class FilmstripBudget;

    void store(int slot, Image image);
    void evict(int slot);
    void finishBatch(const std::vector<int>& slots);
    /// Adds the slots of `times` that are neither present nor pending to the waiting batch and starts it if
    /// it may.
    void enqueue(const std::vector<double>& times, double tolerance);
    /// Starts the waiting batch when fewer than `kRunningBatches` run.
    void startWaiting();

    std::shared_ptr<const Ride> ride_;
    FilmstripBudget& budget_;
    std::unordered_map<int, Image> images_;
    std::set<int> pending_;
    std::set<int> evicted_;  // dropped (by the budget, or waiting when a newer request came) and not requested since
    std::vector<TaskHandle> batches_;
    std::vector<Slot> waiting_;  // the batch next to start, rising
};

}  // namespace quarrow::app
