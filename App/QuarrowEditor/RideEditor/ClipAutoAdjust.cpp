/*
 * Proposes image adjustments for a ride's In–Out clip from some of its frames, then adds a
 * straighten angle from the sensors' mount tilt. Frames are read and judged in a background task;
 * its result handler then has the sensors loaded before handing the proposal to `done`.
 * `footageData` separately reports what the item's data lacks.
 */
#include "RideEditor/ClipAutoAdjust.h"

#include "ApplicationModel/RideItem.h"
#include "QuarrowKit/Render/AutoAdjust.h"
#include "QuarrowKit/Rides/Composition/AutoAdjustFrames.h"
#include "Support/BackgroundTask.h"

#include <cmath>
#include <vector>

namespace quarrow::app {

void autoAdjust(const std::shared_ptr<RideItem>& item, std::function<void(std::optional<ImageAdjustments>)> done) {
    // Ride and range are taken before the task starts, so trimming meanwhile does not mix two
    // ranges: frames and tilt use the same one.
    const std::shared_ptr<const Ride> ride = item->ride();
    const ClosedRange range = item->clip();
    startTask(
        WorkPool::interactiveWork, item.get(),
        [ride, range](std::stop_token stop) -> std::optional<ImageAdjustments> {
            const auto frames = AutoAdjust::frames(*ride, range, 5, stop);
            if (frames.empty()) return std::nullopt;
            std::vector<base::ConstPixelView> pictures;
            pictures.reserve(frames.size());
            for (const auto& frame : frames) pictures.push_back(frame->pixels());
            return AutoAdjust::adjustments(pictures);
        },
        [item, range, done = std::move(done)](TaskResult<std::optional<ImageAdjustments>> result) mutable {
            // A failed task and a clip that yielded no frames look the same to the caller: none.
            if (!result.ok() || !result.value()) {
                if (done) done(std::nullopt);
                return;
            }
            item->loadSensors([item, range, proposal = *result.value(), done = std::move(done)]() mutable {
                // Without sensors the proposal is still delivered, just without a tilt correction.
                if (const auto& sensors = item->sensors()) {
                    proposal = withMountTilt(std::move(proposal), AutoAdjust::mountTilt(*sensors, range));
                }
                if (done) done(proposal);
            });
        });
}

std::optional<double> straightenForTilt(std::optional<double> tilt) {
    // Written as a negated comparison so that NaN is rejected too. 0.49 gives none, and 1.26 is
    // rounded to 1.3.
    if (!tilt || !(std::abs(*tilt) >= 0.5)) return std::nullopt;
    return std::round(*tilt * 10) / 10;
}

ImageAdjustments withMountTilt(ImageAdjustments proposal, std::optional<double> tilt) {
    if (const auto straighten = straightenForTilt(tilt)) proposal.set(ImageAdjustments::Key::straighten, *straighten);
    return proposal;
}

FootageData footageData(const RideItem& item) {
    FootageData facts;
    // Gravity counts as lacking only once sensors are there without a horizon; while they are
    // absent, nothing is claimed.
    facts.lacksGravity = item.sensors() != nullptr && item.horizon() == nullptr;
    const auto& series = item.ride()->series();
    facts.lacksSpeed = !series || !series->isValid();
    if (const auto& horizon = item.horizon()) facts.tiltRange = horizon->range(item.clip());
    return facts;
}

}  // namespace quarrow::app
