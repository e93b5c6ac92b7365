/*
 * Covers the editing of a project's logo from choosing a file to undoing the change. The first
 * tests check values alone: what a new image inherits, the texts, the slider scales and the
 * checkerboard cells. The later ones use a model on a test store and scheduler, where editLogo()
 * and setLogo() change the overlay, notify observers and may write the logo to the store for later
 * projects. The undo test adds a real undo manager and lets the scheduler run before it counts
 * steps.
 */
#include "Inspectors/LogoEdit.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/UndoTracker.h"
#include "Support/ModelSamples.h"
#include "Support/UndoManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace quarrow::app {
namespace {

using Position = LogoOverlay::Position;
using testing::ModelFixture;

// The default arguments equal the values expected when there is no logo yet: top left, size 0.18,
// full opacity. The bookmark stays unset, so comparing a whole logo with one built here also
// checks that it has no bookmark.
LogoOverlay logoAt(std::string path, Position position = Position::topLeft, double size = 0.18, double opacity = 1.0) {
    LogoOverlay logo;
    logo.path = std::move(path);
    logo.position = position;
    logo.size = size;
    logo.opacity = opacity;
    return logo;
}

TEST(LogoEdit, AChosenImageKeepsThePlaceSizeAndOpacityOfTheLogoItReplaces) {
    struct Row {
        const char* name;
        std::optional<LogoOverlay> current;
        Position position;
        double size;
        double opacity;
    };
    LogoOverlay placed = logoAt("/home/rider/old.png", Position::bottomRight, 0.3, 0.5);
    // The replaced logo needs a bookmark here. Without one, the check that the new logo has none
    // would pass even if bookmarks were carried over.
    placed.bookmark = std::vector<std::uint8_t>{1, 2, 3};
    const std::vector<Row> rows = {
        {"no logo yet", std::nullopt, Position::topLeft, 0.18, 1.0},
        {"a placed logo", placed, Position::bottomRight, 0.3, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LogoOverlay logo = chosenLogo(row.current, "/home/rider/Pictures/new logo.png");
        EXPECT_EQ(logo.path, "/home/rider/Pictures/new logo.png");
        EXPECT_EQ(logo.bookmark, std::nullopt) << "an old file's bookmark never names the new file";
        EXPECT_EQ(logo.position, row.position);
        EXPECT_EQ(logo.size, row.size);
        EXPECT_EQ(logo.opacity, row.opacity);
    }
}

// Whole logos are compared, so a default that differs in any compared field fails. The message
// keeps the file's extension and non-ASCII letters but drops its folders.
TEST(LogoEdit, TheControlsShowDefaultsWithoutALogoAndTheAlertNamesTheFileAlone) {
    EXPECT_EQ(shownLogo(std::nullopt), logoAt(""));
    const LogoOverlay logo = logoAt("/a.png", Position::center, 0.4, 0.2);
    EXPECT_EQ(shownLogo(logo), logo);

    EXPECT_EQ(unreadableImageMessage("/home/rider/notes.txt"), "notes.txt isn't an image Olvara can read.");
    EXPECT_EQ(unreadableImageMessage("/home/rider/Logos/Été 2024.pdf"), "Été 2024.pdf isn't an image Olvara can read.");
}

TEST(LogoEdit, TheChooserOffersTheImageTypesInBothLetterCases) {
    const std::string filter = logoImageFilter();
    EXPECT_TRUE(filter.starts_with("Images (")) << filter;
    // The space after each pattern keeps *.tif from matching inside *.tiff. It also means that
    // none of these patterns may be the last in the list, because the last one is followed by the
    // closing bracket.
    for (const char* pattern :
         {"*.png ", "*.PNG ", "*.heic ", "*.HEIC ", "*.tif ", "*.tiff ", "*.TIFF ", "*.jpg ", "*.jpeg ", "*.JPG "}) {
        SCOPED_TRACE(pattern);
        EXPECT_NE(filter.find(pattern), std::string::npos);
    }
    EXPECT_TRUE(filter.ends_with(")"));
}

TEST(LogoEdit, AnEditChangesTheLogoAndOnlyRemembersItWhenAsked) {
    ModelFixture f;
    // Write counts are compared with a baseline taken after the fixture is built, so writes made
    // during its setup do not matter.
    const int opened = f.store.writes();
    int told = 0;
    QObject context;
    observe(&f.model, {AppModel::Field::overlay}, &context, [&] { ++told; });

    SCOPED_TRACE("without a logo nothing happens, whatever the controls show");
    editLogo(f.model, [](LogoOverlay& logo) { logo.size = 0.4; });
    EXPECT_EQ(f.model.overlay().logo, std::nullopt);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(f.store.writes(), opened);

    const LogoOverlay logo = logoAt("/home/rider/logo.png");
    f.model.setLogo(logo);
    // Setting the logo is itself a change, so the baseline is taken again and the counter reset.
    // What follows then measures the two edits alone.
    const int writes = f.store.writes();
    told = 0;
    // The final false applies the edit to the model and tells observers, but leaves the store as
    // it was.
    editLogo(
        f.model, [](LogoOverlay& l) { l.size = 0.4; }, false);  // a step of a drag
    EXPECT_EQ(f.model.overlay().logo->size, 0.4);
    EXPECT_EQ(f.store.writes(), writes);
    editLogo(f.model, [](LogoOverlay& l) { l.position = Position::bottomLeft; });
    EXPECT_EQ(told, 2);
    EXPECT_EQ(f.store.writes(), writes + 1);
    // One write stores the whole logo, so the size from the earlier unremembered step arrives
    // together with the new position.
    const LogoOverlay stored = LogoOverlay::fromJson(f.store.stored().at("logo"));
    EXPECT_EQ(stored.position, Position::bottomLeft);
    EXPECT_EQ(stored.size, 0.4);
    EXPECT_EQ(stored.path, logo.path);
}

// Both scales use steps of 0.001 counted from their lowest value. Size 0.18 is (0.18 - 0.05) /
// 0.001 = step 130, and opacity 0.1234 is 23.4 steps above 0.1, so it lands on step 23 and comes
// back as 0.123.
TEST(LogoEdit, TheSlidersKeepWithinTheirRangesAndLandOnTheUsualValues) {
    struct Row {
        const char* name;
        SliderScale scale;
        double value;
        int step;
        double back;  // the value of that step
    };
    // Neither value can be turned into an int directly. Infinity must end on the top step and NaN
    // on step 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Row> rows = {
        {"size default", kLogoSizeScale, 0.18, 130, 0.18},
        {"size lowest", kLogoSizeScale, 0.05, 0, 0.05},
        {"size highest", kLogoSizeScale, 0.6, 550, 0.6},
        {"size below", kLogoSizeScale, 0.01, 0, 0.05},
        {"size above", kLogoSizeScale, 2.0, 550, 0.6},
        {"size infinite", kLogoSizeScale, inf, 550, 0.6},
        {"size not a number", kLogoSizeScale, nan, 0, 0.05},
        {"opacity half", kLogoOpacityScale, 0.5, 400, 0.5},
        {"opacity full", kLogoOpacityScale, 1.0, 900, 1.0},
        {"opacity none", kLogoOpacityScale, 0.0, 0, 0.1},
        {"opacity negative", kLogoOpacityScale, -1.0, 0, 0.1},
        {"opacity between steps", kLogoOpacityScale, 0.1234, 23, 0.123},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.scale.step(row.value), row.step);
        // The comparison is exact, so value() has to return the very double that the literal
        // denotes, not a neighbour left over from adding up steps.
        EXPECT_EQ(row.scale.value(row.scale.step(row.value)), row.back);
    }
    EXPECT_EQ(kLogoSizeScale.steps(), 550);
    EXPECT_EQ(kLogoOpacityScale.steps(), 900);
    // Steps outside the range are held to its ends too. The smallest int is included because
    // arithmetic on it before the limit is applied could overflow.
    EXPECT_EQ(kLogoSizeScale.value(-1), 0.05);
    EXPECT_EQ(kLogoSizeScale.value(10'000), 0.6);
    EXPECT_EQ(kLogoOpacityScale.value(std::numeric_limits<int>::min()), 0.1);
}

// Cells are 6 units wide and high: 64 / 6 is a little over 10, which gives columns 0 to 10, and 40
// / 6 is a little over 6, which gives rows 0 to 6.
TEST(LogoEdit, TheCheckerboardHasAGreyCellWhereRowAndColumnAddUpEvenIncludingPartialEdgeCells) {
    const auto cells = checkerboardGreyCells(64, 40);
    // 11 columns (0…10, the last 4 wide) by 7 rows (0…6, the last 4 high): 39 of 77 cells are grey.
    ASSERT_EQ(cells.size(), 39u);
    EXPECT_EQ(cells.front(), (CheckerCell{0, 0}));
    EXPECT_EQ(cells.back(), (CheckerCell{10, 6}));
    for (int row = 0; row <= 6; ++row) {
        for (int column = 0; column <= 10; ++column) {
            const bool grey = std::find(cells.begin(), cells.end(), CheckerCell{column, row}) != cells.end();
            EXPECT_EQ(grey, (row + column) % 2 == 0) << column << "," << row;
        }
    }

    struct Row {
        double width;
        double height;
        std::size_t count;
    };
    // A width of 60 still counts column 10, since 60 / 6 is exactly 10, so the total stays at 39.
    // By that count a width of 0 would take column 0, which is why empty, negative and NaN sides
    // need a rule of their own that gives no cells.
    const std::vector<Row> rows = {
        {60, 36, 39},             // sides that are whole cells still take the zero-width cells past them
        {5, 5, 1},    {6, 1, 1},  // columns 0 and 1 of row 0: only the first is grey
        {0, 40, 0},   {64, -1, 0}, {std::numeric_limits<double>::quiet_NaN(), 40, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " × " << row.height);
        EXPECT_EQ(checkerboardGreyCells(row.width, row.height).size(), row.count);
    }
}

/// A model with its history bound to a real undo manager.
struct LogoProject : ModelFixture {
    UndoManager manager;
    LogoProject() { UndoTracker::of(model).history().attach(&manager); }
    // The history must let go of the manager here: the model belongs to the base class and
    // outlives this member.
    ~LogoProject() { UndoTracker::of(model).history().attach(nullptr); }
    // Advances the test scheduler by hand, so that delayed work comes due without real waiting.
    // Call it before counting undo steps.
    void settle() { scheduler.advance(0.3); }
};

// Each thing the section does to the model is one named step; undo and redo give back the logo, and a
// drag of many steps ends as one step.
TEST(LogoEdit, EachSectionEditIsOneStepThatUndoAndRedoReplay) {
    // The name serves twice, as the trace text and as the action name the undo manager must
    // report.
    struct Row {
        const char* name;
        std::optional<LogoOverlay> before;
        std::function<void(AppModel&)> edit;
        std::optional<LogoOverlay> after;
    };
    const LogoOverlay placed = logoAt("/home/rider/old.png", Position::bottomRight, 0.3, 0.5);
    const std::vector<Row> rows = {
        {"Add Logo", std::nullopt, [](AppModel& m) { m.setLogo(chosenLogo(m.overlay().logo, "/home/rider/logo.png")); },
         logoAt("/home/rider/logo.png")},
        {"Change Logo", placed, [](AppModel& m) { m.setLogo(chosenLogo(m.overlay().logo, "/home/rider/new.png")); },
         logoAt("/home/rider/new.png", Position::bottomRight, 0.3, 0.5)},
        {"Change Logo", placed, [](AppModel& m) { editLogo(m, [](LogoOverlay& l) { l.position = Position::center; }); },
         logoAt("/home/rider/old.png", Position::center, 0.3, 0.5)},
        {"Change Logo", placed,
         [](AppModel& m) {
             // The three drag steps are not remembered, and the empty edit at the release is. The
             // model then holds 0.3, and one undo must return to 0.5, not to 0.45 or 0.4.
             for (const double opacity : {0.45, 0.4, 0.3}) {
                 editLogo(
                     m, [&](LogoOverlay& l) { l.opacity = opacity; }, false);
             }
             editLogo(m, [](LogoOverlay&) {});  // the release
         },
         logoAt("/home/rider/old.png", Position::bottomRight, 0.3, 0.3)},
        {"Remove Logo", placed, [](AppModel& m) { m.setLogo(std::nullopt); }, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogoProject p;
        // Putting the first logo in place can add an undo step of its own. It is settled before
        // the count is taken, so that it cannot merge with the edit under test.
        if (row.before) p.model.setLogo(row.before);
        p.settle();
        const int stepsBefore = static_cast<int>(p.manager.undoCount());
        row.edit(p.model);
        EXPECT_EQ(p.model.overlay().logo, row.after);
        p.settle();
        ASSERT_EQ(static_cast<int>(p.manager.undoCount()), stepsBefore + 1);
        EXPECT_EQ(p.manager.undoActionName(), row.name);
        UndoTracker::of(p.model).history().undo();
        EXPECT_EQ(p.model.overlay().logo, row.before);
        UndoTracker::of(p.model).history().redo();
        EXPECT_EQ(p.model.overlay().logo, row.after);
        // Settling after the redo shows that replaying a step is not recorded as a new edit: the
        // count stays one above the start.
        p.settle();
        EXPECT_EQ(static_cast<int>(p.manager.undoCount()), stepsBefore + 1);
    }
}

TEST(LogoEdit, RemovingTheLogoForgetsItForNewProjects) {
    ModelFixture f;
    f.model.setLogo(logoAt("/home/rider/logo.png"));
    ASSERT_TRUE(f.store.stored().contains("logo"));
    f.model.setLogo(std::nullopt);
    EXPECT_FALSE(f.store.stored().contains("logo"));
    // A second model on the same store stands for the next project. It must start without a logo,
    // so clearing the first model's overlay alone would not be enough.
    EXPECT_EQ(AppModel(f.scheduler, f.store).overlay().logo, std::nullopt);
}

}  // namespace
}  // namespace quarrow::app
