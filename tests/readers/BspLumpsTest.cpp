/*
 * Tests how a compiled map's lump table is read: whether a file is recognised as cut short, and
 * how LumpReader hands out lumps. The files are built in memory, from test::MakeBsp or from a bare
 * header, and SetEntry then bends single table entries. The LumpReader tests use one compressed
 * blob named by several entries, so that the count of decoded bytes shows which lumps were really
 * decoded and which were shared.
 */
#include "readers/BspLumps.h"

#include "ReaderTestSupport.h"

#include "readers/Cancellation.h"
#include "readers/Lzma.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace tambrix::readers {
namespace {

// Writes the value as four little-endian bytes over those already at `at`; the string must reach
// to at + 4, since nothing is appended.
void PutI32(std::string& bytes, std::size_t at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
    }
}

// Table entries are 16 bytes each and start at byte 8, with the offset first and the length 4
// bytes behind it. Entry 2 thus has its offset at byte 40 and its length at byte 44.
void SetEntry(std::string& bsp, std::size_t index, std::int32_t offset, std::int32_t length) {
    PutI32(bsp, 8 + index * 16, offset);
    PutI32(bsp, 8 + index * 16 + 4, length);
}

const std::string Entities = "{\n\"classname\" \"worldspawn\"\n}\n";

/// 100,000 bytes that take about half that compressed.
std::string Noise() {
    std::string text;
    std::uint32_t noise = 7;
    while (text.size() < 100000) {
        // Bits 16 to 19 are used because the low bits of such a generator repeat after a few
        // steps. Sixteen equally likely letters carry 4 bits in each 8-bit character, hence about
        // half the size. The fixed start value gives the same text on every call.
        noise = noise * 1103515245u + 12345u;
        text.push_back(static_cast<char>('a' + ((noise >> 16) & 0x0F)));
    }
    return text;
}

struct CutCase {
    const char* name;
    std::function<std::string()> file;
    bool cutShort;
};

class CompiledMapCutShortTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CompiledMapCutShortTest, FromTheBytesAndFromTheFile) {
    const std::string file = GetParam().file();
    EXPECT_EQ(CompiledMapCutShort(file, file.size()), GetParam().cutShort);
    // The header alone, with the size of the whole file, tells the same.
    EXPECT_EQ(CompiledMapCutShort(std::string_view(file).substr(0, BspHeaderSize), file.size()),
              GetParam().cutShort);
    test::TempDir dir;
    EXPECT_EQ(CompiledMapFileCutShort(dir.Write("map.bsp", file)), GetParam().cutShort);
}

// A file counts as cut short when it ends inside the magic, the table or the entity lump. "VB" is
// a beginning of "VBSP" and counts, while "PK" and an empty file do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompiledMapCutShortTest,
    ::testing::Values(
        CutCase{"WholeMap", [] { return test::MakeBsp(Entities); }, false},
        CutCase{"Empty", [] { return std::string(); }, false},
        CutCase{"StartOfTheMagic", [] { return std::string("VB"); }, true},
        CutCase{"OtherTwoBytes", [] { return std::string("PK"); }, false},
        CutCase{"InsideTheLumpTable", [] { return test::MakeBsp(Entities).substr(0, 600); }, true},
        CutCase{"InsideTheEntityLump",
                [] {
                    const std::string bsp = test::MakeBsp(Entities);
                    return bsp.substr(0, bsp.size() - 5);
                },
                true},
        CutCase{"BeforeTheEntityLump",
                [] {
                    const std::string bsp = test::MakeBsp(Entities);
                    return bsp.substr(0, bsp.size() - Entities.size() - 1);
                },
                true},
        CutCase{"EntityLumpWithNegativeLength",
                [] {
                    // A negative length is a broken entry, not a sign of missing bytes, so the
                    // answer is false.
                    std::string bsp = test::MakeBsp(Entities);
                    SetEntry(bsp, EntityLump, 1100, -1);
                    return bsp;
                },
                false},
        CutCase{"OtherLumpBeyondTheEnd",
                [] {
                    // Only the entity lump decides: a face lump placed at 1 GiB does not make the
                    // file cut short.
                    std::string bsp = test::MakeBsp(Entities);
                    SetEntry(bsp, FaceLump, 1 << 30, 56);
                    return bsp;
                },
                false},
        CutCase{"NoCompiledMap",
                [] { return std::string(4000, 'x') + "\"classname\" \"qm_itemspawner\""; }, false}),
    test::RowName());

