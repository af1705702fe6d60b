/*
 * Checks the conversion between Windows-1252 bytes and Unicode in both directions. Two tests run
 * through the 256 byte values to show that the mapping can be undone, and a table pins chosen
 * bytes to their exact character and UTF-8 form. A second table holds text with no byte form,
 * where the conversion puts a question mark and reports the loss through its flag.
 */
#include "core/CodePage.h"

#include "RowName.h"

#include <gtest/gtest.h>
#include <string>

namespace tambrix::core {
namespace {

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(i)));
    }
    return bytes;
}

TEST(CodePage, EveryByteRoundTripsThroughUnicode) {
    const std::string bytes = AllBytes();
    const std::u16string text = Cp1252ToUtf16(bytes);
    ASSERT_EQ(text.size(), 256u);
    // Starts at the opposite of the expected result, so the check below passes only if the call
    // really writes the flag.
    bool lossless = false;
    EXPECT_EQ(Utf16ToCp1252(text, &lossless), bytes);
    EXPECT_TRUE(lossless);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(text[static_cast<std::size_t>(i)], Cp1252ToUnicode(static_cast<unsigned char>(i)))
            << "byte " << i;
    }
}

TEST(CodePage, NoTwoBytesShareACharacter) {
    const std::u16string text = Cp1252ToUtf16(AllBytes());
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (std::size_t j = i + 1; j < text.size(); ++j) {
            ASSERT_NE(text[i], text[j]) << "bytes " << i << " and " << j;
        }
    }
}

struct ByteRow {
    unsigned char byte;
    char16_t unicode;
    std::string utf8;
};

class CodePageBytes : public testing::TestWithParam<ByteRow> {};

TEST_P(CodePageBytes, MapsToItsCharacter) {
    const ByteRow& row = GetParam();
    EXPECT_EQ(Cp1252ToUnicode(row.byte), row.unicode);
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, static_cast<char>(row.byte))), row.utf8);
}

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no printable character and map to the control
// character of the same number, which is what keeps the round trip whole. The row for byte 0
// builds its string by length, because a plain literal would end at the NUL and come out empty.
INSTANTIATE_TEST_SUITE_P(
    Windows1252, CodePageBytes,
    testing::Values(ByteRow{0x41, u'A', "A"}, ByteRow{0x00, u'\0', std::string(1, '\0')},
                    ByteRow{0x80, u'\u20AC', "\xE2\x82\xAC"}, ByteRow{0x81, u'\u0081', "\xC2\x81"},
                    ByteRow{0x8D, u'\u008D', "\xC2\x8D"}, ByteRow{0x8F, u'\u008F', "\xC2\x8F"},
                    ByteRow{0x90, u'\u0090', "\xC2\x90"}, ByteRow{0x9D, u'\u009D', "\xC2\x9D"},
                    ByteRow{0x8A, u'\u0160', "\xC5\xA0"}, ByteRow{0x9F, u'\u0178', "\xC5\xB8"},
                    ByteRow{0xA0, u'\u00A0', "\xC2\xA0"}, ByteRow{0xE9, u'\u00E9', "\xC3\xA9"},
                    ByteRow{0xFF, u'\u00FF', "\xC3\xBF"}));

struct UnheldRow {
    const char* name;
    std::u16string text;
    std::string bytes;
};

class CodePageUnheld : public testing::TestWithParam<UnheldRow> {};

TEST_P(CodePageUnheld, BecomesQuestionMarkAndSaysSo) {
    bool lossless = true;
    EXPECT_EQ(Utf16ToCp1252(GetParam().text, &lossless), GetParam().bytes);
    EXPECT_FALSE(lossless);
}

// U+0080 has no byte because 0x80 already stands for the euro sign, U+20AC. The emoji is two
// UTF-16 units but gives one question mark, so the result can be shorter than the input.
INSTANTIATE_TEST_SUITE_P(
    Windows1252, CodePageUnheld,
    testing::Values(UnheldRow{"ControlWithAGlyphByte", u"a\u0080b", "a?b"},
                    UnheldRow{"Cjk", u"\u4E2D", "?"},
                    UnheldRow{"SurrogatePairIsOneCharacter", u"x\U0001F600y", "x?y"},
                    UnheldRow{"LoneSurrogate", std::u16string(1, char16_t(0xD800)), "?"}),
    test::RowName());

} // namespace
} // namespace tambrix::core
