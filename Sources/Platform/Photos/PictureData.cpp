#include "Platform/Photos/PictureData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quarrow::photos::detail::PictureData {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();

std::uint64_t bigEndian(const std::uint8_t* p, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | p[i];
    return value;
}

std::uint64_t littleEndian(const std::uint8_t* p, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// The input read a window at a time: walking a container's many small headers costs a read per window, not a
// read per header, whatever the file makes of its layout.
class Window {
public:
    explicit Window(const ImageInput& input) : input_(input), size_(input.size()) {}

    std::uint64_t size() const { return size_; }

    // `count` bytes (at most `kBytes`) at `offset`; null where the input ends before them.
    const std::uint8_t* at(std::uint64_t offset, std::size_t count) {
        if (offset > size_ || count > size_ - offset) return nullptr;
        if (offset < start_ || offset + count > start_ + bytes_.size()) {
            bytes_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBytes, size_ - offset)));
            bytes_.resize(input_.read(offset, bytes_));
            start_ = offset;
            if (count > bytes_.size()) return nullptr;
        }
        return bytes_.data() + (offset - start_);
    }

    // Exactly `count` bytes at `offset`, or nothing: a file that ends early holds no part to stand for the whole.
    std::optional<Bytes> exactly(std::uint64_t offset, std::size_t count) const {
        if (offset > size_ || count > size_ - offset) return std::nullopt;
        Bytes bytes(count);
        if (input_.read(offset, bytes) != count) return std::nullopt;
        return bytes;
    }

private:
    static constexpr std::size_t kBytes = 64 * 1024;

    const ImageInput& input_;
    std::uint64_t size_;
    Bytes bytes_;
    std::uint64_t start_ = 0;
};

// JPEG: the segments before the first scan are stepped over by their lengths; the scan's entropy-coded data runs
// from its header's end to the first marker that is neither a stuffed zero nor a restart.
std::optional<Bytes> jpegScan(Window& file, std::size_t maxBytes) {
    std::uint64_t at = 2;
    std::uint64_t scan = kNowhere;
    while (scan == kNowhere) {
        const std::uint8_t* marker = file.at(at, 2);
        if (!marker || marker[0] != 0xFF) return std::nullopt;
        const std::uint8_t code = marker[1];
        if (code == 0xFF) {  // fill before a marker
            ++at;
            continue;
        }
        if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        if (code == 0xD9 || code == 0x00) return std::nullopt;
        const std::uint8_t* length = file.at(at + 2, 2);
        if (!length || bigEndian(length, 2) < 2) return std::nullopt;
        at += 2 + bigEndian(length, 2);
        if (code == 0xDA) scan = at;
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, file.size() - std::min(scan, file.size())));
    auto data = file.exactly(scan, wanted);
    if (!data) return std::nullopt;
    for (std::size_t i = 0; i + 1 < data->size(); ++i) {
        if ((*data)[i] != 0xFF) continue;
        const std::uint8_t next = (*data)[i + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) continue;
        if (i == 0) return std::nullopt;
        data->resize(i);
        return data;
    }
    // A scan that neither ends nor fills what is read ends with the file: a copy broken off inside it.
    if (data->size() < maxBytes) return std::nullopt;
    return data;
}

// PNG: chunks of a length, a type, the data and a CRC, up to the first image data.
std::optional<Bytes> pngData(Window& file, std::size_t maxBytes) {
    constexpr std::uint64_t kLargestChunk = 0x7FFFFFFF;
    for (std::uint64_t at = 8;;) {
        const std::uint8_t* header = file.at(at, 8);
        if (!header) return std::nullopt;
        const std::uint64_t length = bigEndian(header, 4);
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        if (length > kLargestChunk || type == "IEND") return std::nullopt;
        if (type == "IDAT" && length > 0) {
            return file.exactly(at + 8, static_cast<std::size_t>(std::min<std::uint64_t>(length, maxBytes)));
        }
        at += 12 + length;
    }
}

