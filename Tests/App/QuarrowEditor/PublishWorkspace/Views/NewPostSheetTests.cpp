/*
 * Opens the sheet that turns a video into posts, works it through its own widgets and checks what
 * it hands back. The sheet creates no posts itself: it calls one callback for making and one for
 * saving, and the fixture records both, so the tests read outcomes from there and not from the
 * model. Timelines, the selected ride and its clip are put in the model before the sheet opens,
 * while the project file may also arrive with the sheet already up.
 */
#include "PublishWorkspace/Views/NewPostSheet.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/RideItem.h"
#include "Support/ModelSamples.h"
#include "Support/Views/Colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using Source = PublishPost::Source;

// What the sheet handed to post creation.
struct Made {
    std::vector<PublishPlatform> platforms;
    Source source;
    std::string name;
    std::optional<base::Uuid> timelineID;
};

// A project "Alps" whose active timeline "Main" (16:9) has two clips; the sheet on screen for `request`.
struct Sheet : testing::ModelFixture {
    // One entry for each call of the callback, not for each post: three ticked platforms give one
    // entry holding three platforms.
    std::vector<Made> made;
    int saves = 0;
    // Turns null once the closed sheet has been deleted, so a test can check it before reading
    // from it.
    QPointer<NewPostSheet> sheet;
    QWidget window;

