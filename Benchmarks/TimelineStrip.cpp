/*
 * Times the loading of a timeline's card pictures by giving each card a loader wrapped in
 * counters; all cards ask first, then a single wait lasts until the loads called back equal the
 * loads started.
 */
#include "TimelineStrip.h"

#include "AppBench.h"
#include "ApplicationModel/AppModel.h"
#include "TimelineWorkspace/ClipCardThumb.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quarrow::bench {

StripFigures benchStripThumbs(const app::AppModel& model) {
    // Holds the cards until the wait is over; the pointers keep each card at a fixed address while
    // the vector grows.
    std::vector<std::unique_ptr<app::ClipCardThumb>> thumbs;
    int started = 0;
    int delivered = 0;
    int empty = 0;
    const auto loader = app::ClipCardThumb::backgroundLoader();
    const double start = nowMs();
    for (const auto& clip : model.timeline()) {
        // Counts the loads the card really starts: a clip of a removed source starts none.
        auto counting = [&](const app::ClipCardThumb::Source& source, const QObject* guard,
                            std::function<void(app::Image)> done) {
            ++started;
            loader(source, guard, [&delivered, &empty, done = std::move(done)](app::Image image) {
                // A failed load counts as delivered too, otherwise the wait below could not reach
                // its condition.
                ++delivered;
                // Tested before the move on the next line hands the image away.
                if (!image) ++empty;
                done(std::move(image));
            });
        };
        thumbs.push_back(std::make_unique<app::ClipCardThumb>(counting));
        thumbs.back()->update(model, clip);
    }
    // With no loads started, 0 == 0 already holds.
    runUntil([&] { return delivered == started; }, "the clip cards' thumbnails");
    const StripFigures figures{started, nowMs() - start};
    if (empty > 0) throw std::runtime_error("a clip card's thumbnail was not made");
    std::printf("strip cards=%d thumbs_ms=%.0f\n", figures.cards, figures.thumbsMs);
    std::fflush(stdout);
    return figures;
}

}  // namespace quarrow::bench