// TIFF: the first image directory's strips (or tiles): where each lies and how long it is, in classic or big form.
class TiffStrips {
public:
    explicit TiffStrips(Window& file) : file_(file) {
        const std::uint8_t* header = file.at(0, 8);
        if (!header) return;
        little_ = header[0] == 'I';
        big_ = number(header + 2, 2) == 43;
        std::uint64_t directory = number(header + 4, 4);
        if (big_) {
            const std::uint8_t* bigHeader = file.at(0, 16);
            if (!bigHeader || number(bigHeader + 4, 2) != 8) return;
            directory = number(bigHeader + 8, 8);
        }
        const int countBytes = big_ ? 8 : 2;
        const std::uint8_t* count = file.at(directory, static_cast<std::size_t>(countBytes));
        if (!count) return;
        const std::uint64_t entries = number(count, countBytes);
        const std::uint64_t first = directory + static_cast<std::uint64_t>(countBytes);
        if (entries > (file.size() - first) / entryBytes()) return;
        // Strip offsets and byte counts, else tile offsets and byte counts.
        std::array<std::uint64_t, 4> found = {kNowhere, kNowhere, kNowhere, kNowhere};
        constexpr std::array<std::uint64_t, 4> kTags = {273, 279, 324, 325};
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t entry = first + i * entryBytes();
            const std::uint8_t* p = file.at(entry, 2);
            if (!p) return;
            const auto tag = std::find(kTags.begin(), kTags.end(), number(p, 2));
            if (tag != kTags.end()) found[static_cast<std::size_t>(tag - kTags.begin())] = entry;
        }
        const bool strips = found[0] != kNowhere && found[1] != kNowhere;
        if (!strips && (found[2] == kNowhere || found[3] == kNowhere)) return;
        offsets_ = found[strips ? 0 : 2];
        counts_ = found[strips ? 1 : 3];
    }

    bool ok() const { return offsets_ != kNowhere; }

    // The first strip's offset and byte count.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> first() const {
        const auto offset = firstValue(offsets_);
        const auto bytes = firstValue(counts_);
        if (!offset || !bytes) return std::nullopt;
        return std::pair(*offset, *bytes);
    }

    // Every strip's offset, and every strip's byte count; none where the lists cannot be read or differ in length.
    std::optional<std::pair<std::vector<std::uint64_t>, std::vector<std::uint64_t>>> all() const {
        auto offsets = values(offsets_);
        auto counts = values(counts_);
        if (!offsets || !counts || offsets->size() != counts->size() || offsets->empty()) return std::nullopt;
        return std::pair(std::move(*offsets), std::move(*counts));
    }

private:
    // A picture of strips one row each and 100,000 rows is as far as any camera or scanner goes.
    static constexpr std::uint64_t kMostStrips = 1 << 20;

    std::uint64_t number(const std::uint8_t* p, int count) const {
        return little_ ? littleEndian(p, count) : bigEndian(p, count);
    }
    std::uint64_t entryBytes() const { return big_ ? 20 : 12; }
    int valueBytes() const { return big_ ? 8 : 4; }

    // An entry's type's width in bytes, its count and where its values lie; none for a type of no unsigned integers.
    struct Values {
        int width;
        std::uint64_t count;
        std::uint64_t at;
    };
    std::optional<Values> located(std::uint64_t entry) const {
        if (entry == kNowhere) return std::nullopt;
        const std::uint8_t* p = file_.at(entry, static_cast<std::size_t>(entryBytes()));
        if (!p) return std::nullopt;
        const std::uint64_t type = number(p + 2, 2);
        const int width = type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
        const std::uint64_t count = number(p + 4, big_ ? 8 : 4);
        if (width == 0 || count == 0) return std::nullopt;
        const std::uint64_t inEntry = entry + 4 + (big_ ? 8 : 4);
        const std::uint64_t at = count > static_cast<std::uint64_t>(valueBytes() / width)
                                     ? number(p + 4 + (big_ ? 8 : 4), valueBytes())
                                     : inEntry;
        return Values{width, count, at};
    }

    // The first value of an entry of unsigned integers: in the entry where they all fit, else where it points.
    std::optional<std::uint64_t> firstValue(std::uint64_t entry) const {
        const auto values = located(entry);
        if (!values) return std::nullopt;
        const std::uint8_t* value = file_.at(values->at, static_cast<std::size_t>(values->width));
        if (!value) return std::nullopt;
        return number(value, values->width);
    }

    std::optional<std::vector<std::uint64_t>> values(std::uint64_t entry) const {
        const auto values = located(entry);
        if (!values || values->count > kMostStrips) return std::nullopt;
        const auto bytes = file_.exactly(
            values->at, static_cast<std::size_t>(values->count) * static_cast<std::size_t>(values->width));
        if (!bytes) return std::nullopt;
        std::vector<std::uint64_t> list;
        list.reserve(static_cast<std::size_t>(values->count));
        for (std::size_t i = 0; i < values->count; ++i)
            list.push_back(number(bytes->data() + i * static_cast<std::size_t>(values->width), values->width));
        return list;
    }

    Window& file_;
    bool little_ = false;
    bool big_ = false;
    std::uint64_t offsets_ = kNowhere;
    std::uint64_t counts_ = kNowhere;
};

