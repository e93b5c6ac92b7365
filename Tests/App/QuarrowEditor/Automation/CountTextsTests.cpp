// Every count a rider reads, under one rule: "0 clips", "1 clip", "2 clips".

#include "ActivitiesWorkspace/ActivityRowRules.h"
#include "ActivitiesWorkspace/AlignState.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "CompareWorkspace/CompareViewRules.h"
#include "EngineWorkspace/BikeEditing.h"
#include "EngineWorkspace/BikeListing.h"
#include "EngineWorkspace/EngineBadge.h"
#include "EngineWorkspace/EngineSheetRules.h"
#include "EngineWorkspace/EngineTabTexts.h"
#include "ProjectFiles/TimelineTexts.h"
#include "PublishWorkspace/NewPostSheetRules.h"
#include "PublishWorkspace/PostEditorRules.h"
#include "QuarrowKit/Align/RideAlignment.h"
#include "QuarrowKit/Core/CountText.h"
#include "QuarrowKit/Engine/EngineReadingSupport.h"
#include "QuarrowKit/Engine/GearFit.h"
#include "RideEditor/SensorExport.h"
#include "RideEditor/StreamGroup.h"
#include "Shell/CopyMediaQuestion.h"
#include "Shell/SaveSheetForm.h"
#include "Support/ModelSamples.h"
#include "TimelineWorkspace/TimelineViewRules.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using quarrow::testing::gearLine;

// A bike whose gearing lists `gears` gears.
EngineProfile bikeOfGears(std::size_t gears) {
    EngineProfile bike = quarrow::testing::plainBike();
    // A fresh gearing drops any gears plainBike() may bring, so that only the `gears` added below
    // are counted, and gives the next line something to reach through the arrow.
    bike.gearing = EngineProfile::Gearing{};
    // The same pair is repeated because only the length matters here. With 0 the gearing is still
    // present but lists nothing, which the rows expect to read as "0 gears".
    bike.gearing->gears.assign(gears, EngineProfile::Teeth::pair(13, 31));
    return bike;
}

// The part of a " · "-joined text at `index`.
std::string part(const std::string& text, std::size_t index) {
    // The dot takes more than one byte in UTF-8, so its width comes from size() and is never
    // written as a number. The searches below count in bytes too.
    const std::string separator = " \u00B7 ";
    std::size_t from = 0;
    // Each turn moves `from` just past one separator. For index 2 in "a · b · 2 clips" it goes 0,
    // 5, 10, as the separator is four bytes long. The text must hold at least `index` separators.
    for (std::size_t i = 0; i < index; ++i) from = text.find(separator, from) + separator.size();
    // For the last part no separator follows, so find gives npos. The length is then larger than
    // what remains, and substr stops at the end of the text.
    return text.substr(from, text.find(separator, from) - from);
}

// `n` copies of what `one` makes.
template <class T>
std::vector<T> times(std::size_t n, const std::function<T()>& one) {
    // Callers name T themselves, as in times<SyncMark>(...), because it cannot be deduced from a
    // lambda passed for a std::function.
    std::vector<T> all;
    for (std::size_t i = 0; i < n; ++i) all.push_back(one());
    return all;
}

// A gear fit that found none of its `seen` lines a gear's, or numbered `spaced` from their spacing alone.
GearFit unfitted(int seen, std::vector<int> spaced = {}) {
    GearFit fit;
    fit.kind = GearFit::Kind::noFit;
    fit.seen = seen;
    // Lines numbered from spacing are part of `seen`, so the text counts the difference as left
    // over: 3 seen with {2} spaced reads "2 more lines fit no gear".
    fit.spaced = std::move(spaced);
    return fit;
}

// A row: what is counted, the text for `n` of it, and the texts for none, one and two (none where a text is not
// shown for that count, as "Make Post" stands for one platform).
struct Row {
    const char* what;
    // Builds its whole input anew from `n` on every call, so no row or count depends on one that
    // ran before.
    std::function<std::string(std::size_t n)> text;
    // nullopt means the count is not tried at all. An empty string is a real expectation, as for
    // the CSV files saved, where zero files must give no words.
    std::optional<std::string> none;
    std::optional<std::string> one;
    // Not optional, so every row has to prove its plural.
    std::string two;
};

