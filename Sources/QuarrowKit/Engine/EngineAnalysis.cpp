/*
 * Converts a stored engine reading to JSON and back, checks it, decides whether it belongs to a
 * ride and exports it as CSV. Tables of keys and members drive both directions, so `fromJson` and
 * `toJson` cannot disagree about a key. Text enters through `read` and `decoded`, which parse,
 * fill the fields and then check the lists against each other; `fromJson` alone skips that last
 * check. `encodedOver` uses the same conversions to work out what changed before merging into an
 * existing object. The CSV export and the gear queries share one rule for a line's gear number.
 */
#include "QuarrowKit/Engine/EngineAnalysis.h"

#include "Platform/Foundation/CheckedCast.h"
#include "Platform/Foundation/Errors.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonChanges.h"
#include "Platform/Foundation/NumberText.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Core/RecordFields.h"
#include "QuarrowKit/Engine/GearNumbering.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace quarrow {

namespace json = base::json;

// MARK: Nested records

namespace {

using Clip = EngineAnalysis::Clip;
using SpeedSource = EngineAnalysis::SpeedSource;
using SoundSecond = EngineAnalysis::SoundSecond;

constexpr auto kClipFields = record::Fields<Clip>()
                                 .required("names", &Clip::names)
                                 .required("bytes", &Clip::bytes)
                                 .required("duration", &Clip::duration)
                                 // Readings of earlier versions did not note it; a value that cannot be read tells
                                 // nothing, as then.
                                 .optional("recording", &Clip::recording, record::lenient)
                                 .optional("media", &Clip::media, record::lenient);
constexpr auto kSpeedSourceFields =
    record::Fields<SpeedSource>().required("activity", &SpeedSource::activity).required("offset", &SpeedSource::offset);
constexpr auto kSoundFields = record::Fields<SoundSecond>()
                                  .required("engine", &SoundSecond::engine)
                                  .required("speech", &SoundSecond::speech)
                                  .required("wind", &SoundSecond::wind)
                                  .required("top", &SoundSecond::top);
// Invariants across the keys are checked by `decoded`, once the whole reading is there.
constexpr auto kFields = record::Fields<EngineAnalysis>()
                             .required("version", &EngineAnalysis::version)
                             .required("analyzedAt", &EngineAnalysis::analyzedAt)
                             .required("profile", &EngineAnalysis::profile)
                             .defaulted("tuning", &EngineAnalysis::tuning)
                             .optional("clip", &EngineAnalysis::clip)
                             .required("duration", &EngineAnalysis::duration)
                             .required("rate", &EngineAnalysis::rate)
                             .required("rpm", &EngineAnalysis::rpm)
                             .required("confidence", &EngineAnalysis::confidence)
                             .required("source", &EngineAnalysis::source)
                             .required("line", &EngineAnalysis::line)
                             .defaulted("speed", &EngineAnalysis::speed)
                             .required("lines", &EngineAnalysis::lines)
                             .defaulted("gearPins", &EngineAnalysis::gearPins)
                             .optional("speedFrom", &EngineAnalysis::speedFrom)
                             .required("sounds", &EngineAnalysis::sounds);

}  // namespace

EngineAnalysis::Clip EngineAnalysis::Clip::of(const std::vector<std::filesystem::path>& urls, double duration) {
    // `recording` and `media` stay absent here; without them `matches` can only go by names and
    // duration.
    Clip clip{{}, 0, duration};
    for (const auto& url : urls) {
        clip.names.push_back(url.filename().string());
        std::error_code error;
        const auto size = std::filesystem::file_size(url, error);
        // The name is kept even when the size cannot be had, so `names` still has one entry per
        // chapter. On failure `file_size` returns the largest unsigned value, which must not reach
        // the sum.
        if (!error) clip.bytes += static_cast<std::int64_t>(size);
    }
    return clip;
}

EngineAnalysis::Clip EngineAnalysis::Clip::fromJson(const base::Json& object) { return kClipFields.read(object); }

base::Json EngineAnalysis::Clip::toJson() const { return kClipFields.write(*this); }

