/*
 * Finds the instruction that covers a moment of a video composition, checks a composition's
 * settings, and picks how many processors a compositor may use. The lookup is a binary search that
 * dereferences entries unchecked, so it relies on the order and non-null entries that `validate`
 * enforces.
 */
#include "Platform/Media/VideoComposition.h"

#include "Platform/Foundation/Processors.h"

#include <algorithm>
#include <stdexcept>

namespace quarrow::media {

int processorsFor(CompositorUse use) {
    const int machine = base::machineProcessors();
    return use == CompositorUse::preview ? base::interactiveProcessors(machine) : machine;
}

std::shared_ptr<const VideoCompositionInstruction> VideoComposition::instruction(MediaTime time) const {
    // Finds the first instruction starting after `time`, so the one before it is the last to start
    // at or before it: with starts 0, 2 and 5, time 3 gives the one at 2.
    const auto after = std::upper_bound(instructions.begin(), instructions.end(), time,
                                        [](MediaTime t, const std::shared_ptr<const VideoCompositionInstruction>& i) {
                                            return t < i->timeRange().start;
                                        });
    if (after == instructions.begin()) return nullptr;
    const auto& candidate = *std::prev(after);
    // The candidate may end before `time`, since gaps between instructions are allowed.
    return candidate->timeRange().containsTime(time) ? candidate : nullptr;
}

void VideoComposition::validate() const {
    if (frameDuration.value <= 0) throw std::invalid_argument("the video composition's frame duration is not positive");
    if (renderSize.width < 1 || renderSize.height < 1) {
        throw std::invalid_argument("the video composition's render size is empty");
    }
    if (!customCompositor) throw std::invalid_argument("the video composition has no compositor");
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        if (!instructions[i]) throw std::invalid_argument("the video composition has a missing instruction");
        // Touching ranges pass: one may start exactly where the previous ends.
        if (i > 0 && instructions[i]->timeRange().start < instructions[i - 1]->timeRange().end()) {
            throw std::invalid_argument("the video composition's instructions overlap or are out of order");
        }
    }
}

}  // namespace quarrow::media