// TIFF: the first image directory's first strip (or tile).
std::optional<Bytes> tiffStrip(Window& file, std::size_t maxBytes) {
    const TiffStrips strips(file);
    const auto first = strips.ok() ? strips.first() : std::nullopt;
    if (!first || first->second == 0) return std::nullopt;
    return file.exactly(first->first, static_cast<std::size_t>(std::min<std::uint64_t>(first->second, maxBytes)));
}

// TIFF: the size of every strip (or tile), then the start of some spread evenly over the picture, its last among
// them: a compressed picture's sizes follow what it shows, and an uncompressed one's bytes are read where they lie.
std::optional<Bytes> tiffLayout(Window& file, std::size_t maxBytes) {
    constexpr std::size_t kSpread = 64;
    const TiffStrips strips(file);
    const auto all = strips.ok() ? strips.all() : std::nullopt;
    if (!all) return std::nullopt;
    const auto& [offsets, counts] = *all;
    std::string sizes;
    for (const auto count : counts) sizes += std::to_string(count) + "\n";
    Bytes layout(sizes.begin(), sizes.end());
    const std::size_t spread = std::min(offsets.size(), kSpread);
    const std::size_t each = std::max<std::size_t>(1, maxBytes / spread);
    for (std::size_t k = 0; k < spread; ++k) {
        const std::size_t i = spread == 1 ? 0 : (k * (offsets.size() - 1) + (spread - 1) / 2) / (spread - 1);
        if (counts[i] == 0) continue;
        const auto part = file.exactly(offsets[i], static_cast<std::size_t>(std::min<std::uint64_t>(counts[i], each)));
        if (!part) return std::nullopt;
        layout.insert(layout.end(), part->begin(), part->end());
    }
    return layout;
}

// HEIF boxes held in memory, read with every field checked against the box that holds it.
class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t left() const { return bytes_.size() - at_; }
    std::size_t at() const { return at_; }

    // An unsigned number of 0 to 8 bytes; 0 past the end, which `ok` then tells.
    std::uint64_t number(std::uint64_t count) {
        if (!ok_ || count > 8 || count > left()) {
            ok_ = false;
            return 0;
        }
        const std::uint64_t value = bigEndian(bytes_.data() + at_, static_cast<int>(count));
        at_ += static_cast<std::size_t>(count);
        return value;
    }
    void skip(std::uint64_t count) {
        if (!ok_ || count > left()) {
            ok_ = false;
            return;
        }
        at_ += static_cast<std::size_t>(count);
    }
    std::string_view fourCC() {
        if (!ok_ || left() < 4) {
            ok_ = false;
            return {};
        }
        const std::string_view type(reinterpret_cast<const char*>(bytes_.data() + at_), 4);
        at_ += 4;
        return type;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

struct Box {
    std::string_view type;
    std::uint64_t start = 0;    // of its header, from the start of what was walked
    std::uint64_t payload = 0;  // where its contents begin
    std::uint64_t end = 0;
};

// The box at `at` whose header `header` holds (16 bytes, or fewer where `limit` comes first); nothing where its
// size does not fit between its header and `limit`.
std::optional<Box> boxAt(const std::uint8_t* header, std::size_t available, std::uint64_t at, std::uint64_t limit) {
    if (available < 8) return std::nullopt;
    Box box{std::string_view(reinterpret_cast<const char*>(header + 4), 4), at, at + 8, 0};
    std::uint64_t size = bigEndian(header, 4);
    if (size == 1) {
        if (available < 16) return std::nullopt;
        size = bigEndian(header + 8, 8);
        box.payload = at + 16;
    } else if (size == 0) {
        size = limit - at;
    }
    if (size < box.payload - at || size > limit - at) return std::nullopt;
    box.end = at + size;
    return box;
}

// The boxes inside [begin, end) of `bytes`.
std::vector<Box> boxesIn(std::span<const std::uint8_t> bytes, std::uint64_t begin, std::uint64_t end) {
    std::vector<Box> boxes;
    for (std::uint64_t at = begin; at < end;) {
        const auto box =
            boxAt(bytes.data() + at, static_cast<std::size_t>(std::min<std::uint64_t>(16, end - at)), at, end);
        if (!box) break;
        boxes.push_back(*box);
        at = box->end;
    }
    return boxes;
}

struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // 0: to the end of the source
};

