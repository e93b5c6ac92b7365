#include "Platform/Photos/JpegDecoder.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace quarrow::photos::detail::JpegDecoder {
namespace {

// Progressive files refine the picture scan by scan over the whole coefficient buffer, so a small file with
// thousands of scans costs hours; real files have about ten.
constexpr int kMaxScans = 500;
// What libjpeg may allocate for one picture (a progressive file holds all its coefficients).
constexpr long kMaxWorkingMemory = 1L << 30;
constexpr std::size_t kChunk = 64 * 1024;

// Everything libjpeg calls back into: errors leave through `jump`, since they cannot be thrown through C.
struct Decompression {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    std::array<char, JMSG_LENGTH_MAX> message{};
    const ImageInput* input = nullptr;
    std::uint64_t offset = 0;
    std::vector<JOCTET> buffer;
    // The picture's data ended at this output row; libjpeg fills the rest.
    std::optional<JDIMENSION> cutAtRow;
    bool created = false;

    ~Decompression() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

Decompression& of(j_common_ptr info) { return *static_cast<Decompression*>(info->client_data); }
Decompression& of(j_decompress_ptr info) { return *static_cast<Decompression*>(info->client_data); }

void keepMessage(Decompression& jpeg, std::string_view reason) {
    const std::size_t length = std::min(reason.size(), jpeg.message.size() - 1);
    std::copy_n(reason.data(), length, jpeg.message.data());
    jpeg.message[length] = '\0';
}

[[noreturn]] void fail(Decompression& jpeg, std::string_view reason) {
    keepMessage(jpeg, reason);
    std::longjmp(jpeg.jump, 1);
}

void errorExit(j_common_ptr info) {
    Decompression& jpeg = of(info);
    if (info->err->msg_code == JERR_NO_BACKING_STORE) fail(jpeg, "needs more memory than a photo may take");
    std::array<char, JMSG_LENGTH_MAX> text{};
    (*info->err->format_message)(info, text.data());
    fail(jpeg, text.data());
}

// Warnings (damaged entropy data, stray bytes) are decoded through and not printed. Running into the end
// of the picture's data inside its pixels (the file's end marker, or the one a cut-off file gets in its
// place) marks where the picture stops: libjpeg fills the rest. A file that lacks only its own end marker
// never needs those bits and stays whole; a restart marker met early is recovered from and is no end.
void emitMessage(j_common_ptr info, int level) {
    Decompression& jpeg = of(info);
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER && jpeg.info.unread_marker == JPEG_EOI && !jpeg.cutAtRow) {
        jpeg.cutAtRow = jpeg.info.output_scanline;
    }
}

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info) {
    Decompression& jpeg = of(info);
    std::size_t got = 0;
    bool failed = false;
    try {
        got = jpeg.input->read(jpeg.offset, jpeg.buffer);
    } catch (const std::exception& error) {
        keepMessage(jpeg, error.what());
        failed = true;
    }
    // The jump leaves from outside the handler, which it must not skip.
    if (failed) std::longjmp(jpeg.jump, 1);
    jpeg.offset += got;
    if (got == 0) {
        // Cut off: an end-of-image marker lets libjpeg finish with what it has.
        jpeg.buffer[0] = 0xFF;
        jpeg.buffer[1] = JPEG_EOI;
        got = 2;
    }
    info->src->next_input_byte = jpeg.buffer.data();
    info->src->bytes_in_buffer = got;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    const auto skip = static_cast<std::size_t>(count);
    jpeg_source_mgr& source = *info->src;
    if (skip <= source.bytes_in_buffer) {
        source.next_input_byte += skip;
        source.bytes_in_buffer -= skip;
        return;
    }
    // Skip within the file without reading what lies between.
    of(info).offset += skip - source.bytes_in_buffer;
    source.bytes_in_buffer = 0;
    fillInputBuffer(info);
}

void termSource(j_decompress_ptr) {}

void watchScans(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) fail(of(info), "has too many progressive scans");
}

// Runs `step` with libjpeg's errors caught; false when one came. Nothing with a destructor may live in
// the frames that a long jump leaves, so `step` holds only plain values.
template <class Step>
bool guarded(Decompression& jpeg, Step&& step) {
    if (setjmp(jpeg.jump)) return false;
    step();
    return true;
}

void open(Decompression& jpeg, const ImageInput& input) {
    jpeg.input = &input;
    jpeg.buffer.resize(kChunk);
    jpeg.info.err = jpeg_std_error(&jpeg.errors);
    jpeg.errors.error_exit = errorExit;
    jpeg.errors.emit_message = emitMessage;
    jpeg.info.client_data = &jpeg;
    const bool ok = guarded(jpeg, [&] {
        jpeg_create_decompress(&jpeg.info);
        jpeg.created = true;
        jpeg.info.mem->max_memory_to_use = kMaxWorkingMemory;
        jpeg.source.init_source = initSource;
        jpeg.source.fill_input_buffer = fillInputBuffer;
        jpeg.source.skip_input_data = skipInputData;
        jpeg.source.resync_to_restart = jpeg_resync_to_restart;
        jpeg.source.term_source = termSource;
        jpeg.info.src = &jpeg.source;
        jpeg.progress.progress_monitor = watchScans;
        jpeg.info.progress = &jpeg.progress;
        jpeg_read_header(&jpeg.info, TRUE);
    });
    if (!ok) input.fail(std::string("is not a readable JPEG: ") + jpeg.message.data());
    if (std::int64_t{jpeg.info.image_width} * jpeg.info.image_height > kMaxSourcePixels) {
        input.fail("claims " + std::to_string(jpeg.info.image_width) + " × " + std::to_string(jpeg.info.image_height) +
                   " pixels, more than a photo may have");
    }
}

