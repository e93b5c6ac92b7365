#include "PublishWorkspace/PostThumbnail.h"

#include "Platform/Media/Asset.h"
#include "Platform/Media/Thumbnailer.h"

#include <exception>

namespace quarrow::app {

Image postFrame(const std::filesystem::path& video) {
    try {
        // One decoder thread gives a lone picture soonest.
        media::Thumbnailer thumbnailer(media::Asset::open(video), {kPostFrameSide, kPostFrameSide}, 1);
        return imageOf(*thumbnailer.image(kPostFrameTime));
    } catch (const std::exception&) {
        return nullptr;  // the panel shows its placeholder
    }
}

}  // namespace quarrow::app
