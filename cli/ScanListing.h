#pragma once

#include "core/MapState.h"

#include <string>

namespace tambrix::cli {

/// The plain listing of the spawn points, UTF-8, each line ending in LF:
///   "WeaponSpawns - <count>", then one uniquename a line (made printable by PrintableName),
///   "ItemSpawns - <count>", then the item uniquenames.
std::string ScanListingText(const core::MapState& state);

/// The spawn points as JSON, UTF-8, indented by two spaces, ending in LF:
///   {"weapons":[{"uniquename":…,"delay":…,"choice":…,"origin":[x, y, z],"editor_id":…},…],
///    "items":[…]}
/// Names are converted from Windows-1252 exactly; control characters are JSON escapes. "origin"
/// is the spawn point's position (readers::OriginOf) on one line, whole numbers written as
/// integers and others as the shortest text that reads back the same, or null without one.
/// "editor_id" is the map editor's id of the entity (SpawnSlot::EditorId), or null without one.
std::string ScanListingJson(const core::MapState& state);

} // namespace tambrix::cli
