#pragma once

#include "Platform/Media/VideoFrame.h"
#include "Support/Command.h"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::media::testing {

/// A clip or sound file made by the `ffmpeg` command (an encoder independent of the code under test), kept in
/// the build tree's fixture cache: made on first use by any test program, then handed out again. Read-only;
/// the cut and patched files derived from them are made once per program in a scratch folder.
/// Tests/Fixtures/README.md lists them and how each is made:
/// - "count-25.mp4", "count-2997.mov", "count-5994.mp4", "vfr.mp4", "faststart.mp4", and "rotated-90.mp4",
///   "rotated-180.mp4", "rotated-270.mp4" (shown turned clockwise): 128 × 64 clips whose every frame
///   shows its own index (see `shownIndex`);
/// - "truncated.mp4" (the first 60 % of "faststart.mp4"), "head-only.mp4" (the first 4 KiB of
///   "count-25.mp4", whose index is at the end), "cut-before-keyframe.mp4" ("faststart.mp4" broken off where
///   the keyframe of frame 72 starts), "zeroed-from-keyframe.mp4" (every byte from there on zero) and
///   "zeroed-keyframe.mp4" (only that keyframe's bytes zero);
/// - "tone.m4a", "tone.mp3", "tone.aac", "tone.wav", "tone.aiff", "tone.caf", "tone.flac": 1.5 s of
///   440 Hz left and 660 Hz right at 44.1 kHz; "sine-1000.m4a": 4 s of a mono 1 kHz sine at 48 kHz;
///   "protected.m4a": "tone.m4a" with its sample entry renamed as a copy-protected purchase's ("drms");
/// - "colour-709.mp4", "colour-601.mp4", "colour-709-full.mp4": one 16 × 16 picture of Y'CbCr
///   (100, 90, 170), stored losslessly and tagged with that matrix and range.
std::filesystem::path fixture(std::string_view name);

/// Makes several fixtures at once (each ffmpeg run spends most of its time starting).
void prepare(std::initializer_list<std::string_view> names);

/// The sound fixtures' extensions.
const std::vector<std::string>& toneExtensions();

/// The presentation times, in milliseconds, of the frames of "vfr.mp4".
std::vector<int> vfrFrameTimesMs();

/// The index that a frame of a generated clip shows: bit b of it lights columns 16b to 16b + 15 of the
/// top half of the stored 128 × 64 picture; the bottom half stays black. `rotation` is how the picture
/// was turned for display (clockwise). -1 when the frame does not show the pattern.
int shownIndex(const VideoFrame& frame, int rotation = 0);

/// The video packets of `file` as ffprobe lists them, each a map of the `entries` asked for ("pos,size,flags")
/// to their values.
std::vector<std::map<std::string, std::string>> videoPackets(const std::filesystem::path& file,
                                                             const std::string& entries);

using quarrow::testing::runCommand;

}  // namespace quarrow::media::testing
