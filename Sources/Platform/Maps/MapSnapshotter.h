#pragma once

#include "Platform/Foundation/Bitmap.h"
#include "Platform/Maps/MapProjection.h"

#include <memory>
#include <stop_token>

namespace quarrow::maps {

/// The look of a map picture.
enum class MapLook {
    standard,  // streets and land in the map's own colours
    imagery,   // aerial and satellite photographs
    hybrid,    // photographs with roads and names over them
};

/// What a map picture shows and how. Every picture is flat, seen from straight above without relief.
struct SnapshotOptions {
    MapRect region;   // the part of the world shown, in map points
    base::Size size;  // pixels of the picture
    MapLook look = MapLook::standard;
    bool mutedEmphasis = false;     // standard look: soft colours that leave room for what is drawn over them
    bool pointsOfInterest = false;  // standard look: shops, sights and other places marked
    bool dark = false;              // the dark appearance
};

/// Where map pictures come from: a tile source behind one call. Implementations may be slow (a network
/// fetch) and are called on the workers of a `SnapshotQueue`; they should give up when `stop` is requested,
/// since the queue's owner waits for them when it goes. Safe to call from any number of threads at once.
class MapSnapshotter {
public:
    virtual ~MapSnapshotter() = default;

    /// The picture of the options' region at their size, premultiplied BGRA; null when there is none (no
    /// map data for the region, no network, stopped). May throw; a throw counts as no picture.
    virtual std::shared_ptr<const base::Bitmap> snapshot(const SnapshotOptions& options,
                                                         std::stop_token stop) const = 0;
};

/// The map source of a machine without map pictures: it never has one, so every map is drawn in its
/// route-only look.
class NoPictureSnapshotter final : public MapSnapshotter {
public:
    std::shared_ptr<const base::Bitmap> snapshot(const SnapshotOptions&, std::stop_token) const override {
        return nullptr;
    }
};

}  // namespace quarrow::maps
