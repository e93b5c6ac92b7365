// The project file is read back on every open and written on every save: whatever a damaged or hand-edited
// file holds must fail to decode, or decode into a document that encodes (no number of it may keep the
// project from being saved) to bytes that decode and encode again to themselves, and whose timelines,
// mirroring, look-ups and relocation run through. Nesting past the parser's bound and texts past the
// document's limits fail like any other damage (the seeds hold both, which the fuzzer's small inputs would
// rarely reach on their own).

#include "Platform/Foundation/Errors.h"
#include "QuarrowKit/Project/ProjectDocument.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace {

// Keeps the results alive so that the work is not optimised away.
volatile std::size_t sink;

std::map<std::string, std::string> movesOf(const quarrow::ProjectDocument& document) {
    std::map<std::string, std::string> moves;
    for (const auto& ride : document.rides) {
        for (const auto& path : ride.paths) moves.emplace(path, "/moved" + path);
    }
    for (const auto& photo : document.photos) moves.emplace(photo.path, "/moved" + photo.path);
    if (document.overlay.logo) moves.emplace(document.overlay.logo->path, "/moved/logo");
    return moves;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quarrow::ProjectDocument;
    ProjectDocument document;
    try {
        document = ProjectDocument::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const quarrow::base::DataError&) {
        return 0;
    }
    sink = document.leftOutMessage().value_or("").size();
    const std::string once = document.encoded();  // throws, and so fails, for a number that is not finite
    if (ProjectDocument::decode(once).encoded() != once) __builtin_trap();

    const auto timelines = document.allTimelines();
    if (timelines.empty()) __builtin_trap();
    const ProjectDocument shown = document.showing(timelines.front());
    const ProjectDocument moved = document.relocating(movesOf(document));
    sink = shown.encoded().size() + moved.encoded().size() + moved.rides.size();
    for (const char* name : {"main", "1", "+2", timelines.back().name.c_str()}) {
        sink = document.timelineNamed(name).has_value();
    }
    for (const auto& ride : document.rides) sink = ride.clipRange().has_value() + ride.urls().size();
    return 0;
}