bool EngineAnalysis::SpeedSource::same(const std::optional<SpeedSource>& a, const std::optional<SpeedSource>& b) {
    // With either side absent the two are the same only if both are, so the dereferences below are
    // reached with two values.
    if (!a || !b) return !a && !b;
    // Offsets 1.20 and 1.24 count as the same, 1.20 and 1.27 do not. The relation does not chain:
    // 1.20 matches 1.24 and 1.24 matches 1.28, yet 1.20 does not match 1.28.
    return a->activity == b->activity && std::abs(a->offset - b->offset) < 0.05;
}

EngineAnalysis::SpeedSource EngineAnalysis::SpeedSource::fromJson(const base::Json& object) {
    return kSpeedSourceFields.read(object);
}

base::Json EngineAnalysis::SpeedSource::toJson() const { return kSpeedSourceFields.write(*this); }

EngineAnalysis::SoundSecond EngineAnalysis::SoundSecond::fromJson(const base::Json& object) {
    return kSoundFields.read(object);
}

base::Json EngineAnalysis::SoundSecond::toJson() const { return kSoundFields.write(*this); }

// MARK: JSON form

base::Json EngineAnalysis::toJson() const { return kFields.write(*this); }

// Lists of unequal length or indexes outside their lists pass here. Code that indexes one list by
// another's positions needs a reading from `decoded`.
EngineAnalysis EngineAnalysis::fromJson(const base::Json& object) { return kFields.read(object); }

std::string EngineAnalysis::encoded() const {
    return base::writeJson(toJson(), base::Layout::compact, base::Slashes::escaped);
}

// Works as a three-way merge: `was` is the stored object as this version understands it, `now` is
// this reading, and only the differences between them are applied to `stored`.
std::optional<std::string> EngineAnalysis::encodedOver(const base::Json& stored) const {
    // Second k of the sounds and gear k of the bike's gearing are told apart by their place; the rest by id.
    static const base::EntryIdentity entries = [byID = base::identityByMember()](std::string_view list,
                                                                                 const base::Json& entry) {
        return list == "sounds" || list == "profile/gearing/gears" ? std::optional<std::string>(std::string())
                                                                   : byID(list, entry);
    };
    // The same layout and slash escaping as `encoded`, so a file has one form whichever of the two
    // wrote it.
    const auto write = [](const base::Json& object) {
        return base::writeJson(object, base::Layout::compact, base::Slashes::escaped);
    };
    // A copy whose version may still be lowered. With `currentVersion` 1, a reading of version 2
    // stays 2 only where the stored object also says 2; over a stored 1 or no version it is
    // written as 1.
    base::Json now = toJson();
    const base::Json* storedVersion = json::member(stored, "version");
    // Compared as a double, so a fractional or very large version still compares; a missing
    // version or one that is not a number counts as not newer.
    const auto newer = [](const base::Json* version) {
        return version && version->is_number() && version->get<double>() > currentVersion;
    };
    // A newer version's reading read here holds only what this version reads: written where the file does not
    // hold that version's reading, it is this version's.
    if (version > currentVersion && !(storedVersion && *storedVersion == version)) now["version"] = currentVersion;
    // Anything but an object has no keys to preserve, so the reading is written whole.
    if (!stored.is_object()) return write(now);
    base::Json was;
    try {
        // The round trip drops the keys this version does not know. They are then in neither `was`
        // nor `now`, show up as no difference, and stay in `stored` untouched.
        was = fromJson(stored).toJson();
    } catch (const base::DataError&) {
        // The order matters: an unreadable object of a newer version must be left alone before the
        // fallback below replaces it.
        if (newer(storedVersion)) return std::nullopt;
        return write(now);  // damaged: nothing of it can be read back
    }
    // A value in another form than this version writes (a newer version's) is never written over.
    const base::Merged merged = base::applyChanges(stored, was, now, entries);
    if (!merged.whole()) return std::nullopt;
    return write(merged.value);
}

