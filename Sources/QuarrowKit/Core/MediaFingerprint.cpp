#include "QuarrowKit/Core/MediaFingerprint.h"

#include "QuarrowKit/Core/RecordFields.h"

#include <utility>

namespace quarrow {
namespace {

constexpr auto kFields = record::Fields<MediaFingerprint>()
                             .optional("picture", &MediaFingerprint::picture, record::lenient)
                             .optional("sound", &MediaFingerprint::sound, record::lenient)
                             .optional("telemetry", &MediaFingerprint::telemetry, record::lenient);

}  // namespace

MediaFingerprint MediaFingerprint::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json MediaFingerprint::toJson() const { return kFields.write(*this); }

std::optional<bool> MediaFingerprint::matches(const MediaFingerprint& found) const {
    if (!picture || !found.picture) return std::nullopt;
    if (*picture != *found.picture) return false;
    for (const auto& [a, b] : {std::pair(&sound, &found.sound), std::pair(&telemetry, &found.telemetry)})
        if (*a && *b && **a != **b) return false;
    return true;
}

}  // namespace quarrow
