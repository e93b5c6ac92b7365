// What an open makes of a project's entry whose file a rider's tools changed, or that another file took the place
// of, where only the rules of what a file is tell: a sound made anew, a reading that notes no media, an earlier
// version's entry that cannot tell its file from another, an activity written again.

#include "ApplicationModel/ActivityItem.h"
#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/EngineFiles.h"
#include "ApplicationModel/RideItem.h"
#include "KeptMedium.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/NumberText.h"
#include "ProjectFiles/ProjectSession.h"
#include "QuarrowKit/Engine/EngineAnalysis.h"
#include "QuarrowKit/Project/CameraChapters.h"
#include "QuarrowKit/Project/MediaIdentity.h"
#include "Support/Command.h"
#include "Support/Fixtures.h"
#include "Support/MessageText.h"
#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

namespace fs = std::filesystem;
namespace kept = testing::kept;
using ::testing::HasSubstr;
using testing::ModelFixture;

/// The engine reading of the project's one ride, as this editor writes it (noting the recording's media) or as an
/// earlier version did (its chapter names and length alone), analysed at `analyzedAt`.
void writeReading(const kept::Project& project, bool media, double analyzedAt) {
    ModelFixture f;
    project.open(f.model);
    ASSERT_EQ(f.model.rides().size(), 1u);
    const auto& ride = f.model.rides()[0];
    EngineAnalysis reading;
    reading.analyzedAt = base::Date{analyzedAt};
    reading.clip = EngineAnalysis::Clip::of(ride->cameraRide()->urls(), ride->cameraRide()->duration());
    if (media) {
        reading.clip->media = rideMedia(*ride->cameraRide());
        reading.clip->recording = recordingKey(*ride->cameraRide());
    }
    ride->setEngine(std::make_shared<const EngineAnalysis>(std::move(reading)));
    if (media) {
        saveEngine(f.model, *ride);
    } else {
        const auto file = legacyEngineFile(f.model, *ride);
        ASSERT_TRUE(file);
        fs::create_directories(file->parent_path());
        base::writeFileAtomically(*file, ride->engine()->encodedOver({}).value());
    }
    ASSERT_TRUE(testing::readingsWritten(f.model));
}

/// `name` as a message quotes it.
std::string quoted(const std::string& name) { return "\u201c" + isolatedName(name) + "\u201d"; }

