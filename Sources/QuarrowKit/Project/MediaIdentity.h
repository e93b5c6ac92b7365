#pragma once

#include "QuarrowKit/Project/MediaEntries.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {

struct Activity;
class Photo;
class Ride;

// A project entry names its file by path, and cards repeat names: the facts an entry notes of its file tell
// whether the file found there later is the one it was written for. A file is another only where a fact that no
// copy, re-save, viewer or time zone changes differs; a fact one side lacks, or that cannot tell (the creation
// time of a camera whose clock was never set), decides nothing. The facts come from what loading read anyway
// (the container's header and user data, the file's size, the telemetry, EXIF, a FIT file's id), so checking
// reads nothing more. Any thread; plain functions.

/// The facts of `ride`'s chapters, each with its own first GPS time and the camera's ids, noted in `entry`.
void noteFacts(RideEntry& entry, const Ride& ride);
/// A photo's size, the camera's time as it wrote it and the picture's own id, noted in `entry`.
void noteFacts(PhotoEntry& entry, const Photo& photo);
/// An activity file's size, its recording's start and a FIT file's own id, noted in `entry`.
void noteFacts(ActivityEntry& entry, const Activity& activity);

/// `entry` without the facts of its file: what the rider made of it alone.
RideEntry withoutFacts(RideEntry entry);
PhotoEntry withoutFacts(PhotoEntry entry);
ActivityEntry withoutFacts(ActivityEntry entry);

/// What the facts say of a file found for an entry. `another`: a fact both have differs in a way the same
/// recording cannot explain. `same`: the facts vouch for it (the same file, a copy of it cut short or made whole
/// again, the same ids). `unknown`: nothing to tell by (an entry of an earlier version, facts neither side has),
/// which counts as the same where the file lies at the entry's place, as before, and as nothing anywhere else.
enum class Identity { same, another, unknown };

/// Whether `ride` is the recording `entry` was written for. `chapters` pairs the ride's chapters with the entry's:
/// for each chapter of the ride, the index in `entry.paths` of the one it stands for, or none; without it, the
/// ride's chapters are the entry's in order. The camera's ids decide where both have them, whatever the bytes. A
/// copy cut short (fewer bytes, less of it held, as long as stated) or made whole again (more bytes where the
/// entry noted its copy cut short) is the same recording where a clock vouches for it (the GPS time of a chapter's
/// first frame, a set creation time), and tells nothing without one. One whose chapters are all vouched for is
/// `same` only when it has every chapter of the entry.
Identity identityOf(const RideEntry& entry, const Ride& ride,
                    const std::optional<std::vector<std::optional<std::size_t>>>& chapters = std::nullopt);
/// Whether `photo` is the photo `entry` was written for: the picture's own id decides where both have one; else it
/// is another only where the camera's times, as it wrote them, differ. A viewer that turns it rewrites its bytes
/// and its modification date and keeps those.
Identity identityOf(const PhotoEntry& entry, const Photo& photo);
/// Whether `activity` is the recording `entry` was written for: a FIT file's own id decides where both have one;
/// else it is another only where its start differs. A tool that re-saves it changes its size, never its start.
Identity identityOf(const ActivityEntry& entry, const Activity& activity);

/// What tells `ride`'s recording from another of the same file names, sizes and length, for the readings kept of it:
/// its first chapter's creation time, the GPS time of its first frame and the camera's ids, as a text ("created
/// 2024-05-01T08:29:58Z, gps 2024-05-01T08:30:00Z, muid 733a…, gumi 5c15…"); none where the chapter has none of
/// them, as nothing can tell then.
std::optional<std::string> recordingKey(const Ride& ride);

/// Whether `found`, loaded at the place of what the project holds as `held`, is another recording, photo or
/// activity than it, by the facts an entry of `held` notes.
bool isAnother(const Ride& held, const Ride& found);
bool isAnother(const Photo& held, const Photo& found);
bool isAnother(const Activity& held, const Activity& found);

}  // namespace quarrow
