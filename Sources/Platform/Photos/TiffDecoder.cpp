#include "Platform/Photos/TiffDecoder.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quarrow::photos::detail::TiffDecoder {
namespace {

// The most libtiff may take at once for one buffer (a strip, a tile, a tag's values): a lying strip size
// or tag count is refused instead of allocated. Real photos keep their strips and tiles far smaller.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{256} << 20;
// The rows converted at a time are held in libtiff's own layout beside the picture; about this much of it.
constexpr std::size_t kBandBytes = std::size_t{64} << 20;

// The file as libtiff reads it, and the first error it reported. libtiff keeps its address.
struct Source {
    const ImageInput* input = nullptr;
    std::uint64_t position = 0;
    std::string error;
};

Source& of(thandle_t handle) { return *static_cast<Source*>(handle); }

tmsize_t readBytes(thandle_t handle, void* data, tmsize_t count) {
    Source& source = of(handle);
    if (count < 0) return -1;
    try {
        const std::size_t got =
            source.input->read(source.position, {static_cast<std::uint8_t*>(data), static_cast<std::size_t>(count)});
        source.position += got;
        return static_cast<tmsize_t>(got);
    } catch (const std::exception& error) {
        if (source.error.empty()) source.error = error.what();
        return -1;
    }
}

tmsize_t writeBytes(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
    Source& source = of(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = source.position;
    if (whence == SEEK_END) base = source.input->size();
    if (offset > std::numeric_limits<std::uint64_t>::max() - base) return static_cast<toff_t>(-1);
    source.position = base + offset;
    return source.position;
}

int closeSource(thandle_t) { return 0; }

toff_t sizeOf(thandle_t handle) { return of(handle).input->size(); }

// Bytes in memory are handed over as they are; a file is read in pieces.
int mapSource(thandle_t handle, void** base, toff_t* size) {
    const auto memory = of(handle).input->memory();
    if (memory.empty()) return 0;
    *base = const_cast<std::uint8_t*>(memory.data());
    *size = memory.size();
    return 1;
}

void unmapSource(thandle_t, void*, toff_t) {}

int keepError(TIFF*, void* handle, const char*, const char* format, va_list arguments) {
    Source& source = of(handle);
    if (source.error.empty()) {
        std::array<char, 512> text{};
        std::vsnprintf(text.data(), text.size(), format, arguments);
        // Some messages start with the file's name, which libtiff is not given: the error names the file.
        const std::string_view message(text.data());
        source.error = message.substr(std::min(message.find_first_not_of(": "), message.size()));
    }
    return 1;  // handled: nothing reaches libtiff's global handlers
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff prints what it reports without a handle of its own (there is little) to stderr through its global
// handlers; they are silenced once for the process, since the per-open ones carry everything else.
void silenceGlobalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

struct FreeOptions {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct CloseTiff {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct Opened {
    Source source;
    std::unique_ptr<TIFF, CloseTiff> tiff;
    base::PixelSize size;

    std::string reason() const { return source.error.empty() ? "the data is damaged" : source.error; }
};

// Opened in place: libtiff keeps the source's address.
void open(Opened& opened, const ImageInput& input) {
    silenceGlobalHandlers();
    opened.source.input = &input;
    const std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &opened.source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, &opened.source);
    opened.tiff.reset(TIFFClientOpenExt("", "r", &opened.source, readBytes, writeBytes, seekTo, closeSource, sizeOf,
                                        mapSource, unmapSource, options.get()));
    if (!opened.tiff) input.fail("is not a readable TIFF image: " + opened.reason());
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(opened.tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(opened.tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    if (std::uint64_t{width} * height > static_cast<std::uint64_t>(kMaxSourcePixels) ||
        std::max(width, height) > static_cast<std::uint64_t>(kMaxSourcePixels)) {
        input.fail("claims " + std::to_string(width) + " × " + std::to_string(height) +
                   " pixels, more than a photo may have");
    }
    opened.size = {static_cast<int>(width), static_cast<int>(height)};
}

struct EndImage {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// Rows read at a time: whole strips or rows of tiles where they fit the band, so that none is decoded twice.
std::uint32_t bandRows(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
    std::uint32_t unit = 0;
    if (TIFFIsTiled(tiff)) {
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &unit);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    unit = std::clamp<std::uint32_t>(unit, 1, height);
    const auto fitting =
        static_cast<std::uint32_t>(std::clamp<std::size_t>(kBandBytes / (std::size_t{width} * 4), 1, height));
    // A strip larger than the band is read in parts of whole chroma blocks (at most 4 rows each).
    const std::uint32_t rows = unit <= fitting ? fitting / unit * unit : std::max<std::uint32_t>(fitting / 4 * 4, 4);
    return std::min(rows, height);
}

// libtiff gives R, G, B, A from the low byte up with the colours premultiplied, but takes a stored
// premultiplied picture as it is, whose colours may exceed their alpha.
void toBgra(const std::uint32_t* abgr, std::uint8_t* bgra, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, bgra += 4) {
        const std::uint32_t value = abgr[x];
        const auto alpha = static_cast<std::uint8_t>(TIFFGetA(value));
        bgra[0] = std::min(static_cast<std::uint8_t>(TIFFGetB(value)), alpha);
        bgra[1] = std::min(static_cast<std::uint8_t>(TIFFGetG(value)), alpha);
        bgra[2] = std::min(static_cast<std::uint8_t>(TIFFGetR(value)), alpha);
        bgra[3] = alpha;
    }
}

}  // namespace

base::PixelSize size(const ImageInput& input) {
    Opened opened;
    open(opened, input);
    return opened.size;
}

std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel) {
    Opened opened;
    open(opened, input);
    TIFF* tiff = opened.tiff.get();
    const auto bitmap = input.bitmap(opened.size.width, opened.size.height);

    TIFFRGBAImage image{};
    std::array<char, 1024> message{};
    if (!TIFFRGBAImageOK(tiff, message.data()) || !TIFFRGBAImageBegin(&image, tiff, 1, message.data())) {
        input.fail(std::string("cannot be decoded: ") + message.data());
    }
    const std::unique_ptr<TIFFRGBAImage, EndImage> ending(&image);
    // Rows as stored: the orientation is applied afterwards, as for every other format.
    image.req_orientation = image.orientation;

    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    const std::uint32_t band = bandRows(tiff, width, height);
    std::vector<std::uint32_t> raster(std::size_t{width} * band);
    for (std::uint32_t row = 0; row < height; row += band) {
        const std::uint32_t rows = std::min(band, height - row);
        image.row_offset = static_cast<int>(row);
        image.col_offset = 0;
        // Stopping at the first strip or tile that cannot be read; what libtiff recovers from and reports
        // on the way (a strip length past the file's end, say) is no reason to refuse.
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows)) {
            input.fail("cannot be decoded: " + opened.reason());
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
            toBgra(raster.data() + std::size_t{y} * width,
                   bitmap->mutableData() + static_cast<std::ptrdiff_t>(row + y) * bitmap->stride(), width);
        }
    }
    return resizedTo(bitmap, fitted(opened.size, maxPixel));
}

}  // namespace quarrow::photos::detail::TiffDecoder
