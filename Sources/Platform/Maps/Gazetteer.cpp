#include "Platform/Maps/Gazetteer.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <tuple>
#include <utility>

// The file, all integers little-endian, laid out so that it is read in one pass with every count bounded by
// the bytes that hold it:
//
//   "OLVPLACE"  u32 version (1)
//   u32 countries  u32 regions  u32 zones  u32 places  u32 text bytes
//   texts       UTF-8, each ended by a NUL; the records below refer to a text by its offset here
//   countries   2 ASCII capitals (ISO 3166-1), u32 name
//   regions     u16 country, u32 code, u32 name           (one per country and first-level code, named or not)
//   zones       u32 identifier
//   places      i32 latitude, i32 longitude (1e-5 degrees), u32 name, u16 region, u16 zone (0xFFFF: none)
//
// Every offset starts a text. A file holds at most `Gazetteer::kLargestFile` bytes and a cell of the grid at most
// `Gazetteer::kMostPlacesInACell` places, so that a damaged one costs little to read and to look up in.
//
// Binary rather than text: it is read on every first look-up of a run, and 171 000 places read as numbers
// from text would take most of the time allowed for it, and twice the disk.

namespace quarrow::maps {
namespace {

constexpr std::string_view kMagic = "OLVPLACE";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 8 + 4 * 6;
constexpr std::size_t kCountryBytes = 2 + 4;
constexpr std::size_t kRegionBytes = 2 + 4 + 4;
constexpr std::size_t kZoneBytes = 4;
constexpr std::size_t kPlaceBytes = 4 + 4 + 4 + 2 + 2;
constexpr std::uint16_t kNoZone = 0xFFFF;

constexpr double kUnitsPerDegree = 1e5;
constexpr double kCellDegrees = 0.5;
constexpr int kRows = 360;
constexpr int kColumns = 720;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

int rowOf(double latitude) {
    return std::clamp(static_cast<int>(std::floor((latitude + 90) / kCellDegrees)), 0, kRows - 1);
}

// Any longitude, wrapped: 180° is the column of -180°.
int columnOf(double longitude) {
    const double wrapped = std::fmod(longitude + 180, 360.0);
    const int column = static_cast<int>(std::floor((wrapped < 0 ? wrapped + 360 : wrapped) / kCellDegrees));
    return column >= kColumns ? column - kColumns : column;
}

struct UnitVector {
    double x, y, z;
};

UnitVector unitVector(double latitude, double longitude) {
    const double phi = latitude * kRadiansPerDegree;
    const double lambda = longitude * kRadiansPerDegree;
    return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

// A chord of the unit sphere as the great-circle metres it spans.
double metresOfChord(double chord) { return 2 * Gazetteer::kEarthRadius * std::asin(std::min(1.0, chord / 2)); }

class Reader {
public:
    Reader(const std::filesystem::path& file, std::string_view bytes) : file_(file), bytes_(bytes) {}

    [[noreturn]] void fail(const std::string& fault) const {
        throw base::DataError("The place table " + file_.string() + " is damaged: " + fault + ".");
    }
    // Takes `count` records of `size` bytes, failing unless the file holds them all.
    std::string_view take(std::uint64_t count, std::size_t size, const char* what) {
        const std::uint64_t bytes = count * size;  // counts are u32, sizes small: no overflow
        if (bytes > bytes_.size() - at_) fail(std::string("it ends inside its ") + what);
        const auto taken = bytes_.substr(at_, static_cast<std::size_t>(bytes));
        at_ += static_cast<std::size_t>(bytes);
        return taken;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    const std::filesystem::path& file_;
    std::string_view bytes_;
    std::size_t at_ = 0;
};

template <class T>
T little(std::string_view bytes, std::size_t at) {
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<T>(value);
}

template <class T>
void putLittle(std::string& out, T value) {
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// Texts stored once each, in the order first met.
class TextPool {
public:
    std::uint32_t add(const std::string& text, const char* what) {
        // The text up to a NUL, which would end the message too.
        if (const auto nul = text.find('\0'); nul != std::string::npos || !base::isValidUtf8(text))
            throw base::DataError(std::string("The ") + what + " \"" + base::repairedUtf8(text.substr(0, nul)) +
                                  "\" can't be stored: it isn't UTF-8 text without NULs.");
        const auto [found, added] = offsets_.try_emplace(text, static_cast<std::uint32_t>(bytes_.size()));
        if (added) {
            if (bytes_.size() + text.size() + 1 > std::numeric_limits<std::uint32_t>::max())
                throw base::DataError("The place table's texts exceed 4 GB.");
            bytes_ += text;
            bytes_.push_back('\0');
        }
        return found->second;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::map<std::string, std::uint32_t, std::less<>> offsets_;
};

std::int32_t storedDegrees(double degrees, double limit, const GazetteerEntry& entry) {
    if (!std::isfinite(degrees) || std::abs(degrees) > limit)
        throw base::DataError("The place \"" + base::repairedUtf8(entry.name) + "\" lies off the Earth.");
    return base::clampedRound<std::int32_t>(degrees * kUnitsPerDegree);
}

}  // namespace

Gazetteer::Gazetteer(Gazetteer&&) noexcept = default;
Gazetteer& Gazetteer::operator=(Gazetteer&&) noexcept = default;
Gazetteer::~Gazetteer() = default;

Gazetteer Gazetteer::read(const std::filesystem::path& file) {
    const std::string bytes = base::readFile(file, {kLargestFile, "a place table"});
    if (!std::string_view(bytes).starts_with(kMagic))
        throw base::DataError("The file " + file.string() + " isn't a place table.");
    Reader reader(file, bytes);
    const auto header = reader.take(1, kHeaderBytes, "header");
    if (const auto version = little<std::uint32_t>(header, 8); version != kVersion)
        throw base::DataError("The place table " + file.string() + " is of version " + std::to_string(version) +
                              "; this program reads version " + std::to_string(kVersion) + ".");
    const auto countryCount = little<std::uint32_t>(header, 12);
    const auto regionCount = little<std::uint32_t>(header, 16);
    const auto zoneCount = little<std::uint32_t>(header, 20);
    const auto placeCount = little<std::uint32_t>(header, 24);
    const auto textBytes = little<std::uint32_t>(header, 28);

    Gazetteer table;
    table.texts_ = std::string(reader.take(textBytes, 1, "texts"));
    // A NUL at the end ends every text an offset may point into.
    if (!table.texts_.empty() && table.texts_.back() != '\0') reader.fail("its last text is not ended");
    if (!base::isValidUtf8(table.texts_)) reader.fail("its texts are not UTF-8");
    // Each text is whole UTF-8 ended by a NUL, so one read from where a text starts is UTF-8 too; one read
    // from inside another text may start inside a character.
    const auto textAt = [&](std::string_view record, std::size_t at) {
        const auto offset = little<std::uint32_t>(record, at);
        if (offset >= table.texts_.size()) reader.fail("a text lies beyond its texts");
        if (offset > 0 && table.texts_[offset - 1] != '\0') reader.fail("a record names a text from inside another");
        return offset;
    };

    if (regionCount > kNoZone || zoneCount > kNoZone) reader.fail("it counts more regions or zones than it can");
    const auto countries = reader.take(countryCount, kCountryBytes, "countries");
    table.countries_.reserve(countryCount);
    for (std::size_t at = 0; at < countries.size(); at += kCountryBytes) {
        const auto record = countries.substr(at, kCountryBytes);
        if (!std::all_of(record.begin(), record.begin() + 2, [](char c) { return c >= 'A' && c <= 'Z'; }))
            reader.fail("a country's code is not two capitals");
        table.countries_.push_back({{record[0], record[1]}, textAt(record, 2)});
    }
    const auto regions = reader.take(regionCount, kRegionBytes, "regions");
    table.regions_.reserve(regionCount);
    for (std::size_t at = 0; at < regions.size(); at += kRegionBytes) {
        const auto record = regions.substr(at, kRegionBytes);
        const auto country = little<std::uint16_t>(record, 0);
        if (country >= countryCount) reader.fail("a region belongs to no country of the table");
        table.regions_.push_back({country, textAt(record, 2), textAt(record, 6)});
    }
    const auto zones = reader.take(zoneCount, kZoneBytes, "time zones");
    table.zones_.reserve(zoneCount);
    for (std::size_t at = 0; at < zones.size(); at += kZoneBytes) table.zones_.push_back(textAt(zones, at));

    const auto places = reader.take(placeCount, kPlaceBytes, "places");
    if (!reader.atEnd()) reader.fail("bytes follow its last place");
    const auto latitudeOf = [&](std::size_t at) { return little<std::int32_t>(places, at) / kUnitsPerDegree; };
    const auto longitudeOf = [&](std::size_t at) { return little<std::int32_t>(places, at + 4) / kUnitsPerDegree; };
    const auto cellOf = [&](std::size_t at) {
        return static_cast<std::size_t>(rowOf(latitudeOf(at)) * kColumns + columnOf(longitudeOf(at)));
    };

    // Checked and counted by cell first, then placed by a counting sort, which keeps the file's order within
    // a cell.
    std::vector<std::uint32_t> cellStart(static_cast<std::size_t>(kRows) * kColumns + 1, 0);
    for (std::size_t at = 0; at < places.size(); at += kPlaceBytes) {
        if (std::abs(latitudeOf(at)) > 90 || std::abs(longitudeOf(at)) > 180) reader.fail("a place lies off the Earth");
        textAt(places, at + 8);
        if (little<std::uint16_t>(places, at + 12) >= regionCount)
            reader.fail("a place lies in no region of the table");
        if (const auto zone = little<std::uint16_t>(places, at + 14); zone != kNoZone && zone >= zoneCount)
            reader.fail("a place has no time zone of the table");
        if (++cellStart[cellOf(at) + 1] > kMostPlacesInACell)
            reader.fail("it has more than " + std::to_string(kMostPlacesInACell) + " places in one cell of its grid");
    }
    for (std::size_t cell = 1; cell < cellStart.size(); ++cell) cellStart[cell] += cellStart[cell - 1];
    table.places_.resize(placeCount);
    std::vector<std::uint32_t> next(cellStart.begin(), cellStart.end() - 1);
    for (std::size_t at = 0; at < places.size(); at += kPlaceBytes) {
        Place& place = table.places_[next[cellOf(at)]++];
        place.latitude = little<std::int32_t>(places, at);
        place.longitude = little<std::int32_t>(places, at + 4);
        place.name = little<std::uint32_t>(places, at + 8);
        place.region = little<std::uint16_t>(places, at + 12);
        place.zone = little<std::uint16_t>(places, at + 14);
        const auto unit = unitVector(latitudeOf(at), longitudeOf(at));
        place.x = unit.x;
        place.y = unit.y;
        place.z = unit.z;
    }
    table.cellStart_ = std::move(cellStart);
    return table;
}

void Gazetteer::write(const std::filesystem::path& file, const std::vector<GazetteerEntry>& entries) {
    TextPool texts;
    std::string countries, regions, zones, places;
    std::map<std::string, std::uint16_t, std::less<>> countryIndex;
    std::map<std::tuple<std::uint16_t, std::string>, std::uint16_t> regionIndex;
    std::map<std::string, std::uint16_t, std::less<>> zoneIndex;
    const auto overflow = [](const char* what) {
        throw base::DataError(std::string("The place table can't hold more than 65535 ") + what + ".");
    };
    std::vector<std::uint32_t> cellCounts(static_cast<std::size_t>(kRows) * kColumns, 0);
    for (const auto& entry : entries) {
        const auto& code = entry.countryCode;
        if (code.size() != 2 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            throw base::DataError("The place \"" + base::repairedUtf8(entry.name) + "\" has the country code \"" +
                                  base::repairedUtf8(code) + "\", not two capitals.");
        auto country = countryIndex.find(code);
        if (country == countryIndex.end()) {
            if (countryIndex.size() >= kNoZone) overflow("countries");
            country = countryIndex.emplace(code, static_cast<std::uint16_t>(countryIndex.size())).first;
            countries += code;
            putLittle(countries, texts.add(entry.countryName, "country name"));
        }
        auto region = regionIndex.find({country->second, entry.regionCode});
        if (region == regionIndex.end()) {
            if (regionIndex.size() >= kNoZone) overflow("regions");
            region = regionIndex
                         .emplace(std::tuple(country->second, entry.regionCode),
                                  static_cast<std::uint16_t>(regionIndex.size()))
                         .first;
            putLittle(regions, country->second);
            putLittle(regions, texts.add(entry.regionCode, "region code"));
            putLittle(regions, texts.add(entry.regionName, "region name"));
        }
        std::uint16_t zone = kNoZone;
        if (!entry.timeZone.empty()) {
            auto found = zoneIndex.find(entry.timeZone);
            if (found == zoneIndex.end()) {
                if (zoneIndex.size() >= kNoZone) overflow("time zones");
                found = zoneIndex.emplace(entry.timeZone, static_cast<std::uint16_t>(zoneIndex.size())).first;
                putLittle(zones, texts.add(entry.timeZone, "time zone"));
            }
            zone = found->second;
        }
        const std::int32_t latitude = storedDegrees(entry.latitude, 90, entry);
        const std::int32_t longitude = storedDegrees(entry.longitude, 180, entry);
        // Counted as the reader counts them, from the stored degrees.
        const auto cell = static_cast<std::size_t>(rowOf(latitude / kUnitsPerDegree) * kColumns +
                                                   columnOf(longitude / kUnitsPerDegree));
        if (++cellCounts[cell] > kMostPlacesInACell)
            throw base::DataError("The place table can't hold more than " + std::to_string(kMostPlacesInACell) +
                                  " places in one cell of its grid: \"" + base::repairedUtf8(entry.name) +
                                  "\" is one more.");
        putLittle(places, latitude);
        putLittle(places, longitude);
        putLittle(places, texts.add(entry.name, "place name"));
        putLittle(places, region->second);
        putLittle(places, zone);
    }

    std::string bytes(kMagic);
    putLittle(bytes, kVersion);
    putLittle(bytes, static_cast<std::uint32_t>(countryIndex.size()));
    putLittle(bytes, static_cast<std::uint32_t>(regionIndex.size()));
    putLittle(bytes, static_cast<std::uint32_t>(zoneIndex.size()));
    putLittle(bytes, static_cast<std::uint32_t>(entries.size()));
    putLittle(bytes, static_cast<std::uint32_t>(texts.bytes().size()));
    bytes += texts.bytes();
    bytes += countries;
    bytes += regions;
    bytes += zones;
    bytes += places;
    if (bytes.size() > kLargestFile)
        throw base::DataError("The place table would take " + base::sizeText(bytes.size()) + ", more than the " +
                              base::sizeText(kLargestFile) + " a table may.");
    base::writeFileAtomically(file, bytes);
}

std::optional<GazetteerPlace> Gazetteer::nearest(double latitude, double longitude, double reach) const {
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || !(reach >= 0))
        return std::nullopt;
    const double angle = std::min(reach / kEarthRadius, std::numbers::pi);  // radians
    // A hair wider than the reach, so that rounding never leaves out a place at its very edge.
    const double degrees = angle / kRadiansPerDegree + 1e-9;

    // The rows the reach touches; every column of them when it takes in a pole or its longitudes span the
    // world, else the columns of its widest longitude span, wrapping across the antimeridian.
    const int firstRow = rowOf(latitude - degrees);
    const int lastRow = rowOf(latitude + degrees);
    int firstColumn = 0;
    int columns = kColumns;
    const double cosLatitude = std::cos(latitude * kRadiansPerDegree);
    if (latitude + degrees < 90 && latitude - degrees > -90 && std::sin(angle) < cosLatitude) {
        const double span = std::asin(std::sin(angle) / cosLatitude) / kRadiansPerDegree + 1e-9;
        firstColumn = columnOf(longitude - span);
        const int lastColumn = columnOf(longitude + span);
        columns = std::min(kColumns, (lastColumn - firstColumn + kColumns) % kColumns + 1);
    }

    const auto point = unitVector(latitude, longitude);
    const double limit = 2 * std::sin(angle / 2);
    double bestSquare = limit * limit;
    const Place* best = nullptr;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int i = 0; i < columns; ++i) {
            const auto cell = static_cast<std::size_t>(row * kColumns + (firstColumn + i) % kColumns);
            for (auto at = cellStart_[cell]; at < cellStart_[cell + 1]; ++at) {
                const Place& place = places_[at];
                const double dx = place.x - point.x, dy = place.y - point.y, dz = place.z - point.z;
                const double square = dx * dx + dy * dy + dz * dz;
                // Strictly nearer, so that of places at one spot the first in the file is found.
                if (square < bestSquare || (!best && square == bestSquare)) {
                    bestSquare = square;
                    best = &place;
                }
            }
        }
    }
    if (!best) return std::nullopt;
    return placeAt(*best, metresOfChord(std::sqrt(bestSquare)));
}

std::size_t Gazetteer::memoryBytes() const {
    return texts_.capacity() + countries_.capacity() * sizeof(Country) + regions_.capacity() * sizeof(Region) +
           zones_.capacity() * sizeof(std::uint32_t) + places_.capacity() * sizeof(Place) +
           cellStart_.capacity() * sizeof(std::uint32_t);
}

std::string_view Gazetteer::text(std::uint32_t offset) const {
    // Every offset was checked to lie within the texts, which end with a NUL.
    return std::string_view(texts_.data() + offset);
}

GazetteerPlace Gazetteer::placeAt(const Place& place, double distance) const {
    const Region& region = regions_[place.region];
    const Country& country = countries_[region.country];
    GazetteerPlace found;
    found.name = text(place.name);
    found.countryCode = std::string_view(country.code, 2);
    found.countryName = text(country.name);
    found.regionCode = text(region.code);
    found.regionName = text(region.name);
    if (place.zone != kNoZone) found.timeZone = text(zones_[place.zone]);
    found.latitude = place.latitude / kUnitsPerDegree;
    found.longitude = place.longitude / kUnitsPerDegree;
    found.distance = distance;
    return found;
}

}  // namespace quarrow::maps
