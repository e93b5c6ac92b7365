/*
 * Checks the gallery of image looks: which tiles it lists and marks as selected, what picking a
 * look or the original changes, and how looks are saved and deleted. The adjustments fall into two
 * groups, the colour settings that a look carries and the footage settings that stay with the
 * picture, and several tests mix both to show that only the colour group counts. Picks are values
 * computed from a look and the current adjustments, while saving and deleting go through an
 * AppSettings built over a MemorySettingsStore. A second AppSettings built over the same store
 * shows what was really written.
 */
#include "Inspectors/LooksGallery.h"

#include "ApplicationModel/AppSettings.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Uuid.h"
#include "Support/MemorySettingsStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using Key = ImageAdjustments::Key;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::MemorySettingsStore;

// Dereferences the lookup unchecked, so the id has to be one that ImageLook::named() finds.
ImageLook builtIn(const char* id) { return *ImageLook::named(id); }

// Keeps the order of the tiles, so an expected list also fixes which selected tile comes first. An
// empty result means that no tile is selected, not even the original.
std::vector<std::string> selectedNames(const std::vector<LookTileState>& tiles) {
    std::vector<std::string> names;
    for (const auto& tile : tiles) {
        if (tile.selected) names.push_back(tile.name);
    }
    return names;
}

// Holds footage settings and no colour setting, so a test can lay colours on top and see whether
// one group leaks into the other.
const ImageAdjustments kFootage = ImageAdjustments::fromKeys(
    {{Key::straighten, 2.0}, {Key::horizon, 50}, {Key::speedBlur, 40}, {Key::speedBlurX, 30}});

TEST(LooksGallery, OriginalThenBuiltInThenSavedTilesAndOnlySavedOnesCanBeDeleted) {
    const ImageLook mine("5f0c", "Dusk", ImageAdjustments::fromKeys({{Key::exposure, -0.3}}));
    const auto tiles = lookTiles({mine}, ImageAdjustments());
    // One tile for the original, one per built-in look and one for the saved look. The indexing by
    // i + 1 below relies on this count.
    ASSERT_EQ(tiles.size(), 1 + ImageLook::builtIn().size() + 1);
    EXPECT_EQ(tiles.front(), (LookTileState{"original", "Original", true, false}));
    for (std::size_t i = 0; i < ImageLook::builtIn().size(); ++i) {
        EXPECT_EQ(tiles[i + 1].thumb, ImageLook::builtIn()[i].id);
        EXPECT_FALSE(tiles[i + 1].saved) << tiles[i + 1].name;
    }
    EXPECT_EQ(tiles.back(), (LookTileState{"5f0c", "Dusk", false, true}));
    EXPECT_EQ(lookIds(galleryLooks({mine})).back(), "5f0c");
}

