#pragma once

// The clip strip's thumbnails: how long the cards of a timeline take to get all their pictures, from the
// moment the strip asks until the last one is on the GUI thread. Part of bench-timeline; needs a
// QCoreApplication. bench-timeline calls it on its generated project (30 clips of 3 rides and 5 photos).

namespace quarrow::app {
class AppModel;
}

namespace quarrow::bench {

struct StripFigures {
    int cards = 0;
    double thumbsMs = 0;
};

/// Loads a thumbnail for every clip of `model`'s working timeline, as a freshly shown strip does, and
/// prints "strip cards=<n> thumbs_ms=<n>". Clips whose source is gone load nothing and are not counted.
StripFigures benchStripThumbs(const app::AppModel& model);

}  // namespace quarrow::bench