/// A file whose lump table names `blob` (at the end of the file) in the lumps of `indices`, each
/// entry starting `shift` bytes later than the one before.
std::string LumpsNamingOneBlob(const std::string& blob, std::initializer_list<std::size_t> indices,
                               std::int32_t shift) {
    std::string file(BspHeaderSize, '\0');
    file.replace(0, 4, "VBSP");
    const auto at = static_cast<std::int32_t>(file.size());
    std::int32_t n = 0;
    for (const std::size_t index : indices) {
        SetEntry(file, index, at + n * shift, static_cast<std::int32_t>(blob.size()));
        ++n;
    }
    // The zeros at the end keep the shifted entries inside the file: the last one ends (n - 1) *
    // shift bytes behind the blob.
    return file + blob + std::string(static_cast<std::size_t>(n * shift), '\0');
}

TEST(LumpReader, LumpsNamingTheSameBytesAreDecodedOnce) {
    const core::Result<std::string> blob = EncodeLzmaLump(Noise());
    ASSERT_TRUE(blob);
    const std::string file =
        LumpsNamingOneBlob(blob.value(), {FaceLump, EdgeLump, VertexLump, SurfEdgeLump}, 0);
    LumpReader lumps(file, DecodedLumpsBudget(file.size()));
    ASSERT_TRUE(lumps.HasTable());
    for (const std::size_t index : {FaceLump, EdgeLump, VertexLump, SurfEdgeLump}) {
        const auto lump = lumps.Get(index);
        ASSERT_TRUE(lump) << lump.error().message;
        EXPECT_EQ(lump.value().size(), 100000u);
    }
    // Four lumps were handed out but one decoding was counted; decoding each would give 400000.
    EXPECT_EQ(lumps.DecodedBytes(), 100000u);
}

TEST(LumpReader, AllDecodedLumpsStayWithinOneBudget) {
    const core::Result<std::string> blob = EncodeLzmaLump(Noise());
    ASSERT_TRUE(blob);
    // The model lump names the face lump's bytes; the edge lump one byte more, so other bytes.
    std::string file = LumpsNamingOneBlob(blob.value(), {FaceLump, ModelLump, EdgeLump}, 0) + '\0';
    SetEntry(file, EdgeLump, static_cast<std::int32_t>(BspHeaderSize),
             static_cast<std::int32_t>(blob.value().size() + 1));

    // Two different byte ranges of 100000 decoded bytes each use up this budget exactly, which is
    // still allowed.
    LumpReader roomy(file, 200000);
    for (const std::size_t index : {FaceLump, ModelLump, EdgeLump}) {
        EXPECT_TRUE(roomy.Get(index)) << index;
    }
    EXPECT_EQ(roomy.DecodedBytes(), 200000u);

    // The face lump leaves 50000 of 150000 bytes, the model lump costs nothing as it shares those
    // bytes, and the edge lump would need 100000. The refused lump must not be added to the count.
    LumpReader tight(file, 150000);
    EXPECT_TRUE(tight.Get(FaceLump));
    EXPECT_TRUE(tight.Get(ModelLump));
    const auto over = tight.Get(EdgeLump);
    ASSERT_FALSE(over);
    EXPECT_THAT(over.error().message, ::testing::HasSubstr("more than the 50000 bytes left"));
    EXPECT_EQ(tight.DecodedBytes(), 100000u);
}

TEST(LumpReader, LumpOutsideTheFileOrStoppedSaysSo) {
    std::string file = test::MakeBsp(Entities);
    SetEntry(file, FaceLump, 1 << 30, 56);
    LumpReader lumps(file, DecodedLumpsBudget(file.size()));
    const auto outside = lumps.Get(FaceLump);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().message, "lies outside the file");
    EXPECT_EQ(lumps.Get(EntityLump).value(), Entities);

    // The lump is compressed so that Get has decoding to do when it meets the stop request.
    const core::Result<std::string> packed = EncodeLzmaLump(Entities);
    ASSERT_TRUE(packed);
    const std::string compressed = test::MakeBsp(packed.value());
    std::stop_source source;
    source.request_stop();
    LumpReader stopped(compressed, DecodedLumpsBudget(compressed.size()), source.get_token());
    const auto entities = stopped.Get(EntityLump);
    ASSERT_FALSE(entities);
    EXPECT_TRUE(IsCancelled(entities.error()));
}

} // namespace
} // namespace tambrix::readers