// Calls each text with 0, 1 and 2, the counts where a wrong singular or plural would show. A new
// counted text gets its own row; where the count is only a piece of a longer text, part() or
// substr() cuts it out first.
TEST(CountTexts, OneIsSingularAndEveryOtherCountPlural) {
    // A fixed locale keeps the expected texts the same on every machine. Being static, it can be
    // used in the row lambdas without a capture.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Some rows shift `n` to get the wanted count. The cuts row passes n + 1, since the text
    // counts one cut fewer than its second argument: 3 gives "2 cuts". The row for lines without a
    // gear passes n + 1 because one of the lines is numbered.
    const std::vector<Row> rows = {
        {"the rule", [](std::size_t n) { return countText(n, "clip"); }, "0 clips", "1 clip", "2 clips"},
        {"the rule, an irregular plural", [](std::size_t n) { return countText(n, "activity", "activities"); },
         "0 activities", "1 activity", "2 activities"},
        {"the timeline's Length row", [](std::size_t n) { return lengthText(144.5, n); }, "2:24.5 · 0 clips",
         "2:24.5 · 1 clip", "2:24.5 · 2 clips"},
        {"the export sheet's title",
         [](std::size_t n) {
             // A model of its own for each call, so the timeline holds the clips of this count and
             // no others.
             testing::ModelFixture f;
             const auto ride = f.addRide(600);
             // All the clips are the same stretch of one ride. The title must count clips, not
             // distinct rides or ranges.
             f.model.setTimeline(times<TimelineClip>(n, [&] { return testing::clipOf(ride->id(), 0, 10); }));
             return exportTitle(f.model);
         },
         "Timeline · 0 clips", "Timeline · 1 clip", "Timeline · 2 clips"},
        {"cuts with their own transition, one each", [](std::size_t n) { return *ownTransitionsText(1, n + 1); },
         "1 of 0 cuts has its own.", "1 of 1 cut has its own.", "1 of 2 cuts has its own."},
        {"a timeline's caption",
         [](std::size_t n) {
             // The count is the caption's third part, index 2. What the other parts say is not
             // checked here.
             return part(timelineCaption({static_cast<int>(n), 83, {}}), 2);
         },
         "0 clips", "1 clip", "2 clips"},
        {"a timeline's posts in the delete question",
         [](std::size_t n) { return deleteMessage(static_cast<int>(n), 0).substr(0, 12); }, std::nullopt, std::nullopt,
         "Its 2 posts "},
        {"an activity's clips",
         [](std::size_t n) {
             // Default alignments are enough, since the status is expected to follow from how many
             // there are.
             return activityStatus(times<ActivityAlignment>(n, [] { return ActivityAlignment{}; })).text;
         },
         std::nullopt, "Lined up with 1 clip", "Lined up with 2 clips"},
        {"the other clips the Align sheet moves",
         [](std::size_t n) { return alsoMoveText(AlignState{}, n, false).value_or(""); }, std::nullopt,
         "Also move 1 other clip", "Also move 2 other clips"},
        {"a saved bike's gears", [](std::size_t n) { return part(bikes::details(bikeOfGears(n)), 2); }, "0 gears",
         "1 gear", "2 gears"},
        {"a saved bike's gear count",
         [](std::size_t n) {
             EngineProfile bike = quarrow::testing::plainBike();
             // Sets the bare count instead of listing teeth as bikeOfGears() does. Both ways must
             // end in the same wording.
             bike.gearCount = static_cast<int>(n);
             return part(bikes::details(bike), 2);
         },
         "0 gears", "1 gear", "2 gears"},
        {"a saved bike's learned rides",
         [](std::size_t n) {
             EngineProfile bike = quarrow::testing::plainBike();
             bike.learned = LearnedGears{};
             // The copies share one id and still have to read as "2 rides": entries are counted,
             // not distinct ids.
             bike.learned->rides = times<LearnedGears::Ride>(n, [] {
                 return LearnedGears::Ride{"id", "Ridge", {2.0}};
             });
             return part(bikes::details(bike), 2);
         },
         std::nullopt, "gears learned from 1 ride", "gears learned from 2 rides"},
        {"the engine sheet's gears line", [](std::size_t n) { return engineSheet::gearsLine(bikeOfGears(n)); },
         "Named from the gearing (0 gears)", "Named from the gearing (1 gear)", "Named from the gearing (2 gears)"},
        {"the engine badge's unnumbered lines",
         [](std::size_t n) {
             EngineAnalysis reading = quarrow::testing::reading(n);
             // No line has a gear number, so the badge has none to name and falls back to counting
             // the lines.
             reading.lines = times<GearLine>(n, [] { return gearLine(80, std::nullopt); });
             // Emptied first, as entries the reading already has would otherwise stay in front of
             // the ones pushed below.
             reading.line.clear();
             // Entry i points at line i, so each line is used exactly once: two lines give {0, 1}.
             // The speeds get the same length to stay in step.
             for (std::size_t i = 0; i < n; ++i) reading.line.push_back(static_cast<int>(i));
             reading.speed.assign(n, 12);
             return EngineBadge::text(reading);
         },
         std::nullopt, "RPM · 1 gear", "RPM · 2 gears"},
        {"the engine sheet's rides",
         [](std::size_t n) {
             engineSheet::SheetRide ride;
             ride.name = "Ridge";
             // The 60 seconds add up in the expected text: none gives 0:00 and two give 2:00.
             ride.duration = 60;
             return engineSheet::ridesText(std::vector<engineSheet::SheetRide>(n, ride));
         },
         "0 rides · 0:00", std::nullopt, "2 rides · 2:00"},
        {"the engine sheet's estimate in minutes",
         [](std::size_t n) { return engineSheet::estimate(9000.0 * static_cast<double>(n)); }, std::nullopt, "1 minute",
         "2 minutes"},
        {"the rides a bike learned from",
         [](std::size_t n) {
             EngineProfile bike = bikeOfGears(5);
             bike.learned = LearnedGears{};
             bike.learned->rides = times<LearnedGears::Ride>(n, [] {
                 return LearnedGears::Ride{"id", "Ridge", {2.0}};
             });
             // The number in the toast is that of the rides held by the bike, not of the ride
             // passed in. With an empty list it says "0 rides" although a ride is given.
             return savedGearsToast(LearnedGears::Ride{"id", "Ridge", {2.0}}, bike);
         },
         "Saved 1st to KTM 350 (0 rides)", "Saved 1st to KTM 350 (1 ride)", "Saved 1st to KTM 350 (2 rides)"},
        {"a gear fit's lines", [](std::size_t n) { return unfitted(static_cast<int>(n)).text(); },
         "Found 0 gear lines, but none fit this gearing: check the bike, sprockets and tire.",
         "Found 1 gear line, but none fit this gearing: check the bike, sprockets and tire.",
         "Found 2 gear lines, but none fit this gearing: check the bike, sprockets and tire."},
        {"a gear fit's lines without a gear",
         [](std::size_t n) { return unfitted(static_cast<int>(n) + 1, {2}).text(); },
         "Found 2nd from the pins and the lines' spacing.",
         "Found 2nd from the pins and the lines' spacing. 1 more line fits no gear.",
         "Found 2nd from the pins and the lines' spacing. 2 more lines fit no gear."},
        {"a comparison's sync marks",
         [](std::size_t n) {
             RideAlignment alignment;
             alignment.method = RideAlignment::Method::manual;
             // Equal marks are counted one by one, so two at 90/90 read as "2 marks".
             alignment.marks = times<SyncMark>(n, [] { return SyncMark(90, 90); });
             return part(alignment.summary(UnitSystem::metric), 0);
         },
         "Synced by 0 marks", "Synced by 1 mark", "Synced by 2 marks"},
        {"the compare marks", [](std::size_t n) { return compare::markCountText(n); }, "0 marks", "1 mark", "2 marks"},
        {"a caption's characters",
         [](std::size_t n) { return characterCountText(std::string(n, 'a'), std::nullopt, english); }, "0 characters",
         "1 character", "2 characters"},
        {"a post's hashtags",
         [](std::size_t n) {
             PublishPost post("Day 1", PublishPlatform::facebook, PublishPost::Source::timeline());
             // Numbered tags, "#tag0" and "#tag1", are all different, so the count does not depend
             // on how repeated tags are treated.
             for (std::size_t i = 0; i < n; ++i) post.hashtags.push_back("#tag" + std::to_string(i));
             return hashtagNote(post).text;
         },
         "0 hashtags", "1 hashtag", "2 hashtags"},
        {"the new post sheet's button", [](std::size_t n) { return newPostSheet::makeTitle(n); }, std::nullopt,
         std::nullopt, "Make 2 Posts"},
        {"a sensor stream's samples",
         [](std::size_t n) {
             SensorStream stream;
             stream.key = "ACCL";
             stream.columns = {"x"};
             // Sample i lies at second i, which sets the expected rate. Two samples are one step
             // in one second, so 1.0/s; none or one span no time and read 0.0/s.
             for (std::size_t i = 0; i < n; ++i) {
                 // One cell for the single column "x"; a row has to match the columns.
                 const double cell[] = {0};
                 stream.append(static_cast<double>(i), cell);
             }
             return streamDetails(stream, "en_US");
         },
         "0.0/s · 0 samples", "0.0/s · 1 sample", "1.0/s · 2 samples"},
        {"the CSV files saved",
         [](std::size_t n) {
             // One file is named in the toast and several are only counted, so the shared path
             // does no harm. value_or lets the row expect "" for zero whether there is no toast or
             // an empty one.
             return savedToast(times<std::filesystem::path>(n, [] { return std::filesystem::path("/f/a.csv"); }))
                 .value_or("");
         },
         "", "Saved a.csv", "Saved 2 CSV files"},
        {"the CSV folder chooser", [](std::size_t n) { return folderChooserTitle(n); },
         "Choose a Folder for 0 CSV Files", "Choose a Folder for 1 CSV File", "Choose a Folder for 2 CSV Files"},
        {"the files Copy Media copies",
         [](std::size_t n) {
             MediaSummary summary;
             summary.files = times<std::filesystem::path>(n, [] { return std::filesystem::path("/m/a.mp4"); });
             // Fourteen characters reach just past the counted word. For one file the last of them
             // is the space after "file", so a wrong "files" would fail.
             return CopyMediaQuestion::message(summary, "/p/media", english).substr(0, 14);
         },
         "Copies 0 files", "Copies 1 file ", "Copies 2 files"},
        {"the files the Save sheet copies",
         [](std::size_t n) {
             // The form must have an explanation for the dereference to be valid. The row gives
             // nullopt for none, so this is not called with 0.
             return *SaveSheetForm{SaveSheetRequest::beforeImport(static_cast<int>(n)), "Trip", "/p"}.explanation();
         },
         std::nullopt, "This file is copied into the project's folder, so the project needs a name first.",
         "These 2 files are copied into the project's folder, so the project needs a name first."},
    };
    for (const Row& row : rows) {
        // The checks below are shared by all rows, so a failure needs the row's name to be found.
        SCOPED_TRACE(row.what);
        // Guards the call as well as the comparison: a text that has no meaning for zero must not
        // even be built.
        if (row.none) {
            EXPECT_EQ(row.text(0), *row.none);
        }
        if (row.one) {
            EXPECT_EQ(row.text(1), *row.one);
        }
        EXPECT_EQ(row.text(2), row.two);
    }
}

}  // namespace
}  // namespace quarrow::app