namespace {

/// The checks that keep a stored reading's frames and indexes inside their lists, so that no query,
/// chart or export reads out of range on a damaged or hand-edited file.
void requireConsistent(const EngineAnalysis& reading) {
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (!(reading.rate > 0)) {
        throw base::DataError(fmt::format("engine reading: the frame rate must be above 0, found {}", reading.rate));
    }
    const size_t frames = reading.rpm.size();
    const std::pair<const char*, const std::vector<int>*> perFrame[] = {
        {"confidence", &reading.confidence}, {"source", &reading.source}, {"line", &reading.line}};
    for (const auto& [key, list] : perFrame) {
        if (list->size() != frames) {
            throw base::DataError(
                fmt::format("engine reading: \"{}\" has {} entries but \"rpm\" has {}", key, list->size(), frames));
        }
    }
    // An empty list is valid and means that the reading has no road speed.
    if (!reading.speed.empty() && reading.speed.size() != frames) {
        throw base::DataError(
            fmt::format("engine reading: \"speed\" has {} entries but \"rpm\" has {}", reading.speed.size(), frames));
    }
    // Signed, so that comparing it with int indexes never turns a negative one into a large
    // unsigned number.
    const auto lineCount = static_cast<long long>(reading.lines.size());
    const std::string lines = (lineCount == 1 ? "there is " : "there are ") + countText(lineCount, "gear line");
    for (size_t i = 0; i < reading.line.size(); ++i) {
        const int index = reading.line[i];
        // With 3 lines the accepted values are -1, 0, 1 and 2; with no lines only -1 passes.
        if (index != -1 && (index < 0 || index >= lineCount)) {
            throw base::DataError(fmt::format("engine reading: frame {} lies on line {}, but {}", i, index, lines));
        }
    }
    // Charts and lanes label every gear up to the highest one, so a damaged number must not reach them.
    for (size_t i = 0; i < reading.lines.size(); ++i) {
        const auto& gear = reading.lines[i].gear;
        // A line without a number is valid; `gearOfLine` handles it.
        if (gear && (*gear < 1 || *gear > GearNumbering::mostGears)) {
            throw base::DataError(fmt::format("engine reading: gear line {} is numbered {}, outside 1 to {}", i, *gear,
                                              GearNumbering::mostGears));
        }
    }
    for (size_t i = 0; i < reading.gearPins.size(); ++i) {
        const auto& index = reading.gearPins[i].line;
        // A pin without a line has an empty optional, so -1 is refused here although a frame's
        // entry may hold it.
        if (index && (*index < 0 || *index >= lineCount)) {
            throw base::DataError(fmt::format("engine reading: gear pin {} names line {}, but {}", i, *index, lines));
        }
    }
}

}  // namespace

EngineAnalysis EngineAnalysis::decoded(std::string_view text) {
    const auto value = base::parseJson(text);
    if (!value.is_object()) json::fail("an engine reading object", value);
    auto reading = fromJson(value);
    requireConsistent(reading);
    return reading;
}

EngineAnalysis EngineAnalysis::read(const std::filesystem::path& file, std::stop_token stop) {
    return decoded(base::readFile(file, {kMaxFileBytes, "an engine reading"}, std::move(stop)));
}

// Tries the strongest evidence first: the chapters' media, then names and recording. Each path
// that accepts also requires the durations to lie less than 1 second apart. The summed `bytes`
// play no part.
bool EngineAnalysis::matches(const std::vector<std::filesystem::path>& urls, double rideDuration,
                             const std::optional<std::string>& recording,
                             const std::optional<std::vector<MediaFingerprint>>& media) const {
    // Without a clip the length is all there is to go by: 600.0 and 600.9 seconds match, 600.0 and
    // 601.0 do not.
    if (!clip) return std::abs(duration - rideDuration) < 1;
    // The recording's own media tell it whatever its files are called now or a tool wrote into them.
    if (clip->media && media && clip->media->size() == media->size()) {
        // Stays true while each chapter's media agree. The first chapter that cannot be told ends
        // the loop and leaves the decision to the names below; a definite mismatch met before that
        // rejects at once.
        bool told = true;
        for (std::size_t i = 0; i < media->size() && told; ++i) {
            const auto match = (*clip->media)[i].compare((*media)[i]);
            if (match == MediaFingerprint::Match::another || match == MediaFingerprint::Match::soundRemade)
                return false;
            told = match == MediaFingerprint::Match::same;
        }
        // Agreeing media settle the matter here, so renamed files never reach the name comparison.
        if (told) return std::abs(clip->duration - rideDuration) < 1;
    }
    // Also keeps `names[i]` in range in the loop below.
    if (urls.size() != clip->names.size()) return false;
    // Rejects only when both sides know their recording; one that is absent proves nothing.
    if (clip->recording && recording && *clip->recording != *recording) return false;
    for (size_t i = 0; i < urls.size(); ++i) {
        // Compares file names without their folders, so moved files still match, but the chapter
        // order must be the same.
        if (urls[i].filename().string() != clip->names[i]) return false;
    }
    return std::abs(clip->duration - rideDuration) < 1;
}

