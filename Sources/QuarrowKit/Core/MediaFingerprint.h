#pragma once

#include "Platform/Foundation/JsonFwd.h"

#include <optional>
#include <string>

namespace quarrow {

/// A chapter file's own compressed media, which no tool that keeps them changes (a clock fixed, a title written, a
/// remux, a copy cut short or made whole): for its picture, sound and telemetry tracks, the size of the first sample
/// and a digest of its first bytes, as "51234:9f86d081884c7d659a2feaa0c55ad015". Two recordings that both begin
/// with a black frame still differ by their sound or telemetry. Each is absent where the file has no such track or
/// its first sample cannot be read. A plain value.
struct MediaFingerprint {
    std::optional<std::string> picture;
    std::optional<std::string> sound;
    std::optional<std::string> telemetry;

    bool empty() const { return !picture && !sound && !telemetry; }
    /// Whether `found` is the chapter these media were noted of: not where its picture, or a sound or telemetry
    /// both have, differs; yes where they agree; none where either lacks a picture to tell by. A remux may drop a
    /// track, never change one.
    std::optional<bool> matches(const MediaFingerprint& found) const;

    static MediaFingerprint fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const MediaFingerprint&) const = default;
};

}  // namespace quarrow