/// The reading files in the project's analysis folder, by name.
std::vector<std::string> readingFiles(const kept::Project& project) {
    std::vector<std::string> names;
    const fs::path folder = project.file.parent_path() / "analysis";
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// The project saved twice over: the bytes of each save.
std::pair<std::string, std::string> savedTwice(AppModel& model, const fs::path& file) {
    EXPECT_TRUE(ProjectSession::of(model).saveProject(file));
    const std::string first = base::readFile(file);
    EXPECT_TRUE(ProjectSession::of(model).saveProject(file));
    return {first, base::readFile(file)};
}

// A wind filter in another program wrote the ride's sound anew, its picture and telemetry as they were: the open
// called the rider's own recording "another" and kept its edits out of reach. It is the ride, with its edits; the
// engine reading made of the sound it had is no reading of the sound it has now: it is set aside, and said.
TEST(EntryIdentity, ARideWhoseSoundWasMadeAnewKeepsItsEditsAndItsFormerSoundsReadingIsSetAsideAndSaid) {
    kept::Project project(kept::Kind::ride);
    project.saved();
    writeReading(project, true, 1'700'000'123);
    {
        ModelFixture before;
        project.open(before.model);
        ASSERT_TRUE(project.holdsEdited(before.model));
        ASSERT_TRUE(before.model.rides()[0]->engine()) << "the reading of the sound it has";
    }
    const fs::path filtered = project.scratch / "filtered.mp4";
    quarrow::testing::runCommand("ffmpeg -nostdin -v error -y -i '" + project.medium.string() +
                                 "' -map 0 -c copy -copy_unknown -af highpass=f=200 -c:a aac -b:a 96k '" +
                                 filtered.string() + "'");
    fs::rename(filtered, project.medium);
    const auto readings = readingFiles(project);
    ASSERT_EQ(readings.size(), 1u);

    {
        ModelFixture opened;
        project.open(opened.model);
        EXPECT_TRUE(project.holdsEdited(opened.model));
        EXPECT_TRUE(opened.model.leftOutIDs().empty());
        ASSERT_EQ(opened.model.rides().size(), 1u);
        EXPECT_EQ(opened.model.rides()[0]->engine(), nullptr);
        const std::string aside = fs::path(readings[0]).stem().string() + " (earlier sound).json";
        EXPECT_EQ(readingFiles(project), std::vector<std::string>{aside});
        EXPECT_EQ(opened.model.errorTitle(), "Engine reading left out");
        EXPECT_EQ(opened.model.errorMessage(),
                  "The engine reading of " + quoted("GX010045") +
                      " was made of its sound before that sound was made anew, so it was left out, and set aside as " +
                      quoted(aside) + ". Analyze Engine Sound makes one of the sound it has now.");
        const auto [first, second] = savedTwice(opened.model, project.file);
        EXPECT_EQ(first, second);
    }

    // Noted as it is now, it opens as itself with nothing to say.
    project.opensWhole();
}

// An earlier version's reading notes the chapter names and length alone. Another recording of that name and length
// in the ride's place came in as a ride of its own, took the ride's reading and had it written anew as its own. Only
// the ride its entry vouched for takes it: once the right card is back.
TEST(EntryIdentity, AReadingThatNotesNoMediaGoesOnlyToTheRideItsEntryWasJudgedToBe) {
    kept::Project project(kept::Kind::ride);
    // As the version before the recordings' own media were noted wrote it: sizes, lengths, clocks and GPS.
    auto document = project.saved();
    for (auto& chapter : *document.rides[0].chapters) chapter.fingerprint.reset();
    document.write(project.file);
    writeReading(project, false, 1'700'000'321);
    const auto readings = readingFiles(project);
    ASSERT_EQ(readings.size(), 1u);
    const std::string held = base::readFile(project.file.parent_path() / "analysis" / readings[0]);

    // Another recording of the same length at its place, a later one.
    fs::remove(project.medium);
    kept::writeRecording(project.medium, 4, 600);
    {
        ModelFixture other;
        project.open(other.model);
        ASSERT_TRUE(project.holdsBare(other.model)) << "it comes in as itself";
        EXPECT_EQ(other.model.errorMessage(), project.anotherSentence());
        EXPECT_EQ(other.model.rides()[0]->engine(), nullptr);
        EXPECT_EQ(readingFiles(project), readings) << "nothing written of it for the other recording";
        EXPECT_EQ(base::readFile(project.file.parent_path() / "analysis" / readings[0]), held);
    }
    project.restore();
    ModelFixture back;
    project.open(back.model);
    ASSERT_TRUE(project.holdsEdited(back.model));
    const auto& ride = back.model.rides()[0];
    ASSERT_TRUE(ride->engine());
    EXPECT_EQ(ride->engine()->analyzedAt, base::Date{1'700'000'321});
}

/// A recording of a camera without clock or GPS that writes one set of ids into every recording, 4 s long: its clock
/// started at the default and ran on for 12 s before it.
void writeClocklessRecording(const fs::path& file, int look) {
    quarrow::testing::CameraChapter made;
    made.seconds = 4;
    made.rate = "25";
    made.indexFirst = true;
    made.gps = false;
    made.look = look;
    made.creationTime = "2016-01-01T00:00:12Z";
    quarrow::testing::writeCameraChapter(file, made);
    quarrow::testing::writeRecordingIDs(file, 7);
}

// An earlier version's entry of a camera whose clock was never set and that writes one set of ids into every
// recording took another recording of the same length for the ride, with its edits, and the save noted that
// recording's media for the entry. The clock a few seconds past its default vouches for nothing, and ids that agree
// only where the size does too: another recording of the same ids and another size is in doubt, so the entry is kept
// as it was and said to be, and no save notes the other recording for it.
TEST(EntryIdentity, AnEarlierEntryInDoubtIsKeptAndToldNeverGivenAway) {
    kept::Project project(kept::Kind::ride);
    fs::remove(project.medium);
    writeClocklessRecording(project.medium, 0);
    fs::remove(project.kept / project.medium.filename());
    fs::copy_file(project.medium, project.kept / project.medium.filename());
    auto document = project.saved();
    for (auto& chapter : *document.rides[0].chapters) chapter.fingerprint.reset();
    document.write(project.file);

    fs::remove(project.medium);
    writeClocklessRecording(project.medium, 150);
    {
        ModelFixture other;
        project.open(other.model);
        EXPECT_TRUE(project.holdsBare(other.model)) << "the file comes in as itself";
        EXPECT_EQ(other.model.leftOutIDs().size(), 1u) << "the entry is kept";
        EXPECT_EQ(other.model.errorTitle(), "Opened without 1 file");
        EXPECT_EQ(other.model.errorMessage(), "Nothing the project noted tells whether " +
                                                  isolatedName("GX010045.MP4") +
                                                  " is the recording it was edited on: the project keeps its ride as "
                                                  "it was.");
        const auto [first, second] = savedTwice(other.model, project.file);
        EXPECT_EQ(first, second);
        const auto saved = ProjectDocument::read(project.file);
        EXPECT_TRUE(project.keepsEntry(saved, document)) << "as it was, with no media of the other recording";
    }
    project.restore();
    ModelFixture back;
    project.open(back.model);
    EXPECT_TRUE(project.holdsEdited(back.model));
}

/// `text` with every latitude and longitude of its points written with six decimals, and its first point left out,
/// as a tool that crops a track's start for privacy and saves it anew does.
std::string croppedWithSixDecimals(const std::string& text) {
    static const std::regex kPosition(R"re((lat|lon)="(-?[0-9]+\.[0-9]*)")re");
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator match(text.begin(), text.end(), kPosition), end; match != end; ++match) {
        out.append(last, (*match)[0].first);
        out += base::formatted("%s=\"%.6f\"", std::string((*match)[1]).c_str(), std::stod((*match)[2]));
        last = (*match)[0].second;
    }
    out.append(last, text.cend());
    const auto first = out.find("<trkpt");
    return out.erase(first, out.find("</trkpt>", first) + 8 - first);
}

// A GPX written again with six decimals and its first point cropped was "another": the activity lost its shift and
// the rider's ride its tie to it. Its points agree wherever the two overlap.
TEST(EntryIdentity, AnActivityWrittenAgainWithSixDecimalsAndItsStartCroppedKeepsItsShiftAndItsLinks) {
    kept::Project project(kept::Kind::activity);
    project.saved();
    base::writeFileAtomically(project.medium, croppedWithSixDecimals(base::readFile(project.medium)));
    ModelFixture opened;
    project.open(opened.model);
    EXPECT_TRUE(project.holdsEdited(opened.model));
    EXPECT_EQ(opened.model.errorMessage(), std::nullopt);
    EXPECT_TRUE(opened.model.leftOutIDs().empty());
    const auto [first, second] = savedTwice(opened.model, project.file);
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace quarrow::app
