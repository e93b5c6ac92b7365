/*
 * Holds the editor's playhead, modes and trim state, and drives the player. Methods that move the
 * position seek the player and also write the playhead themselves, so it does not wait for the
 * next timer tick. Between `observe` and `stopObserving` a timer reads the player's time back and
 * a rate observer keeps `playing` current. Without a player, stepping, nudging and jumping still
 * move the playhead.
 */
#include "RideEditor/EditorSession.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/KeptPlayheads.h"
#include "ApplicationModel/RideItem.h"
#include "Platform/Media/MediaTime.h"
#include "RideEditor/PlaybackMath.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace quarrow::app {

EditorSession::EditorSession(AppModel& model, std::shared_ptr<RideItem> item, std::shared_ptr<media::Player> player,
                             QObject* parent)
    : QObject(parent),
      model_(model),
      item_(std::move(item)),
      player_(std::move(player)),
      viewport_(this),
      alive_(std::make_shared<bool>(true)) {}

EditorSession::~EditorSession() {
    // The rate observer may be on its way from the player's threads; it finds the session gone.
    *alive_ = false;
    if (player_) player_->setRateObserver({});
}

double EditorSession::duration() const { return item_->ride()->duration(); }

double EditorSession::frameRate() const { return item_->ride()->frameRate(); }

// A NaN or infinite time is stored as 0, so the playhead is finite for the arithmetic done on it.
void EditorSession::setPlayhead(double seconds) {
    set(Field::playhead, playhead_, std::isfinite(seconds) ? seconds : 0.0);
    // Noted under the item's id, where the first build of an `EditorPreview` takes it as the
    // position to open at.
    KeptPlayheads::of(model_).note(item_->id(), playhead_);
}

void EditorSession::setCropping(bool on) {
    if (on) {
        pause();
        // Passing false skips the other setter's `on` branch, so the two setters do not call each
        // other without end. Leaving a mode neither enters the other nor resumes play.
        setMovingWidgets(false);
    }
    set(Field::cropping, cropping_, on);
}

void EditorSession::setMovingWidgets(bool on) {
    if (on) {
        pause();
        setCropping(false);
    }
    set(Field::movingWidgets, movingWidgets_, on);
}

void EditorSession::setSplit(double fraction) {
    // `std::clamp` would let NaN through, so the old split is kept instead; infinities are ignored
    // too rather than clamped.
    if (!std::isfinite(fraction)) return;
    set(Field::split, split_, std::clamp(fraction, 0.0, 1.0));
}

void EditorSession::setHandleDragging(bool dragging) {
    // Captured only on the step from not dragging to dragging, so repeated calls during a drag
    // keep the range it began with. It comes before the flag is set because the build key reads
    // this range once the flag is true.
    if (dragging && !handleDragging_) stableClip_ = item_->clip();
    set(Field::handleDragging, handleDragging_, dragging);
}

std::vector<DataLaneKind> EditorSession::laneKinds() const {
    std::vector<DataLaneKind> kinds;
    // Walking the enum's cases instead of the visible set gives the lanes the order of
    // `enumCases`, whatever order they were switched on in.
    for (const auto& entry : enumCases(DataLaneKind{})) {
        if (model_.visibleLanes().contains(entry.value)) kinds.push_back(entry.value);
    }
    return kinds;
}

void EditorSession::seek(double seconds) {
    if (!player_ || !std::isfinite(seconds)) return;
    player_->seek(media::MediaTime::fromSeconds(seconds, 600), media::MediaTime{}, media::MediaTime{});
}

void EditorSession::pause() {
    if (player_) player_->pause();
}

void EditorSession::step(int frames) {
    pause();
    // Counts from `playhead_`, which is written below, so quick repeated steps add up without
    // waiting for the player to report its time.
    const double t = playback::stepped(playhead_, frames, frameRate(), duration());
    seek(t);
    setPlayhead(t);
}

void EditorSession::nudge(double seconds) {
    pause();
    const double t = playback::nudged(playhead_, seconds, duration());
    seek(t);
    setPlayhead(t);
}

void EditorSession::togglePlay() {
    if (!player_) return;
    // Asks the player itself, since `playing_` is updated through a queued call and can lag
    // behind.
    if (player_->rate() != 0) {
        player_->pause();
        return;
    }
    // The rewind has to come before `play`, so that playing starts from the beginning.
    if (playback::playRewinds(playhead_, duration())) {
        seek(0);
        setPlayhead(0);
    }
    player_->play();
}

void EditorSession::goTo(double seconds) {
    pause();
    seek(seconds);
    setPlayhead(seconds);
}

void EditorSession::setIn() {
    const double value = playback::inFromPlayhead(playhead_, item_->clip(), duration());
    // An unchanged In is not written, so the item sees no edit.
    if (value != item_->clipStart()) item_->setClipStart(value);
}

void EditorSession::setOut() {
    const double value = playback::outFromPlayhead(playhead_, item_->clip(), duration());
    if (value != item_->clipEnd()) item_->setClipEnd(value);
}

void EditorSession::playClip() {
    const double in = item_->clip().lower;
    seek(in);
    setPlayhead(in);
    if (player_) player_->play();
}

// Needs a player: the timer that calls it is created only when there is one.
void EditorSession::readPlayerTime() { setPlayhead(player_->currentTime().seconds()); }

void EditorSession::observe() {
    // The timer doubles as the mark that observing is on, so a second call does nothing.
    if (ticker_ || !player_) return;
    ticker_ = new QTimer(this);
    ticker_->setInterval(100);
    connect(ticker_, &QTimer::timeout, this, &EditorSession::readPlayerTime);
    ticker_->start();
    set(Field::playing, playing_, player_->rate() != 0);
    // This may run on the player's threads, so it only posts; the queued call writes `playing_` on
    // the session's own thread.
    player_->setRateObserver([alive = alive_, self = QPointer<EditorSession>(this)](double rate) {
        QMetaObject::invokeMethod(
            self.data(),
            [alive, self, rate] {
                if (*alive && self) self->set(Field::playing, self->playing_, rate != 0);
            },
            Qt::QueuedConnection);
    });
}

void EditorSession::stopObserving() {
    if (!ticker_) return;
    delete ticker_;
    // Clearing the pointer lets a later `observe` start again.
    ticker_ = nullptr;
    if (player_) {
        // Removed before the pause, so the pause is not reported through it; the next `observe`
        // reads the rate afresh.
        player_->setRateObserver({});
        player_->pause();
    }
}

}  // namespace quarrow::app
