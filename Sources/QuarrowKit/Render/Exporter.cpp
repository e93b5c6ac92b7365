#include "QuarrowKit/Render/Exporter.h"

#include "Platform/Foundation/Cancellation.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/FileGate.h"
#include "Platform/Media/CompositionReader.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace quarrow::Exporter {
namespace {

// Progress of a composition without length is measured against this many seconds, never against zero.
constexpr double kShortestProgressDuration = 0.001;
// Composition times made from seconds use this time scale.
constexpr std::int32_t kTimescale = 90000;

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const base::CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// What ended the two pumps. When one pump fails the other is stopped and ends cancelled, so the failure
// that counts is the first one that is not a cancellation.
class PumpOutcome {
public:
    void record(std::exception_ptr error) {
        const std::lock_guard lock(mutex_);
        if (isCancellation(error)) {
            cancelled_ = true;
        } else if (!failure_) {
            failure_ = std::move(error);
        }
    }
    std::exception_ptr failure() const {
        const std::lock_guard lock(mutex_);
        return failure_;
    }
    bool cancelled() const {
        const std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    mutable std::mutex mutex_;
    std::exception_ptr failure_;  // guarded by mutex_
    bool cancelled_ = false;      // guarded by mutex_
};

// Our own failures keep their words; anything else becomes the export's failure carrying its text.
[[noreturn]] void fail(const std::exception_ptr& error, const char* fallback) {
    try {
        std::rethrow_exception(error);
    } catch (const QuarrowError&) {
        throw;
    } catch (const base::AnotherFileError&) {
        // Said by the one who judged the file, in the words of what it was for.
        throw;
    } catch (...) {
    }
    throw QuarrowError::exportFailed(describe(error).value_or(fallback));
}

// Keeps each pump within a second of the other, as a writer's inputs take turns. The muxer holds what one
// stream has made until the other catches up (up to seconds of it) and then writes the streams apart; paced,
// the file interleaves pictures and sound closely and nothing piles up while it is written.
class Pacer {
public:
    enum Stream { pictures, sound };

    /// Without sound the pictures go unpaced.
    explicit Pacer(bool withSound) : ended_{false, !withSound} {}

    /// `stream` is about to be written up to `seconds`: waits while that lies more than the lead ahead of
    /// the other stream, unless the other has ended. Throws `base::CancellationError` once `stop` stops.
    void reach(Stream stream, double seconds, const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        reached_[stream] = seconds;
        changed_.notify_all();
        const int other = stream == pictures ? sound : pictures;
        if (!changed_.wait(lock, stop, [&] { return ended_[other] || seconds <= reached_[other] + kLeadSeconds; })) {
            throw base::CancellationError();
        }
    }

