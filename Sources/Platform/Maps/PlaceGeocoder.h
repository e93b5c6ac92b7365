#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quarrow::maps {

/// The parts of a place's address as a map service gives them; any of them may be missing.
struct AddressParts {
    std::optional<std::string> cityName;         // the town: "Moab"
    std::optional<std::string> cityWithContext;  // the town with its context after a comma: "Moab, UT"
    std::optional<std::string> regionName;       // the country or a like region: "United States"

    bool operator==(const AddressParts&) const = default;
};

/// One place a map service finds at a coordinate.
struct GeocodedPlace {
    std::optional<std::string> name;          // a named spot, a street address or a town, as the service names it
    std::optional<AddressParts> parts;        // none when the service gives no address parts
    std::optional<std::string> shortAddress;  // the one-line street address, when the place has an address
    std::optional<std::string> timeZone;      // an identifier of the system time-zone database

    bool operator==(const GeocodedPlace&) const = default;
};

/// Where place names come from: a map service that reverse-geocodes a coordinate, behind one call.
/// Implementations may be slow (a network request) and are called on a worker; they should give up when
/// `stop` is requested. Safe to call from any number of threads at once.
class PlaceGeocoder {
public:
    virtual ~PlaceGeocoder() = default;

    /// The places found at a latitude and longitude in degrees, the best first; empty when there is none
    /// (no place data, no network, stopped). May throw; a throw counts as no answer.
    virtual std::vector<GeocodedPlace> reverseGeocode(double latitude, double longitude,
                                                      std::stop_token stop) const = 0;
};

/// A map service that never finds a place, so that every look-up gives no answer.
class NoPlaceGeocoder final : public PlaceGeocoder {
public:
    std::vector<GeocodedPlace> reverseGeocode(double, double, std::stop_token) const override { return {}; }
};

}  // namespace quarrow::maps
