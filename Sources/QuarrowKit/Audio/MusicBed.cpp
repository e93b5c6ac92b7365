/*
 * Opens a song, refuses what cannot be used and has it analysed; the other methods then derive
 * times from the stored length and analysis. `grid` gives song times, `startOffset` picks the one
 * where the music begins, and `cutGrid` shifts the later ones to montage time for `snap`. The
 * start and the cuts must come from the same settings, or the cuts would miss the beats heard.
 */
#include "QuarrowKit/Audio/MusicBed.h"

#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Audio/BeatDetector.h"
#include "QuarrowKit/Audio/BeatSnapper.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Render/Transition.h"

#include <algorithm>
#include <cmath>

namespace quarrow {
namespace {

// A copy-protected song is one whose sound cannot be decoded here, like a song of an unknown kind.
constexpr const char* kUndecodable =
    "has no decodable audio track (copy-protected downloads can't be used). Use an MP3, M4A, WAV or AIFF you own.";
// The decoding, and the analysis of all windows but the last as the song is decoded, is most of a
// load's time; the last window's analysis takes the rest.
constexpr double kDecodingShare = 0.9;
constexpr double kShortestClip = 0.5;

}  // namespace

bool MusicBed::isAudioFile(const std::filesystem::path& url) {
    const std::string extension = url.extension().string();
    // Rules out a missing extension and a lone dot, so that `substr(1)` has text to give.
    if (extension.size() < 2) return false;
    const std::string lowered = base::lowercased(extension.substr(1));
    return std::find(fileExtensions.begin(), fileExtensions.end(), lowered) != fileExtensions.end();
}

MusicBed MusicBed::load(const std::filesystem::path& url, std::stop_token stop,
                        const std::function<void(double)>& progress) {
    MusicBed bed;
    bed.url = url;
    bed.asset = media::Asset::open(url, stop);
    const auto& tracks = bed.asset->tracks();
    const auto isAudio = [](const media::Track& track) { return track.kind == media::TrackKind::audio; };
    const auto decodable = std::find_if(tracks.begin(), tracks.end(),
                                        [&](const media::Track& track) { return isAudio(track) && track.decodable; });
    const bool hasAudio = std::any_of(tracks.begin(), tracks.end(), isAudio);
    // An undecodable track and a missing one get different messages; past both checks `decodable`
    // points at a track.
    if (hasAudio && decodable == tracks.end()) throw QuarrowError::invalidFile(url, kUndecodable);
    if (!hasAudio) throw QuarrowError::invalidFile(url, "has no audio");
    bed.track = media::AssetTrack{bed.asset, decodable->id};

    bed.duration = bed.asset->duration().seconds();
    // A length above 1 s keeps `duration - 1` positive, which the clamp in `startOffset` relies
    // on.
    if (!std::isfinite(bed.duration) || bed.duration <= 1) throw QuarrowError::invalidFile(url, "is too short");

    std::function<void(double)> decoding;
    // Half of the decoding is reported as 0.45; the final 1 comes once the analysis is back.
    if (progress) decoding = [&progress](double share) { progress(share * kDecodingShare); };
    bed.analysis = BeatDetector::analyze(bed.track, stop, decoding);
    if (progress) progress(1);
    return bed;
}

std::string MusicBed::name() const { return url.stem().string(); }

std::vector<double> MusicBed::grid(BeatSnap snap) const {
    if (!analysis.hasBeat()) return {};
    switch (snap) {
    case BeatSnap::off:
        return {};
    case BeatSnap::beat:
        return analysis.beats;
    case BeatSnap::bar:
        return analysis.bars();
    }
    return {};
}

double MusicBed::startOffset(const MusicSettings& settings) const {
    // In a 200 s song an offset of 250 becomes 199 and one of -3 becomes 0.
    const double clamped = std::max(0.0, std::min(settings.offset, duration - 1));
    const std::vector<double> points = grid(settings.snap);
    if (points.empty()) return clamped;
    double nearest = points.front();
    for (const double point : points) {
        // Only a strictly nearer point wins, so a tie keeps the earlier: from 10.25 with points at
        // 10.0 and 10.5, 10.0 stays.
        if (std::abs(point - clamped) < std::abs(nearest - clamped)) nearest = point;
    }
    return nearest;
}

std::vector<double> MusicBed::cutGrid(const MusicSettings& settings) const {
    const double start = startOffset(settings);
    std::vector<double> cuts;
    for (const double point : grid(settings.snap)) {
        // With beats at 10.0, 10.5 and 11.0 and a start of 10.0 the cuts are 0.5 and 1.0; the
        // start itself and earlier points drop out.
        if (point - start > 0.05) cuts.push_back(point - start);
    }
    return cuts;
}

double MusicBed::playLength(double videoDuration, const MusicSettings& settings) const {
    // Started at 150 s, a 200 s song plays 50 s under an 80 s montage and 30 s under a 30 s one.
    return std::max(0.0, std::min(duration - startOffset(settings), videoDuration));
}

std::vector<double> MusicBed::snap(const std::vector<double>& durations, const std::vector<double>& available,
                                   const std::vector<ClipTransition>& transitions,
                                   const MusicSettings& settings) const {
    if (settings.snap == BeatSnap::off) return durations;
    // A song without a beat gives an empty cut grid, for which the lengths come back unchanged.
    return BeatSnapper::snap(durations, available, transitions, cutGrid(settings), kShortestClip);
}

}  // namespace quarrow
