/*
 * Checks a list of entity blocks that stores equal neighbours as runs yet reads like a plain
 * sequence through indexing, iteration, front and back. The tests build it by single pushes, by
 * appending a count and by resizing, then compare the expanded blocks with the number of runs. The
 * last test covers the blank list that a reset map state starts with.
 */
#include "core/MapState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

namespace tambrix::core {
namespace {

using ::testing::ElementsAre;

constexpr EntityBlock A{1, 5};
constexpr EntityBlock B{9, 2};

std::vector<EntityBlock> Blocks(const EntityBlockList& list) {
    return std::vector<EntityBlock>(list.begin(), list.end());
}

TEST(EntityBlockList, EqualBlocksInARowShareOneRun) {
    EntityBlockList list;
    list.push_back(A);
    list.Append(A, 3);
    list.push_back(B);
    list.push_back(A);
    EXPECT_EQ(list.size(), 6u);
    // The four leading A blocks form one run, B the second and the last A the third: equal blocks
    // merge only when they are adjacent.
    EXPECT_EQ(list.Runs().size(), 3u);
    EXPECT_THAT(Blocks(list), ElementsAre(A, A, A, A, B, A));
    EXPECT_EQ(list[3], A);
    EXPECT_EQ(list[4], B);
    EXPECT_EQ(list[5], A);
    EXPECT_EQ(list.front(), A);
    EXPECT_EQ(list.back(), A);
}

TEST(EntityBlockList, ResizeCutsInsideARunOrAddsBlanks) {
    EntityBlockList list(4, A);
    list.Append(B, 2);
    // Cuts the run of four A down to two and drops the run of B entirely; growing again adds blank
    // blocks, not copies of the last one.
    list.resize(2);
    EXPECT_THAT(Blocks(list), ElementsAre(A, A));
    EXPECT_EQ(list.Runs().size(), 1u);
    list.resize(4);
    EXPECT_THAT(Blocks(list), ElementsAre(A, A, EntityBlock(), EntityBlock()));
    list.resize(0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
}

TEST(EntityBlockList, ListsOfTheSameBlocksAreEqualHoweverMade) {
    EntityBlockList pushed;
    for (int i = 0; i < 3; ++i) {
        pushed.push_back(B);
    }
    EXPECT_EQ(pushed, EntityBlockList(3, B));
    EXPECT_NE(pushed, EntityBlockList(2, B));
    EXPECT_NE(pushed, EntityBlockList(3, A));
}

TEST(ResetMapState, LeavesTwoBlankBlocks) {
    MapState state;
    state.MapText = "entity { a { b";
    state.EntityBlocks.Append(A, 1000);
    ResetMapState(state);
    EXPECT_THAT(Blocks(state.EntityBlocks), ElementsAre(EntityBlock(), EntityBlock()));
    EXPECT_EQ(BlockText(state, state.EntityBlocks[1]), "");
}

} // namespace
} // namespace tambrix::core
