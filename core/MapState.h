#pragma once

#include "core/TextBuffer.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tambrix::core {

/// The two kinds of spawn point, each with a table of its own.
enum SpawnKind : std::int32_t { ItemKind = 0, WeaponKind = 1 };

/// The two kinds of map, each read by a reader of its own.
enum class MapKind {
    Compiled, ///< ".bsp"
    Editor    ///< ".vmf"
};

/// The map editor's own number of an entity, or none. The editor numbers its entities with
/// 32-bit whole numbers and never gives the least of them, which stands here for none: the id
/// takes four bytes, so that it fits a SpawnSlot without making it larger.
class EditorId {
public:
    constexpr EditorId() = default;
    constexpr EditorId(std::nullopt_t) {}
    /// `id`, or none for the one number that stands for none.
    constexpr EditorId(std::int32_t id) : m_id(id) {}

    constexpr bool has_value() const { return m_id != None; }
    constexpr explicit operator bool() const { return has_value(); }
    /// The number; only when there is one.
    constexpr std::int32_t operator*() const { return m_id; }

    constexpr bool operator==(const EditorId&) const = default;

private:
    static constexpr std::int32_t None = INT32_MIN;
    std::int32_t m_id = None;
};

/// One weapon or item spawn point of the open map.
struct SpawnSlot {
    std::int16_t Delay = 0;  ///< entity delay, within the range of the settings
    std::int16_t Choice = 0; ///< position in the pick list of its kind; 0 means nothing chosen
    /// The map editor's own number of the spawn point's entity, as the map holds it: an editor
    /// map's "id", a compiled map's "hammerid" (where the compiler wrote the editor's id). It
    /// stays through a rename, so a new reading can find the spawn point again. None when the map
    /// holds none, or holds no 32-bit whole number there.
    core::EditorId EditorId;
    std::string UniqueName; ///< the spawn point's "uniquename" value, as bytes of the map

    SpawnSlot() = default;
    SpawnSlot(std::int16_t delay, std::int16_t choice, std::string uniqueName,
              core::EditorId editorId = {})
        : Delay(delay), Choice(choice), EditorId(editorId), UniqueName(std::move(uniqueName)) {}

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

/// The two values of a spawn point that the user sets.
struct SpawnValues {
    std::int16_t Delay = 0;
    std::int16_t Choice = 0;

    bool operator==(const SpawnValues&) const = default;
};

/// New values for one spawn point: a value left empty stays as it is.
struct SpawnUpdate {
    std::optional<std::int16_t> Delay;
    std::optional<std::int16_t> Choice;

    SpawnUpdate() = default;
    SpawnUpdate(std::optional<std::int16_t> delay, std::optional<std::int16_t> choice)
        : Delay(delay), Choice(choice) {}
    /// Both values, as a step that is taken back sets them.
    SpawnUpdate(SpawnValues values) : Delay(values.Delay), Choice(values.Choice) {}
};

/// What one change did to the table of one kind: the positions whose values it changed, in
/// ascending order, each with its values before and after. It holds only the entries that
/// changed, never the table.
struct SpawnEdit {
    SpawnKind Kind = WeaponKind;
    std::vector<std::uint32_t> Positions;
    std::vector<SpawnValues> Before; ///< one for each of Positions
    std::vector<SpawnValues> After;  ///< one for each of Positions

    bool empty() const { return Positions.empty(); }
    std::size_t size() const { return Positions.size(); }
    bool operator==(const SpawnEdit&) const = default;
};

/// Everything known about the open map, and its one owner: the program makes one and hands it
/// down by reference. The readers fill it; once a map is read, every change of a spawn point's
/// delay or choice goes through Change(), so whoever changes it learns what changed.
///
/// Texts are bytes: one character per byte of the map file, NUL included. The counts are 32-bit
/// and count every block and spawn point of a map.
struct MapState {
    TextBuffer MapText;                ///< the map file, or for a compiled map the stretch cut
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

    /// The file of the open map, as the user named it; empty while no map is open, and while one
    /// is being read. Set by SetOpenMap, emptied by every reset.
    std::filesystem::path MapPath;
    /// The reader that read the open map; nothing while no map is open.
    std::optional<MapKind> MapReader;

    /// True while a map is open: read, with at least one spawn point, and not closed since.
    bool IsMapOpen() const { return MapReader.has_value(); }
    /// Marks the map just read as open, from `path` by the reader of `kind`.
    void SetOpenMap(std::filesystem::path path, MapKind kind) {
        MapPath = std::move(path);
        MapReader = kind;
    }

    /// The table of `kind`, and the number of its spawn points (its count, and never more than
    /// the table holds).
    const std::vector<SpawnSlot>& Table(SpawnKind kind) const {
        return kind == WeaponKind ? WeaponSpawns : ItemSpawns;
    }
    std::size_t SpawnCount(SpawnKind kind) const;

    /// The one way in for every change of a spawn point's delay or choice. Gives the spawn points
    /// of `kind` at `positions` the values of `updates`: one update for all of them, or one for
    /// each position. A position that is no spawn point of the kind (at or beyond its count) is
    /// passed over; a position given more than once takes its updates in the order given. Gives
    /// back what changed, by position: a spawn point that already had its new values is not in
    /// it. Changes nothing, and gives an empty edit, when `updates` is neither one nor as many as
    /// the positions.
    SpawnEdit Change(SpawnKind kind, std::span<const std::uint32_t> positions,
                     std::span<const SpawnUpdate> updates);
};

/// Empties the map state between two maps: MapText, the counts, the path and the reader are
/// emptied, ColorizeFlag is kept, Revision is raised. Each list gets two blank entries: a reading
/// fills its tables from position 0 over them, and the table of a kind the map lacks keeps them,
/// so that a table is never empty and code that looks at position 0 or 1 without asking the
/// count first finds a blank entry instead of running past the end.
void ResetMapState(MapState& state);

/// The text of `block`, a view into state.MapText (valid until MapText changes).
inline std::string_view BlockText(const MapState& state, const EntityBlock& block) {
    return std::string_view(state.MapText).substr(block.Start, block.Length);
}

} // namespace tambrix::core