// Stricter than `matches`: a single chapter that cannot be told gives false. When this is true,
// `matches` given the same media returns false.
bool EngineAnalysis::ofEarlierSound(const std::vector<MediaFingerprint>& media) const {
    if (!clip || !clip->media || clip->media->size() != media.size()) return false;
    bool remade = false;
    for (std::size_t i = 0; i < media.size(); ++i) {
        switch ((*clip->media)[i].compare(media[i])) {
        case MediaFingerprint::Match::soundRemade:
            // The loop goes on, since a later chapter may still turn out to be another recording.
            remade = true;
            break;
        case MediaFingerprint::Match::same:
            break;
        case MediaFingerprint::Match::another:
        case MediaFingerprint::Match::unknown:
            return false;
        }
    }
    return remade;
}

// MARK: Gear numbers and CSV

bool EngineAnalysis::gearsNamed(const std::vector<GearLine>& lines) {
    // One numbered line is enough to switch the whole reading from numbering by position to the
    // lines' own numbers.
    return std::any_of(lines.begin(), lines.end(), [](const GearLine& line) { return line.gear.has_value(); });
}

bool EngineAnalysis::gearsNamed() const { return gearsNamed(lines); }

std::optional<int> EngineAnalysis::gearOfLine(const std::vector<GearLine>& lines, int index, bool named) {
    // The negative test comes first, so -1 (no line) gives none and never reaches the cast to an
    // unsigned index.
    if (index < 0 || static_cast<size_t>(index) >= lines.size()) return std::nullopt;
    // An unnumbered line among numbered ones gives none, so that its position is not mistaken for
    // a gear. Lines with gears 2 and none give 2 and none; if neither had a number they would give
    // 1 and 2.
    if (named) return lines[static_cast<size_t>(index)].gear;
    return index + 1;
}

std::optional<int> EngineAnalysis::gearOfLine(int index) const { return gearOfLine(lines, index, gearsNamed()); }

std::string EngineAnalysis::csv() const {
    std::string text = "time,rpm,source,confidence,gear,engine,speech,wind\n";
    // Leaves only the header and keeps the division by `rate` below away from zero.
    if (!(rate > 0)) return text;
    // The shortest list sets the limit because a reading that did not come from `decoded` may have
    // lists of different lengths.
    const size_t frames = std::min({rpm.size(), source.size(), confidence.size(), line.size()});
    // Found once, since it scans the lines and its answer is the same for each frame.
    const bool named = gearsNamed();
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        text += base::formatted("%.1f,%d,%d,%d,", t, rpm[i], source[i], confidence[i]);
        // Without a gear the field stays empty; the commas on both sides are written regardless,
        // so the columns keep their places.
        if (const auto gear = gearOfLine(lines, line[i], named)) text += std::to_string(*gear);
        // Frame 25 at 10 frames per second falls at 2.5 s and takes the labels of `sounds[2]`.
        const auto second = base::clampedCast<size_t>(t);
        const SoundSecond none;
        // Frames past the last labelled second get scores of 0. Both choices are const objects of
        // one type, so the reference binds without copying.
        const SoundSecond& sound = second < sounds.size() ? sounds[second] : none;
        text += fmt::format(",{},{},{}\n", sound.engine, sound.speech, sound.wind);
    }
    return text;
}

}  // namespace quarrow
