#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::core {

/// One weapon or item spawn point of the open map.
struct SpawnSlot {
    std::int16_t Delay = 0;  ///< entity delay, within the range of the settings
    std::int16_t Choice = 0; ///< position in the pick list of its kind; 0 means nothing chosen
    std::string UniqueName;  ///< the spawn point's "uniquename" value, as bytes of the map

    bool operator==(const SpawnSlot&) const = default;
};

/// One entity block: the stretch of MapText that starts at `Start` and runs `Length` bytes. A
/// block is never a copy of its text. Map texts are shorter than 2 GiB, so 32 bits hold every
/// position.
struct EntityBlock {
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;

    bool operator==(const EntityBlock&) const = default;
};

/// The entity blocks of a map, in order, indexed from 0. A block equal to the one before it (as an
/// editor map gives for every "entity" before the same two braces) joins that one's run instead of
/// being stored again, so the list takes room for its runs, not for every block, and code that
/// works on the text of each block can look at each run once.
class EntityBlockList {
public:
    /// Blocks `End - Count` to `End - 1` of the list, all equal to `Block`.
    struct Run {
        EntityBlock Block;
        std::uint32_t End = 0;

        bool operator==(const Run&) const = default;
    };

    /// Goes through the blocks one by one.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EntityBlock;
        using difference_type = std::ptrdiff_t;
        using pointer = const EntityBlock*;
        using reference = const EntityBlock&;

        Iterator() = default;
        reference operator*() const { return (*m_runs)[m_run].Block; }
        pointer operator->() const { return &(*m_runs)[m_run].Block; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        friend class EntityBlockList;
        Iterator(const std::deque<Run>* runs, std::size_t run, std::size_t index)
            : m_runs(runs), m_run(run), m_index(index) {}
        const std::deque<Run>* m_runs = nullptr;
        std::size_t m_run = 0;
        std::size_t m_index = 0;
    };
    using value_type = EntityBlock;
    using const_iterator = Iterator;
    using iterator = Iterator;

    EntityBlockList() = default;
    /// `count` blocks equal to `block`.
    EntityBlockList(std::size_t count, EntityBlock block) { Append(block, count); }

    std::size_t size() const { return m_runs.empty() ? 0 : m_runs.back().End; }
    bool empty() const { return m_runs.empty(); }
    void clear() { m_runs.clear(); }
    /// Makes the list `count` blocks equal to `block`.
    void assign(std::size_t count, EntityBlock block) {
        clear();
        Append(block, count);
    }
    void push_back(EntityBlock block) { Append(block, 1); }
    /// Adds `count` blocks equal to `block` at the end.
    void Append(EntityBlock block, std::size_t count);
    /// Keeps the first `count` blocks, or adds blank blocks up to `count`.
    void resize(std::size_t count);

    /// Block `index` (below size()).
    const EntityBlock& operator[](std::size_t index) const;
    const EntityBlock& front() const { return m_runs.front().Block; }
    const EntityBlock& back() const { return m_runs.back().Block; }
    Iterator begin() const { return Iterator(&m_runs, 0, 0); }
    Iterator end() const { return Iterator(&m_runs, m_runs.size(), size()); }

    /// The runs of equal blocks, in order. A deque: it grows without ever copying what it holds.
    const std::deque<Run>& Runs() const { return m_runs; }

    /// The same blocks in the same order (equal blocks in a row always make one run).
    bool operator==(const EntityBlockList&) const = default;

private:
    std::deque<Run> m_runs;
};

/// Everything known about the open map. The program makes one and hands it down by reference.
///
/// Texts are bytes: one character per byte of the map file, NUL included. Counts are 32-bit, so
/// maps with more than 32,767 blocks or spawn points are read in full.
struct MapState {
    std::string MapText;               ///< the map file, or for a compiled map the stretch cut
    EntityBlockList EntityBlocks;      ///< entity blocks cut from MapText; blank ones are empty
    std::int32_t EntityBlockCount = 0; ///< blocks stored by the editor-map splitter
    std::int32_t WeaponSpawnCount = 0;
    std::int32_t ItemSpawnCount = 0;
    std::int16_t ColorizeFlag =
        0; ///< 1: show the loadout coloured. Belongs to the run, not the map.
    std::vector<SpawnSlot> WeaponSpawns; ///< entries below WeaponSpawnCount are the weapon spawns
    std::vector<SpawnSlot> ItemSpawns;   ///< entries below ItemSpawnCount are the item spawns

    /// Raised by every reset and every load of a map text, so that a reading which lets other
    /// handlers run can tell that one of them closed the map or opened another.
    std::uint64_t Revision = 0;
};

/// Empties the map state between two maps: each list gets two blank entries, MapText and the
/// counts are emptied, ColorizeFlag is kept, Revision is raised.
void ResetMapState(MapState& state);

/// The text of `block`, a view into state.MapText (valid until MapText changes).
inline std::string_view BlockText(const MapState& state, const EntityBlock& block) {
    return std::string_view(state.MapText).substr(block.Start, block.Length);
}

} // namespace tambrix::core
