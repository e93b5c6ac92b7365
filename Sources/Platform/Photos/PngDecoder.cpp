/*
 * Turns a PNG into a premultiplied bitmap, or reads just its stored size, by driving libpng over
 * an ImageInput. Both entry points start with `open`, which registers the callbacks, sets the
 * limits and reads the header. Errors raised while reading, libpng's own or the input's
 * exceptions, are kept as text in the shared `Decompression` and jump back to the latest `guarded`
 * call, whose caller reports them through the input.
 */
#include "Platform/Photos/PngDecoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace quarrow::photos::detail::PngDecoder {
namespace {

// A wider or taller picture already fails in `open`, while the header is read. The limit also
// keeps the sizes well within int.
constexpr std::uint32_t kMaxSide = 32768;

// What libpng calls back into; its errors leave through its own long jump, so nothing with a destructor
// may live in the frames in between.
struct Decompression {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const ImageInput* input = nullptr;
    // Where the next read starts; it moves on by the bytes actually got.
    std::uint64_t offset = 0;
    // A fixed array, so that storing a message while libpng is on the stack allocates nothing;
    // longer texts are truncated.
    std::array<char, 256> message{};

    // Runs also when `open` throws halfway, as the caller owns the struct; `info` may then still
    // be null.
    ~Decompression() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

Decompression& of(png_structp png) { return *static_cast<Decompression*>(png_get_error_ptr(png)); }

// libpng requires that its error handler never returns, hence the jump.
void onError(png_structp png, png_const_charp text) {
    Decompression& decompression = of(png);
    std::snprintf(decompression.message.data(), decompression.message.size(), "%s", text);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep data, png_size_t count) {
    Decompression& decompression = of(png);
    std::size_t got = 0;
    bool failed = false;
    try {
        got = decompression.input->read(decompression.offset, {data, count});
    } catch (const std::exception& error) {
        std::snprintf(decompression.message.data(), decompression.message.size(), "%s", error.what());
        failed = true;
    }
    // The jump leaves from outside the handler, which it must not skip.
    if (failed) png_longjmp(png, 1);
    // libpng expects exactly `count` bytes, so a short read counts as an error.
    decompression.offset += got;
    if (got < count) onError(png, "the file ends early");
}

template <class Step>
bool guarded(Decompression& decompression, Step&& step) {
    // Armed anew for each step, because a jump to a `guarded` call that has already returned would
    // be undefined. Results such as `rowsRead` live in the caller's frame and survive the jump.
    if (setjmp(png_jmpbuf(decompression.png))) return false;
    step();
    return true;
}

void open(Decompression& decompression, const ImageInput& input) {
    decompression.input = &input;
    // libpng keeps this address for both errors and reads, so the struct must stay where it is
    // until destroyed.
    decompression.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decompression, onError, onWarning);
    if (!decompression.png) throw std::bad_alloc();
    decompression.info = png_create_info_struct(decompression.png);
    if (!decompression.info) throw std::bad_alloc();
    png_set_read_fn(decompression.png, &decompression, readBytes);
    png_set_user_limits(decompression.png, kMaxSide, kMaxSide);
    const bool ok = guarded(decompression, [&] { png_read_info(decompression.png, decompression.info); });
    if (!ok) input.fail(std::string("is not a readable PNG: ") + decompression.message.data());
}

void premultiply(base::Bitmap& bitmap, int rows) {
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* pixel = bitmap.mutableData() + y * bitmap.stride();
        for (int x = 0; x < bitmap.width(); ++x, pixel += 4) {
            const unsigned alpha = pixel[3];
            if (alpha == 255) continue;
            // Rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100. Colour
            // 255 gives exactly the alpha, so no colour exceeds it.
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>((pixel[c] * alpha + 127) / 255);
        }
    }
}

}  // namespace

base::PixelSize size(const ImageInput& input) {
    Decompression decompression;
    open(decompression, input);
    return {static_cast<int>(png_get_image_width(decompression.png, decompression.info)),
            static_cast<int>(png_get_image_height(decompression.png, decompression.info))};
}

std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel, bool* cut) {
    Decompression decompression;
    open(decompression, input);
    png_structp png = decompression.png;
    png_infop info = decompression.info;
    const base::PixelSize stored{static_cast<int>(png_get_image_width(png, info)),
                                 static_cast<int>(png_get_image_height(png, info))};
    const auto bitmap = input.bitmap(stored.width, stored.height);
    int passes = 1;
    const bool prepared = guarded(decompression, [&] {
        png_set_expand(png);  // palette and grey below 8 bits to 8 bits, a transparent colour to alpha
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        // Only pictures without alpha get the opaque filler; either way a pixel becomes four
        // bytes, as the bitmap's rows need.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        // 7 passes for an interlaced file, 1 otherwise. It must be asked before the update below,
        // which fixes the row layout.
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
    });
    if (!prepared) input.fail(std::string("cannot be decoded: ") + decompression.message.data());

    // Interlaced pictures fill every row in each pass, so only a whole read gives a picture; plain ones fill
    // row by row, and a cut leaves the rows before it.
    int rowsRead = 0;
    const bool complete = guarded(decompression, [&] {
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < stored.height; ++y) {
                png_read_row(png, bitmap->mutableData() + y * bitmap->stride(), nullptr);
                // Counted only once the row is finished. If a plain 100-row file breaks in its
                // 41st row, this stays at 40.
                if (passes == 1) rowsRead = y + 1;
            }
        }
        rowsRead = stored.height;
    });
    if (!complete && rowsRead == 0) input.fail(std::string("cannot be decoded: ") + decompression.message.data());
    if (cut) *cut = !complete;
    // Clears whatever lies below the last finished row to transparent; after a complete read the
    // range is empty.
    std::fill(bitmap->mutableData() + static_cast<std::ptrdiff_t>(rowsRead) * bitmap->stride(),
              bitmap->mutableData() + bitmap->byteCount(), std::uint8_t{0});
    // Must come before resizing, which expects premultiplied pixels.
    premultiply(*bitmap, rowsRead);
    return resizedTo(bitmap, fitted(stored, maxPixel));
}

}  // namespace quarrow::photos::detail::PngDecoder
