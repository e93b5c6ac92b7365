#pragma once

#include <filesystem>

namespace quarrow::app {

/// One dragged item as the model takes it. The sidebar's drop target makes these from the drag's data.
struct DropItem {
    enum class Kind {
        file,   // a local file, imported where it is
        video,  // video data the view wrote to a temporary file, kept in "From Photos"
        image,  // image data, likewise
        other,  // anything else: a web address, text
    };
    Kind kind = Kind::other;
    std::filesystem::path path;  // file: the dropped file; video, image: the temporary file

    friend bool operator==(const DropItem&, const DropItem&) = default;
};

}  // namespace quarrow::app
