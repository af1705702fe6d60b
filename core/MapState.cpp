/*
 * Keeps a map's entity blocks as runs of equal neighbours and edits the delay and choice of its
 * spawn points. A run stores only the index just past its last block, so its start is the End of
 * the run before; appending, shrinking and lookup all rest on those ends rising. Change applies
 * updates to the slots that SpawnCount admits and returns the old and new values of those that
 * differ.
 */
#include "core/MapState.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace tambrix::core {

EntityBlockList::Iterator& EntityBlockList::Iterator::operator++() {
    ++m_index;
    if (m_index == (*m_runs)[m_run].End) {
        ++m_run;
    }
    return *this;
}

void EntityBlockList::Append(EntityBlock block, std::size_t count) {
    if (count == 0) {
        return;
    }
    const auto end = static_cast<std::uint32_t>(size() + count);
    if (!m_runs.empty() && m_runs.back().Block == block) {
        m_runs.back().End = end;
    } else {
        m_runs.push_back(Run{block, end});
    }
}

void EntityBlockList::resize(std::size_t count) {
    if (count >= size()) {
        Append(EntityBlock(), count - size());
        return;
    }
    // The number compared is the last run's start. With ends 3, 5, 9 and a count of 4, the run
    // starting at 5 goes and the one starting at 3 is cut to End 4.
    while (!m_runs.empty() && (m_runs.size() == 1 ? 0 : m_runs[m_runs.size() - 2].End) >= count) {
        m_runs.pop_back();
    }
    if (!m_runs.empty()) {
        m_runs.back().End = static_cast<std::uint32_t>(count);
    }
}

const EntityBlock& EntityBlockList::operator[](std::size_t index) const {
    // Finds the first run whose End lies above the index: with ends 3 and 5, index 3 is in the
    // second. `index` must be below size().
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                      [](std::size_t at, const Run& r) { return at < r.End; });
    return run->Block;
}

std::size_t MapState::SpawnCount(SpawnKind kind) const {
    const std::int32_t count = kind == WeaponKind ? WeaponSpawnCount : ItemSpawnCount;
    // A negative count becomes 0 and one larger than the table is cut to its size, so positions
    // below the result can index the table.
    return std::min(static_cast<std::size_t>(std::max(count, 0)), Table(kind).size());
}

SpawnEdit MapState::Change(SpawnKind kind, std::span<const std::uint32_t> positions,
                           std::span<const SpawnUpdate> updates) {
    SpawnEdit edit;
    edit.Kind = kind;
    const bool shared = updates.size() == 1;
    if (!shared && updates.size() != positions.size()) {
        return edit;
    }
    std::vector<SpawnSlot>& table = kind == WeaponKind ? WeaponSpawns : ItemSpawns;
    const std::size_t count = SpawnCount(kind);

    // The positions in ascending order, a repeated one in the order given; most callers give
    // them ascending already and are taken as they come.
    const bool ascending = std::adjacent_find(positions.begin(), positions.end(),
                                              std::greater_equal<>()) == positions.end();
    std::vector<std::size_t> order;
    if (!ascending) {
        order.resize(positions.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [positions](std::size_t a, std::size_t b) {
            return positions[a] < positions[b];
        });
    }
    const auto at = [&](std::size_t k) { return ascending ? k : order[k]; };

    edit.Positions.reserve(positions.size());
    edit.Before.reserve(positions.size());
    edit.After.reserve(positions.size());
    for (std::size_t k = 0; k < positions.size();) {
        const std::uint32_t position = positions[at(k)];
        std::size_t end = k + 1;
        while (end < positions.size() && positions[at(end)] == position) {
            ++end;
        }
        if (position < count) {
            SpawnSlot& slot = table[position];
            const SpawnValues before{slot.Delay, slot.Choice};
            // Positions 5, 2, 5 are visited as 2, 5, 5: both updates of 5 apply in the order
            // given, the later winning where both set a value, and one entry records the change.
            for (; k < end; ++k) {
                const SpawnUpdate& update = shared ? updates.front() : updates[at(k)];
                slot.Delay = update.Delay.value_or(slot.Delay);
                slot.Choice = update.Choice.value_or(slot.Choice);
            }
            const SpawnValues after{slot.Delay, slot.Choice};
            if (after != before) {
                edit.Positions.push_back(position);
                edit.Before.push_back(before);
                edit.After.push_back(after);
            }
        }
        k = end;
    }
    return edit;
}

void ResetMapState(MapState& state) {
    // Two default entries remain in each table while the counts are 0, so SpawnCount gives 0 and
    // Change finds no slot to edit.
    state.EntityBlocks.assign(2, EntityBlock());
    state.WeaponSpawns.assign(2, SpawnSlot());
    state.ItemSpawns.assign(2, SpawnSlot());
    state.MapText.clear();
    state.EntityBlockCount = 0;
    state.WeaponSpawnCount = 0;
    state.ItemSpawnCount = 0;
    state.MapPath.clear();
    state.MapReader.reset();
    ++state.Revision;
}

} // namespace tambrix::core
