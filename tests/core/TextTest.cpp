#include "core/Text.h"

#include "RowName.h"

#include <gtest/gtest.h>

namespace tambrix::core {
namespace {

struct EscapeCase {
    const char* name;
    unsigned char byte;
    const char* shown;
};

class EscapedByte : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedByte, IsBackslashXAndTwoCapitalHexDigits) {
    std::string out = "name:";
    AppendEscapedByte(out, GetParam().byte);
    EXPECT_EQ(out, std::string("name:") + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapedByte,
                         ::testing::Values(EscapeCase{"Nul", 0x00, "\\x00"},
                                           EscapeCase{"LineFeed", 0x0A, "\\x0A"},
                                           EscapeCase{"Escape", 0x1B, "\\x1B"},
                                           EscapeCase{"Delete", 0x7F, "\\x7F"},
                                           EscapeCase{"UndefinedInWindows1252", 0x9D, "\\x9D"},
                                           EscapeCase{"HighLetters", 0xAB, "\\xAB"},
                                           EscapeCase{"Highest", 0xFF, "\\xFF"}),
                         tambrix::test::RowName());

} // namespace
} // namespace tambrix::core
