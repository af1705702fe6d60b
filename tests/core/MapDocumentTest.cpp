#include "core/MapDocument.h"

#include "RowName.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tambrix::core {
namespace {

/// A reading of `names` weapon spawn points, with editor ids from `firstId` on, a text and its
/// blocks, read from `path`.
MapState Reading(const std::vector<std::string>& names, std::int32_t firstId, const char* path,
                 std::uint64_t revision) {
    MapState state;
    ResetMapState(state);
    state.WeaponSpawns.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        state.WeaponSpawns.emplace_back(std::int16_t{5}, std::int16_t{0}, names[i],
                                        EditorId(firstId + static_cast<std::int32_t>(i)));
    }
    state.WeaponSpawnCount = static_cast<std::int32_t>(names.size());
    state.MapText = TextBuffer(std::string_view("entity { } entity { }"));
    state.EntityBlocks.assign(2, EntityBlock{0, 10});
    state.EntityBlockCount = 2;
    state.SetOpenMap(path, MapKind::Editor);
    state.Revision = revision;
    return state;
}

struct SwapRow {
    std::string name;
    std::uint64_t openRevision;
    std::uint64_t readingRevision;
};

class MapDocumentSwap : public ::testing::TestWithParam<SwapRow> {};

// An opening, a reload and a reload taken back all go through the one swap: the reading comes in
// whole, the open one goes out whole with the edits it had, the colouring stays, and the revision
// rises above both (so a reading held since long ago cannot bring an old revision back).
TEST_P(MapDocumentSwap, TradesWholeReadingsAndRaisesTheRevision) {
    const SwapRow& row = GetParam();
    MapDocument document;
    document.SetColorize(1);
    MapState first = Reading({"w_01", "w_02"}, 10, "a.vmf", row.openRevision);
    document.SwapReading(first);
    const std::uint32_t position = 1;
    const SpawnUpdate update(std::int16_t{30}, std::int16_t{2});
    ASSERT_EQ(document.Change(WeaponKind, std::span(&position, 1), std::span(&update, 1)).size(),
              1u);
    const MapState edited = document.State();

    MapState later = Reading({"w_01", "w_02_renamed", "w_03"}, 10, "a.vmf", row.readingRevision);
    later.ColorizeFlag = 0;
    const MapState laterCopy = later;
    const std::uint64_t before = document.State().Revision;
    document.SwapReading(later);

    EXPECT_EQ(document.State().WeaponSpawns, laterCopy.WeaponSpawns);
    EXPECT_EQ(document.State().WeaponSpawnCount, 3);
    EXPECT_EQ(document.State().MapText, laterCopy.MapText);
    EXPECT_EQ(document.State().ColorizeFlag, 1);
    EXPECT_GT(document.State().Revision, before);
    EXPECT_GT(document.State().Revision, row.readingRevision);
    EXPECT_EQ(later.WeaponSpawns, edited.WeaponSpawns); // the edit went out with its reading

    // Taken back: the edited reading is open again, exactly.
    const std::uint64_t swapped = document.State().Revision;
    document.SwapReading(later);
    EXPECT_EQ(document.State().WeaponSpawns, edited.WeaponSpawns);
    EXPECT_EQ(document.State().MapPath, edited.MapPath);
    EXPECT_EQ(document.State().MapReader, edited.MapReader);
    EXPECT_EQ(document.State().ColorizeFlag, 1);
    EXPECT_GT(document.State().Revision, swapped);
}

INSTANTIATE_TEST_SUITE_P(Revisions, MapDocumentSwap,
                         ::testing::Values(SwapRow{"OpenAhead", 40, 3},
                                           SwapRow{"ReadingAhead", 2, 90}, SwapRow{"Equal", 7, 7}),
                         test::RowName());

TEST(MapDocument, CloseLeavesTheResetStateAndKeepsTheColouring) {
    MapDocument document;
    document.SetColorize(1);
    MapState open = Reading({"w_01"}, 1, "b.vmf", 5);
    document.SwapReading(open);
    const std::uint64_t before = document.State().Revision;
    document.Close();

    MapState reset;
    ResetMapState(reset);
    EXPECT_FALSE(document.State().IsMapOpen());
    EXPECT_EQ(document.State().WeaponSpawns, reset.WeaponSpawns);
    EXPECT_EQ(document.State().ItemSpawns, reset.ItemSpawns);
    EXPECT_EQ(document.State().EntityBlocks, reset.EntityBlocks);
    EXPECT_TRUE(document.State().MapText.empty());
    EXPECT_EQ(document.State().WeaponSpawnCount, 0);
    EXPECT_EQ(document.State().ColorizeFlag, 1);
    EXPECT_GT(document.State().Revision, before);
}

} // namespace
} // namespace tambrix::core
