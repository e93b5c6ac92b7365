#pragma once

// Internal to Platform/Media.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quarrow::media::detail {

/// Tells from the bytes of an H.264 or HEVC picture, as MP4 and QuickTime store them (each NAL unit after
/// its length), whether any other picture may refer to it: a picture that none refers to can be left
/// undecoded when the one asked for comes after it. What cannot be read for sure counts as referred to.
class NalReferences {
public:
    /// For codec "h264" or "hevc" with its sample description's configuration record (avcC, hvcC); none
    /// for other codecs, streams in start-code form and records that cannot be read.
    static std::optional<NalReferences> of(std::string_view codec, std::span<const std::uint8_t> configuration);

    /// Whether the picture in `packet` is one that no other picture refers to: H.264 slices whose
    /// nal_ref_idc is 0; HEVC sub-layer non-reference slices of the highest temporal layer.
    bool unreferenced(std::span<const std::uint8_t> packet) const;

private:
    enum class Codec { h264, hevc };
    NalReferences(Codec codec, int lengthSize, int highestTemporalID)
        : codec_(codec), lengthSize_(lengthSize), highestTemporalID_(highestTemporalID) {}

    Codec codec_;
    int lengthSize_;         // bytes before each NAL unit stating its length: 1, 2 or 4
    int highestTemporalID_;  // HEVC: the stream's highest temporal sub-layer
};

}  // namespace quarrow::media::detail
