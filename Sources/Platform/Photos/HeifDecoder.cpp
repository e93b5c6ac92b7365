/*
 * Opens a HEIF image through libheif, which pulls the bytes from an `ImageInput` by callbacks, and
 * gives either its properties or its pixels. Both entry points first build a `Primary` with
 * `open`, which ties reader, context and picture handle together and refuses a picture over the
 * pixel limit. From there `properties` passes the EXIF and XMP blocks to `ExifMetadata`, while
 * `decode` has libheif produce RGB or RGBA and rewrites it as premultiplied blue, green, red,
 * alpha before scaling. An unusable metadata block is skipped; a failure to open or decode is
 * thrown through `ImageInput::fail`.
 */
#include "Platform/Photos/HeifDecoder.h"

#include "Platform/Photos/ExifMetadata.h"
#include "Platform/Photos/Resampler.h"

#include <libheif/heif.h>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace quarrow::photos::detail::HeifDecoder {
namespace {

// A metadata block larger than this is no camera's; skipping it keeps a lying size from allocating.
constexpr std::size_t kMaxMetadataBytes = 16 << 20;
// 32768 squared is 1,073,741,824, the same 2^30 as `kMaxSourcePixels`.
constexpr int kMaxSide = 32768;

// What libheif hands back to every callback as `userdata`. `ImageInput` reads at explicit offsets
// and keeps no position, so the current one is held here.
struct Reader {
    const ImageInput* input = nullptr;
    std::uint64_t position = 0;
};

Reader& of(void* userdata) { return *static_cast<Reader*>(userdata); }

int64_t position(void* userdata) { return static_cast<int64_t>(of(userdata).position); }

// Returns 0 only when all `size` bytes arrived; a short read counts as failure. Exceptions stop
// here because they must not pass through libheif's C interface; libheif sees the nonzero result
// instead.
int read(void* data, size_t size, void* userdata) {
    Reader& reader = of(userdata);
    try {
        const std::size_t got = reader.input->read(reader.position, {static_cast<std::uint8_t*>(data), size});
        reader.position += got;
        return got == size ? 0 : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

// The end itself is a valid target, so `target == size()` passes. The sign is tested before the
// cast, which would turn a negative target into a huge offset.
int seek(int64_t target, void* userdata) {
    Reader& reader = of(userdata);
    if (target < 0 || static_cast<std::uint64_t>(target) > reader.input->size()) return 1;
    reader.position = static_cast<std::uint64_t>(target);
    return 0;
}

// All the bytes are there from the start, so this never waits. With 1000 bytes, a target of 1000
// is reached and 1001 lies beyond the end.
heif_reader_grow_status waitForFileSize(int64_t target, void* userdata) {
    return target >= 0 && static_cast<std::uint64_t>(target) <= of(userdata).input->size()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

// Filled by position in the order of `heif_reader`, beginning with the interface version. It has
// static storage, so it outlives any context that uses it.
const heif_reader kReader{1, position, read, seek, waitForFileSize};

// With these deleters `unique_ptr` frees the libheif objects on every way out, including the
// exceptions from `check` and `fail`.
struct FreeContext {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct ReleaseHandle {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ReleaseImage {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct FreeOptions {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// An open file and its primary picture.
struct Primary {
    // Keep this order: members are destroyed in reverse, so the handle goes before its context,
    // and the context before the reader it holds a pointer to.
    Reader reader;
    std::unique_ptr<heif_context, FreeContext> context;
    std::unique_ptr<heif_image_handle, ReleaseHandle> handle;
    base::PixelSize size;
};

// The message is copied into a string at once, while the libheif object that may own it is still
// alive.
void check(const ImageInput& input, heif_error error, const char* what) {
    if (error.code != heif_error_Ok) input.fail(std::string(what) + ": " + error.message);
}

// Opened in place: libheif keeps the reader's address.
void open(Primary& primary, const ImageInput& input) {
    primary.reader.input = &input;
    primary.context.reset(heif_context_alloc());
    if (!primary.context) throw std::bad_alloc();
    heif_context_set_maximum_image_size_limit(primary.context.get(), kMaxSide);
    check(input, heif_context_read_from_reader(primary.context.get(), &kReader, &primary.reader, nullptr),
          "is not a readable HEIF image");
    heif_image_handle* handle = nullptr;
    check(input, heif_context_get_primary_image_handle(primary.context.get(), &handle), "is not a readable HEIF image");
    // Owned from here on, so the size check below can throw without leaking the handle.
    primary.handle.reset(handle);
    primary.size = {heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)};
    // Multiplied in 64 bits: 50000 × 50000 is 2,500,000,000, more than an `int` holds. Exactly
    // 2^30 pixels still pass.
    if (std::int64_t{primary.size.width} * primary.size.height > kMaxSourcePixels) {
        input.fail("claims " + std::to_string(primary.size.width) + " × " + std::to_string(primary.size.height) +
                   " pixels, more than a photo may have");
    }
}

// Copies out the first block of `type` that is not empty, within the size limit and readable; an
// unsuitable one is passed over for the next. A null `contentType` accepts any content. Empty when
// no block qualifies.
std::vector<std::uint8_t> metadataBlock(const heif_image_handle* handle, const char* type, const char* contentType) {
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    if (count <= 0) return {};
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    for (const heif_item_id id : ids) {
        // "mime" items can carry any kind of content, so only the content type tells an XMP packet
        // from the rest.
        if (contentType && std::strcmp(heif_image_handle_get_metadata_content_type(handle, id), contentType) != 0) {
            continue;
        }
        const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
        if (size == 0 || size > kMaxMetadataBytes) continue;
        std::vector<std::uint8_t> block(size);
        if (heif_image_handle_get_metadata(handle, id, block.data()).code == heif_error_Ok) return block;
    }
    return {};
}

// An EXIF block starts with the big-endian distance from its fifth byte to the TIFF header.
std::span<const std::uint8_t> tiffPart(const std::vector<std::uint8_t>& exif) {
    // This check also keeps `size() - 4` below from wrapping around.
    if (exif.size() < 4) return {};
    // With the bytes 0, 0, 0, 6 the distance is 6 and the TIFF header starts at index 10. The
    // first byte is widened before the shift, since a value of 128 or more would reach the sign
    // bit of an `int`.
    const std::uint64_t skip = (std::uint64_t{exif[0]} << 24) | (exif[1] << 16) | (exif[2] << 8) | exif[3];
    if (skip >= exif.size() - 4) return {};
    // A view into `exif`, which must outlive it.
    return std::span<const std::uint8_t>(exif).subspan(4 + skip);
}

}  // namespace

ImageProperties properties(const ImageInput& input) {
    Primary primary;
    open(primary, input);
    ImageProperties properties;
    properties.format = ImageFormat::heif;
    properties.width = primary.size.width;
    properties.height = primary.size.height;
    // Both blocks stay in named variables because the arguments below only point into them.
    const auto exif = metadataBlock(primary.handle.get(), "Exif", nullptr);
    const auto xmp = metadataBlock(primary.handle.get(), "mime", "application/rdf+xml");
    ExifMetadata::read(tiffPart(exif), std::string_view(reinterpret_cast<const char*>(xmp.data()), xmp.size()),
                       properties);
    // Set after the metadata is read, as that may have stored the EXIF orientation; left in place,
    // it would turn a picture that libheif has already turned.
    properties.orientation = 1;
    return properties;
}

std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel) {
    Primary primary;
    open(primary, input);
    // libheif decodes the whole picture whatever size is wanted: refuse what is too large before it starts.
    const auto bitmap = input.bitmap(primary.size.width, primary.size.height);
    const bool alpha = heif_image_handle_has_alpha_channel(primary.handle.get()) != 0;
    std::unique_ptr<heif_decoding_options, FreeOptions> options(heif_decoding_options_alloc());
    // The loop below reads one byte per channel, so deeper pictures must be brought down to 8
    // bits.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    check(input,
          heif_decode_image(primary.handle.get(), &decoded, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()),
          "cannot be decoded");
    const std::unique_ptr<heif_image, ReleaseImage> image(decoded);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The loop writes `width` × `height` pixels into a bitmap sized from the header; any other
    // size would overrun it or leave part of it unfilled.
    if (!plane || width != bitmap->width() || height != bitmap->height()) {
        input.fail("cannot be decoded: the picture came out at another size than its header gives");
    }

    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(primary.handle.get()) != 0;
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        // Rows are `stride` bytes apart, which may be more than `width * channels`. The product is
        // taken in `ptrdiff_t` so that a large picture does not overflow `int`.
        const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* out = bitmap->mutableData() + y * bitmap->stride();
        for (int x = 0; x < width; ++x, in += channels, out += 4) {
            const unsigned a = alpha ? in[3] : 255;
            const auto scaled = [&](unsigned c) {
                // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) /
                // 255 = 100. Colours already premultiplied are copied, as a second multiplication
                // would darken them.
                return static_cast<std::uint8_t>(premultiplied || a == 255 ? c : (c * a + 127) / 255);
            };
            // libheif delivers red first and the bitmap takes blue first, so the outer channels
            // swap.
            out[0] = scaled(in[2]);
            out[1] = scaled(in[1]);
            out[2] = scaled(in[0]);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return resizedTo(bitmap, fitted({width, height}, maxPixel));
}

}  // namespace quarrow::photos::detail::HeifDecoder
