#pragma once

#include "Platform/Foundation/Json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrow::base {

// Several writers share the files the program keeps beside a project (the preferences, the publish library,
// posts, engine readings): two windows, or an older and a newer version of the program. A writer knows the
// file as it read it, and what it wants it to say now; the file meanwhile may hold another writer's changes,
// and keys or entries a newer version wrote that this one does not read. So a write applies to the file as it
// stands only what this writer changed, field by field at every depth, and leaves everything else as it is.
// Where that cannot be done without losing what another writer wrote, the change is not made there, and the
// writer is told so that it can say it.

/// How the entries of a list are told apart. `list` is where the list lies: the object keys from the top,
/// joined by "/", with "*" for each list entry on the way ("bikes", "bikes/*/learned/rides"). Gives the
/// entry's identity, or none; an empty identity tells entries apart by their place alone (a reading's seconds).
/// A list whose entries, as the writer knew it and as it wants it, all have an identity is changed entry by
/// entry; so is a list of texts, each text its own identity; any other list is changed element by element
/// where it has one length as the writer knew it, as it wants it and as stored.
using EntryIdentity = std::function<std::optional<std::string>(std::string_view list, const Json& entry)>;

/// Entries that are objects are told apart by their member `key` (a text or a number), in every list.
EntryIdentity identityByMember(std::string key = "id");

/// Whether the objects at `place` (named as `EntryIdentity` names lists: "bikes/*/gearing/gears/*") change as one
/// value, as a gear's two tooth counts make one ratio: where the writer changed such an object, each member it
/// knew or writes takes the writer's value (one it removed goes), whatever another writer put there, so that the
/// object never ends up half one writer's and half the other's; members it never knew stay.
using WholeValues = std::function<bool(std::string_view place)>;

/// A place where a writer's change was not made, and why.
struct Refusal {
    enum class Reason {
        /// The file holds there a value of another kind than this writer knew and writes (a newer version's
        /// object where it writes a list): written over, what this version cannot read would be lost.
        otherForm,
        /// Another writer changed the list too, and the two changes cannot both be kept (lists of another
        /// length, or entries moved about): written over, the other writer's change would be undone.
        changedElsewhere,
        /// The writer changed an entry that another writer has removed since.
        removedElsewhere,
    };
    Reason reason = Reason::otherForm;
    /// Where, as `EntryIdentity` names lists: "bikes/*/learned", "hashtags".
    std::string place;

    friend bool operator==(const Refusal&, const Refusal&) = default;
};

/// What becomes of a stored value of another kind than the writer knew and writes: kept (the file), or
/// replaced by the writer's (what a window shows of its own changes, which stay there though the file cannot
/// take them).
enum class OtherForms { keep, replace };

/// A merged value and the places where the writer's change was not made (left as `current` held them).
struct Merged {
    Json value;
    std::vector<Refusal> refused;

    bool whole() const { return refused.empty(); }
};

/// `current` with what changed from `before` to `after` applied to it, at every depth:
/// - a value that `current` holds as `before` did takes the writer's whole;
/// - in objects, a key whose value changed takes its new value (objects on both sides are changed key by
///   key), a key the writer removed goes, a key it added comes; keys it left alone keep what `current` holds,
///   among them those it never knew;
/// - in lists told apart by `identity`, and in lists of texts, an entry the writer removed goes, one it added
///   comes after the entry that precedes it in `after` (else before the one that follows it, else at the
///   end), and one it changed is changed as an object is, matched by identity and, where several entries
///   share one, by what they hold and then by their order among those (an entry the writer left as it was
///   keeping its own, so that the first of two can go alone); entries it never knew stay where they are. An
///   entry `current` no longer holds (another writer removed it) stays removed, refused where the writer
///   changed it. A list of texts whose entries the writer moved about is refused where another writer
///   changed it too;
/// - any other list is changed element by element, each as a value, where `before`, `after` and `current`
///   have one length, and is otherwise refused where another writer changed it too;
/// - a value `current` holds as another kind than both `before` and `after` (numbers of every form are one
///   kind) is refused, or replaced with `OtherForms::replace`; any other value the writer changed takes its
///   new value whole.
/// - an object at a place `whole` names changes as one value (`WholeValues`).
/// `before` and `after` equal give `current` unchanged. A missing `before` (null) is a writer that knew
/// nothing: all of `after` is its change.
Merged applyChanges(Json current, const Json& before, const Json& after,
                    const EntryIdentity& identity = identityByMember(), OtherForms forms = OtherForms::keep,
                    const WholeValues& whole = {});

/// The record `T` as stored in `stored`, changed by `change`, written back into `stored` as `applyChanges`
/// does: what `T` does not read (a newer version's keys, at any depth) stays. Throws what `T::fromJson` throws.
template <json::Record T, class Change>
Merged changeRecord(const Json& stored, Change&& change, const EntryIdentity& identity = identityByMember()) {
    T record = T::fromJson(stored);
    const Json before = record.toJson();
    std::forward<Change>(change)(record);
    return applyChanges(stored, before, record.toJson(), identity);
}

}  // namespace quarrow::base
