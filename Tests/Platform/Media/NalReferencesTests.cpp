/*
 * Checks how the parser tells from a packet's bytes whether other pictures may refer to the
 * picture in it. Small builders assemble configuration records and length-prefixed packets, a
 * parser is made from each record, and a table runs packets through it. In the damaged or
 * slice-free packets the answer has to be false, so a picture counts as unreferenced only when its
 * slices say so.
 */
#include "Platform/Media/NalReferences.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow::media::detail {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An avcC record with 4-byte lengths; an hvcC record with 4-byte lengths and `layers` temporal layers.
Bytes avcC() { return {1, 0x64, 0, 0x1f, 0xff, 0xe1, 0}; }
Bytes hvcC(int layers) {
    Bytes record(23, 0);
    record[0] = 1;
    // Byte 21 holds the number of temporal layers from bit 3 up and, in its lowest two bits, the
    // length size minus one. Two layers give 2 × 8 + 3 = 19, where the 3 means 4-byte lengths.
    record[21] = static_cast<std::uint8_t>(layers << 3 | 3);
    return record;
}

// NAL units, each after its 4-byte length, the first bytes as given and padded to five.
Bytes units(std::initializer_list<Bytes> headers) {
    Bytes packet;
    for (Bytes unit : headers) {
        // Also cuts a longer unit to five bytes, so tests can set only the first five.
        unit.resize(5, 0x80);
        // The length is written high byte first: 0, 0, 0, 5 before each unit.
        for (int shift = 24; shift >= 0; shift -= 8) packet.push_back(static_cast<std::uint8_t>(unit.size() >> shift));
        packet.insert(packet.end(), unit.begin(), unit.end());
    }
    return packet;
}

// HEVC NAL header bytes of `type` in temporal layer `layer`.
Bytes hevc(int type, int layer = 0) {
    // The type sits above the lowest bit of the first byte, and the second byte carries the layer
    // plus one, so type 21 in layer 0 gives 42, 1.
    return {static_cast<std::uint8_t>(type << 1), static_cast<std::uint8_t>(layer + 1)};
}

TEST(NalReferences, TellsPicturesNoOtherRefersToFromTheirSliceHeaders) {
    const auto h264 = NalReferences::of("h264", avcC());
    const auto hevcOneLayer = NalReferences::of("hevc", hvcC(1));
    const auto hevcTwoLayers = NalReferences::of("hevc", hvcC(2));
    // Stops the test before the table dereferences a parser that was not made.
    ASSERT_TRUE(h264 && hevcOneLayer && hevcTwoLayers);
    struct Row {
        const char* name;
        const NalReferences& references;
        Bytes packet;
        bool unreferenced;
    };
    // In H.264 the low five bits of a unit's first byte are its type and the two above them
    // nal_ref_idc: 0x01 is a slice with 0, 0x41 one with 2, 0x65 an IDR slice with 3. One
    // referred-to slice settles it for the whole packet. In HEVC the type alone is not enough:
    // with two layers, a TRAIL_N in layer 0 may still serve layer 1.
    const Row rows[] = {
        {"H.264: a slice with nal_ref_idc 0 after an SEI", *h264, units({{0x06}, {0x01}}), true},
        {"H.264: a referred-to slice", *h264, units({{0x41}}), false},
        {"H.264: an IDR slice", *h264, units({{0x65}}), false},
        {"H.264: one slice of two referred to", *h264, units({{0x01}, {0x21}}), false},
        {"H.264: no slice at all", *h264, units({{0x06}, {0x09}}), false},
        {"HEVC: TRAIL_N", *hevcOneLayer, units({hevc(39), hevc(0)}), true},
        {"HEVC: RASL_N", *hevcOneLayer, units({hevc(8)}), true},
        {"HEVC: TRAIL_R", *hevcOneLayer, units({hevc(1)}), false},
        {"HEVC: a CRA keyframe", *hevcOneLayer, units({hevc(21)}), false},
        {"HEVC: TRAIL_N below the highest layer, which higher layers may use", *hevcTwoLayers, units({hevc(0, 0)}),
         false},
        {"HEVC: TRAIL_N in the highest layer", *hevcTwoLayers, units({hevc(0, 1)}), true},
        {"a length past the end", *h264, Bytes{0, 0, 0, 9, 0x01, 0x80}, false},
        {"a cut length", *h264, Bytes{0, 0}, false},
        {"a unit of no bytes", *h264, Bytes{0, 0, 0, 0}, false},
        {"nothing", *h264, Bytes{}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.references.unreferenced(row.packet), row.unreferenced);
    }
}

// A codec name and record that do not fit together yield no parser, so callers must test the
// result before using it.
TEST(NalReferences, ReadsOnlyRecordsThatSayHowTheirPicturesAreStored) {
    EXPECT_FALSE(NalReferences::of("h264", Bytes{}));
    EXPECT_FALSE(NalReferences::of("h264", Bytes{0, 0, 0, 1, 0x67}));  // start codes, no record
    EXPECT_FALSE(NalReferences::of("h264", Bytes{1, 0x64, 0}));        // cut short
    EXPECT_FALSE(NalReferences::of("hevc", hvcC(0)));                  // layers unknown
    // The record is well formed, but the codec is not one whose units can be read this way.
    EXPECT_FALSE(NalReferences::of("mpeg4", avcC()));
}

}  // namespace
}  // namespace quarrow::media::detail
