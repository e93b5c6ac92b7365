#include "Platform/Foundation/JsonChanges.h"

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

// Identities made unique by their order among the entries that share one, so that two entries a hand edit
// gave one id are still told apart. None for an entry without identity.
using Keys = std::vector<std::optional<std::string>>;

Keys keysOf(const Json& list, const std::string& place, const EntryIdentity& identity) {
    Keys keys;
    keys.reserve(list.size());
    std::map<std::string, std::size_t> seen;
    for (const auto& entry : list) {
        auto id = identity(place, entry);
        if (id) id = *id + '\x1f' + std::to_string(seen[*id]++);
        keys.push_back(std::move(id));
    }
    return keys;
}

// The identities of what a writer wants, made unique as `keysOf` makes those of what it knew: an entry that
// shares its id with others and that the writer left as it was keeps its own among them, so that removing
// the first of two entries of one id removes that one; the others take those left, in their order.
Keys keysAfter(const Json& before, const Keys& beforeKeys, const Json& after, const std::string& place,
               const EntryIdentity& identity) {
    std::vector<std::optional<std::string>> was;
    was.reserve(before.size());
    for (const auto& entry : before) was.push_back(identity(place, entry));
    std::vector<bool> taken(before.size(), false);
    Keys keys(after.size());
    const auto take = [&](std::size_t a, const std::string& id, bool equalOnly) {
        for (std::size_t b = 0; b < before.size(); ++b) {
            if (taken[b] || was[b] != id || (equalOnly && before[b] != after[a])) continue;
            taken[b] = true;
            keys[a] = beforeKeys[b];
            return;
        }
    };
    std::vector<std::optional<std::string>> ids;
    ids.reserve(after.size());
    for (const auto& entry : after) ids.push_back(identity(place, entry));
    for (std::size_t a = 0; a < after.size(); ++a)
        if (ids[a]) take(a, *ids[a], true);
    std::map<std::string, std::size_t> next;
    for (const auto& id : was)
        if (id) ++next[*id];
    for (std::size_t a = 0; a < after.size(); ++a) {
        if (!ids[a] || keys[a]) continue;
        take(a, *ids[a], false);
        if (!keys[a]) keys[a] = *ids[a] + '\x1f' + std::to_string(next[*ids[a]]++);
    }
    return keys;
}

bool allKnown(const Keys& keys) {
    for (const auto& key : keys)
        if (!key) return false;
    return true;
}

class Changes {
public:
    explicit Changes(const EntryIdentity& identity) : identity_(identity) {}

    Json value(Json current, const Json& before, const Json& after, const std::string& place) const {
        if (before == after) return current;
        if (after.is_object() && current.is_object() && (before.is_object() || before.is_null()))
            return object(std::move(current), before.is_object() ? before : Json::object(), after, place);
        if (after.is_array() && current.is_array() && (before.is_array() || before.is_null())) {
            if (auto changed = list(current, before.is_array() ? before : noEntries(), after, place))
                return std::move(*changed);
        }
        return after;
    }

private:
    Json object(Json current, const Json& before, const Json& after, const std::string& place) const {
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
        for (const auto& [key, was] : before.items())
            if (!after.contains(key)) current.erase(key);
        return current;
    }

    std::optional<Json> list(const Json& current, const Json& before, const Json& after,
                             const std::string& place) const {
        const std::string entries = within(place, "*");
        const Keys beforeKeys = keysOf(before, place, identity_);
        const Keys afterKeys = keysAfter(before, beforeKeys, after, place, identity_);
        if (!allKnown(beforeKeys) || !allKnown(afterKeys)) return std::nullopt;
        std::map<std::string, const Json*> was;
        std::map<std::string, const Json*> now;
        for (std::size_t i = 0; i < before.size(); ++i) was.emplace(*beforeKeys[i], &before[i]);
        for (std::size_t i = 0; i < after.size(); ++i) now.emplace(*afterKeys[i], &after[i]);

        // The entries as stored, less those the writer removed, each changed as the writer changed it.
        Json result = Json::array();
        Keys resultKeys;
        const Keys currentKeys = keysOf(current, place, identity_);
        for (std::size_t i = 0; i < current.size(); ++i) {
            const auto& key = currentKeys[i];
            const auto known = key ? was.find(*key) : was.end();
            const auto wanted = key ? now.find(*key) : now.end();
            if (known != was.end() && wanted == now.end()) continue;
            if (wanted != now.end()) {
                result.push_back(
                    value(current[i], known != was.end() ? *known->second : nothing(), *wanted->second, entries));
            } else {
                result.push_back(current[i]);
            }
            resultKeys.push_back(key);
        }

        // The entries the writer added, where they stand in `after`.
        const auto position = [&](const std::string& key) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < resultKeys.size(); ++i)
                if (resultKeys[i] == key) return i;
            return std::nullopt;
        };
        for (std::size_t i = 0; i < after.size(); ++i) {
            const std::string& key = *afterKeys[i];
            if (was.contains(key) || position(key)) continue;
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

Json applyChanges(Json current, const Json& before, const Json& after, const EntryIdentity& identity) {
    return Changes(identity).value(std::move(current), before, after, "");
}

}  // namespace quarrow::base
