/*
 * Exchanges the open map's state for another reading while carrying the colouring flag across.
 */
#include "core/MapDocument.h"

#include <algorithm>
#include <utility>

namespace tambrix::core {

void MapDocument::SwapReading(MapState& reading) {
    const std::int16_t colorize = m_state.ColorizeFlag;
    // Open at 7, incoming at 3: the result is 8.
    const std::uint64_t revision = std::max(m_state.Revision, reading.Revision) + 1;
    std::swap(m_state, reading);
    m_state.ColorizeFlag = colorize;
    m_state.Revision = revision;
}

void MapDocument::Close() {
    MapState closed;
    ResetMapState(closed);
    SwapReading(closed);
}

} // namespace tambrix::core
