/*
 * Checks the packing and unpacking of LZMA map lumps, on their own and through the opening of a
 * compiled map. Round trips feed the encoder's output to the decoder; the error cases take one
 * good lump, overwrite header fields or stream bytes in it, and expect a particular reason in the
 * message. The patches rest on one layout: four letters, the decoded size at offset 4, the
 * compressed size at 8, five property bytes at 12 and the stream from 17. The last tests request a
 * stop before and during decoding, and check that decoding in pieces loses nothing.
 */
#include "readers/Lzma.h"

#include "AllocationWatch.h"
#include "ReaderTestSupport.h"

#include "readers/BspReader.h"
#include "readers/Cancellation.h"

#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stop_token>

namespace tambrix::readers {
namespace {

using test::MakeBsp;
using test::Names;
using test::ResetState;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Takes the top byte of a linear congruential generator, whose low bits repeat after short
// periods. The seed is fixed, so a failing run can be repeated byte for byte.
std::string Varied(std::size_t size) {
    std::string text;
    text.reserve(size);
    std::uint32_t seed = 12345;
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        text.push_back(static_cast<char>(seed >> 24));
    }
    return text;
}

struct RoundTripCase {
    const char* name;
    std::string data;
};

class LzmaRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LzmaRoundTrip, DecodesWhatTheEncoderWrote) {
    const core::Result<std::string> lump = EncodeLzmaLump(GetParam().data);
    ASSERT_TRUE(lump) << lump.error().message;
    ASSERT_TRUE(IsLzmaLump(lump.value()));
    const core::Result<std::string> decoded = DecodeLzmaLump(lump.value(), 1u << 30);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded.value(), GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LzmaRoundTrip,
    ::testing::Values(RoundTripCase{"Empty", ""}, RoundTripCase{"OneByte", "{"},
                      RoundTripCase{"NulBytes", std::string(5000, '\0')},
                      RoundTripCase{"EntityText", "{\n\"classname\" \"qm_itemspawner\"\n}\n"},
                      RoundTripCase{"Incompressible", Varied(300000)}),
    test::RowName());

// The closing NUL is appended as a string of length one because a literal would end at it, and
// Entities.size() counts it. In the spawner blocks the name stands before the class, so a reader
// must not need the class first.
const std::string Entities =
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"uniquename\" \"crate_1\"\n\"classname\" \"qm_itemspawner\"\n}\n"
    "{\n\"classname\" \"light\"\n}\n"
    "{\n\"uniquename\" \"rack_1\"\n\"classname\" \"qm_weaponspawner\"\n}\n" +
    std::string(1, '\0');

std::string CompressedLump() {
    return EncodeLzmaLump(Entities).value();
}

// Stores the value low byte first over four bytes that must already exist; the text does not grow.
// For 64 * 4096 = 0x40000 the bytes become 00 00 04 00.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
}

TEST(OpenBspCompressed, ReadsTheDecodedEntityText) {
    TempDir dir;
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenBsp(state, dir.Write("packed.bsp", MakeBsp(CompressedLump())), 6, 2));
    EXPECT_THAT(state.WeaponSpawns, ElementsAre(core::SpawnSlot{6, 0, "rack_1"}));
    EXPECT_THAT(state.ItemSpawns, ElementsAre(core::SpawnSlot{2, 0, "crate_1"}));
    EXPECT_EQ(state.EntityBlocks.size(), 4u);
    // The blocks of a compiled map are kept while EntityBlockCount stays 0, so that count cannot
    // stand in for the size of EntityBlocks here.
    EXPECT_EQ(state.EntityBlockCount, 0);
}

