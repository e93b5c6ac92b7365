#include "Platform/Media/NalReferences.h"

namespace quarrow::media::detail {

std::optional<NalReferences> NalReferences::of(std::string_view codec, std::span<const std::uint8_t> configuration) {
    // Both records start with configuration version 1; start-code streams carry none.
    if (configuration.empty() || configuration[0] != 1) return std::nullopt;
    if (codec == "h264") {
        if (configuration.size() < 7) return std::nullopt;
        const int lengthSize = (configuration[4] & 3) + 1;
        if (lengthSize == 3) return std::nullopt;
        return NalReferences(Codec::h264, lengthSize, 0);
    }
    if (codec == "hevc") {
        if (configuration.size() < 23) return std::nullopt;
        const int lengthSize = (configuration[21] & 3) + 1;
        const int temporalLayers = (configuration[21] >> 3) & 7;
        // 0: the record does not say how many layers the stream has.
        if (lengthSize == 3 || temporalLayers == 0) return std::nullopt;
        return NalReferences(Codec::hevc, lengthSize, temporalLayers - 1);
    }
    return std::nullopt;
}

bool NalReferences::unreferenced(std::span<const std::uint8_t> packet) const {
    bool slices = false;
    std::size_t at = 0;
    while (at < packet.size()) {
        if (packet.size() - at < static_cast<std::size_t>(lengthSize_)) return false;
        std::size_t length = 0;
        for (int i = 0; i < lengthSize_; ++i) length = length << 8 | packet[at + static_cast<std::size_t>(i)];
        at += static_cast<std::size_t>(lengthSize_);
        if (length == 0 || length > packet.size() - at) return false;
        const std::uint8_t* unit = packet.data() + at;
        at += length;
        if (codec_ == Codec::h264) {
            const int type = unit[0] & 0x1f;
            if (type < 1 || type > 5) continue;  // not a slice
            if ((unit[0] >> 5 & 3) != 0) return false;
        } else {
            if (length < 2) return false;
            const int type = unit[0] >> 1 & 0x3f;
            if (type >= 32) continue;  // not a slice
            // Sub-layer non-reference pictures have the even types below 16; a lower layer's may still be
            // referred to by pictures of higher layers.
            const int temporalID = (unit[1] & 7) - 1;
            if (type > 14 || type % 2 != 0 || temporalID != highestTemporalID_) return false;
        }
        slices = true;
    }
    return slices;
}

}  // namespace quarrow::media::detail
