// Local times by the system's time-zone data (read through cctz). ICU carries rules of its own that only a
// new ICU brings up to date, and countries change their clocks every year: ICU is left to write the fields.
// A rule written in TZ itself ("JST-9") is read as the C library reads it.

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/LocaleSettings.h"
#include "Platform/Foundation/PosixTimeZone.h"
#include "Platform/Foundation/TimeZoneRules.h"

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

namespace quarrow::base {
namespace detail {

namespace {

// Zones newer than the time-zone data of systems still in use, and the zones that keep their clocks over a
// span. A system without the new name gets its clocks from these, never from a guess at the place's offset.
// Renamed zones stand in both ways: older data lacks the new name, newer data without its legacy links the
// old one, and stored projects may hold either. Old stand-ins that the place table once held in place of the
// new names (America/Denver, America/Punta_Arenas) are zones in their own right and need nothing here.
constexpr ZoneStandIn kStandIns[] = {
    // Until 30 November 2022 with Ojinaga, since then on US mountain time.
    {"America/Ciudad_Juarez", "America/Ojinaga", 1669788000},
    {"America/Ciudad_Juarez", "America/Denver"},
    // With Santiago until it went back to UTC-4 on 6 April 2025; UTC-3 all year since, as Punta Arenas.
    {"America/Coyhaique", "America/Santiago", 1743908400},
    {"America/Coyhaique", "America/Punta_Arenas"},
    {"Europe/Kyiv", "Europe/Kiev"},
    {"Europe/Kiev", "Europe/Kyiv"},
    {"America/Nuuk", "America/Godthab"},
    {"America/Godthab", "America/Nuuk"},
    {"Pacific/Kanton", "Pacific/Enderbury"},
    {"Pacific/Enderbury", "Pacific/Kanton"},
    {"Asia/Yangon", "Asia/Rangoon"},
    {"Asia/Rangoon", "Asia/Yangon"},
};

}  // namespace

std::span<const ZoneStandIn> zoneStandIns() { return kStandIns; }

std::optional<std::string> zoneForRules(std::string_view zone, Date date,
                                        const std::function<bool(std::string_view)>& systemKnows) {
    if (systemKnows(zone)) return std::string(zone);
    for (const auto& standIn : kStandIns) {
        if (standIn.zone != zone || !(date.secondsSince1970 < standIn.until)) continue;
        if (systemKnows(standIn.standIn)) return std::string(standIn.standIn);
        return std::nullopt;
    }
    return std::nullopt;
}

std::string systemTimeZone() {
    const auto named = [](std::string_view text) -> std::optional<std::string> {
        if (!text.empty() && text.front() == ':') text.remove_prefix(1);
        if (const auto at = text.rfind("zoneinfo/"); at != std::string_view::npos) text.remove_prefix(at + 9);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
        if (isKnownTimeZone(text)) return std::string(text);
        return std::nullopt;
    };
    if (const char* variable = std::getenv("TZ")) {
        if (*variable == '\0') return "UTC";  // what the C library makes of an empty TZ
        if (auto zone = named(variable)) return *zone;
        // The C library reads TZ as a rule when it names no file; a path outside the data is no rule.
        std::string_view text(variable);
        if (text.front() == ':') text.remove_prefix(1);
        if (PosixTimeZone::parse(text)) return std::string(text);
    }
    std::error_code error;
    const auto link = std::filesystem::read_symlink("/etc/localtime", error);
    if (!error) {
        if (auto zone = named(link.string())) return *zone;
    }
    std::ifstream file("/etc/timezone");
    std::string line;
    if (std::getline(file, line)) {
        if (auto zone = named(line)) return *zone;
    }
    return "UTC";
}

}  // namespace detail

namespace {

// Only names of the time-zone database reach cctz: it reads a name as a path under the data's folder, so
// "/dev/stdin" or "../../home" from a project file would have it open any file, and "localtime" means the
// computer's zone to it.
bool isZoneName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name == "localtime") return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (const char c : part) {
            const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                 c == '_' || c == '-' || c == '+' || c == '.';
            if (!allowed) return false;
        }
        start = end + 1;
    }
    return true;
}

// cctz keeps every zone it loaded, and every name it failed to, for the life of the program.
std::optional<cctz::time_zone> systemZone(std::string_view name) {
    if (!isZoneName(name)) return std::nullopt;
    cctz::time_zone zone;
    if (!cctz::load_time_zone(std::string(name), &zone)) return std::nullopt;
    return zone;
}

bool systemKnows(std::string_view name) { return systemZone(name).has_value(); }

// Whether `name` names a zone: one of the data, a stand-in the data has, or a rule as TZ writes it.
bool namesZone(std::string_view name) {
    return isKnownTimeZone(name) || detail::PosixTimeZone::parse(name).has_value();
}

struct CurrentZone {
    std::mutex mutex;
    std::optional<std::string> name;  // found on first use
};

CurrentZone& currentZone() {
    static CurrentZone zone;
    return zone;
}