TEST(OpenBspCompressed, ReadsLumpsWrittenByOtherTools) {
    // Written by Python's lzma module in the engine's layout, end marker included.
    const std::string path = TAMBRIX_TEST_DATA_DIR "/golden/lzma-entity-lump/map.bsp";
    if (test::ReadBytes(path).empty()) {
        GTEST_SKIP() << "the compressed golden map is not in the source tree";
    }
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenBsp(state, path, 1, 1));
    EXPECT_THAT(Names(state.WeaponSpawns, state.WeaponSpawnCount), ElementsAre("rack_1"));
    EXPECT_THAT(Names(state.ItemSpawns, state.ItemSpawnCount), ElementsAre("crate_1"));
}

struct BadLumpCase {
    const char* name;
    std::function<std::string()> lump; ///< lump 0 as stored in the file
    const char* reason;
};

class OpenBspBadLump : public ::testing::TestWithParam<BadLumpCase> {};

// A refused lump must leave no half-opened map behind: the text is empty and the spawn counts add
// up to 0.
TEST_P(OpenBspBadLump, IsAnErrorNamingTheFileAndResets) {
    TempDir dir;
    const std::string path = dir.Write("bad.bsp", MakeBsp(GetParam().lump()));
    core::MapState state = ResetState();
    const core::Status status = OpenBsp(state, path, 1, 1);
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr("\"" + path + "\""));
    EXPECT_THAT(status.error().message, HasSubstr(GetParam().reason));
    EXPECT_TRUE(state.MapText.empty());
    EXPECT_EQ(state.WeaponSpawnCount + state.ItemSpawnCount, 0);
}

// The first case passes its length, 7, because the literal holds NULs; it ends inside the 17-byte
// header.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenBspBadLump,
    ::testing::Values(BadLumpCase{"HeaderCutShort", [] { return std::string("LZMA\x10\0\0", 7); },
                                  "header of the compressed lump lies outside the file"},
                      BadLumpCase{"DeclaredSizeAboveOneGiB",
                                  [] {
                                      std::string lump = CompressedLump();
                                      PutU32(lump, 4, (1u << 30) + 1);
                                      return lump;
                                  },
                                  "more than a map of this size can hold"},
                      BadLumpCase{"DeclaredSizeAbove64TimesTheFile",
                                  [] {
                                      std::string lump = CompressedLump();
                                      // This is 262,144 bytes, which exceeds 64 times the file as
                                      // long as the file stays below 4,096 bytes.
                                      PutU32(lump, 4, 64u * 4096u);
                                      return lump;
                                  },
                                  "more than a map of this size can hold"},
                      BadLumpCase{"CompressedSizePastTheLump",
                                  [] {
                                      std::string lump = CompressedLump();
                                      // The size of the whole lump is 17 more than what follows
                                      // the header, so the stream would end 17 bytes past the
                                      // lump.
                                      PutU32(lump, 8, static_cast<std::uint32_t>(lump.size()));
                                      return lump;
                                  },
                                  "follow its header"},
                      BadLumpCase{"StreamCutShort",
                                  [] {
                                      std::string lump = CompressedLump();
                                      lump.resize(lump.size() / 2);
                                      // The compressed size is matched to the shortened stream;
                                      // otherwise the check of that size would refuse the lump
                                      // before the decoder ran out of input.
                                      PutU32(lump, 8, static_cast<std::uint32_t>(lump.size() - 17));
                                      return lump;
                                  },
                                  "decodes to only"},
                      BadLumpCase{"DeclaredSizeTooLarge",
                                  [] {
                                      std::string lump = CompressedLump();
                                      PutU32(lump, 4,
                                             static_cast<std::uint32_t>(Entities.size() + 100));
                                      return lump;
                                  },
                                  "decodes to only"},
                      BadLumpCase{"InvalidProperties",
                                  [] {
                                      std::string lump = CompressedLump();
                                      // The byte packs (pb * 5 + lp) * 9 + lc, whose largest value
                                      // is (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first one out
                                      // of range.
                                      lump[12] = static_cast<char>(225); // beyond lc/lp/pb's range
                                      return lump;
                                  },
                                  "invalid LZMA properties"},
                      BadLumpCase{"DamagedStream",
                                  [] {
                                      std::string lump = CompressedLump();
                                      // Byte 17, the first of the stream, is left alone: LZMA's
                                      // range coder needs a 0 there, and the damage is meant to
                                      // show further in.
                                      for (std::size_t i = 18; i < lump.size(); ++i) {
                                          lump[i] = static_cast<char>(0xFF);
                                      }
                                      return lump;
                                  },
                                  "cannot be decoded"}),
    test::RowName());

