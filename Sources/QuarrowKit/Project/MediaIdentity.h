#pragma once

#include "QuarrowKit/Project/MediaEntries.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace quarrow {

struct Activity;
class Photo;
class Ride;

// A project entry names its file by path, and cards repeat names: the facts an entry notes of its file (size,
// length, creation time, first GPS time) tell whether the file found there later is the one it was written for.
// The facts come from what loading read anyway (the container's header, the file's size, the telemetry), so
// checking reads nothing more. Any thread; plain functions.

/// The facts of `ride`'s chapters and its camera's first GPS time, noted in `entry`.
void noteFacts(RideEntry& entry, const Ride& ride);
/// A photo's size and capture time, noted in `entry`.
void noteFacts(PhotoEntry& entry, const Photo& photo);
/// An activity file's size and its recording's start, noted in `entry`.
void noteFacts(ActivityEntry& entry, const Activity& activity);

/// What the facts say of a file found for an entry. `another`: some fact the two both have differs in a way the
/// same recording cannot explain. `same`: the facts vouch for it (its size and length, or a photo's or activity's
/// size, are the entry's, and nothing differs). `unknown`: nothing to tell by (an entry of an earlier version, or
/// facts neither side has), which counts as the same where the file lies at the entry's place, as before.
enum class Identity { same, another, unknown };

/// Whether `ride` is the recording `entry` was written for. `chapters` pairs the ride's chapters with the entry's:
/// for each chapter of the ride, the index in `entry.paths` of the one it stands for, or none; without it, the
/// ride's chapters are the entry's in order. A recording cut short (a copy that broke off: the same creation time,
/// GPS start and length, fewer bytes and less of it held) is the same recording, as is one whose copy is whole
/// again; one whose chapters are all vouched for is `same` only when it has every chapter of the entry.
Identity identityOf(const RideEntry& entry, const Ride& ride,
                    const std::optional<std::vector<std::optional<std::size_t>>>& chapters = std::nullopt);
/// Whether `photo` is the photo `entry` was written for: another when each fact both have differs, as a viewer that
/// turns a picture rewrites its bytes and keeps its camera's time. A date the file system gave is no fact of it.
Identity identityOf(const PhotoEntry& entry, const Photo& photo);
/// Whether `activity` is the recording `entry` was written for: another when its size or its start differs.
Identity identityOf(const ActivityEntry& entry, const Activity& activity);

}  // namespace quarrow
