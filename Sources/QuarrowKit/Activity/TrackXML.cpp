/*
 * Turns a GPX or TCX document into an activity with one handler for both formats. The XML parser
 * drives Delegate: a start tag is classified and pushed on a path of open elements, text is
 * gathered, and the end tag interprets that text by its own tag and its parent's. At most one
 * point is open at a time, and it becomes a sample only when it closes with a readable time. The
 * collected samples, laps and names then go to Activity::build.
 */
#include "QuarrowKit/Activity/TrackXML.h"

#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/Xml.h"
#include "QuarrowKit/Core/QuarrowError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace quarrow::TrackXML {
namespace {

// Stands for a number that is missing or cannot be parsed. A point with such a coordinate is still
// collected here as long as it has a time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The local names the reader reacts to; every other element is `other`.
enum class Tag : std::uint8_t {
    other,
    activity,
    altitudemeters,
    atemp,
    cad,
    cadence,
    creator,
    distancemeters,
    ele,
    gpx,
    heartrate,
    heartratebpm,
    hr,
    lap,
    latitudedegrees,
    longitudedegrees,
    metadata,
    name,
    power,
    powerinwatts,
    rtept,
    runcadence,
    speed,
    temp,
    temperature,
    time,
    trackpoint,
    trk,
    trkpt,
    type,
    value,
    watts,
    wtemp,
};

// Sorted by name, for a binary search.
constexpr std::array<std::pair<std::string_view, Tag>, 32> kTags = {{
    {"activity", Tag::activity},
    {"altitudemeters", Tag::altitudemeters},
    {"atemp", Tag::atemp},
    {"cad", Tag::cad},
    {"cadence", Tag::cadence},
    {"creator", Tag::creator},
    {"distancemeters", Tag::distancemeters},
    {"ele", Tag::ele},
    {"gpx", Tag::gpx},
    {"heartrate", Tag::heartrate},
    {"heartratebpm", Tag::heartratebpm},
    {"hr", Tag::hr},
    {"lap", Tag::lap},
    {"latitudedegrees", Tag::latitudedegrees},
    {"longitudedegrees", Tag::longitudedegrees},
    {"metadata", Tag::metadata},
    {"name", Tag::name},
    {"power", Tag::power},
    {"powerinwatts", Tag::powerinwatts},
    {"rtept", Tag::rtept},
    {"runcadence", Tag::runcadence},
    {"speed", Tag::speed},
    {"temp", Tag::temp},
    {"temperature", Tag::temperature},
    {"time", Tag::time},
    {"trackpoint", Tag::trackpoint},
    {"trk", Tag::trk},
    {"trkpt", Tag::trkpt},
    {"type", Tag::type},
    {"value", Tag::value},
    {"watts", Tag::watts},
    {"wtemp", Tag::wtemp},
}};

// The element's name after its last ":" (trailing ones dropped), in lower case.
Tag classify(std::string_view name) {
    while (!name.empty() && name.back() == ':') name.remove_suffix(1);
    // Dropping the prefix makes the match independent of the namespace prefix a file chose:
    // "gpxtpx:hr" becomes "hr".
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    // The length of "longitudedegrees", the longest name in kTags. A longer table entry would
    // never match unless this grows with it.
    constexpr std::size_t kLongest = 16;
    if (name.empty() || name.size() > kLongest) return Tag::other;
    std::array<char, kLongest> lower{};
    for (std::size_t i = 0; i < name.size(); ++i) {
        lower[i] = base::asciiLowercase(name[i]);
    }
    const std::string_view key(lower.data(), name.size());
    // The search gives the first entry not less than the key, which may be a different name or the
    // end, hence the equality check after it.
    const auto found = std::lower_bound(kTags.begin(), kTags.end(), key,
                                        [](const auto& entry, std::string_view k) { return entry.first < k; });
    return found != kTags.end() && found->first == key ? found->second : Tag::other;
}

std::optional<base::Date> date(std::string_view text) { return base::parseISO8601(text, base::Fraction::allowed); }

double number(std::optional<std::string_view> text) {
    if (!text) return kNaN;
    return base::parseNumber(*text).value_or(kNaN);
}

std::optional<std::string> nonEmpty(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The metric an element inside a point sets, given its parent.
std::optional<ActivityMetric> metricOf(Tag tag, Tag parent) {
    switch (tag) {
    case Tag::ele:
    case Tag::altitudemeters:
        return ActivityMetric::altitude;
    case Tag::distancemeters:
        return ActivityMetric::distance;
    case Tag::hr:
    case Tag::heartrate:
        return ActivityMetric::heartRate;
    case Tag::value:
        // TCX wraps the heart rate in a nested Value element, and that name alone says nothing
        // about the metric, so the parent decides.
        if (parent == Tag::heartratebpm) return ActivityMetric::heartRate;
        return std::nullopt;
    case Tag::cad:
    case Tag::cadence:
    case Tag::runcadence:
        return ActivityMetric::cadence;
    case Tag::power:
    case Tag::watts:
    case Tag::powerinwatts:
        return ActivityMetric::power;
    case Tag::atemp:
    case Tag::temp:
    case Tag::temperature:
    case Tag::wtemp:
        return ActivityMetric::temperature;
    case Tag::speed:
        return ActivityMetric::speed;
    default:
        return std::nullopt;
    }
}

// Collects the points, laps and names of one document.
class Delegate final : public base::XmlHandler {
public:
    std::vector<Activity::Sample> samples;
    std::size_t untimed = 0;  // points without a time that can be read
    std::vector<base::Date> laps;
    std::optional<std::string> name;
    std::optional<std::string> device;
    std::optional<std::string> sport;

    void startElement(std::string_view element, const base::XmlAttributes& attributes) override {
        const Tag tag = classify(element);
        path_.push_back(tag);
        // Text is cleared at both start and end tags, so an element with children keeps only what
        // follows its last child, and indentation before a child never leaks into the child's
        // value.
        text_.clear();
        switch (tag) {
        case Tag::gpx:
            if (const auto creator = attributes.value("creator"); creator && !creator->empty()) {
                device = std::string(*creator);
            }
            break;
        case Tag::trkpt:
        case Tag::rtept:
            openPoint();
            // GPX puts the coordinates in attributes, while a TCX trackpoint gets them from child
            // elements handled in endElement.
            point_->lat = number(attributes.value("lat"));
            point_->lon = number(attributes.value("lon"));
            break;
        case Tag::trackpoint:
            openPoint();
            break;
        case Tag::lap:
            if (const auto start = attributes.value("StartTime")) {
                if (const auto when = date(*start)) laps.push_back(*when);
            }
            break;
        case Tag::activity:
            if (!sport) {
                if (const auto value = attributes.value("Sport")) sport = std::string(*value);
            }
            break;
        default:
            break;
        }
    }

    void characters(std::string_view piece) override {
        // Only the elements the reader knows use their text, so the rest is not gathered.
        if (!path_.empty() && path_.back() != Tag::other) text_ += piece;
    }

    void endElement(std::string_view element) override {
        // The tag classified at the start is reused from the path; the name is classified again
        // only if an end arrives with no element open.
        const Tag tag = path_.empty() ? classify(element) : path_.back();
        // The closing element is still on the path here, so its parent is the entry before the
        // last. It is popped only after the value has been used.
        const Tag parent = path_.size() >= 2 ? path_[path_.size() - 2] : Tag::other;
        const std::string_view value = base::trimmed(text_, base::Blanks::asciiWhiteSpace);
        // Names, types and creators count only while no point is open, and metrics only while one
        // is. The DistanceMeters total of a TCX lap, outside any trackpoint, is therefore ignored.
        if (!point_) {
            // The first non-empty name from the metadata or a track wins; an empty one leaves the
            // slot free for a later element.
            if (tag == Tag::name && (parent == Tag::trk || parent == Tag::metadata) && !name) {
                name = nonEmpty(value);
            } else if (tag == Tag::type && parent == Tag::trk && !sport) {
                sport = nonEmpty(value);
            } else if (tag == Tag::name && parent == Tag::creator) {
                device = nonEmpty(value);
            }
        } else if (tag == Tag::time) {
            // An unreadable time leaves no date, so the point is counted as untimed when it closes
            // unless a later time element in it can be read.
            pointDate_ = date(value);
        } else if (tag == Tag::latitudedegrees) {
            point_->lat = number(value);
        } else if (tag == Tag::longitudedegrees) {
            point_->lon = number(value);
        } else if (const auto metric = metricOf(tag, parent)) {
            point_->set(*metric, number(value));
        }
        // Closing a point settles it: with a time it is copied to samples, without one it only
        // raises the untimed count. The reset must follow in both cases, or later names and lap
        // totals would be treated as part of this point.
        if (tag == Tag::trkpt || tag == Tag::rtept || tag == Tag::trackpoint) {
            if (point_ && pointDate_) {
                point_->date = *pointDate_;
                samples.push_back(*point_);
            } else if (point_) {
                ++untimed;
            }
            point_.reset();
        }
        if (!path_.empty()) path_.pop_back();
        text_.clear();
    }

private:
    std::optional<Activity::Sample> point_;  // the point being read
    std::optional<base::Date> pointDate_;
    std::vector<Tag> path_;  // the open elements, outermost first
    std::string text_;       // the character data since the last tag

    // Opening a point while one is open drops the open one.
    void openPoint() {
        // The date is a placeholder until the point closes. Whether a real time was read is
        // tracked by pointDate_, which is cleared so that the previous point's time cannot carry
        // over.
        point_.emplace(base::Date{});
        pointDate_.reset();
    }
};

}  // namespace

std::optional<Activity> decode(std::string_view document, std::string name, PointTally* tally) {
    Delegate delegate;
    try {
        base::parseXml(document, delegate);
    } catch (const base::XmlError& error) {
        throw QuarrowError::invalidFile(std::nullopt, error.reasonFor("a GPX or TCX file"));
    } catch (const base::DataError& error) {
        throw QuarrowError::invalidFile(std::nullopt, error.what());
    }
    // Must come before the build call, which moves the samples away. The tally is thus filled even
    // when no activity results.
    if (tally) *tally = PointTally::of(delegate.samples, delegate.untimed);
    // A name found in the document takes precedence over the one passed in.
    return Activity::build(delegate.name.value_or(std::move(name)), std::move(delegate.samples), delegate.laps,
                           std::move(delegate.device), std::move(delegate.sport));
}

}  // namespace quarrow::TrackXML