struct Location {
    std::uint64_t method = 0;  // 0: in the file; 1: in the meta box's idat
    std::vector<Extent> extents;
};

// The item information, references and locations of a HEIF's meta box.
class Items {
public:
    explicit Items(const Bytes& meta) : meta_(meta) {
        for (const Box& box : boxesIn(meta_, 4, meta_.size())) {
            if (box.type == "pitm") pitm_ = box;
            if (box.type == "iinf") iinf_ = box;
            if (box.type == "iref") iref_ = box;
            if (box.type == "iloc") iloc_ = box;
            if (box.type == "idat") idat_ = box;
        }
    }

    std::optional<std::uint64_t> primary() const {
        if (!pitm_) return std::nullopt;
        Fields fields = contents(*pitm_);
        const std::uint64_t version = fields.number(1);
        fields.number(3);
        const std::uint64_t id = fields.number(version == 0 ? 2 : 4);
        return fields.ok() ? std::optional(id) : std::nullopt;
    }

    // The item's type ("hvc1", "av01", "grid"); empty where no entry of a known version names it.
    std::string_view type(std::uint64_t id) const {
        if (!iinf_) return {};
        Fields fields = contents(*iinf_);
        const std::uint64_t version = fields.number(1);
        fields.number(3);
        fields.number(version == 0 ? 2 : 4);
        if (!fields.ok()) return {};
        for (const Box& entry : boxesIn(meta_, iinf_->payload + fields.at(), iinf_->end)) {
            if (entry.type != "infe") continue;
            Fields infe = contents(entry);
            const std::uint64_t infeVersion = infe.number(1);
            infe.number(3);
            if (infeVersion < 2) continue;
            const std::uint64_t itemID = infe.number(infeVersion == 2 ? 2 : 4);
            infe.number(2);  // protection index
            const std::string_view itemType = infe.fourCC();
            if (infe.ok() && itemID == id) return itemType;
        }
        return {};
    }

    // The first item that `id` is derived from ("dimg": a grid's first tile).
    std::optional<std::uint64_t> firstSource(std::uint64_t id) const {
        if (!iref_) return std::nullopt;
        Fields fields = contents(*iref_);
        const std::uint64_t width = fields.number(1) == 0 ? 2 : 4;
        fields.number(3);
        if (!fields.ok()) return std::nullopt;
        for (const Box& reference : boxesIn(meta_, iref_->payload + fields.at(), iref_->end)) {
            if (reference.type != "dimg") continue;
            Fields ids = contents(reference);
            const std::uint64_t from = ids.number(width);
            const std::uint64_t count = ids.number(2);
            const std::uint64_t to = ids.number(width);
            if (ids.ok() && from == id && count > 0) return to;
        }
        return std::nullopt;
    }

    std::optional<Location> location(std::uint64_t id) const {
        if (!iloc_) return std::nullopt;
        Fields fields = contents(*iloc_);
        const std::uint64_t version = fields.number(1);
        fields.number(3);
        const std::uint64_t sizes = fields.number(1);
        const std::uint64_t offsetSize = sizes >> 4;
        const std::uint64_t lengthSize = sizes & 0xF;
        const std::uint64_t more = fields.number(1);
        const std::uint64_t baseOffsetSize = more >> 4;
        const std::uint64_t indexSize = version == 1 || version == 2 ? more & 0xF : 0;
        const std::uint64_t count = fields.number(version < 2 ? 2 : 4);
        if (version > 2) return std::nullopt;
        // Each item and each extent takes at least a byte: a count beyond the box ends with the box.
        for (std::uint64_t i = 0; i < count && fields.ok(); ++i) {
            const std::uint64_t itemID = fields.number(version < 2 ? 2 : 4);
            Location location;
            if (version == 1 || version == 2) location.method = fields.number(2) & 0xF;
            const std::uint64_t dataReference = fields.number(2);
            const std::uint64_t base = fields.number(baseOffsetSize);
            const std::uint64_t extents = fields.number(2);
            if (itemID != id) {
                fields.skip(extents * (indexSize + offsetSize + lengthSize));
                continue;
            }
            // Data in another file, or made of other items, is none this file holds as it is.
            if (dataReference != 0 || location.method > 1 || extents == 0) return std::nullopt;
            // Extents of no bytes each would let a count alone decide the work.
            if (offsetSize + lengthSize == 0 && extents > 1) return std::nullopt;
            for (std::uint64_t e = 0; e < extents && fields.ok(); ++e) {
                fields.number(indexSize);
                const std::uint64_t offset = fields.number(offsetSize);
                const std::uint64_t length = fields.number(lengthSize);
                if (offset > kNowhere - base) return std::nullopt;
                location.extents.push_back({base + offset, length});
            }
            if (!fields.ok()) return std::nullopt;
            return location;
        }
        return std::nullopt;
    }

