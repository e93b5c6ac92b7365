#pragma once

#include "Platform/Foundation/JsonFwd.h"

#include <optional>
#include <string>

namespace quarrow {

/// A chapter file's own compressed media, which no tool that keeps them changes (a clock fixed, a title written, a
/// remux, a copy cut short or made whole): for its picture, sound and telemetry tracks, the size of the first sample
/// and a digest of its first bytes, as "51234:9f86d081884c7d659a2feaa0c55ad015", and the sizes of its first samples
/// as the index lists them, their count and a digest, as "64:2c26b46b68ffc68ff99b453c1d304134". Two recordings that
/// both begin with a black frame and the same sound (or none) differ by the sizes of the pictures that follow. Each
/// is absent where the file has no such track or its first sample cannot be read; the sizes also in files of earlier
/// versions, which did not note them. A plain value.
struct MediaFingerprint {
    std::optional<std::string> picture;
    std::optional<std::string> sound;
    std::optional<std::string> telemetry;
    std::optional<std::string> pictureSizes = std::nullopt;
    std::optional<std::string> soundSizes = std::nullopt;
    std::optional<std::string> telemetrySizes = std::nullopt;

    /// What the media noted of a chapter say of the media found in a file.
    enum class Match {
        same,         ///< the chapter
        soundRemade,  ///< the chapter, its sound made anew (a filter in another program): picture and telemetry kept
        another,      ///< another recording
        unknown,      ///< nothing to tell by: either side lacks a picture
    };

    bool empty() const { return !picture && !sound && !telemetry; }
    /// Whether `found` is the chapter these media were noted of. Another where the picture, or a telemetry both
    /// have, differs, by its first sample or by the sizes that follow where both noted as many; a remux may drop a
    /// track, never change one. Another sound both have is the sound made anew only where the picture's sizes are
    /// noted on both sides and agree, so that a picture's first frame alone never vouches for it; else another.
    /// Unknown where either lacks a picture.
    Match compare(const MediaFingerprint& found) const;

    static MediaFingerprint fromJson(const base::Json& object);
    base::Json toJson() const;

    bool operator==(const MediaFingerprint&) const = default;
};

}  // namespace quarrow
