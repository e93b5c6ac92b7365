#pragma once

#include "Platform/Foundation/StoredEnum.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow {

struct PublishPost;
struct RideFacts;
struct VideoChapter;

/// The fields a post template refers to in braces ("{distance}"). The stored text (also the `id`) is the
/// case's name, matched exactly; the title is the label of the editor's insert menu. The case order is
/// `allCases`, the menu's order.
enum class PublishField {
    place,
    placeName,
    endPlace,
    region,
    date,
    time,
    sport,
    distance,
    movingTime,
    rideTime,
    topSpeed,
    averageSpeed,
    elevationGain,
    descent,
    highestPoint,
    maxLean,
    peakG,
    avgPower,
    maxPower,
    avgHeartRate,
    maxHeartRate,
    avgCadence,
    temperature,
    videoLength,
    clips,
    camera,
    music,
    rideName,
    project,
    chapters,
    links,
    hashtags,
};

inline constexpr std::size_t kPublishFieldCount = 32;

constexpr std::array<base::EnumCase<PublishField>, kPublishFieldCount> enumCases(PublishField) {
    return {{{PublishField::place, "place", "Place, with state"},
             {PublishField::placeName, "placeName", "Place"},
             {PublishField::endPlace, "endPlace", "Where it ends"},
             {PublishField::region, "region", "State"},
             {PublishField::date, "date", "Date"},
             {PublishField::time, "time", "Start time"},
             {PublishField::sport, "sport", "Sport"},
             {PublishField::distance, "distance", "Distance"},
             {PublishField::movingTime, "movingTime", "Moving time"},
             {PublishField::rideTime, "rideTime", "Ride time"},
             {PublishField::topSpeed, "topSpeed", "Top speed"},
             {PublishField::averageSpeed, "averageSpeed", "Average speed"},
             {PublishField::elevationGain, "elevationGain", "Climbing"},
             {PublishField::descent, "descent", "Descent"},
             {PublishField::highestPoint, "highestPoint", "Highest point"},
             {PublishField::maxLean, "maxLean", "Max lean"},
             {PublishField::peakG, "peakG", "Peak G-force"},
             {PublishField::avgPower, "avgPower", "Average power"},
             {PublishField::maxPower, "maxPower", "Max power"},
             {PublishField::avgHeartRate, "avgHeartRate", "Average heart rate"},
             {PublishField::maxHeartRate, "maxHeartRate", "Max heart rate"},
             {PublishField::avgCadence, "avgCadence", "Average cadence"},
             {PublishField::temperature, "temperature", "Temperature"},
             {PublishField::videoLength, "videoLength", "Video length"},
             {PublishField::clips, "clips", "Number of clips"},
             {PublishField::camera, "camera", "Camera"},
             {PublishField::music, "music", "Song"},
             {PublishField::rideName, "rideName", "Ride name"},
             {PublishField::project, "project", "Project name"},
             {PublishField::chapters, "chapters", "Chapters (YouTube)"},
             {PublishField::links, "links", "Links"},
             {PublishField::hashtags, "hashtags", "Hashtags"}}};
}

/// The insert menu's groups, in order; the stored text is the heading.
enum class PublishFieldGroup { place, ride, rider, video, lists };

constexpr std::array<base::EnumCase<PublishFieldGroup>, 5> enumCases(PublishFieldGroup) {
    return {{{PublishFieldGroup::place, "Place and time"},
             {PublishFieldGroup::ride, "Ride"},
             {PublishFieldGroup::rider, "Rider and bike"},
             {PublishFieldGroup::video, "Video"},
             {PublishFieldGroup::lists, "Lists"}}};
}

PublishFieldGroup group(PublishField field);
/// "{distance}".
std::string token(PublishField field);

/// The text of every field for a post: all 32 names, each with its text, empty where the fact, place,
/// chapter list or link is missing (which makes a template drop the piece holding it). Facts are written
/// by a `FactFormatter` in the post's units, `locale` (an ICU name, empty for the current one) and the
/// post's time zone, or the current one when the post names none the system knows. `chapters` is the list
/// of a YouTube post's timeline, none otherwise.
std::map<std::string, std::string> fieldValues(const PublishPost& post, const RideFacts& facts,
                                               const std::optional<std::vector<VideoChapter>>& chapters,
                                               std::string_view locale = {});

}  // namespace quarrow