    /// Called once by each pump on its way out, however it leaves.
    void end(Stream stream) {
        {
            const std::lock_guard lock(mutex_);
            ended_[stream] = true;
        }
        changed_.notify_all();
    }

private:
    static constexpr double kLeadSeconds = 1;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    double reached_[2] = {0, 0};  // guarded by mutex_
    bool ended_[2];               // guarded by mutex_
};

class PumpEnd {
public:
    PumpEnd(Pacer& pacer, Pacer::Stream stream) : pacer_(pacer), stream_(stream) {}
    ~PumpEnd() { pacer_.end(stream_); }
    PumpEnd(const PumpEnd&) = delete;
    PumpEnd& operator=(const PumpEnd&) = delete;

private:
    Pacer& pacer_;
    Pacer::Stream stream_;
};

void pumpPictures(media::CompositionReader& reader, media::Writer& writer, Pacer& pacer, double progressDuration,
                  const std::function<void(double)>& progress, const std::stop_token& stop) {
    const PumpEnd end(pacer, Pacer::pictures);
    while (const auto frame = reader.nextVideoFrame(stop)) {
        base::throwIfStopped(stop);
        const double seconds = frame->time().seconds();
        pacer.reach(Pacer::pictures, (frame->time() + frame->duration()).seconds(), stop);
        writer.appendVideo(*frame);
        if (progress) progress(std::clamp(seconds / progressDuration, 0.0, 1.0));
    }
}

void pumpSound(media::CompositionReader& reader, media::Writer& writer, Pacer& pacer, const std::stop_token& stop) {
    const PumpEnd end(pacer, Pacer::sound);
    std::int64_t samples = 0;
    for (auto chunk = reader.nextAudio(stop); !chunk.empty(); chunk = reader.nextAudio(stop)) {
        base::throwIfStopped(stop);
        samples += static_cast<std::int64_t>(chunk.size());
        constexpr int kSamplesPerSecond = media::Writer::kAudioSampleRate * media::Writer::kAudioChannels;
        pacer.reach(Pacer::sound, static_cast<double>(samples) / kSamplesPerSecond, stop);
        writer.appendAudio(chunk);
    }
}

}  // namespace

media::Writer::Settings writerSettings(const ExportPreset& preset, media::Size renderSize,
                                       media::MediaTime frameDuration, bool withSound) {
    // A keyframe at least every 2 s; a frame longer than that is a keyframe of its own.
    const int keyframeInterval = std::max(1, base::clampedRound<int>(2 / frameDuration.seconds(), 1));
    return {.codec = preset.codec == VideoCodec::hevc ? media::VideoCodec::hevc : media::VideoCodec::h264,
            .size = renderSize,
            .frameDuration = frameDuration,
            .videoBitRate = preset.videoBitrate,
            .keyframeInterval = keyframeInterval,
            .audioBitRate = withSound ? preset.audioBitrate : 0};
}

std::filesystem::path exportComposition(const Input& input, const ExportPreset& preset, const std::filesystem::path& to,
                                        const std::function<void(double)>& progress, std::stop_token stop,
                                        const base::NumberedName& numbered) {
    base::throwIfStopped(stop);
    if (!input.composition || !input.videoComposition) throw QuarrowError::exportFailed("reader rejected video output");
    const double duration = std::max(input.duration, 0.0);
    media::CompositionReader reader(
        input.composition, input.videoComposition, input.audioMix,
        {.timeRange = media::TimeRange(media::MediaTime(), media::MediaTime::fromSeconds(duration, kTimescale))});
    const bool withSound = reader.hasAudio() && preset.audioBitrate > 0;

    // Nothing is written at `to` until the file is complete: an earlier export stays there until then.
    std::optional<media::Writer> writer;
    try {
        writer.emplace(to, writerSettings(preset, input.videoComposition->renderSize,
                                          input.videoComposition->frameDuration, withSound));
    } catch (const std::invalid_argument&) {
        fail(std::current_exception(), "writer rejected video settings");
    }

    const double progressDuration = std::max(duration, kShortestProgressDuration);
    PumpOutcome outcome;
    Pacer pacer(withSound);
    // Stopping the reader ends the other pump's wait, so a failure in either pump ends the export at once.
    const auto stopReaderOnFailure = [&](std::exception_ptr error) {
        outcome.record(std::move(error));
        reader.cancel();
    };
    {
        std::jthread soundPump;
        if (withSound) {
            soundPump = std::jthread([&] {
                try {
                    pumpSound(reader, *writer, pacer, stop);
                } catch (...) {
                    stopReaderOnFailure(std::current_exception());
                }
            });
        }
        try {
            pumpPictures(reader, *writer, pacer, progressDuration, progress, stop);
        } catch (...) {
            stopReaderOnFailure(std::current_exception());
        }
    }

    // Leaving by an exception drops the writer unfinished, which removes the part file.
    if (stop.stop_requested()) throw base::CancellationError();
    if (const auto failure = outcome.failure()) fail(failure, "export failed");
    if (outcome.cancelled()) throw base::CancellationError();
    // A source that changed since its readers last looked is judged before the video is kept.
    try {
        input.composition->admitSources(stop);
    } catch (const base::CancellationError&) {
        throw;
    } catch (...) {
        fail(std::current_exception(), "export failed");
    }
    std::filesystem::path written;
    try {
        written = writer->finish(numbered);
    } catch (...) {
        fail(std::current_exception(), "write failed");
    }
    if (progress) progress(1);
    return written;
}

std::optional<std::string> describe(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        std::string text = thrown.what();
        if (const auto* nested = dynamic_cast<const std::nested_exception*>(&thrown)) {
            if (const auto cause = describe(nested->nested_ptr())) text += " (" + *cause + ")";
        }
        if (text.empty()) return std::nullopt;
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace quarrow::Exporter
