/*
 * Keeps a short black movie on disk and lays it end to end into composition tracks. A request for
 * the movie either starts the loading or waits on the one under way, through a shared future that
 * also serves every later request. Loading tries the existing file first, and writes and reopens
 * it only when that fails. Writing goes to a temporary name in the same folder and ends with a
 * rename, so the final name receives a finished file.
 */
#include "QuarrowKit/Rides/Composition/BlankVideo.h"

#include "Platform/Foundation/Uuid.h"
#include "Platform/Media/VideoFrame.h"
#include "Platform/Media/Writer.h"
#include "QuarrowKit/Core/QuarrowError.h"
#include "QuarrowKit/Rides/Composition/CompositionFactory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace quarrow {
namespace {

constexpr media::Size kSize{160, 90};
constexpr int kFrames = 60;
constexpr std::int32_t kRate = 30;

std::filesystem::path cacheFolder() {
    const auto absolute = [](const char* variable) -> std::optional<std::filesystem::path> {
        // An unset, empty or relative value counts as absent, and the next candidate is tried.
        const char* value = std::getenv(variable);
        if (!value || !*value) return std::nullopt;
        std::filesystem::path path(value);
        return path.is_absolute() ? std::optional(path) : std::nullopt;
    };
    if (auto cache = absolute("XDG_CACHE_HOME")) return *cache / "olvara";
    if (auto home = absolute("HOME")) return *home / ".cache" / "olvara";
    return std::filesystem::temp_directory_path() / "olvara";
}

}  // namespace

BlankVideo::BlankVideo(std::filesystem::path folder) : folder_(std::move(folder)) {}

BlankVideo& BlankVideo::shared() {
    static BlankVideo blank(cacheFolder());
    return blank;
}

BlankVideo::Source BlankVideo::source() {
    std::shared_ptr<std::shared_future<Source>> loading;
    std::promise<Source> promise;
    bool loadsHere = false;
    {
        // Under the lock a caller either publishes its own future or takes the one already there,
        // so one caller loads and the others wait for its result.
        std::lock_guard guard(lock_);
        if (!loading_) {
            loading_ = std::make_shared<std::shared_future<Source>>(promise.get_future().share());
            loadsHere = true;
        }
        loading = loading_;
    }
    if (loadsHere) {
        try {
            promise.set_value(load());
        } catch (...) {
            // The error goes into the future, so this caller and all who wait on it get the same
            // one from the get below.
            promise.set_exception(std::current_exception());
        }
    }
    try {
        return loading->get();
    } catch (...) {
        std::lock_guard guard(lock_);
        // Clears only the loading that failed here. Another waiter may have cleared it already and
        // a new caller begun a fresh one, which has to stay.
        if (loading_ == loading) loading_.reset();
        throw;
    }
}

void BlankVideo::insert(double duration, media::CompositionTrack& track, double at) {
    const Source blank = source();
    double done = 0;
    // For a duration of 5 the pieces are 2, 2 and 1 with a 2 s movie. The tolerance keeps rounding
    // left over from the sums from adding a tiny last piece.
    while (done < duration - 1e-6) {
        const double piece = std::min(duration - done, blank.duration);
        track.insertTimeRange({media::MediaTime(), CompositionFactory::mediaTime(piece)}, blank.track,
                              CompositionFactory::mediaTime(at + done));
        done += piece;
    }
}

BlankVideo::Source BlankVideo::load() const {
    const std::filesystem::path target = url();
    try {
        return open(target);
    } catch (const std::exception&) {
        // Missing or unusable: made afresh below.
    }
    write(target);
    return open(target);
}

BlankVideo::Source BlankVideo::open(const std::filesystem::path& url) {
    std::shared_ptr<const media::Asset> asset = media::Asset::open(url);
    const std::optional<media::AssetTrack> track = media::AssetTrack::first(asset, media::TrackKind::video);
    if (!track) throw QuarrowError::exportFailed("blank video has no track");
    const double duration = track->track().duration.seconds();
    // Written as a negation so that a NaN duration is refused too.
    if (!(duration > 0.5)) throw QuarrowError::exportFailed("blank video is too short");
    return {std::move(asset), *track, duration};
}

void BlankVideo::write(const std::filesystem::path& url) const {
    std::filesystem::create_directories(url.parent_path());
    // A name of its own, so that another process writing at the same time never mixes its file with ours.
    const std::filesystem::path written =
        url.parent_path() / ("QuarrowKit-blank-" + base::Uuid::random().text() + ".mov");
    {
        // This block ends the writer's life before the file is renamed.
        media::Writer::Settings settings;
        settings.size = kSize;
        settings.frameDuration = media::MediaTime(1, kRate);
        settings.videoBitRate = 100'000;
        settings.keyframeInterval = kFrames;
        media::Writer writer(written, settings);
        const std::shared_ptr<media::VideoFramePool> pool = media::VideoFramePool::make(kSize, 1);
        const std::shared_ptr<media::VideoFrame> black = pool->acquire();
        std::memset(black->mutableData(), 0, static_cast<std::size_t>(black->stride()) * kSize.height);
        for (int k = 0; k < kFrames; ++k) {
            // One zeroed picture serves for all frames and only its time changes: frame k starts
            // at k/30 s, so 60 frames make 2 s.
            black->setTiming(media::MediaTime(k, kRate), media::MediaTime(1, kRate));
            writer.appendVideo(*black);
        }
        writer.finish();
    }
    std::error_code moved;
    std::filesystem::rename(written, url, moved);
    if (moved) {
        std::error_code ignored;
        // Something at the target may block the rename, such as a folder of that name. It is
        // removed and the rename tried once more; if that fails too, the temporary file is deleted
        // before the error goes on.
        std::filesystem::remove_all(url, ignored);
        try {
            std::filesystem::rename(written, url);
        } catch (...) {
            std::filesystem::remove(written, ignored);
            throw;
        }
    }
}

}  // namespace quarrow