// The rules of one zone: the system's data, or a rule as TZ writes it.
struct Rules {
    cctz::time_zone data = cctz::utc_time_zone();
    std::optional<detail::PosixTimeZone> written;

    // The clocks and their offset east of UTC at `seconds` since 1970.
    std::pair<cctz::civil_second, int> at(std::int64_t seconds) const {
        if (written) {
            const int offset = written->offsetAt(seconds);
            return {cctz::civil_second(1970, 1, 1, 0, 0, seconds + offset), offset};
        }
        const auto lookup = data.lookup(cctz::time_point<cctz::seconds>(cctz::seconds(seconds)));
        return {lookup.cs, lookup.offset};
    }

    // The instants at which clocks show `civil`, the earlier first: the same twice for a time shown once, and
    // for a time skipped the one read with the offset before the change.
    std::pair<std::int64_t, std::int64_t> instantsAt(const cctz::civil_second& civil) const {
        if (written) return written->instantsAt(civil - cctz::civil_second(1970, 1, 1, 0, 0, 0));
        const auto lookup = data.lookup(civil);
        const std::int64_t pre = lookup.pre.time_since_epoch().count();
        if (lookup.kind != cctz::time_zone::civil_lookup::REPEATED) return {pre, pre};
        return {pre, lookup.post.time_since_epoch().count()};
    }
};

// The rules that give `name`'s clocks at `date`; UTC's for a zone nobody knows. Valid until the thread's next
// call.
const Rules& rulesAt(std::string_view name, Date date) {
    // Lists write hundreds of dates in one zone: each thread keeps the last zone known by its name.
    thread_local std::string lastName;
    thread_local std::optional<Rules> last;
    if (last && name == lastName) return *last;
    if (auto zone = systemZone(name)) {
        lastName = name;
        last = Rules{*zone, std::nullopt};
        return *last;
    }
    thread_local Rules other;
    if (const auto ruled = detail::zoneForRules(name, date, systemKnows)) {
        other = Rules{systemZone(*ruled).value_or(cctz::utc_time_zone()), std::nullopt};
        return other;
    }
    if (auto written = detail::PosixTimeZone::parse(name)) {
        lastName = name;
        last = Rules{cctz::utc_time_zone(), std::move(written)};
        return *last;
    }
    other = Rules{};
    return other;
}

}  // namespace

std::string currentTimeZone() {
    auto& current = currentZone();
    const std::lock_guard lock(current.mutex);
    if (!current.name) current.name = detail::systemTimeZone();
    return *current.name;
}

void setCurrentTimeZone(std::string_view identifier) {
    std::string name = namesZone(identifier) ? std::string(identifier) : "UTC";
    auto& current = currentZone();
    const std::lock_guard lock(current.mutex);
    current.name = std::move(name);
}

bool isKnownTimeZone(std::string_view identifier) {
    if (systemKnows(identifier)) return true;
    for (const auto& standIn : detail::zoneStandIns())
        if (standIn.zone == identifier && systemKnows(standIn.standIn)) return true;
    return false;
}

LocalTime localTime(Date date, std::string_view timeZone) {
    const double seconds = std::floor(date.secondsSince1970);
    if (!std::isfinite(seconds) || std::abs(seconds) >= detail::kReachOfZones) {
        throw DataError(fmt::format("date {} has no local time", date.secondsSince1970));
    }
    const std::string zone = timeZone.empty() ? currentTimeZone() : std::string(timeZone);
    const auto [civil, offset] = rulesAt(zone, date).at(static_cast<std::int64_t>(seconds));
    return {LocalDateTime{civil.year(), static_cast<unsigned>(civil.month()), static_cast<unsigned>(civil.day()),
                          static_cast<unsigned>(civil.hour()), static_cast<unsigned>(civil.minute()),
                          static_cast<unsigned>(civil.second())},
            offset};
}

std::optional<Date> dateInTimeZone(const LocalDateTime& time, std::string_view timeZone,
                                   std::optional<int> repeatedOffset) {
    if (time.year < 1 || time.year > 9999) return std::nullopt;
    const std::string zone = timeZone.empty() ? currentTimeZone() : std::string(timeZone);
    if (!namesZone(zone)) return std::nullopt;
    const cctz::civil_second civil(time.year, time.month, time.day, time.hour, time.minute, time.second);
    const std::int64_t wall = civil - cctz::civil_second(1970, 1, 1, 0, 0, 0);
    const auto instant = [&](Date near) {
        const auto [earlier, later] = rulesAt(zone, near).instantsAt(civil);
        const bool takeEarlier = repeatedOffset && earlier != later && wall - earlier == *repeatedOffset;
        return Date{static_cast<double>(takeEarlier ? earlier : later)};
    };
    // A stand-in is chosen by the instant; the wall clock read as UTC finds one near it, whose instant then
    // decides (the two lie on either side of the date a stand-in changes only within hours of it).
    return instant(instant(dateAtOffset(time, 0)));
}

}  // namespace quarrow::base