bool isCmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// Adobe's CMYK files store the inks inverted, as most CMYK JPEGs in the wild are.
void cmykToBgra(const JSAMPLE* cmyk, std::uint8_t* bgra, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgra += 4) {
        const auto ink = [&](int i) { return inverted ? cmyk[i] : 255 - cmyk[i]; };
        const int k = ink(3);
        bgra[0] = static_cast<std::uint8_t>((ink(2) * k + 127) / 255);
        bgra[1] = static_cast<std::uint8_t>((ink(1) * k + 127) / 255);
        bgra[2] = static_cast<std::uint8_t>((ink(0) * k + 127) / 255);
        bgra[3] = 255;
    }
}

}  // namespace

base::PixelSize size(const ImageInput& input) {
    Decompression jpeg;
    open(jpeg, input);
    return {static_cast<int>(jpeg.info.image_width), static_cast<int>(jpeg.info.image_height)};
}

std::shared_ptr<base::Bitmap> decode(const ImageInput& input, std::optional<int> maxPixel, bool* cut) {
    Decompression jpeg;
    open(jpeg, input);
    const base::PixelSize target =
        fitted({static_cast<int>(jpeg.info.image_width), static_cast<int>(jpeg.info.image_height)}, maxPixel);
    const bool cmyk = isCmyk(jpeg.info.jpeg_color_space);
    const bool ok = guarded(jpeg, [&] {
        jpeg.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
        // The smallest eighth-step scale whose picture still covers the target.
        for (unsigned eighths = 1; eighths <= 8; ++eighths) {
            jpeg.info.scale_num = eighths;
            jpeg.info.scale_denom = 8;
            jpeg_calc_output_dimensions(&jpeg.info);
            if (static_cast<int>(jpeg.info.output_width) >= target.width &&
                static_cast<int>(jpeg.info.output_height) >= target.height) {
                break;
            }
        }
        jpeg_start_decompress(&jpeg.info);
    });
    if (!ok) input.fail(std::string("cannot be decoded: ") + jpeg.message.data());

    // Output sizes are at most the file's own, which `open` bounded; Bitmap refuses what is still too large.
    const auto bitmap =
        input.bitmap(static_cast<int>(jpeg.info.output_width), static_cast<int>(jpeg.info.output_height));
    std::vector<JSAMPLE> cmykRow(cmyk ? static_cast<std::size_t>(bitmap->width()) * 4 : 0);
    const bool inverted = jpeg.info.saw_Adobe_marker;
    // A file cut off before its last scan still gives every row (from the scans it has); a single-scan file
    // gives the rows before the cut.
    const bool singleScan = !jpeg_has_multiple_scans(&jpeg.info);
    int rowsRead = 0;
    const bool complete = guarded(jpeg, [&] {
        while (jpeg.info.output_scanline < jpeg.info.output_height) {
            if (singleScan && jpeg.cutAtRow) break;
            const int y = static_cast<int>(jpeg.info.output_scanline);
            JSAMPROW row = cmyk ? cmykRow.data() : bitmap->mutableData() + y * bitmap->stride();
            if (jpeg_read_scanlines(&jpeg.info, &row, 1) != 1) break;
            if (cmyk)
                cmykToBgra(cmykRow.data(), bitmap->mutableData() + y * bitmap->stride(), bitmap->width(), inverted);
            rowsRead = y + 1;
        }
    });
    if (!complete && rowsRead == 0) input.fail(std::string("cannot be decoded: ") + jpeg.message.data());
    if (cut) *cut = jpeg.cutAtRow.has_value();
    if (singleScan && jpeg.cutAtRow) {
        // The band of rows being decoded when the input ran out is partly filling: keep the bands before it.
        const auto band = static_cast<JDIMENSION>(jpeg.info.max_v_samp_factor * jpeg.info.min_DCT_scaled_size);
        const JDIMENSION picture = *jpeg.cutAtRow / band * band;
        if (picture == 0) input.fail("is cut off before its first row of pixels");
        std::fill(bitmap->mutableData() + static_cast<std::ptrdiff_t>(picture) * bitmap->stride(),
                  bitmap->mutableData() + bitmap->byteCount(), std::uint8_t{0});
    }
    return resizedTo(bitmap, target);
}

}  // namespace quarrow::photos::detail::JpegDecoder
