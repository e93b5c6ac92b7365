/*
 * Collects timed track points from XML through handler callbacks, and separately shifts a list of
 * points onto a ride's clock. While parsing, a start tag opens a pending point, text is gathered
 * between tags, and end tags fill the point in or store it; sorting waits until the whole document
 * has been read. The conversion to telemetry takes the first and last points as the track's time
 * span, so it depends on that sorted order.
 */
#include "QuarrowKit/Telemetry/GPX.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Xml.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quarrow::GPX {
namespace {

// Compares only the end of the name, ignoring ASCII case, so a prefixed name such as "gps:Speed"
// matches too.
bool endsWithSpeed(std::string_view name) {
    constexpr std::string_view suffix = "speed";
    if (name.size() < suffix.size()) return false;
    const auto tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(),
                      [](char a, char b) { return base::asciiLowercase(a) == b; });
}

// Attribute values are read as written, without trimming: " 46.1" is not a number.
std::optional<double> number(std::optional<std::string_view> text) {
    return text ? base::parseNumber(*text) : std::nullopt;
}

// The track point being read.
struct PendingPoint {
    double lat = 0;
    double lon = 0;
    double ele = 0;
    std::optional<base::Date> date;
    std::optional<double> speed;
};

class Delegate : public base::XmlHandler {
public:
    std::vector<GPXPoint> points;

    void startElement(std::string_view name, const base::XmlAttributes& attributes) override {
        text_.clear();
        if (name != "trkpt" || attributes.empty()) return;
        const auto lat = number(attributes.value("lat"));
        // Returning without opening a point makes the end tags inside this element have no effect.
        if (!lat) return;
        const auto lon = number(attributes.value("lon"));
        if (!lon) return;
        current_ = PendingPoint{*lat, *lon, 0, std::nullopt, std::nullopt};
    }

    // A parser may deliver one element's text in several pieces, so they are joined until the next
    // tag clears them.
    void characters(std::string_view text) override { text_ += text; }

    void endElement(std::string_view name) override {
        // Elements at any depth within the point count, so a speed inside extensions is found. A
        // later element of the same kind replaces the earlier value, even when it cannot be read.
        if (current_) {
            const std::string_view value = base::trimmed(text_, base::Blanks::asciiWhiteSpace);
            if (name == "ele") {
                const auto ele = base::parseNumber(value);
                current_->ele = ele && !std::isnan(*ele) ? *ele : 0;
            } else if (name == "time") {
                current_->date = base::parseISO8601(value, base::Fraction::allowed);
            } else if (endsWithSpeed(name)) {
                const auto speed = base::parseNumber(value);
                current_->speed = speed && !std::isnan(*speed) ? speed : std::nullopt;
            } else if (name == "trkpt") {
                if (current_->date) {
                    points.push_back({*current_->date, current_->lat, current_->lon, current_->ele, current_->speed});
                }
                // Without the reset, elements after the point would still be applied to it.
                current_.reset();
            }
        }
        text_.clear();
    }

private:
    std::optional<PendingPoint> current_;
    std::string text_;
};

}  // namespace

std::vector<GPXPoint> parse(std::string_view data) {
    Delegate delegate;
    try {
        base::parseXml(data, delegate);
    } catch (const base::XmlError& error) {
        throw QuarrowError::invalidFile(std::nullopt, error.reasonFor("a GPX file"));
    } catch (const base::DataError& error) {
        throw QuarrowError::invalidFile(std::nullopt, error.what());
    }
    std::stable_sort(delegate.points.begin(), delegate.points.end(),
                     [](const GPXPoint& a, const GPXPoint& b) { return a.date < b.date; });
    // A member of a local object is not moved implicitly, so without `std::move` the list would be
    // copied.
    return std::move(delegate.points);
}

std::vector<GPXPoint> parse(const std::filesystem::path& url, std::stop_token stop) {
    return parse(std::string_view(base::readFile(url, {kMaxFileBytes, "a GPX track"}, std::move(stop))));
}

Telemetry telemetry(const std::vector<GPXPoint>& points, base::Date zeroDate, double duration, double offset,
                    bool autoTimezoneFix) {
    double working = offset;
    if (autoTimezoneFix && !points.empty()) {
        const double firstT = points.front().date - zeroDate;
        const double lastT = points.back().date - zeroDate;
        // Seconds shared by the shifted track and the video, which runs from 0 to `duration`; zero
        // or negative when they do not meet.
        const auto overlap = [&](double o) { return std::min(duration, o + lastT) - std::max(0.0, o + firstT); };
        if (!(overlap(offset) > 0)) {
            double best = 0;
            // With a duration of 600, an offset of 0 and a track from 7200 to 7500, k = -4 gives
            // the offset -7200 and covers 300 seconds. On a tie the lowest k stays. If all points
            // share one time, no shift covers anything and the given offset remains.
            for (int k = -28; k <= 28; ++k) {
                if (k == 0) continue;
                const double candidate = offset + 1800.0 * k;
                const double covered = overlap(candidate);
                if (covered > 0 && covered > best) {
                    best = covered;
                    working = candidate;
                }
            }
        }
    }

    Telemetry result;
    result.gps.reserve(points.size());
    for (const GPXPoint& point : points) {
        result.gps.push_back({working + (point.date - zeroDate), point.lat, point.lon, point.ele, point.speed,
                              std::nullopt, std::nullopt});
    }
    // Uses the shifted offset, so that `utcAtZero` plus a point's ride time still gives the
    // point's own date.
    result.utcAtZero = zeroDate - working;
    result.source = Telemetry::Source::gpx;
    return result;
}

}  // namespace quarrow::GPX
