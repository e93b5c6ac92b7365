/*
 * Checks the app's error type: its factory functions set a kind, a file and a reason, from which
 * the message is put together. The tests compare whole messages first and then the separate parts
 * that a handler can read back.
 */
#include "QuarrowKit/Core/QuarrowError.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

TEST(QuarrowError, MessagesJoinThePrefixAndTheReason) {
    struct Case {
        QuarrowError error;
        const char* message;
    };
    // Messages show only the file's name, not its folder, and "file" stands in when there is none.
    // An empty reason still leaves the prefix with its colon and space. The second argument of
    // noVideo doesn't alter the text.
    const Case cases[] = {
        {QuarrowError::invalidFile(std::nullopt, "no input files"), "file: no input files"},
        {QuarrowError::invalidFile("/Volumes/Card/DCIM/100GOPRO/GX010123.MP4", "no moov box"),
         "GX010123.MP4: no moov box"},
        {QuarrowError::noVideo("/tmp/song.m4a"), "song.m4a has no video track"},
        {QuarrowError::noVideo("/tmp/song.ogg", true), "song.ogg has no video track"},
        {QuarrowError::damagedFile("/trips/Trip.json", "not valid JSON at line 3, column 14: unexpected end"),
         "Trip.json is damaged: not valid JSON at line 3, column 14: unexpected end"},
        {QuarrowError::noTelemetry("cannot determine video start time to align GPX"),
         "No GPS telemetry: cannot determine video start time to align GPX"},
        {QuarrowError::alignmentFailed("too little overlap"), "Alignment failed: too little overlap"},
        {QuarrowError::exportFailed(""), "Export failed: "},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_STREQ(error.what(), message);
        EXPECT_EQ(error.errorDescription(), message);
    }
}

TEST(QuarrowError, KeepsWhatTheThrowerKnew) {
    const auto error = QuarrowError::invalidFile("/rides/GX010123.MP4", "truncated");
    EXPECT_EQ(error.kind(), QuarrowError::Kind::invalidFile);
    // The full path is kept here, though the message shortens it to the name.
    EXPECT_EQ(error.file(), std::filesystem::path("/rides/GX010123.MP4"));
    EXPECT_EQ(error.reason(), "truncated");
    // Whether the file holds sound is false unless the thrower says otherwise.
    EXPECT_FALSE(QuarrowError::noVideo("/rides/song.m4a").holdsSound());
    EXPECT_TRUE(QuarrowError::noVideo("/rides/song.m4a", true).holdsSound());
    EXPECT_EQ(QuarrowError::damagedFile("/trips/Trip.json", "x").kind(), QuarrowError::Kind::damagedFile);
}

}  // namespace
}  // namespace quarrow
