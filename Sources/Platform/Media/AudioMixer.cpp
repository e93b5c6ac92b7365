#include "Platform/Media/AudioMixer.h"

#include "Platform/Media/AudioSource.h"
#include "Platform/Media/TimeStretcher.h"

#include <algorithm>
#include <optional>

namespace quarrow::media {
namespace {

// Source sound is fed to a time stretcher in blocks of this many frames. The stretcher holds back the
// last of it, so it is also fed up to this much of what follows the segment's source range, whose
// stretched sound is cut off.
constexpr std::int64_t kStretchBlock = 2048;
constexpr std::int64_t kStretchTail = AudioMixer::kSampleRate / 4;
// Source files a track keeps open: a montage lane alternates between the clips of two rides at most.
constexpr std::size_t kOpenSourcesPerTrack = 2;

std::int64_t firstFrameAtOrAfter(MediaTime time) {
    return time.convertedTo(AudioMixer::kSampleRate, Rounding::up).value;
}

}  // namespace

// One audio track's decoding state, kept from one render to the next.
struct AudioMixer::TrackMixer {
    TrackMixer(const CompositionTrack& track, const AudioMixInputParameters* parameters)
        : track(track), parameters(parameters) {}

    const CompositionTrack& track;
    const AudioMixInputParameters* parameters;  // null: natural level

    // The segment that the last render ended in, and the frame it ended at.
    const CompositionSegment* segment = nullptr;
    std::int64_t nextFrame = -1;
    detail::AudioSource* source = nullptr;
    std::optional<detail::TimeStretcher> stretcher;
    std::int64_t sourceEnd = 0;  // the segment's source end, in source frames
    std::vector<float> block;    // scratch for stretching

    // The most recently used first.
    std::vector<std::pair<AssetTrack, std::unique_ptr<detail::AudioSource>>> sources;

    detail::AudioSource& sourceFor(const AssetTrack& track) {
        const auto found =
            std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.first == track; });
        if (found != sources.end()) {
            std::rotate(sources.begin(), found, found + 1);
        } else {
            sources.insert(sources.begin(), {track, std::make_unique<detail::AudioSource>(track)});
            if (sources.size() > kOpenSourcesPerTrack) sources.pop_back();
        }
        return *sources.front().second;
    }

    // Positions the segment's source for composition frame `frame`.
    void start(const CompositionSegment& next, std::int64_t frame) {
        segment = &next;
        source = &sourceFor(next.source->track);
        const MediaTime sourceTime = next.sourceTime(MediaTime(frame, kSampleRate));
        source->seek(frameAt(sourceTime));
        sourceEnd = frameAt(next.source->range.end());
        stretcher.reset();
        if (next.isScaled()) stretcher.emplace(next.speed());
    }

    // The segment's sound for composition frames `from` … `from` + out.size() / 2.
    void play(const CompositionSegment& next, std::int64_t from, std::span<float> out) {
        if (segment != &next || nextFrame != from) start(next, from);
        nextFrame = from + static_cast<std::int64_t>(out.size() / kChannels);
        if (!stretcher) {
            source->read(out);
            return;
        }
        std::size_t filled = 0;
        while (filled < out.size()) {
            const std::size_t pulled = stretcher->pull(out.subspan(filled));
            filled += pulled * kChannels;
            if (pulled > 0) continue;
            if (stretcher->isFinished()) break;
            const std::int64_t left = std::min(kStretchBlock, sourceEnd + kStretchTail - source->position());
            if (left <= 0) {
                stretcher->finish();
                continue;
            }
            block.resize(static_cast<std::size_t>(left) * kChannels);
            source->read(block);
            stretcher->push(block);
        }
        // A source that ends early leaves the rest silent.
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(filled), out.end(), 0.0f);
    }
};

AudioMixer::AudioMixer(std::shared_ptr<const Composition> composition, std::shared_ptr<const AudioMix> mix)
    : composition_(std::move(composition)), mix_(std::move(mix)) {
    if (!composition_) throw std::invalid_argument("no composition to mix");
    for (const CompositionTrack* track : composition_->tracks(TrackKind::audio)) {
        tracks_.push_back(std::make_unique<TrackMixer>(*track, mix_ ? mix_->parameters(track->trackID()) : nullptr));
    }
}

AudioMixer::~AudioMixer() = default;

std::int64_t AudioMixer::frameAt(MediaTime time) { return time.convertedTo(kSampleRate, Rounding::nearest).value; }

void AudioMixer::render(std::int64_t firstFrame, std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const auto frames = static_cast<std::int64_t>(out.size() / kChannels);
    const std::int64_t lastFrame = firstFrame + frames;
    for (const auto& mixer : tracks_) {
        for (const CompositionSegment& segment : mixer->track.segments()) {
            if (segment.isEmpty()) continue;
            const std::int64_t from = std::max(firstFrame, firstFrameAtOrAfter(segment.target.start));
            const std::int64_t to = std::min(lastFrame, firstFrameAtOrAfter(segment.target.end()));
            if (from >= to) continue;
            trackSound_.resize(static_cast<std::size_t>(to - from) * kChannels);
            mixer->play(segment, from, trackSound_);
            gains_.assign(static_cast<std::size_t>(to - from), 1.0f);
            if (mixer->parameters) mixer->parameters->volumes(from, kSampleRate, gains_);
            float* target = out.data() + (from - firstFrame) * kChannels;
            for (std::size_t i = 0; i < gains_.size(); ++i) {
                target[2 * i] += gains_[i] * trackSound_[2 * i];
                target[2 * i + 1] += gains_[i] * trackSound_[2 * i + 1];
            }
        }
    }
}

std::vector<float> AudioMixer::render(const TimeRange& range) {
    const std::int64_t first = frameAt(range.start);
    const std::int64_t last = std::max(first, frameAt(range.end()));
    std::vector<float> sound(static_cast<std::size_t>(last - first) * kChannels);
    render(first, sound);
    return sound;
}

}  // namespace quarrow::media
