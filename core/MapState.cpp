#include "core/MapState.h"

#include <algorithm>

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
    while (!m_runs.empty() && (m_runs.size() == 1 ? 0 : m_runs[m_runs.size() - 2].End) >= count) {
        m_runs.pop_back();
    }
    if (!m_runs.empty()) {
        m_runs.back().End = static_cast<std::uint32_t>(count);
    }
}

const EntityBlock& EntityBlockList::operator[](std::size_t index) const {
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                      [](std::size_t at, const Run& r) { return at < r.End; });
    return run->Block;
}

void ResetMapState(MapState& state) {
    state.EntityBlocks.assign(2, EntityBlock());
    state.WeaponSpawns.assign(2, SpawnSlot());
    state.ItemSpawns.assign(2, SpawnSlot());
    state.MapText.clear();
    state.MapText.shrink_to_fit();
    state.EntityBlockCount = 0;
    state.WeaponSpawnCount = 0;
    state.ItemSpawnCount = 0;
    ++state.Revision;
}

} // namespace tambrix::core
