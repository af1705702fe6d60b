#include "cli/ScanListing.h"

#include "cli/TextForTerminal.h"
#include "core/CodePage.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tambrix::cli {

namespace {

/// The entries that are spawn points: those below the count, never the blanks of a reset.
std::size_t SpawnCount(const std::vector<core::SpawnSlot>& spawns, std::int32_t count) {
    return std::min(static_cast<std::size_t>(std::max(count, 0)), spawns.size());
}

void AppendSection(std::string& text, const char* heading,
                   const std::vector<core::SpawnSlot>& spawns, std::int32_t count) {
    const auto shown = SpawnCount(spawns, count);
    text += heading;
    text += " - " + std::to_string(shown) + "\n";
    for (std::size_t i = 0; i < shown; ++i) {
        text += PrintableName(spawns[i].UniqueName) + "\n";
    }
}

nlohmann::ordered_json SectionJson(const std::vector<core::SpawnSlot>& spawns, std::int32_t count) {
    auto section = nlohmann::ordered_json::array();
    const auto shown = SpawnCount(spawns, count);
    for (std::size_t i = 0; i < shown; ++i) {
        nlohmann::ordered_json entry;
        entry["uniquename"] = core::Cp1252ToUtf8(spawns[i].UniqueName);
        entry["delay"] = spawns[i].Delay;
        entry["choice"] = spawns[i].Choice;
        section.push_back(std::move(entry));
    }
    return section;
}

} // namespace

std::string ScanListingText(const core::MapState& state) {
    std::string text;
    AppendSection(text, "WeaponSpawns", state.WeaponSpawns, state.WeaponSpawnCount);
    AppendSection(text, "ItemSpawns", state.ItemSpawns, state.ItemSpawnCount);
    return text;
}

std::string ScanListingJson(const core::MapState& state) {
    nlohmann::ordered_json listing;
    listing["weapons"] = SectionJson(state.WeaponSpawns, state.WeaponSpawnCount);
    listing["items"] = SectionJson(state.ItemSpawns, state.ItemSpawnCount);
    return listing.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace tambrix::cli
