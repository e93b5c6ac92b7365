/*
 * Small functions each build one kind of entry, and two larger ones assemble them into whole
 * documents. Clips, titles and activities refer to rides, photos and activities by their index in
 * the document's lists, so a change to what a document holds must keep those indices valid. Title
 * and effect identifiers are random: two calls give documents that differ, and a test has to keep
 * the one it compares with. The tests rely on some values here, such as the logo's corner and the
 * bookmarks that a move must drop.
 */
#pragma once

// Project documents built in memory for the project-file tests and bench-project: one with every field set
// to something other than its default, and large ones of a chosen size. Header-only, so that the benchmark
// can use it without the test libraries.

#include "Platform/Foundation/Geometry.h"
#include "QuarrowKit/Engine/EngineProfile.h"
#include "QuarrowKit/Project/ProjectDocument.h"

#include <string>
#include <vector>

namespace quarrow::testing {

// Odd numbers get a second text and even ones an empty string, so both forms occur. The last two
// arguments lie 4.5 s apart: at 12 they are 12 and 16.5.
inline TextOverlay sampleTitle(int n, double at) {
    return TextOverlay(base::Uuid::random(), "Title " + std::to_string(n), n % 2 ? "the climb" : "",
                       TextOverlay::Style::tag, 1.25, TextOverlay::Tint::accent,
                       TextPlacement::of(TextPlacement::Preset::lowerThird), at, at + 4.5);
}

// The two sizes get x with opposite signs and different other values, so a framing stored under
// the wrong size shows up.
inline FramingSet sampleFramings(double x) {
    FramingSet framings;
    framings.set({1920, 1080}, {x, -0.25, 1.5});
    framings.set({1080, 1920}, {-x, 0.5, 2});
    return framings;
}

inline ImageAdjustments sampleAdjustments(double exposure) {
    ImageAdjustments adjust;
    adjust.set(ImageAdjustments::Key::exposure, exposure);
    adjust.set(ImageAdjustments::Key::contrast, 12);
    adjust.set(ImageAdjustments::Key::straighten, -1.5);
    return adjust;
}

// Places one effect of each kind one after another from the given start: for 10, a speed change
// from 11 to 13, a freeze at 14 and a punch at 15. A clip must reach more than 5 s past its start
// to contain them.
inline ClipEffects sampleEffects(double start) {
    ClipEffects effects;
    effects.speeds.emplace_back(base::Uuid::random(), start + 1, start + 3, 0.5, 0.25);
    effects.freezes.emplace_back(base::Uuid::random(), start + 4, 1.5, true);
    effects.punches.emplace_back(base::Uuid::random(), start + 5, 2, 1.4, 0.1, -0.2);
    return effects;
}

inline RideEntry sampleRide(int n) {
    RideEntry ride;
    const std::string folder = "/home/rider/Videos/Olvara/Ride " + std::to_string(n) + "/media/";
    // For n = 1 the names are GX011001.MP4 and GX021001.MP4, two chapters of one recording. The
    // number keeps its four digits up to n = 8999.
    ride.paths = {folder + "GX01" + std::to_string(1000 + n) + ".MP4",
                  folder + "GX02" + std::to_string(1000 + n) + ".MP4"};
    // One for each path. The second is empty but present, which a reader must not confuse with a
    // missing one.
    ride.bookmarks = std::vector<Bookmark>{{1, 2, 3, 255}, {}};
    ride.gpx = folder + "track.gpx";
    ride.gpxOffset = 12.5;
    ride.clipStart = 3.25;
    ride.clipEnd = 97.5 + n;
    ride.framings = sampleFramings(0.125);
    // Points at the first activity, so a document that uses this ride needs at least one.
    ride.activity = 0;
    ActivityAlignment alignment;
    // Close to the clock offset below but 1.25 s away from it, so a mix-up of the two fields is
    // noticed.
    alignment.offset = -3599.75;
    alignment.method = ActivityAlignment::Method::matched;
    alignment.score = 0.93;
    alignment.clockOffset = -3601;
    alignment.margin = 0.21;
    ride.alignment = alignment;
    // 0.1 has no exact binary form, so it comes back equal only if numbers are written with enough
    // digits.
    ride.clockCorrection = 0.1;
    ride.activityGPS = true;
    ride.adjust = sampleAdjustments(0.3);
    return ride;
}

inline PhotoEntry samplePhoto(int n) {
    PhotoEntry photo;
    photo.path = "/home/rider/Pictures/summit " + std::to_string(n) + ".heic";
    photo.bookmark = Bookmark{9, 8, 7};
    photo.duration = 4;
    photo.slowZoom = false;
    photo.framings = sampleFramings(-0.5);
    photo.adjust = sampleAdjustments(-0.7);
    return photo;
}

inline MusicEntry sampleMusic() {
    MusicEntry music;
    music.path = "/home/rider/Music/Trail Song.m4a";
    music.bookmark = Bookmark{42};
    // Offset, volume and snap are set; the ride volume and fade-out keep their defaults of 0.25
    // and 2.
    music.settings.offset = 7.25;
    music.settings.volume = 0.6;
    music.settings.snap = BeatSnap::bar;
    return music;
}

inline OverlayConfig sampleOverlay() {
    OverlayConfig overlay;
    overlay.units = UnitSystem::metric;
    overlay.scale = 1.2;
    overlay.gaugeMax = 120;
    LogoOverlay logo;
    logo.path = "/home/rider/Pictures/logo.png";
    // The relocation tests need a bookmark here, to see it dropped when the logo moves.
    logo.bookmark = std::vector<std::uint8_t>{5, 6};
    logo.position = LogoOverlay::Position::bottomRight;
    overlay.logo = logo;
    overlay.ftp = 250;
    return overlay;
}

/// Every key of the project file in use, with the first timeline mirrored in the single-timeline keys as a
/// saved file has it.
inline ProjectDocument fullDocument() {
    ProjectDocument document;
    document.version = 1;
    document.rides = {sampleRide(1), sampleRide(2)};
    // Replaces the second sample by an almost empty ride: its unset fields stand beside the filled
    // ones of the first, and it alone carries the chapter facts and the GPS start.
    document.rides[1] = RideEntry{};
    document.rides[1].paths = {"/media/card/DCIM/100GOPRO/GH010007.MP4"};
    // One entry for the ride's one path. Its first number is above 2'147'483'647, so it would not
    // survive a signed 32-bit integer.
    document.rides[1].chapters = std::vector<ChapterFacts>{{4'012'345'678, 530.53, base::Date{1'714'552'198}}};
    document.rides[1].gpsStart = base::Date{1'714'552'200};
    document.photos = {samplePhoto(1)};
    document.photos[0].bytes = 2'345'678;
    document.photos[0].captured = base::Date{1'714'554'900};
    // The first activity is filled in and is the one sampleRide refers to; the second has only a
    // path.
    document.activities = {ActivityEntry(), ActivityEntry()};
    document.activities[0].path = "/home/rider/Activities/Morning Ride.fit";
    // A single byte of value 0, not an empty bookmark.
    document.activities[0].bookmark = Bookmark{0};
    document.activities[0].timeShift = 3600;
    document.activities[0].bytes = 81'234;
    document.activities[0].start = base::Date{1'714'548'600};
    document.activities[1].path = "/tmp/a.gpx";

    TimelineEntry main;
    main.name = "Enduro Day";
    // The ride clip runs from 10 to 40 and its effects are placed from 10 on, so they fall inside
    // it. The last clip gives only what is required. The indices used, rides 0 and 1 and photo 0,
    // all exist above.
    main.clips = {ClipEntry::forRide(0, 10, 40, sampleFramings(0.75), ClipTransition(TransitionKind::whip, 0.5),
                                     sampleEffects(10)),
                  ClipEntry::forPhoto(0, 4, std::nullopt, true, std::nullopt), ClipEntry::forRide(1, 0, 12.5)};
    main.presetID = "instagram-reel";
    main.overlay = sampleOverlay();
    main.transition = ClipTransition(TransitionKind::dissolve, 0.8);
    main.startFade = 1;
    main.endFade = 2.5;
    main.metrics = MontageMetrics::sinceRideStart;
    main.music = sampleMusic();
    // The outer list is indexed by ride, so both titles belong to ride 0.
    main.rideTexts = indexTextMap({std::vector<TextOverlay>{sampleTitle(1, 12), sampleTitle(2, 30)}});
    main.photoTexts = indexTextMap({std::vector<TextOverlay>{sampleTitle(3, 0)}});
    TimelineEntry second;
    second.name = "Café";
    // The list takes a copy of main: a later change to main would reach only the mirrored keys and
    // make the two disagree.
    document.timelines = std::vector<TimelineEntry>{main, second};
    document.activeTimelineID = second.id;

    CompareEntry compare;
    compare.a = 0;
    compare.b = 1;
    compare.mode = CompareMode::positionLocked;
    compare.names = {"Anna", "Ben"};
    compare.sync = RideAlignment::Method::manual;
    compare.marks = std::vector<SyncMark>{{1.5, 2.25}, {60, 58.5}};
    // The second set is empty and must keep its place in the list when written and read.
    compare.framings = std::vector<FramingSet>{sampleFramings(0.2), FramingSet{}};
    compare.layout = "sideBySide";
    document.compare = compare;

    ImageAdjustments look;
    look.set(ImageAdjustments::Key::vibrance, 20);
    document.look = look;
    EngineProfile bike = EngineProfile::fourStrokeSingle();
    bike.name = "Trail 450";
    document.bike = bike;
    // Called last because it returns a new document made from this one; anything set on the local
    // afterwards would not be in the result.
    return document.showing(main);
}

/// A project of the given size: its titles spread over the timelines' rides in turn.
inline ProjectDocument largeDocument(int rideCount, int photoCount, int timelineCount, int clipsPerTimeline,
                                     int titleCount) {
    ProjectDocument document;
    for (int i = 0; i < rideCount; ++i) document.rides.push_back(sampleRide(i));
    for (int i = 0; i < photoCount; ++i) document.photos.push_back(samplePhoto(i));
    // Every sampleRide names activity 0, so one is needed however many rides there are.
    document.activities = {ActivityEntry()};
    document.activities[0].path = "/home/rider/Activities/Morning Ride.fit";
    document.activities[0].timeShift = 3600;
    std::vector<TimelineEntry> timelines;
    for (int t = 0; t < timelineCount; ++t) {
        TimelineEntry timeline;
        timeline.name = "Timeline " + std::to_string(t + 1);
        timeline.overlay = sampleOverlay();
        timeline.music = sampleMusic();
        for (int c = 0; c < clipsPerTimeline; ++c) {
            // Starts are 5 s apart while ride clips last 20 s, so their ranges overlap: clip 3
            // runs from 15 to 35 and clip 4 from 20 to 40.
            const double start = 5.0 * c;
            // Every third clip is a photo. Effects go to each fourth clip unless it is a photo, so
            // to 0, 4, 12 and 16 but not to 8. The std::max calls keep the remainder from dividing
            // by zero.
            timeline.clips.push_back(
                c % 3 == 2 ? ClipEntry::forPhoto(c % std::max(photoCount, 1), 4)
                           : ClipEntry::forRide(c % std::max(rideCount, 1), start, start + 20, sampleFramings(0.1),
                                                std::nullopt, c % 4 == 0 ? sampleEffects(start) : ClipEffects{}));
        }
        // One slot for each ride, left unset until a title falls on it, so that indexTextMap
        // leaves out rides without titles.
        std::vector<std::optional<std::vector<TextOverlay>>> texts(static_cast<size_t>(rideCount));
        // Timeline t takes every timelineCount-th title starting from t, so each title lands in
        // exactly one timeline. With 2 timelines, 3 rides and 6 titles, the first takes 0, 2 and 4
        // for rides 0, 2 and 1, and the second takes 1, 3 and 5 for rides 1, 0 and 2.
        for (int k = t; k < titleCount; k += std::max(timelineCount, 1)) {
            auto& list = texts[static_cast<size_t>(k % std::max(rideCount, 1))];
            if (!list) list.emplace();
            list->push_back(sampleTitle(k, 2.0 * k));
        }
        timeline.rideTexts = indexTextMap(texts);
        timelines.push_back(std::move(timeline));
    }
    // Copied, not moved, because the first timeline is still read below.
    document.timelines = timelines;
    // Calling front on an empty vector is undefined. With no timelines the document keeps an empty
    // list, no active one is chosen and nothing is mirrored.
    if (!timelines.empty()) {
        document.activeTimelineID = timelines.front().id;
        document = document.showing(timelines.front());
    }
    return document;
}

}  // namespace quarrow::testing
