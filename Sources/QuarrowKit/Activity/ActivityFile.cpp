/*
 * Turns a path into a decoded activity, with the extension alone choosing the size limit and the
 * decoder. The bytes are read whole, then decoded in memory, and the file's size and stamp are
 * added last. The tally filled during decoding explains a refusal when too few samples come out.
 */
#include "QuarrowKit/Activity/ActivityFile.h"

#include "Platform/Foundation/FileReading.h"
#include "Platform/Foundation/UnicodeText.h"
#include "QuarrowKit/Activity/FIT.h"
#include "QuarrowKit/Activity/TrackXML.h"
#include "QuarrowKit/Core/QuarrowError.h"

namespace quarrow::ActivityFile {
namespace {

std::string lowerExtension(const std::filesystem::path& path) {
    // "Ride.FIT" gives "fit". A path without an extension gives an empty text, for which
    // `substr(1)` would throw.
    const std::string extension = path.extension().string();
    // Without the leading ".".
    return base::asciiLowercased(std::string_view(extension).substr(extension.empty() ? 0 : 1));
}

}  // namespace

const std::set<std::string>& extensions() {
    static const std::set<std::string> kExtensions = {"fit", "gpx", "tcx"};
    return kExtensions;
}

bool isActivityFile(const std::filesystem::path& path) { return extensions().contains(lowerExtension(path)); }

Activity load(const std::filesystem::path& path, std::stop_token stop) {
    std::string name = path.stem().string();
    const std::string extension = lowerExtension(path);
    const bool fit = extension == "fit";
    // Taken before the file is read: a file swapped in meanwhile is then another than the one stamped.
    auto stamp = base::fileStamp(path);
    const std::string bytes = base::readFile(
        path,
        fit ? base::SizeLimit{kMaxFITBytes, "a FIT activity"} : base::SizeLimit{kMaxXMLBytes, "a GPX or TCX activity"},
        std::move(stop));
    // Tested after the read, so a file that cannot be read reports that first, whatever its
    // extension.
    if (!extensions().contains(extension)) throw QuarrowError::invalidFile(path, "not a FIT, GPX or TCX file");
    if (bytes.empty()) throw QuarrowError::invalidFile(path, "the file is empty");
    PointTally tally;
    std::optional<Activity> activity;
    try {
        // Only the chosen branch runs, so `name` is moved from once.
        activity = fit ? FIT::decode(bytes, std::move(name), &tally) : TrackXML::decode(bytes, std::move(name), &tally);
    } catch (const QuarrowError& error) {
        // The decoders know bytes, not files.
        if (error.file()) throw;
        // Keeps the decoder's reason and adds the path.
        throw QuarrowError::invalidFile(path, error.reason());
    }
    // A single sample spans no time, so it is refused like none.
    if (!activity || activity->count() < 2) throw QuarrowError::invalidFile(path, tally.refusal());
    activity->fileBytes = static_cast<std::int64_t>(bytes.size());
    activity->fileStamp = std::move(stamp);
    // Without the move, the optional's content would be copied, sample vectors included.
    return std::move(*activity);
}

}  // namespace quarrow::ActivityFile
