#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::maps {

/// One populated place as a gazetteer file is written from: what the converter takes from its sources and
/// what tests make up.
struct GazetteerEntry {
    std::string name;
    std::string countryCode;  // ISO 3166-1 alpha-2: "SI"
    std::string countryName;  // "Slovenia"
    std::string regionCode;   // the first-level division's code within its country: "53", "FL"; may be empty
    std::string regionName;   // "Municipality of Kranjska Gora", "Florida"; may be empty
    std::string timeZone;     // an identifier of the time-zone database; empty when none is known
    double latitude = 0;      // degrees, kept to 1e-5 (a metre), as the gazetteer gives them
    double longitude = 0;

    bool operator==(const GazetteerEntry&) const = default;
};

/// The place a look-up finds. Its texts point into the gazetteer, which must outlive it.
struct GazetteerPlace {
    std::string_view name;
    std::string_view countryCode;
    std::string_view countryName;
    std::string_view regionCode;
    std::string_view regionName;
    std::string_view timeZone;
    double latitude = 0;
    double longitude = 0;
    double distance = 0;  // great-circle metres from the point looked up
};

/// A table of populated places with the nearest-place look-up over it, read from a file of our own format
/// (see Gazetteer.cpp) that the converter writes from the GeoNames gazetteer.
///
/// The places sit in cells of half a degree of latitude and longitude, so that a look-up measures only the
/// places of the cells its reach touches (a few hundred where places are densest) instead of all of them;
/// distances are compared as chords between unit vectors, which rank as great-circle distances do and need
/// no trigonometry per place.
///
/// Immutable once read: any number of threads may look up at once.
class Gazetteer {
public:
    /// The mean Earth radius in metres, the one the program's distances use.
    static constexpr double kEarthRadius = 6371008.8;
    /// The largest file read, seven times the shipped table of the world's towns (4.5 MB): a larger one is
    /// damaged, and would take seconds and hundreds of megabytes to read.
    static constexpr std::uint64_t kLargestFile = std::uint64_t{32} << 20;
    /// The most places a cell may hold, twelve times the shipped table's densest (335), so that a look-up
    /// measures a few tens of thousands at most however the file was damaged.
    static constexpr std::size_t kMostPlacesInACell = 4096;

    /// Reads a gazetteer file whole. Throws `base::FileError` when it can't be read or is larger than
    /// `kLargestFile`, `base::DataError` naming the file and the fault when it isn't a gazetteer of this format
    /// or is damaged (a count beyond its bytes, a record naming no text or a text from inside another, more
    /// than `kMostPlacesInACell` places in a cell, …).
    static Gazetteer read(const std::filesystem::path& file);

    /// Writes `entries` as a gazetteer file, in their order (the first of places at one spot is the one a
    /// look-up finds). Throws `base::DataError` for an entry the format can't hold (a coordinate off the
    /// Earth, a country code not of two letters, a text that isn't UTF-8 or holds a NUL, too many regions,
    /// time zones or places in one cell), `base::FileError` when the file can't be written.
    static void write(const std::filesystem::path& file, const std::vector<GazetteerEntry>& entries);

    Gazetteer(Gazetteer&&) noexcept;
    Gazetteer& operator=(Gazetteer&&) noexcept;
    ~Gazetteer();

    /// The place nearest to a latitude and longitude in degrees, when it lies within `reach` metres
    /// (great-circle; at most a quarter of the Earth's circumference). None for no place within reach or a
    /// latitude beyond the poles; longitudes beyond ±180 wrap around.
    std::optional<GazetteerPlace> nearest(double latitude, double longitude, double reach) const;

    std::size_t size() const { return places_.size(); }
    /// The bytes the table holds in memory.
    std::size_t memoryBytes() const;

private:
    struct Country {
        char code[2];
        std::uint32_t name;  // offsets into texts_
    };
    struct Region {
        std::uint16_t country;
        std::uint32_t code;
        std::uint32_t name;
    };
    struct Place {
        double x, y, z;                    // on the unit sphere
        std::int32_t latitude, longitude;  // in 1e-5 degrees
        std::uint32_t name;
        std::uint16_t region;
        std::uint16_t zone;  // kNoZone for none
    };

    Gazetteer() = default;
    std::string_view text(std::uint32_t offset) const;
    GazetteerPlace placeAt(const Place& place, double distance) const;

    std::string texts_;  // every text, each ended by a NUL
    std::vector<Country> countries_;
    std::vector<Region> regions_;
    std::vector<std::uint32_t> zones_;
    std::vector<Place> places_;             // by cell, in file order within a cell
    std::vector<std::uint32_t> cellStart_;  // the first place of each cell, and the end after the last
};

}  // namespace quarrow::maps
