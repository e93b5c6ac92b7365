#include "PublishWorkspace/SourceFingerprint.h"

#include "Platform/Foundation/NumberText.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <exception>

namespace quarrow::app {

namespace {

constexpr qsizetype kFingerprintBytes = 12;

}  // namespace

std::string sourceFingerprint(ProjectDocument document, const PublishPost& post, const base::Uuid& timelineID) {
    if (document.timelines) {
        const auto& entries = *document.timelines;
        const auto shown = std::find_if(entries.begin(), entries.end(),
                                        [&](const TimelineEntry& entry) { return entry.id == timelineID; });
        if (shown != entries.end()) document = document.showing(*shown);
    }
    document.timelines.reset();
    document.activeTimelineID.reset();
    document.presetID = post.presetID.value_or("");
    // What the files were, noted for telling recordings apart, is no part of what a post shows: a video rendered
    // before the project noted it stays current.
    for (auto& ride : document.rides) {
        ride.chapters.reset();
        ride.gpsStart.reset();
    }
    for (auto& photo : document.photos) {
        photo.bytes.reset();
        photo.captured.reset();
    }
    for (auto& activity : document.activities) {
        activity.bytes.reset();
        activity.start.reset();
    }

    std::string suffix;
    const auto clearRanges = [&] {
        for (auto& ride : document.rides) {
            ride.clipStart.reset();
            ride.clipEnd.reset();
        }
    };
    switch (post.source.kind) {
    case PublishPost::Source::Kind::timeline:
        document.compare.reset();
        clearRanges();
        break;
    case PublishPost::Source::Kind::compare:
        document.timeline.clear();
        document.photos.clear();
        document.music.reset();
        break;
    case PublishPost::Source::Kind::clip:
        std::erase_if(document.rides, [&](const RideEntry& ride) {
            return ride.paths.empty() || ride.paths.front() != post.source.path;
        });
        clearRanges();
        document.timeline.clear();
        document.photos.clear();
        document.music.reset();
        document.compare.reset();
        suffix = base::shortestDecimal(post.source.start) + "-" + base::shortestDecimal(post.source.end);
        break;
    }

    std::string bytes;
    try {
        bytes = document.encoded();
    } catch (const std::exception&) {
        // A number that is not finite cannot be written: the range alone still tells clip posts apart.
    }
    bytes += suffix;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    return digest.first(kFingerprintBytes).toHex().toStdString();
}

}  // namespace quarrow::app
