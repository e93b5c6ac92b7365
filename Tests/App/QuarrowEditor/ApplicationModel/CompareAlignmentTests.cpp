/*
 * Checks how the rides chosen as A and B are lined up in time, by sync marks or by GPS. Each test
 * fills a ModelFixture with rides, picks the pair on its model and reads what compareAlignment
 * passes to its callback: an alignment, an empty value or a failure. Pairs with nothing to align,
 * or with a GPS track missing, must be answered before the call returns; the other tests wait for
 * the callback. Inputs can also be taken first and aligned later, and model changes made in
 * between must not reach them.
 */
#include "ApplicationModel/CompareAlignment.h"

#include "Support/ModelSamples.h"
#include "Support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::app {
namespace {

using testing::waitFor;

// The outcome of one alignment: none, an alignment or a failure's text; `delivered` once `done` ran.
struct Outcome {
    bool delivered = false;
    std::optional<RideAlignment> alignment;
    std::optional<std::string> error;
};

// The callback writes into a local through a reference, so the wait has to come before the return.
// The result of waitFor is dropped: an answer that never came leaves both optionals empty, which
// the callers' own assertions then report.
Outcome alignNow(const AppModel& model, const QObject* guard) {
    Outcome outcome;
    compareAlignment(model, guard, [&outcome](TaskResult<std::optional<RideAlignment>> result) {
        outcome.delivered = true;
        if (result.failed()) {
            outcome.error = result.errorMessage();
        } else if (result.ok()) {
            // A successful result may itself hold no alignment, so `delivered` with both optionals
            // empty is a possible outcome and differs from a failure.
            outcome.alignment = result.value();
        }
    });
    waitFor([&] { return outcome.delivered; });
    return outcome;
}

// Sets nothing but one chapter's length; a shape left at its other defaults carries no GPS, which
// the tests below rely on.
std::shared_ptr<const Ride> rideWithoutGPS(double seconds) {
    testing::RideShape shape;
    shape.chapters = {seconds};
    return testing::makeRide(shape);
}

TEST(CompareAlignmentTest, NothingToAlignGivesNoneAtOnce) {
    struct Row {
        const char* name;
        // Runs after two 60 s rides were added, so a row may index rides()[0] and rides()[1].
        std::function<void(testing::ModelFixture&)> choose;
    };
    const std::vector<Row> rows = {
        {"no rides chosen", [](testing::ModelFixture&) {}},
        {"only A", [](testing::ModelFixture& f) { f.model.setCompareAID(f.model.rides()[0]->id()); }},
        {"a ride no longer in the project",
         [](testing::ModelFixture& f) {
             f.model.setCompareAID(f.model.rides()[0]->id());
             // A random id matches neither ride, so B is chosen but cannot be found.
             f.model.setCompareBID(base::Uuid::random());
         }},
        {"the same ride twice",
         [](testing::ModelFixture& f) {
             f.model.setCompareAID(f.model.rides()[0]->id());
             f.model.setCompareBID(f.model.rides()[0]->id());
         }},
        {"manual sync without marks",
         [](testing::ModelFixture& f) {
             // Two different rides are chosen here, which leaves the missing marks as the one
             // reason for an empty answer.
             f.model.setCompareAID(f.model.rides()[0]->id());
             f.model.setCompareBID(f.model.rides()[1]->id());
             f.model.setCompareSync(RideAlignment::Method::manual);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps one row's choices from leaking into the next.
        testing::ModelFixture f;
        f.addRide(60);
        f.addRide(60);
        row.choose(f);
        bool called = false;
        const TaskHandle handle =
            compareAlignment(f.model, &f.model, [&called](TaskResult<std::optional<RideAlignment>> result) {
                called = true;
                // Inside the lambda a failed ASSERT leaves just the lambda, so `called` is set
                // first.
                ASSERT_TRUE(result.ok());
                EXPECT_FALSE(result.value().has_value());
            });
        // There is no waitFor before this line on purpose: waiting would hide an answer that came
        // late.
        EXPECT_TRUE(called) << "answered before returning";
        EXPECT_FALSE(handle);
    }
}

TEST(CompareAlignmentTest, MarksCompareASectionFromAtMostThreeSecondsBeforeTheFirst) {
    struct Row {
        double firstA;
        double clipStart;
        // A's In and Out are the input; `start` and `end` below are the section expected in A's
        // time.
        double clipEnd;
        double start;
        double end;
    };
    // The start is the first mark less 3 s, but not before A's In: 10 gives 7, while 2 would give
    // -1 and becomes 0. The end is A's Out unless that lies before the start, and then it is the
    // start plus 1 s: a mark at 30 with Out at 25 gives 27 to 28.
    const std::vector<Row> rows = {
        {10, 0, 60, 7, 60},
        {2, 0, 60, 0, 60},     // A's In comes first
        {100, 0, 60, 97, 98},  // past A's Out: one second
        {30, 20, 25, 27, 28},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.firstA);
        testing::ModelFixture f;
        const auto a = f.addRide(200);
        const auto b = f.addRide(200);
        a->setClipStart(row.clipStart);
        a->setClipEnd(row.clipEnd);
        f.model.setCompareAID(a->id());
        f.model.setCompareBID(b->id());
        f.model.setCompareSync(RideAlignment::Method::manual);
        // The later mark is passed first, so the section must come from the earliest time in A and
        // not from the order given. Both marks put B one second after A, so they agree with each
        // other.
        f.model.setCompareMarks({SyncMark(row.firstA + 5, row.firstA + 6), SyncMark(row.firstA, row.firstA + 1)});
        const Outcome outcome = alignNow(f.model, &f.model);
        ASSERT_TRUE(outcome.alignment) << outcome.error.value_or("");
        EXPECT_NEAR(outcome.alignment->aStart, row.start, 1e-9);
        EXPECT_NEAR(outcome.alignment->aEnd, row.end, 1e-9);
        EXPECT_EQ(outcome.alignment->method, RideAlignment::Method::manual);
        // The same numbers go straight to manualSection, so the function and the whole path
        // through the model must give one answer.
        EXPECT_EQ(manualSection(row.clipStart, row.clipEnd, row.firstA), (ClosedRange{row.start, row.end}));
    }
}

TEST(CompareAlignmentTest, MarksThatContradictEachOtherFailWithTheAlignmentsError) {
    testing::ModelFixture f;
    const auto a = f.addRide(60);
    const auto b = f.addRide(60);
    f.model.setCompareAID(a->id());
    f.model.setCompareBID(b->id());
    f.model.setCompareSync(RideAlignment::Method::manual);
    // From the first mark to the second A moves on from 5 to 10 while B goes back from 20 to 8,
    // which no forward-running alignment can satisfy.
    f.model.setCompareMarks({SyncMark(5, 20), SyncMark(10, 8)});
    const Outcome outcome = alignNow(f.model, &f.model);
    ASSERT_TRUE(outcome.error);
    // rfind with position 0 can match only at the very beginning, so this tests the prefix and
    // leaves the rest of the text open.
    EXPECT_EQ(outcome.error->rfind("Alignment failed: ", 0), 0u) << *outcome.error;
}

TEST(CompareAlignmentTest, ARideWithoutGPSIsNamedBUnlessALacksItToo) {
    struct Row {
        bool aGPS;
        bool bGPS;
        const char* named;
    };
    // With both tracks missing the message names A; B is named only when A has GPS.
    const std::vector<Row> rows = {{true, false, "Bea"}, {false, true, "Al"}, {false, false, "Al"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.named);
        testing::ModelFixture f;
        const auto a = f.addRide(row.aGPS ? testing::rideWithGPS(60) : rideWithoutGPS(60));
        const auto b = f.addRide(row.bGPS ? testing::rideWithGPS(60) : rideWithoutGPS(60));
        f.model.setCompareAID(a->id());
        f.model.setCompareBID(b->id());
        f.model.setNameA("Al");
        f.model.setNameB("Bea");
        // One ride without GPS is enough for the pair to lack it.
        EXPECT_TRUE(comparePairLacksGPS(f.model));
        bool called = false;
        compareAlignment(f.model, &f.model, [&](TaskResult<std::optional<RideAlignment>> result) {
            called = true;
            ASSERT_TRUE(result.failed());
            EXPECT_EQ(result.errorMessage(),
                      std::string("No GPS telemetry: ") + row.named + " has no GPS — switch Sync to Manual marks");
        });
        EXPECT_TRUE(called) << "the check needs no worker";
    }
}

TEST(CompareAlignmentTest, GPSFollowsBAlongAsInToOut) {
    testing::ModelFixture f;
    const auto a = f.addRide(60);
    const auto b = f.addRide(60);
    a->setClipStart(10);
    a->setClipEnd(40);
    f.model.setCompareAID(a->id());
    f.model.setCompareBID(b->id());
    EXPECT_FALSE(comparePairLacksGPS(f.model));
    const Outcome outcome = alignNow(f.model, &f.model);
    ASSERT_TRUE(outcome.alignment) << outcome.error.value_or("");
    EXPECT_EQ(outcome.alignment->method, RideAlignment::Method::gps);
    // GPS gives A's ends back only approximately, hence 0.2 s here against 1e-9 for marks.
    EXPECT_NEAR(outcome.alignment->aStart, 10, 0.2);
    EXPECT_NEAR(outcome.alignment->aEnd, 40, 0.2);
    EXPECT_NEAR(outcome.alignment->bStart, 10, 0.5) << "B rode the same road at the same pace";
}

// The post renderer takes the inputs when it starts and lines the pair up later: what the model does in
// between belongs to the next alignment.
TEST(CompareAlignmentTest, InputsTakenEarlierAreLinedUpAsTheyWere) {
    testing::ModelFixture f;
    const auto a = f.addRide(60);
    const auto b = f.addRide(60);
    a->setClipStart(10);
    a->setClipEnd(40);
    f.model.setCompareAID(a->id());
    f.model.setCompareBID(b->id());
    const auto inputs = compareAlignmentInputs(f.model);
    ASSERT_TRUE(inputs);
    // The inputs must refer to the very ride objects the items held when they were taken.
    EXPECT_EQ(inputs->a, a->ride());
    EXPECT_EQ(inputs->b, b->ride());

    // Each of these three changes would show if it leaked in: the start would move to 0, the
    // method would be manual, or there would be no pair at all.
    a->setClipStart(0);
    f.model.setCompareSync(RideAlignment::Method::manual);
    f.model.setCompareBID(std::nullopt);
    EXPECT_FALSE(compareAlignmentInputs(f.model)) << "no pair now";

    Outcome outcome;
    // This overload reads the pair from `inputs`; the model is passed just as the guard object.
    compareAlignment(inputs, &f.model, [&outcome](TaskResult<std::optional<RideAlignment>> result) {
        outcome.delivered = true;
        if (result.ok()) outcome.alignment = result.value();
    });
    ASSERT_TRUE(waitFor([&] { return outcome.delivered; }));
    ASSERT_TRUE(outcome.alignment);
    EXPECT_EQ(outcome.alignment->method, RideAlignment::Method::gps);
    EXPECT_NEAR(outcome.alignment->aStart, 10, 0.2);
}

TEST(CompareAlignmentTest, GPSReadsAnOutBeforeTheInAsTheClipDoes) {
    // An Out stored before the In is read as the clip reads it (In to In + 0.5 s), never as a range that
    // runs backwards.
    testing::ModelFixture f;
    const auto a = f.addRide(60);
    const auto b = f.addRide(60);
    a->setClipStart(40);
    a->setClipEnd(10);
    f.model.setCompareAID(a->id());
    f.model.setCompareBID(b->id());
    const Outcome outcome = alignNow(f.model, &f.model);
    ASSERT_TRUE(outcome.delivered);
    // The section is only 40 to 40.5 s, so either an alignment or a failure is accepted. An empty
    // answer is not: it would fail the assertion in the other branch.
    if (outcome.alignment) {
        EXPECT_GE(outcome.alignment->aStart, 40 - 0.2);
        EXPECT_LE(outcome.alignment->aStart, outcome.alignment->aEnd);
    } else {
        ASSERT_TRUE(outcome.error);
    }
}

TEST(CompareAlignmentTest, ThePairLacksGPSOnlyWhenBothAreChosen) {
    testing::ModelFixture f;
    const auto a = f.addRide(rideWithoutGPS(60));
    // The ride without GPS is in the project but not chosen, so it must not count yet.
    EXPECT_FALSE(comparePairLacksGPS(f.model));
    f.model.setCompareAID(a->id());
    EXPECT_FALSE(comparePairLacksGPS(f.model)) << "only A chosen";
    const auto b = f.addRide(60);
    f.model.setCompareBID(b->id());
    EXPECT_TRUE(comparePairLacksGPS(f.model));
}

}  // namespace
}  // namespace quarrow::app
