#include "Platform/Maps/MapSnapshotter.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quarrow::maps {
namespace {

/// Lets exactly one of the answer and the end of the wait settle the result.
struct OnceFlag {
    std::mutex lock;
    std::condition_variable_any answered;
    bool done = false;                            // guarded by lock
    std::shared_ptr<const base::Bitmap> picture;  // guarded by lock
};

}  // namespace

std::shared_ptr<const base::Bitmap> snapshotWithin(std::shared_ptr<const MapSnapshotter> snapshotter,
                                                   const SnapshotOptions& options, std::chrono::milliseconds timeout,
                                                   std::stop_token stop) {
    if (!snapshotter || stop.stop_requested()) return nullptr;
    const auto flag = std::make_shared<OnceFlag>();
    std::stop_source giveUp;
    // Detached: a source that ignores the stop must not hold up the composition build waiting for it.
    std::thread([flag, snapshotter = std::move(snapshotter), options, token = giveUp.get_token()] {
        std::shared_ptr<const base::Bitmap> picture;
        try {
            picture = snapshotter->snapshot(options, token);
        } catch (...) {
            picture = nullptr;
        }
        const std::lock_guard guard(flag->lock);
        if (flag->done) return;
        flag->done = true;
        flag->picture = std::move(picture);
        flag->answered.notify_all();
    }).detach();

    std::unique_lock guard(flag->lock);
    if (flag->answered.wait_for(guard, stop, timeout, [&] { return flag->done; })) return flag->picture;
    flag->done = true;
    giveUp.request_stop();
    return nullptr;
}

}  // namespace quarrow::maps
