#pragma once

#include "core/MapState.h"

#include <cstdint>
#include <span>

namespace tambrix::core {

/// The open map, and the one writer of its state. The program makes one and hands it down by
/// reference; everyone reads the state through State(), and every change of it goes through one
/// of two doors:
///
/// - Change() sets the delay and choice of spawn points (the editing groups, an import, a step
///   taken back or made again);
/// - SwapReading() puts a whole reading in place of the open one (an opening, a reload, a reload
///   taken back or made again, a close).
///
/// A reading is a MapState of its own: its spawn tables with their names and editor ids, its
/// counts, its text and blocks, and the path and reader of its file. The colouring flag belongs
/// to the run, not to a reading: it is set with SetColorize and no swap touches it.
class MapDocument {
public:
    MapDocument() = default;
    MapDocument(const MapDocument&) = delete;
    MapDocument& operator=(const MapDocument&) = delete;

    /// The open map's state. The reference stays valid for the document's life: a swap changes
    /// what it holds, never where it is.
    const MapState& State() const { return m_state; }

    /// Gives spawn points of the open reading new values, as MapState::Change does, and gives
    /// back what changed.
    SpawnEdit Change(SpawnKind kind, std::span<const std::uint32_t> positions,
                     std::span<const SpawnUpdate> updates) {
        return m_state.Change(kind, positions, updates);
    }

    /// Puts `reading` in place of the open reading, whole, and hands the one that was open back
    /// in `reading`. The colouring flag stays as it is, and the state's Revision rises above that
    /// of both readings, so that whoever let other handlers run while working on one reading can
    /// tell that another has taken its place.
    void SwapReading(MapState& reading);

    /// Closes the open map: the state becomes that of ResetMapState, the colouring kept.
    void Close();

    /// Sets the colouring flag of the run (1: show the loadout coloured).
    void SetColorize(std::int16_t flag) { m_state.ColorizeFlag = flag; }

private:
    MapState m_state;
};

} // namespace tambrix::core
