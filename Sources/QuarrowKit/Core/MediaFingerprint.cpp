#include "QuarrowKit/Core/MediaFingerprint.h"

#include "QuarrowKit/Core/RecordFields.h"

#include <string_view>

namespace quarrow {
namespace {

constexpr auto kFields = record::Fields<MediaFingerprint>()
                             .optional("picture", &MediaFingerprint::picture, record::lenient)
                             .optional("sound", &MediaFingerprint::sound, record::lenient)
                             .optional("telemetry", &MediaFingerprint::telemetry, record::lenient)
                             .optional("pictureSizes", &MediaFingerprint::pictureSizes, record::lenient)
                             .optional("soundSizes", &MediaFingerprint::soundSizes, record::lenient)
                             .optional("telemetrySizes", &MediaFingerprint::telemetrySizes, record::lenient);

/// Whether both are there and differ.
bool differ(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a && b && *a != *b; }

/// "64" of "64:2c26…".
std::string_view countOf(const std::string& sizes) { return std::string_view(sizes).substr(0, sizes.find(':')); }

/// Whether both noted the sizes of as many first samples, and those differ. A track shorter than what is noted of
/// it tells nothing by another count: a remux may drop its last sample.
bool sizesDiffer(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return differ(a, b) && countOf(*a) == countOf(*b);
}

}  // namespace

MediaFingerprint MediaFingerprint::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json MediaFingerprint::toJson() const { return kFields.write(*this); }

MediaFingerprint::Match MediaFingerprint::compare(const MediaFingerprint& found) const {
    if (!picture || !found.picture) return Match::unknown;
    if (*picture != *found.picture || sizesDiffer(pictureSizes, found.pictureSizes)) return Match::another;
    if (differ(telemetry, found.telemetry) || sizesDiffer(telemetrySizes, found.telemetrySizes)) return Match::another;
    if (!differ(sound, found.sound) && !sizesDiffer(soundSizes, found.soundSizes)) return Match::same;
    // Two recordings may begin on one black frame: only the pictures that follow vouch for the picture.
    const bool samePicture = pictureSizes && found.pictureSizes && *pictureSizes == *found.pictureSizes;
    return samePicture ? Match::soundRemade : Match::another;
}

}  // namespace quarrow
