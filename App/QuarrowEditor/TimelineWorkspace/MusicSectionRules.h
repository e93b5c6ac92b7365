#pragma once

// What the timeline's music section decides without drawing: where the song starts and how long it plays
// under the montage, its texts, the fade-out slider's steps and the edits of the song's settings.

#include "QuarrowKit/Audio/MusicBed.h"
#include "QuarrowKit/Audio/MusicSettings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::app {

class AppModel;

/// How the song lies under the montage, all in seconds.
struct MusicSpan {
    double montage = 0;  // the montage's length
    double start = 0;    // the song second where the music starts: the offset clamped and snapped
    double play = 0;     // how long the song plays: to its end, at most the montage, never below 0
    double window = 0;   // what the strip's window spans: `play`, at least half a second so it never vanishes

    friend bool operator==(const MusicSpan&, const MusicSpan&) = default;
};

/// The span of `song` under a montage of `montage` seconds with these settings.
MusicSpan musicSpan(const MusicBed& song, const MusicSettings& settings, double montage);

/// The length of the active timeline's montage: its clips' play lengths (beat-snapped when the song's cuts
/// snap) overlapped by each cut's transition, the clip's own or else the timeline's default.
double montageLength(const AppModel& model);

/// The song's name: its file name without the extension.
std::string songTitle(const MusicBed& song);
/// The line under the name: its length, then the tempo or that it has none ("3:45 · 128 BPM",
/// "0:03 · no steady beat").
std::string musicDetails(const MusicBed& song);
/// A level of 0 … 1 as a whole percentage, halves away from zero ("90%").
std::string levelPercent(double level);
/// The sliders' labels: "Music 90%", "Ride audio 25%", "Fade out 2.0 s".
std::string musicLevelLabel(double volume);
std::string rideAudioLabel(double rideVolume);
std::string fadeOutLabel(double seconds);
/// The entries of the Cuts picker: "Where I trimmed", "On every beat", "On every bar".
std::string cutsTitle(BeatSnap snap);
std::string cutsToolTip(bool hasBeat);
/// "Starts at 0:12.5".
std::string startsAtText(double start);
/// The note under the controls when the song ends before the montage does (by more than 0.05 s), else
/// none; none for an empty montage too.
std::optional<std::string> runsOutNote(const MusicSpan& span);

inline constexpr std::string_view kAddMusicTitle = "Add Music…";
inline constexpr std::string_view kReplaceMusicTitle = "Replace…";
inline constexpr std::string_view kRemoveMusicTitle = "Remove";
inline constexpr std::string_view kFindingTheBeat = "Finding the beat…";
inline constexpr std::string_view kRideAudioToolTip = "Camera audio (engine, wind) while the song plays";
inline constexpr std::string_view kWaveformToolTip = "Drag to choose which part of the song plays";
/// The caption under "Add Music…".
std::string musicKindsNote();

/// The line under the name of a song the project keeps though its file was not where it was.
inline constexpr std::string_view kMissingSongDetails = "Not where it was";
/// The name of the song kept at `file`: its file name without the extension.
std::string keptSongTitle(const std::filesystem::path& file);
/// The caption under a kept song whose file was missing: how it comes back with its settings.
inline constexpr std::string_view kMissingSongNote =
    "Its file isn't where it was. The project keeps the song with its start, volume, ride-audio level and fades: "
    "once the file is back there, importing it or opening the project again brings it back with them.";

/// The fade-out slider moves in half seconds from 0 to 6 s: its steps 0 … 12.
inline constexpr int kFadeOutSteps = 12;
int fadeOutStep(double seconds);
double fadeOutSeconds(int step);

/// Changes the active timeline's music settings as the section's controls do: a copy changed and set back,
/// so an equal value tells no one and the project's history records the change once it settles.
void editMusicSettings(AppModel& model, const std::function<void(MusicSettings&)>& change);

}  // namespace quarrow::app
