#pragma once

#include "Inspectors/ClipEffect.h"
#include "QuarrowKit/Core/ClosedRange.h"
#include "QuarrowKit/Render/ClipEffects.h"
#include "QuarrowKit/Render/EdgeBlur.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::app {

class AppModel;

/// One clip's effects as the effects list reads and writes them: the host's getter and setter (the clip's
/// `effects` on the working timeline), so the list keeps no copy of its own.
struct EffectsBinding {
    std::function<ClipEffects()> get;
    std::function<void(ClipEffects)> set;
};

/// What the host tells the effects list about its clip.
struct EffectInputs {
    ClosedRange clip;                      // the clip's source range, start…max(start, end)
    std::optional<double> playhead;        // the ride time under the playhead while it lies in this clip
    EdgeBlur blurStart{0, 0, 0, 0, 0, 0};  // the clip's speed-blur look: where a new rush's spot starts

    friend bool operator==(const EffectInputs&, const EffectInputs&) = default;
};

/// The writes of the effects list and its editors: the add tiles with their refusals (the note), the row
/// click, every editor control, Start Here, End Here, Move Here and Delete. Each change reads the clip's
/// effects afresh, changes one effect and writes the whole value back through the binding; the selection
/// goes through `AppModel::setSelectedEffectID`; the project's history makes the undo steps. `show` asks the
/// host to put the preview on a ride time of this clip. GUI thread only, as the model.
class EffectEdits {
public:
    using Show = std::function<void(double)>;

    EffectEdits(AppModel& model, EffectsBinding effects, EffectInputs inputs, Show show = {});

    ClipEffects effects() const { return effects_.get(); }
    const EffectInputs& inputs() const { return inputs_; }
    /// New inputs; the note goes when the playhead enters or leaves the clip.
    void setInputs(const EffectInputs& inputs);
    /// Why the last add tile added nothing; none after a successful add.
    const std::optional<std::string>& note() const { return note_; }
    /// The effect of this clip that the model-wide selection names, if any.
    std::optional<ClipEffect> selected() const;

    // ── The add tiles: at the playhead, or at the clip's start without one ─────────────────────────────
    void add(EffectKind kind);
    void addSpeed(bool slow);
    void addFreeze();
    void addPunch();
    void addRush();

    /// A click on the row of effect `id`: deselects the selected one, selects and shows another.
    void click(const base::Uuid& id);

    // ── The editors. Each addresses the first effect of its kind with that id; an id that no effect of the
    // kind has (deleted meanwhile) changes nothing. Slider values are rounded as they are stored. ─────────
    void setSpeed(const base::Uuid& id, double speed);  // exactly, a preset
    void setEase(const base::Uuid& id, double ease);
    void setHold(const base::Uuid& id, double hold);
    void setFlash(const base::Uuid& id, bool flash);
    void setPunchZoom(const base::Uuid& id, double zoom);
    void setPunchLength(const base::Uuid& id, double length);
    /// Writes x, then y.
    void setPunchSpot(const base::Uuid& id, double x, double y);
    void setRushStrength(const base::Uuid& id, double strength);
    void setRushZoom(const base::Uuid& id, double zoom);
    void setRushDarken(const base::Uuid& id, double darken);
    void setRushBottom(const base::Uuid& id, double bottom);
    void setRushSpot(const base::Uuid& id, double x, double y);
    /// A speed change's or rush's start at the playhead (at least 0.3 s before its end), written start then
    /// end; then shows the playhead. Nothing without a playhead.
    void startHere(const base::Uuid& id);
    /// Its end at the playhead (at least 0.3 s after its start); then shows its start.
    void endHere(const base::Uuid& id);
    /// A freeze's or punch-in's instant at the playhead, then shows it. Nothing without a playhead.
    void moveHere(const base::Uuid& id);
    /// Takes the effect out of the clip and clears the selection.
    void remove(const base::Uuid& id);

private:
    void added(ClipEffects effects, const base::Uuid& id, double showAt);
    void refuse(std::string_view note) { note_ = std::string(note); }
    template <class Effect, class Change>
    void edit(const base::Uuid& id, Change change);
    void setRange(const base::Uuid& id, double start, double end);
    double addPoint() const;

    AppModel& model_;
    EffectsBinding effects_;
    EffectInputs inputs_;
    Show show_;
    std::optional<std::string> note_;
};

}  // namespace quarrow::app