TEST(LooksGallery, TilesAreSelectedByTheColourSettingsAlone) {
    // Has the settings of the built-in "warm" under another id and name, so both tiles can be
    // selected only if settings are compared, not ids.
    const ImageLook warmCopy("w2", "Warm again", builtIn("warm").adjustments);
    const ImageAdjustments vivid = pickLook(builtIn("vivid"), kFootage).values;
    ImageAdjustments moved = vivid;
    // A single step of contrast is enough to match no look any more, and the result is not the
    // original either.
    moved.set(Key::contrast, vivid.contrast + 1);
    const struct {
        const char* name;
        ImageAdjustments values;
        std::vector<std::string> selected;
    } rows[] = {
        {"untouched", ImageAdjustments(), {"Original"}},
        {"footage settings alone", kFootage, {"Original"}},
        {"a look picked", vivid, {"Vivid"}},
        {"a colour slider moved after the pick", moved, {}},
        {"Original picked after a look", pickOriginal(vivid).values, {"Original"}},
        {"two looks with equal settings", pickLook(warmCopy, kFootage).values, {"Warm", "Warm again"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(selectedNames(lookTiles({warmCopy}, row.values)), row.selected);
    }
}

TEST(LooksGallery, PickingKeepsTheFootageSettingsAndSaysWhatHappened) {
    ImageAdjustments edited = kFootage;
    // These two colours must be gone after a pick. If a pick merged with the current colours
    // instead of replacing them, they would show up in colorOnly() below.
    edited.set(Key::exposure, 0.7);
    edited.set(Key::vignette, 20);
    // A saved look edited by hand to carry levelling: a pick still never turns the picture.
    const ImageLook handEdited = ImageLook::fromJson(
        base::parseJson(R"({"id": "h", "name": "Tilted", "adjustments": {"straighten": 10, "contrast": 5}})"));
    // Reading the JSON keeps the straighten value, so it is the pick that has to leave it out.
    ASSERT_EQ(handEdited.adjustments.straighten, 10);
    const struct {
        const char* name;
        LookPick pick;
        ImageAdjustments colour;
        std::optional<std::string> note;
    } rows[] = {
        {"Original", pickOriginal(edited), ImageAdjustments(), std::nullopt},
        {"Mono", pickLook(builtIn("mono"), edited), builtIn("mono").adjustments,
         "Mono. The sliders show what it set, so you can fine-tune."},
        {"a look with levelling", pickLook(handEdited, edited), ImageAdjustments::fromKeys({{Key::contrast, 5}}),
         "Tilted. The sliders show what it set, so you can fine-tune."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.pick.values.colorOnly(), row.colour);
        for (const Key key : ImageAdjustments::kFootageKeys) {
            // The current straighten is 2, so the 10 carried by the "Tilted" look would be caught
            // here.
            EXPECT_EQ(row.pick.values[key], edited[key]) << base::storedText(key);
        }
        EXPECT_EQ(row.pick.note, row.note);
    }
}

// Saving depends on the colour settings that remain once the footage settings are put aside:
// kFootage alone has none, a vignette of 10 on top of it is enough, and so is an exposure of only
// 0.05.
TEST(LooksGallery, OnlyColourSettingsCanBeSavedAsALook) {
    const struct {
        const char* name;
        ImageAdjustments values;
        bool enabled;
    } rows[] = {
        {"untouched", ImageAdjustments(), false},
        {"straighten", ImageAdjustments::fromKeys({{Key::straighten, 2.0}}), false},
        {"horizon lock", ImageAdjustments::fromKeys({{Key::horizon, 50}}), false},
        {"speed blur and its options",
         ImageAdjustments::fromKeys({{Key::speedBlur, 40},
                                     {Key::speedBlurAlways, 1},
                                     {Key::speedBlurMiddle, -20},
                                     {Key::speedBlurBottom, 30},
                                     {Key::speedBlurX, 10},
                                     {Key::speedBlurY, -10}}),
         false},
        {"every footage setting", kFootage, false},
        {"a small exposure", ImageAdjustments::fromKeys({{Key::exposure, 0.05}}), true},
        {"vignette with footage", kFootage.combined(ImageAdjustments::fromKeys({{Key::vignette, 10}})), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(canSaveLook(row.values), row.enabled);
    }
}

TEST(LooksGallery, ASavedLookTakesTheTrimmedNameAFreshIdAndTheColourSettingsAlone) {
    ImageAdjustments edited = kFootage;
    edited.set(Key::temperature, 25);
    const struct {
        const char* typed;
        // No name marks text that is blank once trimmed, for which the save is refused.
        std::optional<std::string> name;
    } rows[] = {
        {"  Dusk  ", "Dusk"}, {"\tDusk ride \t", "Dusk ride"}, {"Dusk", "Dusk"},
        {"", std::nullopt},   {" \t  ", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        MemorySettingsStore store;
        AppSettings settings(store);
        const auto note = saveLook(settings, row.typed, edited);
        if (!row.name) {
            EXPECT_EQ(note, std::nullopt);
            EXPECT_THAT(settings.savedLooks(), IsEmpty());
            // The key itself has to be missing: a refused save must not write even an empty list.
            EXPECT_FALSE(store.stored().contains("savedLooks"));
            continue;
        }
        EXPECT_EQ(note, "Saved “" + *row.name + "”. It's in Looks for every project.");
        ASSERT_EQ(settings.savedLooks().size(), 1u);
        const ImageLook& look = settings.savedLooks()[0];
        EXPECT_EQ(look.name, *row.name);
        // The id is generated on saving and has to read back as a UUID.
        EXPECT_TRUE(base::Uuid::parse(look.id)) << look.id;
        // The footage settings in `edited` are dropped, which leaves the temperature alone.
        EXPECT_EQ(look.adjustments, ImageAdjustments::fromKeys({{Key::temperature, 25}}));
        EXPECT_EQ(AppSettings(store).savedLooks(), settings.savedLooks());
    }
}

TEST(LooksGallery, TwoLooksOfOneNameStayApartAndDeletingOneKeepsTheOther) {
    MemorySettingsStore store;
    AppSettings settings(store);
    ASSERT_TRUE(saveLook(settings, "Dusk", ImageAdjustments::fromKeys({{Key::exposure, -0.3}})));
    ASSERT_TRUE(saveLook(settings, "Dusk", ImageAdjustments::fromKeys({{Key::exposure, -0.6}})));
    ASSERT_EQ(settings.savedLooks().size(), 2u);
    // Copies rather than references, because the deletions below change the list these looks come
    // from.
    const ImageLook first = settings.savedLooks()[0];
    const ImageLook second = settings.savedLooks()[1];
    EXPECT_NE(first.id, second.id);

    deleteLook(settings, "mono");  // a built-in look is no saved look
    EXPECT_THAT(settings.savedLooks(), ElementsAre(first, second));
    deleteLook(settings, first.id);
    EXPECT_THAT(settings.savedLooks(), ElementsAre(second));
    EXPECT_THAT(AppSettings(store).savedLooks(), ElementsAre(second));
    // The two extra tiles are the original and the one saved look that is left.
    EXPECT_EQ(lookTiles(settings.savedLooks(), ImageAdjustments()).size(), ImageLook::builtIn().size() + 2);
}

}  // namespace
}  // namespace quarrow::app
