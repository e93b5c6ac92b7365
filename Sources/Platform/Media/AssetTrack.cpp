/*
 * Pairs an asset with the id of its first track of a kind; a null asset gives none.
 */
#include "Platform/Media/AssetTrack.h"

namespace quarrow::media {

std::optional<AssetTrack> AssetTrack::first(std::shared_ptr<const Asset> asset, TrackKind kind) {
    const Track* track = asset ? asset->firstTrack(kind) : nullptr;
    if (!track) return std::nullopt;
    return AssetTrack{std::move(asset), track->id};
}

}  // namespace quarrow::media
