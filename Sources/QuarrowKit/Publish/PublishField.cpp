/*
 * Builds the map of field names to texts that fills a template, and sorts the fields into menu
 * groups. `fieldValues` sets up a `FactFormatter` from the post, then passes the measured facts
 * through `textOf` with a test for whether to show the value and a function that writes it;
 * places, lists and plain strings are handled on their own. A missing piece ends as an empty
 * string, not as a missing key.
 */
#include "QuarrowKit/Publish/PublishField.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/LocaleSettings.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Core/TimeFormat.h"
#include "QuarrowKit/Publish/FactFormatter.h"
#include "QuarrowKit/Publish/PublishPost.h"
#include "QuarrowKit/Publish/RideFacts.h"
#include "QuarrowKit/Publish/VideoChapter.h"

#include <fmt/format.h>

#include <cstdint>
#include <functional>

namespace quarrow {
namespace {

// A fact's text when it is set and passes `shown`; empty otherwise.
std::string textOf(const std::optional<double>& fact, const std::function<bool(double)>& shown,
                   const std::function<std::string(double)>& written) {
    // `written` runs only on a value that passed `shown`, so it needs no case for a missing fact.
    return fact && shown(*fact) ? written(*fact) : std::string();
}

bool positive(double value) { return value > 0; }
// Tests the fact before unit conversion and rounding: a climb of 0.8 m is left out although it
// would round to "3 ft".
bool atLeastOne(double value) { return value >= 1; }
// For facts where zero or less can be a real reading, such as a temperature below freezing or a
// highest point below sea level.
bool always(double) { return true; }

// The returned function keeps only a view of `unit`, so the text must outlive it, as string
// literals do. `unit` brings its own leading space: 250.4 with " W" gives "250 W".
std::function<std::string(double)> roundedWith(std::string_view unit) {
    return [unit](double value) { return fmt::format("{}{}", base::clampedRound<std::int64_t>(value), unit); };
}

std::string linkLines(const std::vector<PublishLink>& links) {
    std::string text;
    for (const auto& link : links) {
        // Skipped before the separator is added, so a blank address leaves no empty line, and its
        // label is dropped with it.
        if (base::trimmingSpaces(link.url).empty()) continue;
        if (!text.empty()) text += '\n';
        text += link.label.empty() ? link.url : link.label + ": " + link.url;
    }
    return text;
}

}  // namespace

PublishFieldGroup group(PublishField field) {
    using enum PublishField;
    // Has no `default`, which lets a compiler warn when a new field is given no group.
    switch (field) {
    case place:
    case placeName:
    case endPlace:
    case region:
    case date:
    case time:
    case sport:
        return PublishFieldGroup::place;
    case distance:
    case movingTime:
    case rideTime:
    case topSpeed:
    case averageSpeed:
    case elevationGain:
    case descent:
    case highestPoint:
        return PublishFieldGroup::ride;
    case maxLean:
    case peakG:
    case avgPower:
    case maxPower:
    case avgHeartRate:
    case maxHeartRate:
    case avgCadence:
    case temperature:
        return PublishFieldGroup::rider;
    case videoLength:
    case clips:
    case camera:
    case music:
    case rideName:
    case project:
        return PublishFieldGroup::video;
    case chapters:
    case links:
    case hashtags:
        return PublishFieldGroup::lists;
    }
    return PublishFieldGroup::lists;
}

std::string token(PublishField field) { return "{" + std::string(base::storedText(field)) + "}"; }

// The chapter parameter cannot be called `chapters` as in the declaration: `using enum` in the
// body brings in an enumerator of that name, which may not redeclare a parameter.
std::map<std::string, std::string> fieldValues(const PublishPost& post, const RideFacts& facts,
                                               const std::optional<std::vector<VideoChapter>>& chapterList,
                                               std::string_view locale) {
    const std::string zone = post.timeZone && base::isKnownTimeZone(*post.timeZone) ? *post.timeZone : "";
    const FactFormatter format{post.units, std::string(locale), zone};
    const auto placeText = [&](const std::optional<PlaceName>& place) {
        return place ? place->fullText(post.placeDetail) : std::string();
    };
    // `format` is captured by reference, so these functions must not outlive this call; `member`
    // is copied because it ends when `bound` returns.
    const auto bound = [&format](std::string (FactFormatter::*member)(double) const) {
        return [&format, member](double value) { return (format.*member)(value); };
    };

    std::map<std::string, std::string> values;
    // Each enumerator needs a call below, as the map gets its keys nowhere else: a new field
    // without one would be absent instead of empty.
    const auto set = [&values](PublishField field, std::string text) {
        values[std::string(base::storedText(field))] = std::move(text);
    };
    using enum PublishField;
    set(place, placeText(post.startPlace));
    set(placeName, post.startPlace ? post.startPlace->shortText(post.placeDetail) : "");
    // Compared as finished text, so the detail matters: a ride between two Utah towns keeps its
    // end place at `town` but loses it at `region`, where both read "Utah".
    const std::string ending = placeText(post.endPlace);
    set(endPlace, ending == placeText(post.startPlace) ? "" : ending);
    set(region, post.placeDetail != PlaceDetail::none && post.startPlace ? post.startPlace->region.value_or("") : "");
    set(date, facts.date ? format.date(*facts.date) : "");
    set(time, facts.date ? format.time(*facts.date) : "");
    set(sport, std::string(base::trimmingSpaces(post.sport)));

    set(distance, textOf(facts.distance, positive, bound(&FactFormatter::distance)));
    set(movingTime, textOf(facts.movingTime, positive, bound(&FactFormatter::duration)));
    set(rideTime, textOf(facts.rideTime, positive, bound(&FactFormatter::duration)));
    set(topSpeed, textOf(facts.topSpeed, positive, bound(&FactFormatter::speed)));
    set(averageSpeed, textOf(facts.averageSpeed(), always, bound(&FactFormatter::speed)));
    set(elevationGain, textOf(facts.elevationGain, atLeastOne, bound(&FactFormatter::height)));
    set(descent, textOf(facts.elevationLoss, atLeastOne, bound(&FactFormatter::height)));
    set(highestPoint, textOf(facts.highestPoint, always, bound(&FactFormatter::height)));

    set(maxLean, textOf(facts.maxLean, atLeastOne, roundedWith("\u00b0")));
    set(peakG, textOf(facts.peakG, always, [](double g) { return base::formatted("%.1f g", g); }));
    set(avgPower, textOf(facts.avgPower, always, roundedWith(" W")));
    set(maxPower, textOf(facts.maxPower, always, roundedWith(" W")));
    set(avgHeartRate, textOf(facts.avgHeartRate, always, roundedWith(" bpm")));
    set(maxHeartRate, textOf(facts.maxHeartRate, always, roundedWith(" bpm")));
    set(avgCadence, textOf(facts.avgCadence, always, roundedWith(" rpm")));
    set(temperature, textOf(facts.temperature, always, bound(&FactFormatter::temperature)));

    set(videoLength, textOf(facts.videoLength, positive, [](double seconds) { return TimeFormat::clock(seconds); }));
    set(clips, facts.clips ? std::to_string(*facts.clips) : "");
    set(camera, facts.camera.value_or(""));
    set(music, facts.music.value_or(""));
    set(rideName, facts.rideName.value_or(""));
    set(project, facts.project.value_or(""));

    set(chapters, chapterList ? YouTubeChapters::text(*chapterList) : "");
    set(links, linkLines(post.links));
    set(hashtags, post.hashtagText());
    return values;
}

}  // namespace quarrow
