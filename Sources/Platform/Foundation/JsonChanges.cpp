#include "Platform/Foundation/JsonChanges.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace quarrow::base {

namespace {

const Json& nothing() {
    static const Json null;
    return null;
}

const Json& noEntries() {
    static const Json empty = Json::array();
    return empty;
}

std::string within(const std::string& place, std::string_view key) {
    return place.empty() ? std::string(key) : place + "/" + std::string(key);
}

/// The kind of a value, numbers of every form being one.
int kindOf(const Json& value) {
    return value.is_number() ? static_cast<int>(Json::value_t::number_float) : static_cast<int>(value.type());
}

bool sameKind(const Json& a, const Json& b) { return kindOf(a) == kindOf(b); }

// Identities made unique by their order among the entries that share one, so that two entries a hand edit
// gave one id are still told apart. None for an entry without identity.
using Keys = std::vector<std::optional<std::string>>;

std::vector<std::optional<std::string>> idsOf(const Json& list, const std::string& place,
                                              const EntryIdentity& identity) {
    std::vector<std::optional<std::string>> ids;
    ids.reserve(list.size());
    for (const auto& entry : list) ids.push_back(identity(place, entry));
    return ids;
}

Keys keysOf(const Json& list, const std::string& place, const EntryIdentity& identity) {
    Keys keys;
    keys.reserve(list.size());
    std::map<std::string, std::size_t> seen;
    for (auto& id : idsOf(list, place, identity)) {
        if (id) id = *id + '\x1f' + std::to_string(seen[*id]++);
        keys.push_back(std::move(id));
    }
    return keys;
}

// How much of what `known` holds `entry` holds too: its members of equal value, or 1 for equal values.
std::size_t agreement(const Json& known, const Json& entry) {
    if (!known.is_object() || !entry.is_object()) return known == entry ? 1 : 0;
    std::size_t same = 0;
    for (const auto& [key, value] : known.items())
        if (const Json* held = json::member(entry, key); held && *held == value) ++same;
    return same;
}

// Whether `entry` holds what `known` held wherever both have a member: a key one of them lacks (a newer version's, or
// one the writer leaves out where it is empty) tells nothing.
bool holdsWhatItHeld(const Json& known, const Json& entry) {
    if (!known.is_object() || !entry.is_object()) return known == entry;
    for (const auto& [key, value] : known.items())
        if (const Json* held = json::member(entry, key); held && *held != value) return false;
    return true;
}

// The identities of the entries of `other` (what a writer wants, or what the file holds now) made unique as
// `keysOf` makes those of what the writer knew. Of entries sharing an id, one that holds what an entry the writer
// knew held takes that one's, so that removing the first of two entries of one id removes that one and a change
// goes into the entry it was made to whatever another writer removed meanwhile; then each other one takes the one
// left whose values it shares most (the file holds keys the writer does not read, and the writer may have changed
// the entry); then new ones. Entries told apart by their place alone (an empty identity) take those the writer
// knew in order. Of entries the writer knew that cannot be told apart (they hold the same, or share as much with it),
// an entry of `other` takes first the one of lowest `rank` (where given: one per entry of `before`), so that of two
// identical copies the one left is the one the writer changed rather than the one it kept or removed.
// `guessed`, where given, marks the entries of `other` that took an identity others share by what they share with it
// alone: changed since, they cannot be told for the one the writer knew.
Keys keysMatching(const Json& before, const Keys& beforeKeys, const Json& other, const std::string& place,
                  const EntryIdentity& identity, const std::vector<int>& rank = {},
                  std::vector<bool>* guessed = nullptr) {
    const auto was = idsOf(before, place, identity);
    std::map<std::string, std::vector<std::size_t>> known;  // by identity, in order
    for (std::size_t b = 0; b < before.size(); ++b)
        if (was[b]) known[*was[b]].push_back(b);
    std::map<std::string, std::vector<std::size_t>> preferred = known;  // by identity, lowest rank first
    if (!rank.empty())
        for (auto& [id, group] : preferred)
            std::stable_sort(group.begin(), group.end(),
                             [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
    std::vector<bool> taken(before.size(), false);
    Keys keys(other.size());
    const auto give = [&](std::size_t a, std::size_t b) {
        taken[b] = true;
        keys[a] = beforeKeys[b];
    };
    const auto ids = idsOf(other, place, identity);
    for (std::size_t a = 0; a < other.size(); ++a) {
        if (!ids[a] || ids[a]->empty()) continue;
        if (const auto group = preferred.find(*ids[a]); group != preferred.end()) {
            for (const std::size_t b : group->second) {
                if (taken[b] || before[b] != other[a]) continue;
                give(a, b);
                break;
            }
            if (keys[a]) continue;
            // Equal but for keys one of them lacks: still the entry it was.
            for (const std::size_t b : group->second) {
                if (taken[b] || !holdsWhatItHeld(before[b], other[a])) continue;
                give(a, b);
                break;
            }
        }
    }
    std::map<std::string, std::size_t> inOrder;  // the next of each identity told apart by place
    std::map<std::string, std::size_t> next;     // the number a new entry of each identity takes
    for (const auto& [id, group] : known) next[id] = group.size();
    for (std::size_t a = 0; a < other.size(); ++a) {
        if (!ids[a] || keys[a]) continue;
        if (const auto group = known.find(*ids[a]); group != known.end()) {
            if (ids[a]->empty()) {
                auto& at = inOrder[*ids[a]];
                while (at < group->second.size() && taken[group->second[at]]) ++at;
                if (at < group->second.size()) give(a, group->second[at]);
            } else {
                std::optional<std::size_t> best;
                std::size_t most = 0;
                // Of those that share as much, the one of lowest rank.
                for (const std::size_t b : preferred.at(*ids[a])) {
                    if (taken[b]) continue;
                    const std::size_t shared = agreement(before[b], other[a]);
                    if (best && shared <= most) continue;
                    best = b;
                    most = shared;
                }
                if (best) {
                    give(a, *best);
                    if (guessed && preferred.at(*ids[a]).size() > 1) (*guessed)[a] = true;
                }
            }
        }
        if (!keys[a]) keys[a] = *ids[a] + '\x1f' + std::to_string(next[*ids[a]]++);
    }
    return keys;
}

bool allKnown(const Keys& keys) {
    return std::all_of(keys.begin(), keys.end(), [](const auto& key) { return key.has_value(); });
}

bool allTexts(const Json& list) {
    return std::all_of(list.begin(), list.end(), [](const Json& entry) { return entry.is_string(); });
}

// Texts are their own identity.
const EntryIdentity& texts() {
    static const EntryIdentity identity = [](std::string_view, const Json& entry) -> std::optional<std::string> {
        if (entry.is_string()) return entry.get<std::string>();
        return std::nullopt;
    };
    return identity;
}

class Changes {
public:
    Changes(const EntryIdentity& identity, OtherForms forms, const WholeValues& whole)
        : identity_(identity), forms_(forms), whole_(whole) {}

    Json value(Json current, const Json& before, const Json& after, const std::string& place) {
        if (before == after) return current;
        // Nobody else changed it: the writer's value, whole.
        if (current == before || current.is_null()) return after;
        // What this writer neither knew nor writes (a newer version's form) is not written over.
        if (!sameKind(current, after) && (before.is_null() || !sameKind(current, before))) {
            if (forms_ == OtherForms::replace) return after;
            refuse(Refusal::Reason::otherForm, place);
            return current;
        }
        if (after.is_object() && current.is_object() && whole_ && whole_(place))
            return asOne(std::move(current), before.is_object() ? before : Json::object(), after);
        if (after.is_object() && current.is_object() && (before.is_object() || before.is_null()))
            return object(std::move(current), before.is_object() ? before : Json::object(), after, place);
        if (after.is_array() && current.is_array() && (before.is_array() || before.is_null()))
            return list(std::move(current), before.is_array() ? before : noEntries(), after, place);
        return after;
    }

    std::vector<Refusal> refused;

private:
    void refuse(Refusal::Reason reason, const std::string& place) { refused.push_back({reason, place}); }

    // The writer's members whole, those it never knew as they are.
    static Json asOne(Json current, const Json& before, const Json& after) {
        for (const auto& [key, now] : after.items()) current[key] = now;
        for (const auto& [key, was] : before.items())
            if (!after.contains(key)) current.erase(key);
        return current;
    }

    Json object(Json current, const Json& before, const Json& after, const std::string& place) {
        for (const auto& [key, now] : after.items()) {
            const Json* was = json::member(before, key);
            if (was && *was == now) continue;
            const auto found = current.find(key);
            if (found == current.end()) {
                current[key] = now;
            } else {
                *found = value(std::move(*found), was ? *was : nothing(), now, within(place, key));
            }
        }
        for (const auto& [key, was] : before.items()) {
            if (after.contains(key)) continue;
            const auto found = current.find(key);
            if (found == current.end()) continue;
            if (!found->is_null() && !sameKind(*found, was) && forms_ == OtherForms::keep) {
                refuse(Refusal::Reason::otherForm, within(place, key));
                continue;
            }
            current.erase(found);
        }
        return current;
    }

    Json list(Json current, const Json& before, const Json& after, const std::string& place) {
        if (auto changed = byEntry(current, before, after, place, identity_)) return std::move(*changed);
        if (allTexts(before) && allTexts(after) && allTexts(current)) {
            if (movedAbout(before, after, place)) {
                refuse(Refusal::Reason::changedElsewhere, place);
                return current;
            }
            if (auto changed = byEntry(current, before, after, place, texts())) return std::move(*changed);
        }
        if (before.size() == after.size() && after.size() == current.size()) {
            const std::string entries = within(place, "*");
            for (std::size_t i = 0; i < current.size(); ++i)
                current[i] = value(std::move(current[i]), before[i], after[i], entries);
            return current;
        }
        refuse(Refusal::Reason::changedElsewhere, place);
        return current;
    }

    // Whether the texts the writer kept stand in another order in `after` than in `before`: a change that adding
    // and removing texts cannot make.
    static bool movedAbout(const Json& before, const Json& after, const std::string& place) {
        const Keys beforeKeys = keysOf(before, place, texts());
        const Keys afterKeys = keysMatching(before, beforeKeys, after, place, texts());
        std::vector<std::string> order;
        for (const auto& key : afterKeys)
            if (std::find(beforeKeys.begin(), beforeKeys.end(), key) != beforeKeys.end()) order.push_back(*key);
        std::vector<std::string> was;
        for (const auto& key : beforeKeys)
            if (std::find(afterKeys.begin(), afterKeys.end(), key) != afterKeys.end()) was.push_back(*key);
        return order != was;
    }

    std::optional<Json> byEntry(const Json& current, const Json& before, const Json& after, const std::string& place,
                                const EntryIdentity& identity) {
        const std::string entries = within(place, "*");
        const Keys beforeKeys = keysOf(before, place, identity);
        const Keys afterKeys = keysMatching(before, beforeKeys, after, place, identity);
        if (!allKnown(beforeKeys) || !allKnown(afterKeys)) return std::nullopt;
        std::map<std::string, const Json*> was;
        std::map<std::string, const Json*> now;
        for (std::size_t i = 0; i < before.size(); ++i) was.emplace(*beforeKeys[i], &before[i]);
        for (std::size_t i = 0; i < after.size(); ++i) now.emplace(*afterKeys[i], &after[i]);

        // The entries as stored, less those the writer removed, each changed as the writer changed it. Of copies
        // that hold the same, those left take the writer's changes before its removals.
        std::vector<int> rank(before.size(), 2);
        for (std::size_t b = 0; b < before.size(); ++b)
            if (const auto wanted = now.find(*beforeKeys[b]); wanted != now.end())
                rank[b] = *wanted->second != before[b] ? 0 : 1;
        Json result = Json::array();
        Keys resultKeys;
        std::vector<bool> guessed(current.size(), false);
        const Keys currentKeys = keysMatching(before, beforeKeys, current, place, identity, rank, &guessed);
        for (std::size_t i = 0; i < current.size(); ++i) {
            const auto& key = currentKeys[i];
            const auto known = key ? was.find(*key) : was.end();
            const auto wanted = key ? now.find(*key) : now.end();
            if (known != was.end() && wanted == now.end()) continue;
            // Of copies another writer changed every one of, the writer's change would undo one of those changes.
            if (guessed[i] && known != was.end() && wanted != now.end() && *wanted->second != *known->second &&
                !holdsWhatItHeld(*known->second, current[i])) {
                refuse(Refusal::Reason::changedElsewhere, entries);
                result.push_back(current[i]);
                resultKeys.push_back(key);
                continue;
            }
            if (wanted != now.end()) {
                result.push_back(
                    value(current[i], known != was.end() ? *known->second : nothing(), *wanted->second, entries));
            } else {
                result.push_back(current[i]);
            }
            resultKeys.push_back(key);
        }

        // The entries the writer added, where they stand in `after`; one it changed that is gone stays gone.
        const auto position = [&](const std::string& key) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < resultKeys.size(); ++i)
                if (resultKeys[i] == key) return i;
            return std::nullopt;
        };
        for (std::size_t i = 0; i < after.size(); ++i) {
            const std::string& key = *afterKeys[i];
            if (position(key)) continue;
            if (const auto known = was.find(key); known != was.end()) {
                if (*known->second != after[i]) refuse(Refusal::Reason::removedElsewhere, entries);
                continue;
            }
            // After the entry before it, else before the entry after it, else at the end.
            std::optional<std::size_t> at;
            for (std::size_t k = i; !at && k-- > 0;)
                if (const auto there = position(*afterKeys[k])) at = *there + 1;
            for (std::size_t k = i + 1; !at && k < after.size(); ++k)
                if (const auto there = position(*afterKeys[k])) at = *there;
            const std::size_t place = at.value_or(result.size());
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(place), after[i]);
            resultKeys.insert(resultKeys.begin() + static_cast<std::ptrdiff_t>(place), key);
        }
        return result;
    }

    const EntryIdentity& identity_;
    OtherForms forms_;
    const WholeValues& whole_;
};

}  // namespace

EntryIdentity identityByMember(std::string key) {
    return [key = std::move(key)](std::string_view, const Json& entry) -> std::optional<std::string> {
        const Json* id = json::member(entry, key);
        if (!id) return std::nullopt;
        if (id->is_string()) return id->get<std::string>();
        if (id->is_number()) return id->dump();
        return std::nullopt;
    };
}

Merged applyChanges(Json current, const Json& before, const Json& after, const EntryIdentity& identity,
                    OtherForms forms, const WholeValues& whole) {
    Changes changes(identity, forms, whole);
    Json value = changes.value(std::move(current), before, after, "");
    return {std::move(value), std::move(changes.refused)};
}

}  // namespace quarrow::base