TEST(LzmaLump, HugeDictionaryInTheHeaderIsNotAllocated) {
    // A damaged header may ask for a 4 GiB dictionary; the text is small, so is the dictionary.
    std::string lump = CompressedLump();
    // The dictionary size fills the last four header bytes, 13 to 16, behind the property byte at
    // 12.
    PutU32(lump, 13, 0xFFFFFFFFu);
    const core::Result<std::string> decoded = DecodeLzmaLump(lump, 1u << 20);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded.value(), Entities);
}

TEST(LzmaLump, DeclaredSizeShorterThanTheStreamTakesTheDeclaredBytes) {
    std::string lump = CompressedLump();
    // Ten bytes are asked of a longer stream, which is no error, unlike a declared size that the
    // stream cannot fill.
    PutU32(lump, 4, 10);
    const core::Result<std::string> decoded = DecodeLzmaLump(lump, 1u << 20);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded.value(), Entities.substr(0, 10));
}

} // namespace
} // namespace tambrix::readers

namespace tambrix::readers {
namespace {

TEST(LzmaLump, StopRequestedBeforeOrWhileDecodingIsSeen) {
    std::string text;
    for (std::size_t i = 0; text.size() < (std::size_t{1} << 20); ++i) {
        text += "{\n\"classname\" \"light\"\n\"origin\" \"" + std::to_string(i) + " 0 0\"\n}\n";
    }
    const core::Result<std::string> lump = EncodeLzmaLump(text);
    ASSERT_TRUE(lump);

    std::stop_source before;
    before.request_stop();
    const auto stopped = DecodeLzmaLump(lump.value(), 1u << 30, before.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(IsCancelled(stopped.error())) << stopped.error().message;

    // The stop comes once the decoder has taken the memory for the text, before its first piece.
    std::stop_source during;
    // The watch is set up after the lump is encoded, so the encoder's own allocations cannot
    // request the stop.
    const test::LargeAllocationWatch watch(text.size(),
                                           [&](std::size_t) { during.request_stop(); });
    const auto cut = DecodeLzmaLump(lump.value(), 1u << 30, during.get_token());
    // Without an allocation of that size the stop would never have been requested, and the checks
    // below would say nothing about a stop during decoding.
    ASSERT_EQ(watch.Seen(), 1u);
    ASSERT_FALSE(cut);
    EXPECT_TRUE(IsCancelled(cut.error())) << cut.error().message;
}

TEST(LzmaLump, NeverStoppedDecodesInPiecesToTheWholeText) {
    // Five full pieces and 17 bytes more, so that the last piece is a short one.
    std::string text(LzmaDecodePiece * 5 + 17, 'x');
    for (std::size_t i = 0; i < text.size(); i += 97) {
        // Every 97th byte becomes a letter that depends on its position: a, t and m at 0, 97 and
        // 194. A piece lost or put in the wrong place would therefore change the text.
        text[i] = static_cast<char>('a' + i % 26);
    }
    const core::Result<std::string> lump = EncodeLzmaLump(text);
    ASSERT_TRUE(lump);
    std::stop_source never;
    const auto decoded = DecodeLzmaLump(lump.value(), 1u << 30, never.get_token());
    ASSERT_TRUE(decoded) << decoded.error().message;
    // Compared as a plain truth value, so that a failure does not print two texts of this length.
    EXPECT_TRUE(decoded.value() == text);
}

} // namespace
} // namespace tambrix::readers
