/*
 * Turns big-endian key-length-value bytes into a tree of nodes and reads numbers and texts out of
 * its leaves. Both parse overloads run one recursive walk that copies leaf payloads into the
 * nodes, so the tree does not depend on the input buffer afterwards. Numbers are decoded on
 * request: a row layout is built from the record's own type or an expanded descriptor, checked
 * against the payload size, and only then are elements decoded without further checks. Malformed
 * input shortens a result, empties it or yields not-a-number.
 */
#include "QuarrowKit/Telemetry/GPMF.h"

#include "Platform/Foundation/Utf8.h"
#include "QuarrowKit/Telemetry/BigEndian.h"

#include <bit>
#include <cmath>
#include <limits>

namespace quarrow {
namespace {

using Bytes = std::span<const std::uint8_t>;
using detail::be16;
using detail::be32;
using detail::be64;

std::vector<GPMFNode> parseRange(Bytes bytes, size_t begin, size_t end, int depth) {
    std::vector<GPMFNode> nodes;
    end = std::min(end, bytes.size());
    size_t pos = begin;
    // The fill after a record can carry `pos` past `end`, and a caller's `begin` may lie beyond
    // it, so `pos <= end` must be tested before the unsigned subtraction, which would otherwise
    // wrap.
    while (pos <= end && end - pos >= 8) {
        const std::uint8_t* p = bytes.data() + pos;
        if (be32(p) == 0) break;
        const size_t length = size_t{p[5]} * be16(p + 6);
        // The limit is the parent's end, not the buffer's, so a child cannot claim bytes of its
        // parent's siblings. The loop condition keeps this subtraction from wrapping.
        if (length > end - pos - 8) break;
        GPMFNode node;
        node.key = base::repairedUtf8(std::string_view(reinterpret_cast<const char*>(p), 4));
        node.type = p[4];
        node.structSize = p[5];
        node.repeatCount = be16(p + 6);
        if (node.isNested()) {
            // Top-level records have depth 1, so one at depth 16 is still listed, but with neither
            // children nor payload.
            if (depth < GPMF::kMaxDepth) node.children = parseRange(bytes, pos + 8, pos + 8 + length, depth + 1);
        } else {
            node.payload.assign(p + 8, p + 8 + length);
        }
        nodes.push_back(std::move(node));
        // The length excludes the fill: a 5-byte payload advances 8 + 8 = 16 bytes. Missing fill
        // after the last record is accepted, because only the payload was checked above.
        pos += 8 + (length + 3) / 4 * 4;
    }
    return nodes;
}

// The element at `p`, whose bytes the caller has checked.
double decodeElement(char type, const std::uint8_t* p) {
    // Signed types pass through a signed integer of their own width to keep the sign: the bytes FF
    // FE give -2 as 's' and 65534 as 'S'.
    switch (type) {
    case 'b':
        return static_cast<std::int8_t>(p[0]);
    case 'B':
    case 'c':
        return p[0];
    case 's':
        return static_cast<std::int16_t>(be16(p));
    case 'S':
        return be16(p);
    case 'l':
        return static_cast<std::int32_t>(be32(p));
    case 'L':
    case 'F':
        return be32(p);
    case 'f':
        return std::bit_cast<float>(be32(p));
    case 'q':
        // Fixed point with 16 fraction bits: 00 01 80 00 is 98304, which gives 1.5.
        return static_cast<std::int32_t>(be32(p)) / 65536.0;
    case 'j':
        return static_cast<double>(static_cast<std::int64_t>(be64(p)));
    case 'J':
        return static_cast<double>(be64(p));
    case 'd':
        return std::bit_cast<double>(be64(p));
    case 'Q':
        return static_cast<double>(static_cast<std::int64_t>(be64(p))) / 4294967296.0;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace

namespace GPMF {

std::vector<GPMFNode> parse(Bytes bytes) { return parseRange(bytes, 0, bytes.size(), 1); }

std::vector<GPMFNode> parse(Bytes bytes, size_t begin, size_t end) { return parseRange(bytes, begin, end, 1); }

std::string text(Bytes bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        if (byte != 0) text += static_cast<char>(byte);
    }
    return base::repairedUtf8(text);
}

// These sizes must match the bytes that `decodeElement` reads for each type, since the range
// checks of its callers rest on them.
std::optional<int> elementSize(char type) {
    switch (type) {
    case 'b':
    case 'B':
    case 'c':
        return 1;
    case 's':
    case 'S':
        return 2;
    case 'l':
    case 'L':
    case 'F':
    case 'f':
    case 'q':
        return 4;
    case 'j':
    case 'J':
    case 'd':
    case 'Q':
        return 8;
    case 'G':
    case 'U':
        return 16;
    default:
        return std::nullopt;
    }
}

double readNumber(char type, Bytes bytes, size_t position) {
    const auto size = elementSize(type);
    if (!size || position > bytes.size() || bytes.size() - position < static_cast<size_t>(*size)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return decodeElement(type, bytes.data() + position);
}

std::string expandTypeDescriptor(std::string_view descriptor) {
    std::string types;
    size_t pos = 0;
    while (pos < descriptor.size() && descriptor[pos] != '\0') {
        const char type = descriptor[pos];
        size_t copies = 1;
        if (pos + 1 < descriptor.size() && descriptor[pos + 1] == '[') {
            pos += 2;
            size_t count = 0;
            while (pos < descriptor.size() && descriptor[pos] >= '0' && descriptor[pos] <= '9') {
                count = count * 10 + static_cast<size_t>(descriptor[pos] - '0');
                // Testing after each digit keeps `count` from overflowing, however many digits
                // follow.
                if (count > kMaxDescriptorElements) return {};
                ++pos;
            }
            // An empty or zero count still gives one element, so "f[]" and "f[0]" both expand to
            // "f".
            copies = std::max<size_t>(count, 1);
            ++pos;  // the closing character, whichever it is
        } else {
            ++pos;
        }
        if (types.size() + copies > kMaxDescriptorElements) return {};
        types.append(copies, type);
    }
    return types;
}

}  // namespace GPMF

// The pointer refers into `children`, so it is valid only while this node lives and that list is
// unchanged; the same holds for those from `all`.
const GPMFNode* GPMFNode::first(std::string_view childKey) const {
    for (const GPMFNode& node : children) {
        if (node.key == childKey) return &node;
    }
    return nullptr;
}

std::vector<const GPMFNode*> GPMFNode::all(std::string_view childKey) const {
    std::vector<const GPMFNode*> found;
    for (const GPMFNode& node : children) {
        if (node.key == childKey) found.push_back(&node);
    }
    return found;
}

std::string GPMFNode::string() const { return GPMF::text(payload); }

std::vector<std::string> GPMFNode::strings() const {
    std::vector<std::string> texts;
    // A zero stride would never advance `start` and would yield `repeatCount` copies of the first
    // text.
    if (structSize <= 0 || repeatCount <= 0) return texts;
    const auto stride = static_cast<size_t>(structSize);
    for (size_t start = 0, k = 0; k < static_cast<size_t>(repeatCount) && start < payload.size();
         ++k, start += stride) {
        texts.push_back(GPMF::text(Bytes(payload).subspan(start, std::min(stride, payload.size() - start))));
    }
    return texts;
}

GPMFRows GPMFNode::numericRows(std::optional<std::string_view> typeDescriptor) const {
    std::string types;
    if (type != '?') {
        const auto size = GPMF::elementSize(static_cast<char>(type));
        if (!size || structSize < *size) return {};
        // Bytes left over by the division get no column: 10-byte samples of 'l' give two values,
        // and the stride skips the other two bytes.
        types.assign(static_cast<size_t>(structSize / *size), static_cast<char>(type));
    } else if (typeDescriptor) {
        types = GPMF::expandTypeDescriptor(*typeDescriptor);
    }
    // Each element's position within its row, worked out once for all rows.
    std::vector<size_t> positions;
    positions.reserve(types.size());
    size_t width = 0;
    for (const char t : types) {
        positions.push_back(width);
        // A character without a size adds no width but keeps its column, which decodes to
        // not-a-number, so later columns keep their indices.
        width += static_cast<size_t>(GPMF::elementSize(t).value_or(0));
    }
    if (width == 0) return {};

    GPMFRows rows{types.size(), {}};
    // Each value takes at least one payload byte in any real record. Rows wider than their stride overlap,
    // and elements without a size take none, so a crafted descriptor could otherwise turn a small payload
    // into a vast table.
    const size_t valueLimit = payload.size();
    const auto stride = static_cast<size_t>(structSize);
    size_t count = 0;
    // The payload, not the header's count, decides how many rows are read. For "lllllllSS" (32
    // bytes, 9 values), a stride of 32 and 70 payload bytes, two rows fit; a third would find only
    // 6 bytes. The `<=` test guards the subtraction after it.
    while (count < static_cast<size_t>(repeatCount) && stride * count <= payload.size() &&
           payload.size() - stride * count >= width && (count + 1) * types.size() <= valueLimit) {
        ++count;
    }
    rows.values.resize(count * types.size());
    double* out = rows.values.data();
    for (size_t i = 0; i < count; ++i) {
        const std::uint8_t* row = payload.data() + stride * i;
        for (size_t k = 0; k < types.size(); ++k) *out++ = decodeElement(types[k], row + positions[k]);
    }
    return rows;
}

std::vector<double> GPMFNode::numbers() const { return numericRows().values; }

}  // namespace quarrow
