/*
 * Checks a text buffer that is cut down to a stretch of itself, grown, reassigned, copied and
 * moved. Several texts hold zero bytes, so the length and not a terminator must decide where a
 * text ends. The cutting test takes its stretches from one fixed text, and appends afterwards to
 * see that the new length is the one in use.
 */
#include "core/TextBuffer.h"

#include "RowName.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace tambrix::core {
namespace {

struct KeepCase {
    const char* name;
    std::size_t start;
    std::size_t length;
    std::string expected;
};

class TextBufferKeep : public ::testing::TestWithParam<KeepCase> {};

// The length is given because the text would otherwise end at its first zero byte. The zero bytes
// stand at 5 and 13, "tail" starts at 14, and 4 to 13 is the "MiddleWithNul" stretch.
const std::string Text("head{\0middle}\0tail", 18);

TEST_P(TextBufferKeep, KeepsTheStretchAndNothingElse) {
    TextBuffer text(Text);
    text.Keep(GetParam().start, GetParam().length);
    EXPECT_EQ(text, GetParam().expected);
    EXPECT_EQ(text.size(), GetParam().expected.size());
    // What follows the stretch is appended behind it, not behind the bytes given back.
    text += "!";
    EXPECT_EQ(text, GetParam().expected + "!");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBufferKeep,
    ::testing::Values(KeepCase{"Whole", 0, 18, Text}, KeepCase{"Head", 0, 4, "head"},
                      KeepCase{"Tail", 14, 4, "tail"},
                      KeepCase{"MiddleWithNul", 4, 10, std::string("{\0middle}\0", 10)},
                      KeepCase{"OneByte", 17, 1, "l"}, KeepCase{"Nothing", 5, 0, ""}),
    test::RowName());

TEST(TextBuffer, TakesStretchesOfItselfAsTheirBytes) {
    TextBuffer text(std::string_view("abcdef"));
    text += text.View().substr(1, 3); // may move the block while it reads from it
    EXPECT_EQ(text, "abcdefbcd");
    // The new text lies inside the text it replaces, so its bytes must survive until they have
    // been moved.
    text = text.View().substr(3, 4);
    EXPECT_EQ(text, "defb");
    text.assign(3, 'x');
    EXPECT_EQ(text, "xxx");
    text = std::string_view();
    EXPECT_TRUE(text.empty());
}

TEST(TextBuffer, CopiesAndMovesAsAValue) {
    TextBuffer original(std::string_view("map\0text", 8));
    TextBuffer copy = original;
    copy += "s";
    EXPECT_EQ(original, std::string_view("map\0text", 8));
    EXPECT_EQ(copy, std::string_view("map\0texts", 9));
    TextBuffer moved = std::move(copy);
    EXPECT_EQ(moved, std::string_view("map\0texts", 9));
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a moved text is empty
    copy = moved;
    EXPECT_EQ(copy, moved);
    moved.clear();
    EXPECT_TRUE(moved.empty());
    // Clearing gives the block up, so there is no address left, not just a length of zero.
    EXPECT_EQ(moved.data(), nullptr);
}

} // namespace
} // namespace tambrix::core
