#pragma once

// A map service for tests: it answers each coordinate with the place scripted nearest to it (within 100 m),
// or with nothing, counts the requests, may fail or hold its answers until released.

#include "Platform/Maps/PlaceGeocoder.h"
#include "QuarrowKit/Core/Geo.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quarrow::app::testing {

class ScriptedGeocoder final : public maps::PlaceGeocoder {
public:
    struct Answer {
        double lat = 0;
        double lon = 0;
        maps::GeocodedPlace place;
    };

    explicit ScriptedGeocoder(std::vector<Answer> answers = {}, bool fails = false)
        : answers_(std::move(answers)), fails_(fails) {}

    std::vector<maps::GeocodedPlace> reverseGeocode(double latitude, double longitude, std::stop_token) const override {
        std::unique_lock lock(mutex_);
        asked_.emplace_back(latitude, longitude);
        released_.wait(lock, [&] { return !held_; });
        if (fails_) throw std::runtime_error("the map service is unreachable");
        for (const auto& answer : answers_) {
            if (Geo::distance(answer.lat, answer.lon, latitude, longitude) < 100) return {answer.place};
        }
        return {};
    }

    int requests() const {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(asked_.size());
    }
    std::vector<std::pair<double, double>> asked() const {
        const std::lock_guard lock(mutex_);
        return asked_;
    }
    void hold() {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

private:
    std::vector<Answer> answers_;
    bool fails_;
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    mutable std::vector<std::pair<double, double>> asked_;
    bool held_ = false;
};

/// A place as a map service names a trailhead in a town of a state.
inline maps::GeocodedPlace geocoded(std::string name, std::string town, std::string context, std::string country,
                                    std::optional<std::string> timeZone = "America/Denver") {
    maps::GeocodedPlace place;
    place.name = std::move(name);
    place.parts = maps::AddressParts{std::move(town), std::move(context), std::move(country)};
    place.timeZone = std::move(timeZone);
    return place;
}

}  // namespace quarrow::app::testing
