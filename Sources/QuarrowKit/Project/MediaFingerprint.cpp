/*
 * Turns a media fingerprint into JSON and back through one constexpr field table, so reading and
 * writing share the same keys.
 */
#include "QuarrowKit/Project/MediaFingerprint.h"

#include "QuarrowKit/Core/RecordFields.h"

namespace quarrow {
namespace {

// These keys are the stored format: rename one and values saved under the old key are no longer
// found.
constexpr auto kFields = record::Fields<MediaFingerprint>()
                             .optional("picture", &MediaFingerprint::picture, record::lenient)
                             .optional("sound", &MediaFingerprint::sound, record::lenient)
                             .optional("telemetry", &MediaFingerprint::telemetry, record::lenient);

}  // namespace

MediaFingerprint MediaFingerprint::fromJson(const base::Json& object) { return kFields.read(object); }

base::Json MediaFingerprint::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
