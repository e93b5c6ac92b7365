#pragma once

#include "Export/PreviewPipeline.h"
#include "Export/PreviewSize.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Media/Player.h"
#include "QuarrowKit/Project/Photo.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "Support/CropLane.h"
#include "Support/Observable.h"
#include "Support/RedrawThrottle.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {

class AppModel;
class PhotoItem;

/// What rebuilds the photo's preview: its show time, its slow zoom and the working format. Everything else
/// goes live into the built composition or waits for the next build.
struct PhotoBuildKey {
    double duration = 0;
    bool slowZoom = false;
    std::string presetID;
    bool operator==(const PhotoBuildKey&) const = default;
};

/// What one build is made from, taken on the GUI thread when it starts.
struct PhotoBuildInputs {
    std::shared_ptr<const Photo> photo;
    double duration = 0;
    bool slowZoom = false;
    Framing framing;
    ImageAdjustments adjust;  // the photo's own combined with the project look
    std::vector<TextOverlay> texts;
    base::Uuid textKey;  // the item's id
    OverlayConfig overlay;
    ExportPreset preset;
    base::Size renderSize;
};

/// The size a preview of `preset` renders at: at most 1280 on the long side, both sides even (halves
/// rounding up), never below 2.
base::Size photoRenderSize(base::Size preset);
/// Play from the start rather than on: a composition shows and the playhead is within 0.05 s of its end.
bool playRestarts(bool showing, double time, double duration);
/// The middle of a composition, on the 1/600 s grid seeks use.
double middleTime(double duration);

/// The photo editor's preview: a montage of the one photo, as it will play on a timeline, in the editor's
/// own player.
///
/// A change of the build key builds again through a `PreviewPipeline`: the first build at once, later ones
/// after a quiet 0.2 s on the Scheduler, each change stopping the pause or build under way, so a burst builds
/// once with its last value. `building` turns on only when a build really starts. The new composition
/// replaces the player's item keeping the playhead (held to the new end) and becomes `built` once the player
/// is there; a failed build leaves the old one playing and shows its message in `buildError` until a build
/// succeeds. Picture settings, the before/after divider and the framing never build: they go into the
/// first lane's boxes and the paused frame is drawn again, at most once per 1/30 s. Titles and the
/// widget settings are read only by the next build.
///
/// GUI thread only; builds get values, never the model or the item, and a result that comes back after the
/// preview is gone, or after a newer key, is dropped.
class PhotoPreview final : public QObject, public Observable<PhotoPreview> {
    Q_OBJECT
public:
    enum class Field { built, building, buildError, playing, cropping, split };

    static constexpr double kRebuildPause = 0.2;  // seconds of quiet before a rebuild
    static constexpr double kRestartMargin = 0.05;

    using Builder = std::function<BuiltComposition(const PhotoBuildInputs&)>;

    /// `player` may be null (nothing plays then; the builds and the model still work).
    PhotoPreview(AppModel& model, std::shared_ptr<PhotoItem> item, std::shared_ptr<media::Player> player,
                 QObject* parent = nullptr);
    ~PhotoPreview() override;

    /// Builds the first composition at once and follows the key and the live values from then on; further
    /// calls do nothing. The editor calls it when it comes on screen.
    void start();
    /// Pauses the player (the editor left the screen).
    void stop();

    const std::shared_ptr<PhotoItem>& item() const { return item_; }
    const std::shared_ptr<media::Player>& player() const { return player_; }
    const std::shared_ptr<const BuiltComposition>& built() const { return pipeline_.built(); }
    /// A build runs (from the end of its pause until its composition shows or it fails).
    bool building() const { return pipeline_.building(); }
    /// The spinner's condition: building with nothing showing yet.
    bool showsSpinner() const { return building() && !built(); }
    const std::optional<std::string>& buildError() const { return pipeline_.buildError(); }
    /// The player runs.
    bool playing() const { return playing_; }

    PhotoBuildKey key() const;
    ExportPreset preset() const;
    /// The shape the preview area keeps: the preset's width × height.
    base::Size aspect() const { return preset().size(); }
    base::Size renderSize() const { return photoRenderSize(aspect()); }
    /// What the crop overlay is laid over: the built composition's render size, the preset's while none.
    base::Size cropRenderSize() const;

    bool cropping() const { return cropping_; }
    /// Crop mode; turning it on pauses and shows the middle.
    void setCropping(bool on);
    /// The before/after divider, 0 … 1.
    double split() const { return split_; }
    void setSplit(double value);

    /// Writes the photo's picture settings combined with the look, and the divider (only while the
    /// before/after view is on and not cropping), into the first lane; redraws.
    void applyAdjust();
    /// Stores `framing` for the first lane's shape in the item and writes it into that lane; redraws.
    void setFraming(const Framing& framing);
    /// The one lane the crop tools work on; none until a composition is built.
    std::vector<CropLane> cropLanes() const;
    /// Pauses a running player; else plays, from the start when at the end.
    void togglePlay();
    /// Pauses and goes to the middle of the composition.
    void showMiddle();

    /// The montage of `inputs`: the builder used unless a test gives another. Any thread; throws what the
    /// composition factory throws.
    static BuiltComposition build(const PhotoBuildInputs& inputs);
    /// Builds with `builder` in place of `build`; before `start`.
    void setBuilderForTesting(Builder builder);

Q_SIGNALS:
    void changed(quarrow::app::PhotoPreview::Field field);

private:
    friend class Observable<PhotoPreview>;
    PhotoBuildInputs inputs() const;
    ImageAdjustments combinedAdjust() const;
    void refreshKey();
    void writeAdjust(const BuiltComposition& composition);
    void redraw();

    AppModel& model_;
    std::shared_ptr<PhotoItem> item_;
    std::shared_ptr<media::Player> player_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Builder builder_;
    RedrawThrottle throttle_;
    std::uint64_t playerSerial_;
    bool started_ = false;
    std::optional<PhotoBuildKey> wanted_;  // the key asked for last
    std::optional<ImageAdjustments> lastAdjust_;

    bool playing_ = false;
    bool cropping_ = false;
    double split_ = 0.5;
    PreviewPipeline pipeline_;  // last: its stages read the fields above
};

}  // namespace quarrow::app
