#pragma once

#include "Export/PreviewPipeline.h"
#include "Platform/Foundation/Geometry.h"
#include "Platform/Foundation/Uuid.h"
#include "QuarrowKit/Render/ExportPreset.h"
#include "QuarrowKit/Render/Framing.h"
#include "QuarrowKit/Render/ImageAdjustments.h"
#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "QuarrowKit/Widgets/OverlayConfig.h"
#include "QuarrowKit/Widgets/TextOverlay.h"
#include "RideEditor/EditorBuildKey.h"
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

class EditorSession;

/// What one preview build is made from, taken on the GUI thread when the build is asked for.
struct EditorBuildInputs {
    std::shared_ptr<const Ride> ride;
    double start = 0;     // the stored In, seconds of the ride
    double duration = 0;  // the stored Out less the stored In (the builder keeps it at least 0.1 s)
    OverlayConfig overlay;
    ExportPreset preset;
    base::Size renderSize;
    Framing framing;
    ImageAdjustments adjust;  // the clip's own combined with the project look
    std::vector<TextOverlay> texts;
    base::Uuid textKey;  // the item's id: the composition's one title span
};

/// The ride editor's live preview: the composition of the whole ride that the session's player plays, so
/// that the player, the playhead, the strip and the lanes all count seconds of the ride and In and Out are
/// only marks on it.
///
/// A change of the build key (ride, clip, widgets, export preset) builds a new composition through a
/// `PreviewPipeline`: at once while none is showing, after a quiet 0.2 s on the Scheduler once one is, so a
/// burst of changes builds once. A trim-handle drag holds the key on the range of its start. The new
/// composition takes the player's place keeping its time and rate (the first opens at the In point) and is
/// `built` once the player is there; a build that fails shows its message in `buildError` and the old
/// picture stays. Framing, picture, text and before/after edits never build:
/// they go into the lock-guarded boxes of the built composition, then the paused frame is drawn again
/// through a `RedrawThrottle`. When the shown lanes, the widgets or the horizon lock need the camera's
/// sensor streams, the item reads them (once).
///
/// Lives as long as the editor, over its `EditorSession`, which must outlive it. GUI thread only; builds
/// get values, never the model or the item, and a result that comes back after the preview is gone, or
/// after a newer key, is dropped.
class EditorPreview final : public QObject, public Observable<EditorPreview> {
    Q_OBJECT
public:
    /// `texts`: the item's titles were written into the text layer (after a build or a live edit), so what
    /// reads the layer reads them now.
    enum class Field { built, building, buildError, texts };

    static constexpr double kRebuildPause = 0.2;  // seconds of quiet before a rebuild

    using Builder = std::function<BuiltComposition(const EditorBuildInputs&)>;

    explicit EditorPreview(EditorSession& session, QObject* parent = nullptr);
    ~EditorPreview() override;

    /// Builds the first composition at once and follows the key, the live values and the sensor need from
    /// then on; further calls do nothing. The editor calls it when it comes on screen.
    void start();

    /// The composition the player plays; null until the first build succeeds.
    const std::shared_ptr<const BuiltComposition>& built() const { return pipeline_.built(); }
    /// A build is asked for or running.
    bool building() const { return pipeline_.pending(); }
    /// The spinner's condition: building with nothing showing yet (a rebuild keeps the old picture).
    bool showsSpinner() const { return building() && !built(); }
    /// The last build's failure, until a build succeeds.
    const std::optional<std::string>& buildError() const { return pipeline_.buildError(); }

    /// The key of the session's state now.
    EditorBuildKey key() const;
    /// The export preset of the model, or the default one.
    ExportPreset preset() const;
    /// The shape the preview area keeps: the preset's width × height.
    base::Size aspect() const;
    /// The render size of a build started now.
    base::Size renderSize() const;
    bool needsSensors() const;

    /// Writes the clip's picture settings combined with the look, and the before/after divider (only while
    /// the before/after view is on and the editor is not cropping), into the first lane; redraws.
    void applyAdjust();
    /// Writes the item's titles and the selected one (drawn without its fades) into the text layer; redraws.
    void applyTexts();
    /// Stores `framing` for the first lane's shape in the item and writes it into that lane; redraws.
    void setFraming(const Framing& framing);
    /// Draws the player's current frame again, at most once per 1/30 s.
    void redraw();

    /// The composition of the whole ride from `inputs`: the builder used unless a test gives another.
    /// Any thread; throws what the composition factory throws.
    static BuiltComposition build(const EditorBuildInputs& inputs);

    /// Builds with `builder` in place of `build`; before `start`.
    void setBuilderForTesting(Builder builder);

Q_SIGNALS:
    void changed(quarrow::app::EditorPreview::Field field);

private:
    friend class Observable<EditorPreview>;
    EditorBuildInputs inputs() const;
    ImageAdjustments combinedAdjust() const;
    void refreshKey();
    void refreshSensors();
    void writeAll(const BuiltComposition& composition);
    void writeFraming(const BuiltComposition& composition);
    void writeAdjust(const BuiltComposition& composition);
    void writeTexts(const BuiltComposition& composition);

    EditorSession& session_;
    Builder builder_;
    RedrawThrottle throttle_;
    std::uint64_t playerSerial_;
    bool started_ = false;
    std::optional<EditorBuildKey> asked_;  // the key of the last build asked for
    std::optional<bool> sensorsKey_;
    std::optional<ImageAdjustments> lastAdjust_;  // the combined settings last seen, to act on changes only
    PreviewPipeline pipeline_;                    // last: its stages read the fields above
};

}  // namespace quarrow::app
