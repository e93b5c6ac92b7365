#pragma once

#include "QuarrowKit/Rides/Composition/BuiltComposition.h"
#include "Support/BackgroundTask.h"
#include "Support/Observable.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace quarrow::media {
class Player;
}

namespace quarrow::app {

class Scheduler;

/// How a workspace's preview follows its build key: a new key (`ask`) waits a quiet pause on the Scheduler,
/// lets the owner read what the build needs on the GUI thread (`prepare`), takes the build's inputs
/// (`capture`), builds on `interactiveWork`, and swaps the composition into the player keeping its time
/// (held to the new end) and its rate. The compare, timeline, photo and ride editors' previews are each one
/// of these with their own stages.
///
/// Rules, whatever the stages:
/// - A newer `ask` (or `hold`, `empty`) drops everything an older one has under way: its pause, its
///   preparation, its build and the build's result, its failure included.
/// - A new composition is filled with the owner's live values before the player takes it, and again once
///   it shows when an edit came in between, so no edit is lost and none costs a second picture.
/// - A failed build keeps the composition that plays and shows its message in `buildError` until a
///   composition is shown.
/// - `built` is the composition the player shows: a new one is published once its seek has landed (or was
///   cut short by another seek or item, which leaves it playing all the same), so that crop tools and live
///   edits act on what plays. Only the last composition handed to the player is published.
/// - The player's rate is never touched: a playing preview plays on from the kept time, and a play or pause
///   pressed during a swap stands (the player holds its time while a seek is under way).
/// - The owner's destruction (the pipeline's) drops everything: no stage, result or landing arrives later.
///
/// GUI thread only. The stages are the owner's and are called on the GUI thread; the work `capture`
/// returns runs on a worker and holds values only, never the model, an item or a widget.
class PreviewPipeline final : public QObject, public Observable<PreviewPipeline> {
    Q_OBJECT
public:
    /// `pending`: a build is wanted, from `ask` until its composition shows, it fails, or nothing is left to
    /// build. `building`: the wanted build is under way, from the end of its pause until the same end.
    enum class Field { built, buildError, pending, building };

    using Result = std::shared_ptr<const BuiltComposition>;
    /// Builds a composition from the inputs it holds; any thread; throws what the builder throws.
    using Work = std::function<BuiltComposition(std::stop_token)>;

    /// The player as the pipeline swaps compositions into it; GUI thread only.
    class Screen {
    public:
        virtual ~Screen() = default;
        /// Seconds where playback stands.
        virtual double time() const = 0;
        /// Plays `composition` from now on at the player's rate; null empties the player.
        virtual void show(const Result& composition) = 0;
        /// Seeks exactly to `seconds`; `landed` runs on the GUI thread once the picture there shows, or once
        /// another seek or item has cut the seek short.
        virtual void seek(double seconds, std::function<void()> landed) = 0;
    };

    /// Hands the end of `prepare` back to the pipeline: calling it goes on to the build while the ask it
    /// serves is still the last one, and does nothing otherwise. Copies serve the same ask. GUI thread only.
    class Next {
    public:
        /// The ask it serves is still the last one (a chain of reads may stop early when not).
        bool current() const;
        void operator()() const;

    private:
        friend class PreviewPipeline;
        Next(PreviewPipeline* pipeline, std::uint64_t ask);
        QPointer<PreviewPipeline> pipeline_;
        std::uint64_t ask_ = 0;
    };

    struct Stages {
        /// Seconds of quiet before a build.
        double pause = 0.2;
        /// No pause while nothing is in the player (the first build).
        bool firstAtOnce = false;
        /// Reads on the GUI thread that the build needs (sensor streams, horizon tracks), ended by calling
        /// `next`; none goes straight on.
        std::function<void(Next next)> prepare = {};
        /// Takes the build's inputs from the model now and gives the work that builds from them; none when
        /// there is nothing to build.
        std::function<std::optional<Work>()> capture = {};
        /// Where the new composition starts, asked once as it goes into the player: `showing` says whether
        /// one was in the player, `time` where that one stood. None: `keptPlayhead`.
        std::function<double(bool showing, double time, const BuiltComposition& next)> startAt = {};
        /// Writes the owner's live values (framings, picture settings, titles) into a composition's boxes
        /// before the player takes it, so that its first picture has them.
        std::function<void(const BuiltComposition& next)> fill = {};
        /// A composition has just been published. `edited`: a live edit went to the one shown before since
        /// this one was filled (`edited()`), so the owner writes its values again and draws the frame anew.
        std::function<void(bool edited)> shown = {};
    };

    /// `player` may be null: compositions are published as soon as they are built.
    PreviewPipeline(Scheduler& scheduler, const std::shared_ptr<media::Player>& player, Stages stages,
                    QObject* parent = nullptr);
    /// The same over any screen (a test's).
    PreviewPipeline(Scheduler& scheduler, std::unique_ptr<Screen> screen, Stages stages, QObject* parent = nullptr);
    ~PreviewPipeline() override;

    /// A new key: drops what is under way and builds after the pause (at once for a first build when
    /// `firstAtOnce`).
    void ask();
    /// Drops what is under way and builds nothing: the picture stays (nothing to build from yet).
    void hold();
    /// Drops what is under way and empties the player at once.
    void empty();
    /// A live edit was written into the shown composition: one on its way into the player gets it when it
    /// shows.
    void edited() { edited_ = true; }

    /// The composition the player shows; null until one is published and after `empty`.
    const Result& built() const { return built_; }
    const std::optional<std::string>& buildError() const { return buildError_; }
    bool pending() const { return pending_; }
    bool building() const { return building_; }

Q_SIGNALS:
    void changed(quarrow::app::PreviewPipeline::Field field);

private:
    friend class Observable<PreviewPipeline>;

    std::uint64_t drop();
    void prepare(std::uint64_t ask);
    void start(std::uint64_t ask);
    void finish(std::uint64_t ask, TaskResult<Result> result);
    void swap(std::uint64_t ask, Result composition);
    void publish(std::uint64_t ask, Result composition);
    void settle();

    Scheduler& scheduler_;
    std::unique_ptr<Screen> screen_;
    Stages stages_;
    std::uint64_t asks_ = 0;   // counts asks, holds and empties: a stage of an older one goes quiet
    std::uint64_t swaps_ = 0;  // counts compositions handed to the player: only the last one's landing counts
    TaskHandle task_;
    Result inPlayer_;      // the composition last handed to the player, published or not
    bool edited_ = false;  // a live edit since the last fill

    Result built_;
    std::optional<std::string> buildError_;
    bool pending_ = false;
    bool building_ = false;
};

}  // namespace quarrow::app
