#pragma once

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoComposition.h"
#include "Platform/Media/Writer.h"
#include "QuarrowKit/Render/ExportPreset.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace quarrow::Exporter {

/// What an export reads: a built composition's tracks, the video composition whose compositor draws every
/// output frame (as in preview), its optional sound mix and its length. The picture size and frame rate
/// are the video composition's, which the caller built for the preset.
struct Input {
    std::shared_ptr<const media::Composition> composition;
    std::shared_ptr<const media::VideoComposition> videoComposition;
    std::shared_ptr<const media::AudioMix> audioMix;  ///< none: every track at full level
    double duration = 0;                              ///< seconds from the composition's start
};

/// Writes `input` to the MP4 file `to` with the preset's codec and bit rates: pictures drawn by the
/// compositor and sound mixed at 48 kHz stereo, encoded with H.264 (High, CABAC) or HEVC, BT.709 colour
/// tags, a keyframe at least every 2 s, and AAC sound when the composition has sound tracks.
///
/// Decoding, compositing and encoding work on different frames at once, each stage bounded, so the
/// slowest stage sets the pace; pictures and sound are pumped on two threads. `progress` gets fractions
/// 0 … 1 (once per frame, then 1 when the file is complete) on the picture pump's thread, which is the
/// caller's.
///
/// The file is written under a part name of its own beside `to` ("<to>.<random>.part") and moved to `to`
/// only once complete: a failed or cancelled export leaves an earlier file at `to` as it was and no partial
/// file. Without `numbered` the file replaces what is at `to`, and of two exports to one name at once the last
/// to finish stays; with it, the file never replaces another: where `to` is taken by then, it goes under the
/// first free `numbered(2)`, `numbered(3)`, …, so that both stay. Returns where the file went. Throws
/// `base::CancellationError` once `stop` is asked to stop; `QuarrowError::exportFailed` naming the cause when reading,
/// compositing, encoding or writing fails (a full disk among them); the media layer's `MediaError` unchanged when the
/// file cannot be created (a folder that is missing or refuses writing); `base::AnotherFileError` unchanged where a
/// source's file holds another recording, found when it is opened, while it is read or once every frame is
/// (`media::Composition::admitSources`): nothing is written then.
std::filesystem::path exportComposition(const Input& input, const ExportPreset& preset, const std::filesystem::path& to,
                                        const std::function<void(double)>& progress = {}, std::stop_token stop = {},
                                        const base::NumberedName& numbered = {});

/// The encoder settings of an export of pictures `renderSize` large, one every `frameDuration`, with or
/// without sound.
media::Writer::Settings writerSettings(const ExportPreset& preset, media::Size renderSize,
                                       media::MediaTime frameDuration, bool withSound);

/// The text of a failure for the user: nothing for no error, else the error's message, followed by the
/// message of the error nested in it, in parentheses, when there is one; nothing for an error that
/// carries no text.
std::optional<std::string> describe(const std::exception_ptr& error);

}  // namespace quarrow::Exporter
