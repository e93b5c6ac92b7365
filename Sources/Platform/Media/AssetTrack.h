#pragma once

#include "Platform/Media/Asset.h"
#include "Platform/Media/MediaError.h"

#include <memory>
#include <optional>

namespace quarrow::media {

/// One track of an opened asset, as compositions take their material: the asset it belongs to and the
/// track's id. Cheap to copy; shares the asset.
struct AssetTrack {
    std::shared_ptr<const Asset> asset;
    int trackID = 0;

    /// The asset's first track of `kind`, or none.
    static std::optional<AssetTrack> first(std::shared_ptr<const Asset> asset, TrackKind kind);

    /// The track's facts; throws `MediaError` when there is no asset (a chapter whose file was never
    /// opened) or it has no track of that id.
    const Track& track() const {
        if (!asset) throw MediaError({}, "no media was opened for this track");
        return asset->track(trackID);
    }

    friend bool operator==(const AssetTrack&, const AssetTrack&) = default;
};

}  // namespace quarrow::media
