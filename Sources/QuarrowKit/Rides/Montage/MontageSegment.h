#pragma once

#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Project/Ride.h"
#include "QuarrowKit/Render/ClipEffects.h"
#include "QuarrowKit/Render/ClipWarp.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Render/Transition.h"
#include "QuarrowKit/Widgets/TextOverlay.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quarrow {

/// One clip of a montage as the composition builder takes it: a piece of a ride or a still photo, with its
/// framing, picture settings, re-timing and the transition into it. Made from the timeline's clips each time
/// a composition is built, never stored. The source, its range, framing, slow zoom, effects and warp are
/// fixed when it is made; the picture settings, transition and texts can be changed afterwards.
class MontageSegment {
public:
    using Source = std::variant<std::shared_ptr<const Ride>, std::shared_ptr<const Photo>>;

    /// A piece of `ride` (not null) from source second `start` to `end`, played under the speed changes and
    /// freezes of `effects`: the range is kept within the ride (a start past its end gives an empty piece
    /// at its end), and `end` becomes where the warp's last piece ends.
    static MontageSegment forRide(std::shared_ptr<const Ride> ride, double start, double end, Framing framing,
                                  ImageAdjustments adjust, ClipTransition transition, ClipEffects effects);
    /// `photo` (not null) shown for `duration` seconds (none when negative).
    static MontageSegment forPhoto(std::shared_ptr<const Photo> photo, double duration, Framing framing, bool slowZoom,
                                   ImageAdjustments adjust, ClipTransition transition);

    const Source& source() const { return source_; }
    /// The source's ride or photo; null for the other kind.
    std::shared_ptr<const Ride> ride() const;
    std::shared_ptr<const Photo> photo() const;

    /// Ride clips: the source seconds the clip starts at and its last piece ends at. Photos: 0 and the time
    /// the photo is shown.
    double start() const { return start_; }
    double end() const { return end_; }
    const Framing& framing() const { return framing_; }
    /// Photos only: a slow zoom in while shown.
    bool slowZoom() const { return slowZoom_; }
    const ClipEffects& effects() const { return effects_; }
    /// The time remapping of a ride clip; none for a photo.
    const std::optional<ClipWarp>& warp() const { return warp_; }

    const ImageAdjustments& adjust() const { return adjust_; }
    void setAdjust(ImageAdjustments adjust) { adjust_ = std::move(adjust); }
    const ClipTransition& transition() const { return transition_; }
    void setTransition(ClipTransition transition) { transition_ = transition; }
    const std::vector<TextOverlay>& texts() const { return texts_; }
    void setTexts(std::vector<TextOverlay> texts) { texts_ = std::move(texts); }
    /// The key under which clips share one list of texts; none until the application sets it.
    const std::optional<base::Uuid>& textKey() const { return textKey_; }
    void setTextKey(std::optional<base::Uuid> key) { textKey_ = key; }

    /// Seconds the clip plays in the montage.
    double duration() const;
    /// The longest the clip could play from its start: to the ride's end under its own effects; infinite
    /// for a photo.
    double available() const;
    /// A copy that plays for `length` montage seconds: a ride clip reads on from its start as far as its
    /// effects need (at most to the ride's end); a photo is shown that long. A ride clip loses its slow zoom.
    MontageSegment playing(double length) const;

private:
    MontageSegment(Source source, double start, double end, Framing framing, bool slowZoom, ImageAdjustments adjust,
                   ClipTransition transition, ClipEffects effects, std::optional<ClipWarp> warp);

    Source source_;
    double start_;
    double end_;
    Framing framing_;
    bool slowZoom_;
    ImageAdjustments adjust_;
    ClipTransition transition_;
    std::vector<TextOverlay> texts_;
    std::optional<base::Uuid> textKey_;
    ClipEffects effects_;
    std::optional<ClipWarp> warp_;
};

}  // namespace quarrow
