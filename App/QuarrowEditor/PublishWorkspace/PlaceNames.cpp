/*
 * Turns coordinates into place names and stores them in posts. find() checks a coordinate, runs
 * the geocoder as a background task and reduces the first hit to a PlaceAnswer through
 * placeAnswer(). place() hands that answer on, while lookUpPlaces() chains up to two look-ups,
 * start then end, and writes the post once when both are settled. The geocoder belongs to
 * PlaceLookup, a part of the model, and can be exchanged between look-ups.
 */
#include "PublishWorkspace/PlaceNames.h"

#include "ApplicationModel/AppModel.h"
#include "Platform/Foundation/Cancellation.h"
#include "Platform/Maps/GazetteerGeocoder.h"
#include "PublishWorkspace/PostBinding.h"
#include "QuarrowKit/Core/Geo.h"
#include "Support/BackgroundTask.h"

#include <QChar>
#include <QPointer>
#include <QString>

#include <cmath>
#include <exception>

namespace quarrow::app {
namespace {

// A look-up's end: a place, none found, or stopped (quitting), which is told to nobody.
struct Found {
    // Empty with `stopped` false covers both a place not found and a failed service.
    std::optional<PlaceAnswer> answer;
    bool stopped = false;
};

std::string trimmedOfSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Digits of any script and other numbers ("½", "Ⅻ") alike: a place named so is a street address.
bool startsWithNumber(const std::string& text) {
    // Converted to whole code points because some digits lie outside the basic plane, where a
    // single QChar holds just half of a character.
    const auto codePoints = QString::fromStdString(text).toUcs4();
    return !codePoints.isEmpty() && QChar::isNumber(codePoints.front());
}

bool isPlaceOnEarth(RideFacts::Coordinate at) {
    return std::isfinite(at.lat) && std::isfinite(at.lon) && std::abs(at.lat) <= 90 && std::abs(at.lon) <= 180;
}

void find(const AppModel& model, RideFacts::Coordinate at, std::function<void(Found)> done) {
    // Here `done` runs before find() returns, unlike the other paths, where it follows the task.
    // Callers must be ready for both.
    if (!isPlaceOnEarth(at)) {
        done({});
        return;
    }
    // The geocoder is fetched here and held by the task as a shared pointer, so setGeocoder() can
    // replace it meanwhile without disturbing this look-up.
    startTask(
        WorkPool::longWork, &model,
        [geocoder = PlaceLookup::of(model).geocoder(), at](std::stop_token stop) -> std::optional<maps::GeocodedPlace> {
            std::vector<maps::GeocodedPlace> found;
            try {
                found = geocoder->reverseGeocode(at.lat, at.lon, stop);
            } catch (const base::CancellationError&) {
                // Passed on so that the task ends as cancelled; the handler below would otherwise
                // be able to turn a stop into a plain "nothing found".
                throw;
            } catch (const std::exception&) {
                return std::nullopt;  // the service failed: no answer, as when it finds nothing
            }
            if (found.empty()) return std::nullopt;
            return found.front();
        },
        [done = std::move(done)](TaskResult<std::optional<maps::GeocodedPlace>> result) {
            // Checked first, since a cancelled task has no value to read. The last branch takes
            // both a task that failed and one that succeeded without a place.
            if (result.cancelled()) {
                done({std::nullopt, true});
            } else if (result.ok() && result.value()) {
                done({placeAnswer(*result.value()), false});
            } else {
                done({});
            }
        });
}

}  // namespace

// The table is built on the first call and shared by later ones, so the reference stays valid for
// the rest of the program.
const std::map<std::string, std::string>& usStates() {
    static const std::map<std::string, std::string> states = {
        {"AL", "Alabama"},        {"AK", "Alaska"},         {"AZ", "Arizona"},
        {"AR", "Arkansas"},       {"CA", "California"},     {"CO", "Colorado"},
        {"CT", "Connecticut"},    {"DE", "Delaware"},       {"DC", "Washington, D.C."},
        {"FL", "Florida"},        {"GA", "Georgia"},        {"HI", "Hawaii"},
        {"ID", "Idaho"},          {"IL", "Illinois"},       {"IN", "Indiana"},
        {"IA", "Iowa"},           {"KS", "Kansas"},         {"KY", "Kentucky"},
        {"LA", "Louisiana"},      {"ME", "Maine"},          {"MD", "Maryland"},
        {"MA", "Massachusetts"},  {"MI", "Michigan"},       {"MN", "Minnesota"},
        {"MS", "Mississippi"},    {"MO", "Missouri"},       {"MT", "Montana"},
        {"NE", "Nebraska"},       {"NV", "Nevada"},         {"NH", "New Hampshire"},
        {"NJ", "New Jersey"},     {"NM", "New Mexico"},     {"NY", "New York"},
        {"NC", "North Carolina"}, {"ND", "North Dakota"},   {"OH", "Ohio"},
        {"OK", "Oklahoma"},       {"OR", "Oregon"},         {"PA", "Pennsylvania"},
        {"RI", "Rhode Island"},   {"SC", "South Carolina"}, {"SD", "South Dakota"},
        {"TN", "Tennessee"},      {"TX", "Texas"},          {"UT", "Utah"},
        {"VT", "Vermont"},        {"VA", "Virginia"},       {"WA", "Washington"},
        {"WV", "West Virginia"},  {"WI", "Wisconsin"},      {"WY", "Wyoming"},
    };
    return states;
}

std::optional<std::string> regionOf(const std::optional<std::string>& cityWithContext) {
    if (!cityWithContext) return std::nullopt;
    // The last comma counts: "Springfield, Greene County, MO" gives "MO" and then "Missouri",
    // while "Lyon, France" gives "France" unchanged. Text that ends in a comma gives an empty
    // region, not none.
    const auto comma = cityWithContext->rfind(',');
    if (comma == std::string::npos) return std::nullopt;
    std::string region = trimmedOfSpacesAndTabs(std::string_view(*cityWithContext).substr(comma + 1));
    if (const auto state = usStates().find(region); state != usStates().end()) return state->second;
    return region;
}

PlaceAnswer placeAnswer(const maps::GeocodedPlace& found) {
    PlaceAnswer answer;
    // Without address parts the town, region and country stay unset, and the town test below
    // cannot apply.
    if (found.parts) {
        answer.place.town = found.parts->cityName;
        answer.place.region = regionOf(found.parts->cityWithContext);
        answer.place.country = found.parts->regionName;
    }
    std::optional<std::string> name = found.name;
    if (name) {
        // "12 Main St" is an address by its number, and "Main St" is one when the short address
        // reads "Main St 12, Moab". The town test then drops a name such as "Moab" that would only
        // repeat the town.
        const bool isAddress =
            startsWithNumber(*name) || (found.shortAddress && found.shortAddress->starts_with(*name));
        const bool isTown = answer.place.town && *answer.place.town == *name;
        if (isAddress || isTown || name->empty()) name.reset();
    }
    answer.place.name = std::move(name);
    answer.timeZone = found.timeZone;
    return answer;
}

// The table is read by the first look-up, on its worker, not here on the GUI thread.
PlaceLookup::PlaceLookup(AppModel& model)
    : model_(model),
      geocoder_(std::make_shared<const maps::GazetteerGeocoder>(maps::GazetteerGeocoder::shippedFile())) {}

PlaceLookup::~PlaceLookup() = default;

void PlaceLookup::projectReplaced() {
    // A look-up under way stores its places only in a post the model still holds.
}

void PlaceLookup::projectMoved(const ProjectMove&) {}

PlaceLookup& PlaceLookup::of(const AppModel& model) { return model.part<PlaceLookup>(); }

void PlaceLookup::setGeocoder(std::shared_ptr<const maps::PlaceGeocoder> geocoder) {
    // `geocoder_` is never left null, because the task in find() calls it without a check.
    geocoder_ = geocoder ? std::move(geocoder) : std::make_shared<const maps::NoPlaceGeocoder>();
}

void place(const AppModel& model, RideFacts::Coordinate at, std::function<void(std::optional<PlaceAnswer>)> done) {
    find(model, at, [done = std::move(done)](Found found) { done(std::move(found.answer)); });
}

void lookUpPlaces(AppModel& model, const base::Uuid& postID, RideFacts::Coordinate start,
                  std::optional<RideFacts::Coordinate> end, std::function<void()> done) {
    // The pointer turns null when the model is destroyed, so each callback tests it before
    // touching the model.
    QPointer<AppModel> guard(&model);
    find(model, start, [guard, postID, start, end, done = std::move(done)](Found first) {
        if (!guard) return;
        if (!first.answer) {
            // A stopped look-up shows no toast, but `done` still runs.
            if (!first.stopped) guard->showToast(std::string(kPlaceLookupFailed));
            if (done) done();
            return;
        }
        // Holds copies of all it needs, because the end's look-up can finish after this callback
        // has returned. It also keeps its own `done`, so both ways out below report through it.
        auto store = [guard, postID, first = *first.answer, done](const std::optional<PlaceName>& endPlace) {
            if (!guard) return;
            // Start, end and time zone are written in one edit, so the post never holds the start
            // of one look-up without its end.
            editPost(*guard, postID, [&](PublishPost& post) {
                post.startPlace = first.place;
                post.endPlace = endPlace.value_or(first.place);  // the end's time zone is never used
                post.timeZone = first.timeZone;
            });
            if (done) done();
        };
        // Within 2 km the ride ends where it started: the service is asked once.
        if (!end || Geo::distance(start.lat, start.lon, end->lat, end->lon) <= 2000) {
            // With no end place, store() uses the start place for both. A ride without an end or
            // ending 1,800 m away comes here; one ending 2,500 m away goes on to the second
            // look-up.
            store(std::nullopt);
            return;
        }
        find(*guard, *end, [store = std::move(store)](Found last) {
            // An end that finds nothing, or is stopped, still stores the start's answer, with the
            // start place as the end and no toast.
            store(last.answer ? std::optional(last.answer->place) : std::nullopt);
        });
    });
}

}  // namespace quarrow::app
