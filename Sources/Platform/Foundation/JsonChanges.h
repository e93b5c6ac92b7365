#pragma once

#include "Platform/Foundation/Json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow::base {

// Several writers share the files the program keeps beside a project (the preferences, the publish library,
// posts, engine readings): two windows, or an older and a newer version of the program. A writer knows the
// file as it read it, and what it wants it to say now; the file meanwhile may hold another writer's changes,
// and keys or entries a newer version wrote that this one does not read. So a write applies to the file as it
// stands only what this writer changed, field by field at every depth, and leaves everything else as it is.

/// How the entries of a list are told apart. `list` is where the list lies: the object keys from the top,
/// joined by "/", with "*" for each list entry on the way ("bikes", "bikes/*/learned/rides"). Gives the
/// entry's identity, or none. A list whose entries, as the writer knew it and as it wants it, all have an
/// identity is changed entry by entry; any other list (numbers, texts, entries that cannot be told apart) is
/// one value.
using EntryIdentity = std::function<std::optional<std::string>(std::string_view list, const Json& entry)>;

/// Entries that are objects are told apart by their member `key` (a text or a number), in every list.
EntryIdentity identityByMember(std::string key = "id");

/// `current` with what changed from `before` to `after` applied to it, at every depth:
/// - in objects, a key whose value changed takes its new value (objects on both sides are changed key by
///   key), a key the writer removed goes, a key it added comes; keys it left alone keep what `current` holds,
///   among them those it never knew;
/// - in lists told apart by `identity`, an entry the writer removed goes, one it added comes after the entry
///   that precedes it in `after` (else before the one that follows it, else at the end), and one it changed
///   is changed as an object is, matched by identity and, where several entries share one, by their order
///   among those (an entry the writer left as it was keeping its own, so that the first of two can go
///   alone); entries it never knew stay where they are, and an entry `current` no longer holds (another
///   writer removed it) stays removed;
/// - any other value the writer changed takes its new value whole.
/// `before` and `after` equal give `current` unchanged. A missing `before` (null) is a writer that knew
/// nothing: all of `after` is its change.
Json applyChanges(Json current, const Json& before, const Json& after,
                  const EntryIdentity& identity = identityByMember());

/// The record `T` as stored in `stored`, changed by `change`, written back into `stored` as `applyChanges`
/// does: what `T` does not read (a newer version's keys, at any depth) stays. Throws what `T::fromJson` throws.
template <json::Record T, class Change>
Json changeRecord(const Json& stored, Change&& change, const EntryIdentity& identity = identityByMember()) {
    T record = T::fromJson(stored);
    const Json before = record.toJson();
    std::forward<Change>(change)(record);
    return applyChanges(stored, before, record.toJson(), identity);
}

}  // namespace quarrow::base