    // With `saved` false the model has no project file, which the sheet answers with its save row
    // and a disabled make button.
    explicit Sheet(bool saved = true) {
        Colors::useDarkLook();
        // Gives the active timeline the 16:9 shape that the format notes are compared with.
        model.setPresetID("youtube-1080p");
        if (saved) model.setProjectURL(std::filesystem::path("/projects/Alps/Alps.json"));
        const auto ride = addRide(30);
        TimelineClip clip;
        clip.sourceID = ride->id();
        clip.end = 10;
        model.setTimeline({clip, clip});
        window.resize(800, 600);
        window.show();
    }
    // Appends the timeline behind the active one, so it takes the next row of the video picker and
    // the active timeline stays the one requested by default.
    base::Uuid addTimeline(std::string name, std::string presetID) {
        auto timeline = ProjectTimeline::fresh(base::Uuid::random(), std::move(name));
        timeline.presetID = std::move(presetID);
        TimelineClip clip;
        // Uses the ride the constructor added; with no ride in the model, front() would be
        // undefined.
        clip.sourceID = model.rides().front()->id();
        clip.end = 5;
        timeline.clips = {clip};
        auto list = model.timelines();
        list.push_back(timeline);
        model.setTimelines(std::move(list));
        return timeline.id;
    }
    // The callbacks capture this fixture, so it has to outlive the sheet. Opening again points
    // `sheet` at the new one.
    void open(NewPostRequest request) {
        sheet = new NewPostSheet(
            model, std::move(request),
            [this](const std::vector<PublishPlatform>& platforms, const Source& source, const std::string& name,
                   const std::optional<base::Uuid>& timelineID) {
                made.push_back({platforms, source, name, timelineID});
            },
            [this] { ++saves; }, &window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, unlike exec(), which leaves the test free to work the sheet.
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
    }
    void openForActiveTimeline() { open({base::Uuid::random(), Source::timeline(), model.activeTimelineID()}); }
    // Walks the platforms in the order of the enum, so the result does not depend on the order in
    // which they were clicked.
    std::vector<PublishPlatform> ticked() const {
        std::vector<PublishPlatform> on;
        for (const auto& entry : enumCases(PublishPlatform{})) {
            if (sheet->platformToggle(entry.value)->isChecked()) on.push_back(entry.value);
        }
        return on;
    }
};

// Strava is ticked before Instagram on purpose: the platforms must still come out as YouTube,
// Instagram, Strava.
TEST(NewPostSheet, ReturnMakesOnePostPerTickedPlatformInPlatformOrderAndCloses) {
    Sheet s;
    s.openForActiveTimeline();
    EXPECT_EQ(s.sheet->width(), 520) << "480 and its padding";
    EXPECT_EQ(s.sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(s.sheet->videoPicker()->count(), 1);
    EXPECT_EQ(s.sheet->nameField()->text(), "Alps");
    EXPECT_EQ(s.ticked(), std::vector{PublishPlatform::youtube});
    // isVisibleTo asks whether the widget would show if the sheet did, so only its own hidden
    // state counts.
    EXPECT_FALSE(s.sheet->goesUnderLabel()->isVisibleTo(s.sheet));
    EXPECT_FALSE(s.sheet->saveRow()->isVisibleTo(s.sheet));
    EXPECT_EQ(s.sheet->makeButton()->text(), "Make Post");
    EXPECT_EQ(s.sheet->formatNoteLabel(PublishPlatform::youtubeShorts)->text(),
              "Shorts 9:16 · the timeline is 16:9, so its clips are cropped");

    s.sheet->platformToggle(PublishPlatform::strava)->click();
    s.sheet->platformToggle(PublishPlatform::instagram)->click();
    EXPECT_EQ(s.sheet->makeButton()->text(), "Make 3 Posts");
    s.sheet->nameField()->setFocus();
    // Selects the default name so that the typing replaces it instead of adding to it.
    s.sheet->nameField()->selectAll();
    // The spaces at both ends must be gone from the name handed over.
    QTest::keyClicks(s.sheet->nameField(), "  Day 1 ");
    QTest::keyClick(s.sheet->nameField(), Qt::Key_Return);

    ASSERT_EQ(s.made.size(), 1u);
    EXPECT_EQ(s.made[0].platforms,
              (std::vector{PublishPlatform::youtube, PublishPlatform::instagram, PublishPlatform::strava}));
    EXPECT_EQ(s.made[0].source, Source::timeline());
    EXPECT_EQ(s.made[0].name, "Day 1");
    EXPECT_EQ(s.made[0].timelineID, s.model.activeTimelineID());
    // WA_DeleteOnClose deletes through the event loop, so the result can still be read right after
    // the sheet closes.
    ASSERT_TRUE(s.sheet);
    EXPECT_EQ(s.sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(s.sheet->isVisible());
}

TEST(NewPostSheet, EscapeAndCancelMakeNothingAndABlankNameGetsTheDefault) {
    Sheet s;
    s.openForActiveTimeline();
    QTest::keyClick(s.sheet, Qt::Key_Escape);
    EXPECT_TRUE(s.made.empty());
    EXPECT_EQ(s.sheet->result(), QDialog::Rejected);

    s.openForActiveTimeline();
    s.sheet->nameField()->selectAll();
    // Spaces alone count as no name, so the post falls back to the default "Alps".
    QTest::keyClicks(s.sheet->nameField(), "   ");
    s.sheet->makeButton()->click();
    ASSERT_EQ(s.made.size(), 1u);
    EXPECT_EQ(s.made[0].name, "Alps");
}

TEST(NewPostSheet, NoPlatformOrNoProjectFileMakesNothing) {
    Sheet s;
    s.openForActiveTimeline();
    // YouTube was the one platform ticked at the start, so this click leaves none.
    s.sheet->platformToggle(PublishPlatform::youtube)->click();
    EXPECT_TRUE(s.ticked().empty());
    EXPECT_EQ(s.sheet->makeButton()->text(), "Make Post");
    EXPECT_FALSE(s.sheet->makeButton()->isEnabled());
    // Return in the name field must respect the disabled button: it makes nothing and leaves the
    // sheet open.
    QTest::keyClick(s.sheet->nameField(), Qt::Key_Return);
    EXPECT_TRUE(s.made.empty());
    EXPECT_TRUE(s.sheet->isVisible());
    s.sheet->reject();

    Sheet unsaved(false);
    // With a second timeline the default name has to tell the two apart. A saved project would
    // give "Alps – Main"; here there is no project name to put in front.
    unsaved.addTimeline("Second", "youtube-1080p");
    unsaved.openForActiveTimeline();
    EXPECT_EQ(unsaved.sheet->nameField()->text(), "Main") << "the timeline's name alone";
    EXPECT_TRUE(unsaved.sheet->saveRow()->isVisibleTo(unsaved.sheet));
    EXPECT_FALSE(unsaved.sheet->makeButton()->isEnabled());
    QTest::keyClick(unsaved.sheet->nameField(), Qt::Key_Return);
    EXPECT_TRUE(unsaved.made.empty());
    unsaved.sheet->saveButton()->click();
    EXPECT_EQ(unsaved.saves, 1);
    EXPECT_FALSE(unsaved.sheet->isVisible()) << "closed before the save sheet";
    EXPECT_TRUE(unsaved.made.empty());

    // Saved while the sheet is up: the row goes and the button can make posts.
    unsaved.openForActiveTimeline();
    unsaved.model.setProjectURL(std::filesystem::path("/projects/Alps/Alps.json"));
    EXPECT_FALSE(unsaved.sheet->saveRow()->isVisibleTo(unsaved.sheet));
    EXPECT_TRUE(unsaved.sheet->makeButton()->isEnabled());
}

TEST(NewPostSheet, PickingAnotherVideoRefillsPlatformsAndTheDefaultNameButKeepsATypedOne) {
    Sheet s;
    const auto tall = s.addTimeline("Tall", "instagram-reel");
    s.openForActiveTimeline();
    ASSERT_EQ(s.sheet->videoPicker()->count(), 2);
    EXPECT_EQ(s.sheet->nameField()->text(), "Alps \u2013 Main");
    // A platform ticked by hand for the first video, which the switch to the second must drop
    // again.
    s.sheet->platformToggle(PublishPlatform::facebook)->click();

    s.sheet->videoPicker()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test sends it.
    Q_EMIT s.sheet->videoPicker()->activated(1);
    EXPECT_EQ(s.sheet->state().choice->timelineID, tall);
    EXPECT_EQ(s.sheet->nameField()->text(), "Alps \u2013 Tall");
    EXPECT_EQ(s.ticked(), std::vector{PublishPlatform::youtubeShorts});
    EXPECT_EQ(s.sheet->formatNoteLabel(PublishPlatform::youtube)->text(),
              "1080p 16:9 · the timeline is 9:16, so its clips are cropped");

    s.sheet->nameField()->selectAll();
    // From here the name counts as typed; going back to the first video would otherwise bring
    // "Alps – Main".
    QTest::keyClicks(s.sheet->nameField(), "Mine");
    s.sheet->videoPicker()->setCurrentIndex(0);
    Q_EMIT s.sheet->videoPicker()->activated(0);
    EXPECT_EQ(s.sheet->nameField()->text(), "Mine");
    // Only the name is kept: the platforms are filled again from the 16:9 timeline.
    EXPECT_EQ(s.ticked(), std::vector{PublishPlatform::youtube});
}

TEST(NewPostSheet, ARideEditorRequestStartsOnTheClipUnderItsTimeline) {
    Sheet s;
    s.addTimeline("Second", "youtube-shorts");
    const auto ride = s.model.rides().front();
    ride->setClip(3, 9);
    // The selected ride's clip is the same as the one requested below, and the picker must list it
    // only once: 2 timelines + 1 clip = 3 rows.
    s.model.setSelectedRideID(ride->id());
    const auto path = ride->ride()->chapters().front().url.string();
    s.open({base::Uuid::random(), Source::clip(path, 3, 9), std::nullopt});
    EXPECT_EQ(s.sheet->videoPicker()->count(), 3) << "two timelines and the clip, once";
    EXPECT_EQ(s.sheet->videoPicker()->currentIndex(), 2);
    ASSERT_TRUE(s.sheet->goesUnderLabel()->isVisibleTo(s.sheet));
    EXPECT_EQ(s.sheet->goesUnderLabel()->text(), "Goes under Main, with its widgets and texts.");
    // A clip has no timeline shape to compare with, so the note lists the formats without a remark
    // about cropping.
    EXPECT_EQ(s.sheet->formatNoteLabel(PublishPlatform::instagram)->text(), "Reel 9:16 · Feed 4:5 · Square 1:1");
    s.sheet->makeButton()->click();
    ASSERT_EQ(s.made.size(), 1u);
    EXPECT_EQ(s.made[0].source, Source::clip(path, 3, 9));
    // The request named no timeline; the post gets the active one, as the label announced.
    EXPECT_EQ(s.made[0].timelineID, s.model.activeTimelineID());
    EXPECT_EQ(s.made[0].name, ride->ride()->name());
}

}  // namespace
}  // namespace quarrow::app
