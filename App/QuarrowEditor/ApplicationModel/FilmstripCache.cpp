#include "ApplicationModel/FilmstripCache.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Media/Thumbnailer.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace quarrow::app {

namespace {

/// Decodes the slots (rising) chapter by chapter and hands each thumbnail to `deliver` as it is made. A time
/// on a chapter boundary belongs to the later chapter; slots outside every chapter are never made. A
/// chapter or frame that does not decode is passed over: its slots stay empty for a later request.
template <class Deliver>
void generate(const Ride& ride, const std::vector<FilmstripCache::Slot>& slots, std::stop_token stop,
              Deliver&& deliver) {
    for (const auto& chapter : ride.chapters()) {
        std::vector<FilmstripCache::Slot> mine;
        for (const auto& slot : slots) {
            const double t = slot.index * 0.5;
            if (chapter.start <= t && t < chapter.start + chapter.duration) mine.push_back(slot);
        }
        if (mine.empty() || !chapter.asset) continue;
        base::throwIfStopped(stop);
        std::optional<media::Thumbnailer> thumbnailer;
        try {
            // One decoder thread: each slot needs one picture, and frame threads would hold it back.
            thumbnailer.emplace(chapter.asset,
                                media::Size{FilmstripCache::kThumbnailSide, FilmstripCache::kThumbnailSide}, 1);
        } catch (const std::exception&) {
            continue;
        }
        for (const auto& [k, tolerance] : mine) {
            base::throwIfStopped(stop);
            // Chapter-local times on a 1/600 s grid, as the players seek.
            const double local = std::round((k * 0.5 - chapter.start) * 600) / 600;
            try {
                deliver(k, imageOf(*thumbnailer->image(local, tolerance)));
            } catch (const base::CancellationError&) {
                throw;
            } catch (const std::exception&) {
                // The tile keeps its placeholder until asked again.
            }
        }
    }
}

}  // namespace

FilmstripCache::FilmstripCache(std::shared_ptr<const Ride> ride, FilmstripBudget& budget, QObject* parent)
    : QObject(parent), ride_(std::move(ride)), budget_(budget) {}

FilmstripCache::~FilmstripCache() {
    stop();
    budget_.forget(*this);
}

int FilmstripCache::slot(double seconds) { return base::clampedRound<int>(seconds * 2); }

Image FilmstripCache::image(double seconds) {
    if (!std::isfinite(seconds)) return nullptr;
    const int k = slot(seconds);
    const auto found = images_.find(k);
    if (found == images_.end()) return nullptr;
    budget_.drawn(*this, k);
    return found->second;
}

void FilmstripCache::request(const std::vector<double>& times, double tolerance) {
    assertOwnThread(*this);
    // A view asks for what it shows now: the batch that has not started yet gives way, and its slots are made
    // again if this request or a view that still draws them asks.
    for (const auto& s : std::exchange(waiting_, {})) {
        pending_.erase(s.index);
        evicted_.insert(s.index);
    }
    enqueue(times, tolerance);
}

void FilmstripCache::enqueue(const std::vector<double>& times, double tolerance) {
    const double within = std::isfinite(tolerance) ? std::max(tolerance, kMinimumTolerance) : kMinimumTolerance;
    bool added = false;
    for (const double t : times) {
        if (!std::isfinite(t)) continue;
        const int k = slot(t);
        if (images_.contains(k) || pending_.contains(k)) continue;
        waiting_.push_back({k, slotTolerance(t, within)});
        pending_.insert(k);
        evicted_.erase(k);
        added = true;
    }
    if (!added) return;
    std::sort(waiting_.begin(), waiting_.end(), [](const Slot& a, const Slot& b) { return a.index < b.index; });
    startWaiting();
}

void FilmstripCache::startWaiting() {
    std::erase_if(batches_, [](const TaskHandle& batch) { return !batch.isRunning(); });
    if (waiting_.empty() || batches_.size() >= kRunningBatches) return;
    std::vector<Slot> slots = std::exchange(waiting_, {});
    std::vector<int> indexes;
    for (const auto& s : slots) indexes.push_back(s.index);

    QPointer<FilmstripCache> guard(this);
    batches_.push_back(startTask(
        WorkPool::interactiveWork, this,
        [ride = ride_, slots = std::move(slots), guard](std::stop_token stop) {
            generate(*ride, slots, stop, [&guard](int k, Image picture) {
                detail::post([guard, k, picture = std::move(picture)]() mutable {
                    if (guard) guard->store(k, std::move(picture));
                });
            });
        },
        [this, indexes](TaskResult<void>) { finishBatch(indexes); }));
}

double FilmstripCache::slotTolerance(double time, double tolerance) {
    // A wide tolerance stands for a tile that spans time around `time`: measured from the slot's own time
    // it reaches as far, so a keyframe the tile holds still counts and is decoded alone.
    if (tolerance <= kMinimumTolerance) return tolerance;
    return tolerance + std::abs(slot(time) * 0.5 - time);
}

void FilmstripCache::refill(const std::vector<double>& times, double tolerance) {
    if (evicted_.empty()) return;
    std::vector<double> dropped;
    for (const double t : times) {
        if (std::isfinite(t) && evicted_.contains(slot(t))) dropped.push_back(t);
    }
    // Added to the batch that waits, if one does: what a view draws again never displaces what it asked for.
    if (!dropped.empty()) enqueue(dropped, tolerance);
}

void FilmstripCache::stop() {
    for (const auto& s : waiting_) pending_.erase(s.index);
    waiting_.clear();
    for (const auto& batch : batches_) batch.cancel();
}

void FilmstripCache::store(int k, Image picture) {
    if (!picture) return;
    const std::size_t bytes = picture->byteCount();
    images_[k] = std::move(picture);
    pending_.erase(k);
    notify(Field::images);
    budget_.stored(*this, k, bytes);
}

void FilmstripCache::evict(int k) {
    if (images_.erase(k) == 0) return;
    evicted_.insert(k);
    notify(Field::images);
}

void FilmstripCache::finishBatch(const std::vector<int>& slots) {
    for (const int k : slots) pending_.erase(k);
    startWaiting();
}

}  // namespace quarrow::app
