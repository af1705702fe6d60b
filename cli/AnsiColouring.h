#pragma once

#include "core/MapState.h"
#include "core/Result.h"
#include "core/SettingsStore.h"
#include "loadout/LoadoutWriter.h"

#include <string>
#include <string_view>

namespace tambrix::cli {

/// The loadout text coloured for a terminal, followed by `ending`: before each character whose
/// colour differs from the one before it, "ESC[38;2;R;G;Bm" with the colour the loadout's colour
/// runs give it over a green base, or "ESC[39m" (the terminal's own foreground) for the braces'
/// black, which a dark terminal would not show; after the text "ESC[0m". Removing the escapes
/// gives back the text and `ending` byte for byte. Never fails.
std::string ColourForTerminal(std::string_view loadoutText, std::string_view ending);

/// The loadout of `state` as a terminal shows it, followed by `ending`: every uniquename and
/// pick-list entry as PrintableName gives it (UTF-8, control bytes as "\xNN", as the scan listing
/// shows names), so that no byte of a map or of the settings can steer the terminal or reach it
/// as invalid UTF-8; the whole text then coloured by ColourForTerminal. Names shown that way can
/// be four times as long as the map's bytes: an error, as LoadoutTextLength gives it, when the
/// shown text would pass `limit`.
core::Result<std::string> LoadoutForTerminal(const core::MapState& state,
                                             const core::PickLists& lists, std::string_view ending,
                                             std::uint64_t limit = loadout::MaxLoadoutLength);

} // namespace tambrix::cli
