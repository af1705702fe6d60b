#pragma once

#include "core/MapState.h"

#include <cstddef>

namespace tambrix::readers {

/// Cuts the text of a reading down to the blocks of its spawn points: MapText becomes those
/// blocks one after the other (a run of equal blocks once), and EntityBlocks their runs in the
/// same order, so that everything read from the spawn points' blocks (their positions, their
/// kinds, in order) reads the same as before, while the rest of the map (its world, its other
/// entities) is let go. The tables keep every entry and let go of their spare room; the counts,
/// path and reader are not touched.
void KeepSpawnText(core::MapState& state);

/// The bytes a reading takes in memory: its tables with their names, its text and its blocks.
std::size_t ReadingBytes(const core::MapState& state);

} // namespace tambrix::readers
