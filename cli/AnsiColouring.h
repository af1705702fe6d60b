#pragma once

#include <string>
#include <string_view>

namespace tambrix::cli {

/// The loadout text coloured for a terminal, followed by `ending`: before each character whose
/// colour differs from the one before it, "ESC[38;2;R;G;Bm" with the colour the loadout's colour
/// runs give it over a green base; after the text "ESC[0m". Removing the escapes gives back the
/// text and `ending` byte for byte. Never fails.
std::string ColourForTerminal(std::string_view loadoutText, std::string_view ending);

} // namespace tambrix::cli
