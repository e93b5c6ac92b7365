/*
 * Takes a preview from request to picture: ask waits out the pause, prepare and start gather the
 * inputs, a worker builds, finish receives the result, swap hands it to the screen and publish
 * announces it. Two counters decide what still counts. asks_ silences the steps of an older
 * request, and swaps_ silences the landing of an older composition. They are separate because a
 * newer ask must not keep a composition already in the player from being published.
 */
#include "Export/PreviewPipeline.h"

#include "Export/PreviewSize.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/Player.h"
#include "Support/Scheduler.h"

#include <utility>

namespace quarrow::app {

namespace {

class PlayerScreen final : public PreviewPipeline::Screen {
public:
    explicit PlayerScreen(std::shared_ptr<media::Player> player) : player_(std::move(player)) {}

    double time() const override { return player_->currentTime().seconds(); }

    void show(const PreviewPipeline::Result& composition) override {
        player_->replaceCurrentItem(composition ? std::optional(composition->makePlayerItem()) : std::nullopt);
    }

    // The completion's flag is ignored, since a seek cut short counts as a landing just as a
    // finished one does.
    void seek(double seconds, std::function<void()> landed) override {
        // The completion comes on a player thread, or on this one for a seek cut short here.
        player_->seek(media::MediaTime::fromSeconds(seconds, 600), media::MediaTime(), media::MediaTime(),
                      [landed = std::move(landed)](bool) { detail::post(landed); });
    }

private:
    std::shared_ptr<media::Player> player_;
};

std::unique_ptr<PreviewPipeline::Screen> screenOf(const std::shared_ptr<media::Player>& player) {
    // A null screen is valid: swap then publishes without showing or seeking.
    if (!player) return nullptr;
    return std::make_unique<PlayerScreen>(player);
}

}  // namespace

PreviewPipeline::Next::Next(PreviewPipeline* pipeline, std::uint64_t ask) : pipeline_(pipeline), ask_(ask) {}

// The QPointer reads null once the pipeline is destroyed, so a Next kept by a slow read then does
// nothing.
bool PreviewPipeline::Next::current() const { return pipeline_ && pipeline_->asks_ == ask_; }

void PreviewPipeline::Next::operator()() const {
    if (current()) pipeline_->start(ask_);
}

PreviewPipeline::PreviewPipeline(Scheduler& scheduler, const std::shared_ptr<media::Player>& player, Stages stages,
                                 QObject* parent)
    : PreviewPipeline(scheduler, screenOf(player), std::move(stages), parent) {}

PreviewPipeline::PreviewPipeline(Scheduler& scheduler, std::unique_ptr<Screen> screen, Stages stages, QObject* parent)
    : QObject(parent), scheduler_(scheduler), screen_(std::move(screen)), stages_(std::move(stages)) {}

PreviewPipeline::~PreviewPipeline() { task_.cancel(); }

std::uint64_t PreviewPipeline::drop() {
    task_.cancel();
    task_ = {};
    set(Field::building, building_, false);
    // Raising the count is what makes a late pause, preparation or result return early, even if
    // cancelling came too late. `pending` is left to the callers, as ask sets it and hold clears
    // it.
    return ++asks_;
}

void PreviewPipeline::ask() {
    const std::uint64_t ask = drop();
    set(Field::pending, pending_, true);
    // built_ is tested too because inPlayer_ stays null when there is no screen.
    if (stages_.firstAtOnce && !inPlayer_ && !built_) {
        prepare(ask);
        return;
    }
    // An earlier pause is not taken back; when it ends, prepare finds its number out of date and
    // returns.
    scheduler_.after(stages_.pause, this, [this, ask] { prepare(ask); });
}

void PreviewPipeline::hold() {
    drop();
    set(Field::pending, pending_, false);
}

void PreviewPipeline::empty() {
    hold();
    // A landing still on its way is of a composition the player no longer has.
    ++swaps_;
    // With built_ cleared below as well, the next ask counts as a first build again for
    // `firstAtOnce`.
    inPlayer_.reset();
    if (screen_) screen_->show(nullptr);
    set(Field::built, built_, Result());
}

void PreviewPipeline::prepare(std::uint64_t ask) {
    if (ask != asks_) return;
    set(Field::building, building_, true);
    if (stages_.prepare) {
        stages_.prepare(Next(this, ask));
    } else {
        start(ask);
    }
}

void PreviewPipeline::start(std::uint64_t ask) {
    if (ask != asks_) return;
    std::optional<Work> work = stages_.capture ? stages_.capture() : std::nullopt;
    if (!work) {
        settle();
        return;
    }
    task_ = startTask(
        WorkPool::interactiveWork, this,
        [work = std::move(*work)](std::stop_token stop) -> Result {
            auto composition = std::make_shared<const BuiltComposition>(work(stop));
            // Checked again after the build, so that work which ignored the stop request does not
            // deliver a composition.
            base::throwIfStopped(stop);
            return composition;
        },
        [this, ask](TaskResult<Result> result) { finish(ask, std::move(result)); });
}

void PreviewPipeline::finish(std::uint64_t ask, TaskResult<Result> result) {
    if (ask != asks_) return;
    task_ = {};
    // A cancelled result matches neither branch and changes no field. A failure leaves built_ and
    // inPlayer_ alone, so the old picture stays.
    if (result.failed()) {
        set(Field::buildError, buildError_, std::optional<std::string>(result.errorMessage()));
        settle();
    } else if (result.ok()) {
        swap(ask, std::move(result.value()));
    }
}

void PreviewPipeline::swap(std::uint64_t ask, Result composition) {
    if (stages_.fill) stages_.fill(*composition);
    // Cleared right after the fill: edits up to here are in the new composition, and one made
    // before it is published sets the flag again.
    edited_ = false;
    if (!screen_) {
        publish(ask, std::move(composition));
        return;
    }
    const bool showing = inPlayer_ != nullptr;
    // Read before show replaces the item whose time this is.
    const double time = screen_->time();
    const double at = stages_.startAt ? stages_.startAt(showing, time, *composition)
                                      : keptPlayhead(showing, time, composition->duration);
    // Taken before show and seek, so that a previous landing which they cut short finds its serial
    // out of date.
    const std::uint64_t serial = ++swaps_;
    inPlayer_ = composition;
    screen_->show(composition);
    // Only the serial is compared here. `ask` travels on to publish, which settles only if no
    // newer request is waiting.
    screen_->seek(at, [self = QPointer<PreviewPipeline>(this), serial, ask, composition] {
        if (self && serial == self->swaps_) self->publish(ask, composition);
    });
}

void PreviewPipeline::publish(std::uint64_t ask, Result composition) {
    set(Field::built, built_, std::move(composition));
    set(Field::buildError, buildError_, std::optional<std::string>());
    const bool edited = std::exchange(edited_, false);
    if (stages_.shown) stages_.shown(edited);
    // An older key's composition shows meanwhile; the newer key is still wanted.
    if (ask == asks_) settle();
}

void PreviewPipeline::settle() {
    set(Field::building, building_, false);
    set(Field::pending, pending_, false);
}

}  // namespace quarrow::app
