#include "Platform/Maps/GazetteerGeocoder.h"

#include "Platform/Foundation/Cancellation.h"

#include <string>
#include <system_error>
#include <utility>

namespace quarrow::maps {
namespace {

// What a map service answers for a place of the gazetteer.
GeocodedPlace geocoded(const GazetteerPlace& place) {
    GeocodedPlace found;
    AddressParts parts;
    parts.cityName = std::string(place.name);
    // A town of the United States is named with its state's postal code, as map services do; elsewhere
    // with its region's name, when the gazetteer has one.
    const auto context = place.countryCode == "US" ? place.regionCode : place.regionName;
    if (!context.empty()) parts.cityWithContext = std::string(place.name) + ", " + std::string(context);
    if (!place.countryName.empty()) parts.regionName = std::string(place.countryName);
    found.parts = std::move(parts);
    if (!place.timeZone.empty()) found.timeZone = std::string(place.timeZone);
    return found;
}

}  // namespace

GazetteerGeocoder::GazetteerGeocoder(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path GazetteerGeocoder::shippedFile() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto installed = program.parent_path().parent_path() / "share" / "olvara" / "places.gazetteer";
        if (std::filesystem::is_regular_file(installed, error)) return installed;
    }
    // A program run from its build tree reads the table where the build found it.
    return OLVARA_SOURCE_PLACES_FILE;
}

std::shared_ptr<const Gazetteer> GazetteerGeocoder::gazetteer() const {
    const std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    if (!table_) {
        try {
            table_ = std::make_shared<const Gazetteer>(Gazetteer::read(file_));
        } catch (...) {
            failure_ = std::current_exception();
            throw;
        }
    }
    return table_;
}

std::vector<GeocodedPlace> GazetteerGeocoder::reverseGeocode(double latitude, double longitude,
                                                             std::stop_token stop) const {
    base::throwIfStopped(stop);
    const auto table = gazetteer();
    const auto place = table->nearest(latitude, longitude, kReach);
    if (!place) return {};
    return {geocoded(*place)};
}

}  // namespace quarrow::maps
