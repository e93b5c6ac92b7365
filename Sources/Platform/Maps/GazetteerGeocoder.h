#pragma once

#include "Platform/Maps/Gazetteer.h"
#include "Platform/Maps/PlaceGeocoder.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

namespace quarrow::maps {

/// Place names without a map service: the populated place of the GeoNames gazetteer nearest to the point,
/// named as a map service names a town ("Moab, UT" in the United States, the region's name elsewhere), with
/// the country's English name and the time zone of that place. A point with no place within `kReach` has no
/// answer.
///
/// The table is read from its file on the first look-up, on the caller's worker, and kept for the object's
/// life; a file that can't be read makes that and every later look-up throw its error. Thread-safe.
class GazetteerGeocoder final : public PlaceGeocoder {
public:
    /// How far a place may lie from the point and still name it: far enough for a ride in open country to be
    /// named after its town, near enough that open sea names no coast.
    static constexpr double kReach = 50'000;  // metres

    explicit GazetteerGeocoder(std::filesystem::path file);

    /// The place table the program ships with: `<prefix>/share/olvara/places.gazetteer` beside the installed
    /// program's `<prefix>/bin`, else the one in the source tree the program was built from.
    static std::filesystem::path shippedFile();

    std::vector<GeocodedPlace> reverseGeocode(double latitude, double longitude, std::stop_token stop) const override;

    /// The table, read on the first call. Throws what reading it threw.
    std::shared_ptr<const Gazetteer> gazetteer() const;

private:
    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const Gazetteer> table_;  // guarded by mutex_
    mutable std::exception_ptr failure_;              // guarded by mutex_
};

}  // namespace quarrow::maps
