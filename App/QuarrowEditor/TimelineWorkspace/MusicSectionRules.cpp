/*
 * Computes how the song lies under the montage and words everything the music section shows about
 * it. The span is worked out from the song, its settings and the montage's length, and the note
 * about a song that ends early reads that span instead of measuring again. Slider values pass
 * through rounding and clamping in both directions. Apart from the settings edit at the end,
 * nothing here changes the model.
 */
#include "TimelineWorkspace/MusicSectionRules.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/TimelineSet.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Render/MontageTiming.h"
#include "Support/Observable.h"

#include <algorithm>

namespace quarrow::app {

namespace {

constexpr double kShortestWindow = 0.5;
// A song that ends within this of the montage's end plays it out as far as anyone can hear.
constexpr double kRunsOutSlack = 0.05;
constexpr double kFadeOutStepSeconds = 0.5;

}  // namespace

MusicSpan musicSpan(const MusicBed& song, const MusicSettings& settings, double montage) {
    MusicSpan span;
    span.montage = montage;
    span.start = song.startOffset(settings);
    // A 180 s song started at 150 plays 30 s under a 60 s montage. A start past the song's end
    // would give a negative length, which the outer max turns into 0.
    span.play = std::max(0.0, std::min(song.duration - span.start, montage));
    span.window = std::max(span.play, kShortestWindow);
    return span;
}

double montageLength(const AppModel& model) {
    const auto& timelines = TimelineSet::of(model);
    // The durations already include beat snapping, so the result is the length as played, not the
    // sum of the trimmed ranges.
    return MontageTiming(timelines.timelineDurations(), timelines.workingTransitions()).duration;
}

std::string songTitle(const MusicBed& song) { return song.name(); }

std::string musicDetails(const MusicBed& song) {
    std::string text = TimeFormat::clock(song.duration);
    if (song.analysis.hasBeat()) return text + base::formatted(" · %.0f BPM", song.analysis.bpm);
    return text + " · no steady beat";
}

std::string levelPercent(double level) { return std::to_string(base::clampedRound<long>(level * 100)) + "%"; }

std::string musicLevelLabel(double volume) { return "Music " + levelPercent(volume); }

std::string rideAudioLabel(double rideVolume) { return "Ride audio " + levelPercent(rideVolume); }

std::string fadeOutLabel(double seconds) { return base::formatted("Fade out %.1f s", seconds); }

std::string cutsTitle(BeatSnap snap) {
    switch (snap) {
    case BeatSnap::off:
        return "Where I trimmed";
    case BeatSnap::beat:
        return "On every beat";
    case BeatSnap::bar:
        return "On every bar";
    }
    // Reached only by a value that none of the cases names; it gets an empty title.
    return {};
}

std::string cutsToolTip(bool hasBeat) {
    return hasBeat ? "Move each cut (and the song start) to the nearest beat or bar"
                   : "No steady beat found in this song";
}

std::string startsAtText(double start) { return "Starts at " + TimeFormat::clock(start, true); }

std::optional<std::string> runsOutNote(const MusicSpan& span) {
    // With a 60 s montage, a song playing 30 s gets the note and one playing 59.97 s does not. The
    // negated tests also give no note for NaN.
    if (!(span.montage > 0) || !(span.play < span.montage - kRunsOutSlack)) return std::nullopt;
    return "The song runs out at " + TimeFormat::clock(span.play) + "; ride audio comes back up after that.";
}

std::string musicKindsNote() {
    return std::string(MusicBed::kSongKinds) + " The engine is turned down under it, and cuts can follow the beat.";
}

// Only the last extension is dropped: "a.b.mp3" becomes "a.b".
std::string keptSongTitle(const std::filesystem::path& file) { return file.stem().string(); }

int fadeOutStep(double seconds) {
    // Rounds to the nearest step, so a stored length between steps does not survive the round
    // trip: 2.3 s becomes step 5, which reads back as 2.5 s. A length of 9 s stops at step 12.
    return std::clamp(base::clampedRound<int>(seconds / kFadeOutStepSeconds), 0, kFadeOutSteps);
}

double fadeOutSeconds(int step) { return std::clamp(step, 0, kFadeOutSteps) * kFadeOutStepSeconds; }

// The shared edit helper does the reading and setting through the two member pointers, so the
// callback only has to alter the settings it is handed.
void editMusicSettings(AppModel& model, const std::function<void(MusicSettings&)>& change) {
    edit(model, &AppModel::musicSettings, &AppModel::setMusicSettings, change);
}

}  // namespace quarrow::app
