#include "core/ContentHash.h"

#include "RowName.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace tambrix::core {
namespace {

/// Bytes that repeat nothing for a while, like a map's binary lumps.
std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

struct SizeRow {
    const char* name;
    std::size_t size;
};

class ContentHashBySize : public ::testing::TestWithParam<SizeRow> {};

// Lengths around the stripe of 32 bytes and the word of 8, and a piece of the file reader.
INSTANTIATE_TEST_SUITE_P(Sizes, ContentHashBySize,
                         ::testing::Values(SizeRow{"Empty", 0}, SizeRow{"OneByte", 1},
                                           SizeRow{"OneWord", 8}, SizeRow{"WordAndByte", 9},
                                           SizeRow{"StripeLessOne", 31}, SizeRow{"Stripe", 32},
                                           SizeRow{"StripeAndByte", 33},
                                           SizeRow{"SeveralStripesAndTail", 200},
                                           SizeRow{"PieceAndTail", HashPieceSize + 45}),
                         test::RowName());

TEST_P(ContentHashBySize, AnyCutIntoPiecesGivesTheHashOfTheWhole) {
    const std::string bytes = Bytes(GetParam().size);
    const std::uint64_t whole = ContentHash(bytes);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{32},
                                    std::size_t{33}, std::size_t{4096}}) {
        ContentHasher hasher;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            hasher.Add(std::string_view(bytes).substr(at, piece));
        }
        hasher.Add({});
        EXPECT_EQ(hasher.Value(), whole) << "pieces of " << piece;
    }
}

TEST_P(ContentHashBySize, EveryChangedBitChangesTheHash) {
    const std::string bytes = Bytes(GetParam().size);
    const std::uint64_t whole = ContentHash(bytes);
    std::set<std::uint64_t> seen = {whole};
    // Each bit of the first, a middle and the last bytes, where the file has them.
    const std::set<std::size_t> places =
        bytes.empty() ? std::set<std::size_t>{}
                      : std::set<std::size_t>{0, bytes.size() / 2, bytes.size() - 1};
    for (const std::size_t at : places) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
            EXPECT_TRUE(seen.insert(ContentHash(changed)).second)
                << "byte " << at << ", bit " << bit;
        }
    }
    // A byte more or less, also a zero byte, as a file cut short or grown by a NUL.
    EXPECT_NE(ContentHash(bytes + '\0'), whole);
    if (!bytes.empty()) {
        EXPECT_NE(ContentHash(std::string_view(bytes).substr(0, bytes.size() - 1)), whole);
    }
}

TEST_P(ContentHashBySize, AFileHashesAsItsBytes) {
    const test::TempDir dir;
    const std::string bytes = Bytes(GetParam().size);
    const std::optional<FileContent> content = HashFile(dir.Write("map.bsp", bytes));
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(*content, (FileContent{bytes.size(), ContentHash(bytes)}));
}

TEST(ContentHash, FileThatCannotBeReadOrIsStoppedGivesNothing) {
    const test::TempDir dir;
    EXPECT_FALSE(HashFile(dir.path() / "gone.vmf").has_value());
    EXPECT_FALSE(HashFile(dir.path()).has_value());

    const std::string map = dir.Write("map.vmf", Bytes(3 * HashPieceSize));
    std::uint64_t asked = 0;
    EXPECT_FALSE(HashFile(map, [&asked](std::uint64_t done, std::uint64_t total) {
                     EXPECT_EQ(total, 3 * HashPieceSize);
                     asked = done;
                     return done < HashPieceSize;
                 }).has_value());
    EXPECT_EQ(asked, HashPieceSize); // stopped after the first piece
}

} // namespace
} // namespace tambrix::core