    // The contents of the idat box, where items of construction method 1 lie.
    std::span<const std::uint8_t> idat() const {
        if (!idat_) return {};
        return std::span<const std::uint8_t>(meta_).subspan(static_cast<std::size_t>(idat_->payload),
                                                            static_cast<std::size_t>(idat_->end - idat_->payload));
    }

private:
    Fields contents(const Box& box) const {
        return Fields(std::span<const std::uint8_t>(meta_).subspan(static_cast<std::size_t>(box.payload),
                                                                   static_cast<std::size_t>(box.end - box.payload)));
    }

    const Bytes& meta_;
    std::optional<Box> pitm_, iinf_, iref_, iloc_, idat_;
};

// HEIF: the primary item's data by its location, through derived items (a grid, an overlay, an identity turn) to
// the first coded picture they are made of.
std::optional<Bytes> heifItem(Window& file, std::size_t maxBytes) {
    // The meta box of a camera's picture holds its tiles' entries: a few kilobytes, some hundred for the largest.
    constexpr std::uint64_t kLargestMeta = 16 << 20;
    constexpr int kDeepestDerivation = 8;
    std::optional<Bytes> meta;
    for (std::uint64_t at = 0; at < file.size() && !meta;) {
        const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(16, file.size() - at));
        const std::uint8_t* header = file.at(at, available);
        if (!header) return std::nullopt;
        const auto box = boxAt(header, available, at, file.size());
        if (!box) return std::nullopt;
        if (box->type == "meta") {
            if (box->end - box->payload > kLargestMeta) return std::nullopt;
            meta = file.exactly(box->payload, static_cast<std::size_t>(box->end - box->payload));
            if (!meta) return std::nullopt;
        }
        at = box->end;
    }
    if (!meta) return std::nullopt;
    const Items items(*meta);
    auto id = items.primary();
    for (int depth = 0; id && depth <= kDeepestDerivation; ++depth) {
        const std::string_view type = items.type(*id);
        if (type != "grid" && type != "iovl" && type != "iden") break;
        id = depth < kDeepestDerivation ? items.firstSource(*id) : std::nullopt;
    }
    if (!id) return std::nullopt;
    const auto location = items.location(*id);
    if (!location) return std::nullopt;

    const std::span<const std::uint8_t> idat = items.idat();
    const std::uint64_t sourceSize = location->method == 0 ? file.size() : idat.size();
    Bytes data;
    for (const Extent& extent : location->extents) {
        if (data.size() >= maxBytes) break;
        if (extent.offset > sourceSize) return std::nullopt;
        // A length of 0 runs to the end of the source.
        const std::uint64_t length = extent.length != 0 ? extent.length : sourceSize - extent.offset;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, maxBytes - data.size()));
        if (location->method == 0) {
            const auto part = file.exactly(extent.offset, wanted);
            if (!part) return std::nullopt;
            data.insert(data.end(), part->begin(), part->end());
        } else {
            if (wanted > sourceSize - extent.offset) return std::nullopt;
            const auto part = idat.subspan(static_cast<std::size_t>(extent.offset), wanted);
            data.insert(data.end(), part.begin(), part.end());
        }
    }
    if (data.empty()) return std::nullopt;
    return data;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> layout(const ImageInput& input, ImageFormat format, std::size_t maxBytes) {
    if (format != ImageFormat::tiff) return std::nullopt;
    Window file(input);
    return tiffLayout(file, maxBytes);
}

std::optional<std::vector<std::uint8_t>> read(const ImageInput& input, ImageFormat format, std::size_t maxBytes) {
    Window file(input);
    switch (format) {
    case ImageFormat::jpeg:
        return jpegScan(file, maxBytes);
    case ImageFormat::png:
        return pngData(file, maxBytes);
    case ImageFormat::tiff:
        return tiffStrip(file, maxBytes);
    case ImageFormat::heif:
        return heifItem(file, maxBytes);
    case ImageFormat::svg:
        break;
    }
    return std::nullopt;
}

}  // namespace quarrow::photos::detail::PictureData
