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
// whether the file found there later is the one it was written for. A file is known by its own compressed media (a
// fingerprint of a chapter's first picture, sound and telemetry samples, of a photo's compressed picture, of an
// activity's first points): equal is the same recording whatever a tool did to its metadata, name, size or length;
// different is another whatever its clocks, ids or names say. The metadata earlier versions noted (sizes, clocks, the
// camera's ids, photo dates) decides only where no fingerprint was noted, and a fact one side lacks, or that cannot
// tell (the creation time of a camera whose clock was never set), decides nothing. The facts come from what loading
// read anyway, so checking reads nothing more. Any thread; plain functions.

/// The facts of `ride`'s chapters, each with its own media, first GPS time and the camera's ids, noted in `entry`.
void noteFacts(RideEntry& entry, const Ride& ride);
/// A photo's picture, size, the camera's time as it wrote it (with its sub-seconds) and the picture's own id, noted
/// in `entry`.
void noteFacts(PhotoEntry& entry, const Photo& photo);
/// An activity's first points, its file's size, its recording's start and a FIT file's own id, noted in `entry`.
void noteFacts(ActivityEntry& entry, const Activity& activity);

/// `entry` without the facts of its file: what the rider made of it alone.
RideEntry withoutFacts(RideEntry entry);
PhotoEntry withoutFacts(PhotoEntry entry);
ActivityEntry withoutFacts(ActivityEntry entry);

/// What the facts say of a file found for an entry. `another`: a fact both have differs in a way the same
/// recording cannot explain. `same`: the facts vouch for it (the same file, a copy of it cut short or made whole
/// again, the same ids). `soundRemade`: the same recording whose sound was made anew (a filter in another program),
/// its picture and telemetry as they were: it keeps the entry's edits, but nothing made of its former sound is its
/// own. `doubt`: an entry of an earlier version noted facts that fit this file and another alike (ids a camera writes
/// into every recording, a copy of the same length made whole without a clock): the entry is kept and the file
/// comes in as itself, as for another, but neither is said to be another. `unknown`: nothing to tell by (an entry
/// that noted nothing, facts neither side has), which counts as the same where the file lies at the entry's place,
/// as before, and as nothing anywhere else.
enum class Identity { same, soundRemade, another, doubt, unknown };

/// Whether the facts vouch for the file: the same recording, its sound made anew or not. What takes an entry back
/// wherever the file lies.
constexpr bool vouched(Identity identity) { return identity == Identity::same || identity == Identity::soundRemade; }
/// Whether the file found at an entry's place does not take its edits: another, or in doubt.
constexpr bool keptFrom(Identity identity) { return identity == Identity::another || identity == Identity::doubt; }

/// Whether `ride` is the recording `entry` was written for. `chapters` pairs the ride's chapters with the entry's:
/// for each chapter of the ride, the index in `entry.paths` of the one it stands for, or none; without it, the
/// ride's chapters are the entry's in order. Each chapter is judged by its own media where the entry noted them
/// (`MediaFingerprint::compare`: a file whose first picture cannot be read tells nothing). Where it noted none, by
/// its metadata: a GPS time, a length or the camera's ids that differ tell another; ids that agree vouch only where
/// the size does too (some cameras write one set into every recording), and are doubt otherwise; a copy cut short
/// (fewer bytes, less of it held, as long as stated) or made whole again (more bytes where the entry noted its copy
/// cut short) is the same recording where a clock vouches for it (the GPS time of a chapter's first frame, a set
/// creation time), and in doubt without one. A creation time before 2000 or within the first day of a year (where a
/// camera whose clock was never set starts counting) vouches for nothing. One whose chapters are all vouched for
/// is `same` (`soundRemade` where a chapter's sound was made anew) only when it has every chapter of the entry.
Identity identityOf(const RideEntry& entry, const Ride& ride,
                    const std::optional<std::vector<std::optional<std::size_t>>>& chapters = std::nullopt);
/// Whether `photo` is the photo `entry` was written for: the same picture is, unless the camera's times differ by
/// more than a time zone's whole offset explains (other than whole hours, or other instants where both give their
/// offsets) and the picture's own ids do not both agree: equal pictures then are two alike. Another picture (or, where
/// both noted it, another layout of it) is another, unless the camera's time to the sub-second agrees (a viewer's
/// lossless turn or re-save), which tells nothing. Where the entry noted no picture, the picture's own id decides where
/// both have one; else it is another only where the camera's times, as it wrote them, differ, or an earlier version's
/// capture time cannot be the camera's in any time zone and the bytes differ.
Identity identityOf(const PhotoEntry& entry, const Photo& photo);
/// Whether `activity` is the recording `entry` was written for. Where the entry noted its points spread over the
/// recording, by those where the two overlap in time: the same where each lies within a few metres of where the
/// activity was then, and at least a few of them overlap (a re-save with fewer decimals, elevations mended, a crop at
/// either end keep it); another where one lies elsewhere or too few overlap. Else by its first points' times and
/// positions where the entry noted them. Else a FIT file's own id vouches where it agrees, a serial number or a start
/// that differs tells another; a tool that re-saves it changes its size and may write a new creation time, never its
/// start.
Identity identityOf(const ActivityEntry& entry, const Activity& activity);

/// Whether the chapter whose media are `found` is the one whose media an entry noted as `noted`: by the rule of
/// `identityOf`'s chapters (`MediaFingerprint::compare`): `same`, `soundRemade`, `another` or `unknown`.
Identity identityOf(const MediaFingerprint& noted, const MediaFingerprint& found);

/// What names the readings kept of `ride`: a digest of its chapters' own media, which a title or clock written, a
/// copy or a move keep (a remux that drops the telemetry track changes it: the reading is then found by its chapter
/// names, and told by `rideMedia`). None where a chapter's picture cannot be read.
std::optional<std::string> rideFingerprint(const Ride& ride);
/// The own media of each of `ride`'s chapters, which tell its readings whatever the files are called.
std::vector<MediaFingerprint> rideMedia(const Ride& ride);

/// What told `ride`'s recording from another of the same file names, sizes and length to earlier versions, which
/// named and matched its readings by it: its first chapter's creation time, the GPS time of its first frame and the
/// camera's ids, as a text ("created 2024-05-01T08:29:58Z, gps 2024-05-01T08:30:00Z, muid 733a…, gumi 5c15…");
/// none where the chapter has none of them.
std::optional<std::string> recordingKey(const Ride& ride);

/// Whether `found`, loaded at the place of what the project holds as `held`, is another recording, photo or
/// activity than it, or one the facts an entry of `held` notes cannot tell from another (`keptFrom`).
bool isAnother(const Ride& held, const Ride& found);
bool isAnother(const Photo& held, const Photo& found);
bool isAnother(const Activity& held, const Activity& found);
/// What the facts an entry of `held` notes say of `found`, loaded at its place: where `isAnother` does not tell
/// the same recording from the one whose sound was made anew (`Identity::soundRemade`), whose readings of the former
/// sound are none of its own.
Identity identityOf(const Ride& held, const Ride& found);
Identity identityOf(const Photo& held, const Photo& found);
Identity identityOf(const Activity& held, const Activity& found);

}  // namespace quarrow
