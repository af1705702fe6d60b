#include "cli/ScanListing.h"

#include "cli/TextForTerminal.h"
#include "core/CodePage.h"
#include "readers/Origins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

namespace tambrix::cli {

namespace {

void AppendSection(std::string& text, const char* heading, const core::MapState& state,
                   core::SpawnKind kind) {
    const std::vector<core::SpawnSlot>& spawns = state.Table(kind);
    const auto shown = state.SpawnCount(kind);
    text += heading;
    text += " - " + std::to_string(shown) + "\n";
    for (std::size_t i = 0; i < shown; ++i) {
        text += PrintableName(spawns[i].UniqueName) + "\n";
    }
}

/// The key of the position, as the dump writes it, and the text that holds its place there until
/// the numbers are written in (the dump would write them its own way).
constexpr std::string_view OriginKeyText = "\"origin\": \"";
constexpr char OriginMark = '#';

/// A coordinate as JSON, the same on every system: whole values as integers, others as the
/// shortest text that reads back as the same value.
std::string NumberText(double value) {
    value += 0.0; // -0 is written as 0
    char text[400];
    const auto format =
        std::trunc(value) == value ? std::chars_format::fixed : std::chars_format::general;
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, format);
    return error == std::errc() ? std::string(text, end) : std::string("null");
}

std::string OriginText(const std::optional<readers::Point3>& origin) {
    if (!origin) {
        return "null";
    }
    return "[" + NumberText(origin->X) + ", " + NumberText(origin->Y) + ", " +
           NumberText(origin->Z) + "]";
}

nlohmann::ordered_json SectionJson(const core::MapState& state, core::SpawnKind kind,
                                   const std::vector<std::optional<readers::Point3>>& origins,
                                   std::vector<std::string>& originTexts) {
    auto section = nlohmann::ordered_json::array();
    const std::vector<core::SpawnSlot>& spawns = state.Table(kind);
    const auto shown = state.SpawnCount(kind);
    for (std::size_t i = 0; i < shown; ++i) {
        nlohmann::ordered_json entry;
        entry["uniquename"] = core::Cp1252ToUtf8(spawns[i].UniqueName);
        entry["delay"] = spawns[i].Delay;
        entry["choice"] = spawns[i].Choice;
        entry["origin"] = std::string(1, OriginMark);
        originTexts.push_back(OriginText(i < origins.size() ? origins[i] : std::nullopt));
        if (spawns[i].EditorId) {
            entry["editor_id"] = *spawns[i].EditorId;
        } else {
            entry["editor_id"] = nullptr;
        }
        section.push_back(std::move(entry));
    }
    return section;
}

/// Puts the positions in place of their marks, in order. A name can never hold the key text
/// itself: its quotes are escaped.
std::string WithOrigins(const std::string& dump, const std::vector<std::string>& originTexts) {
    std::string text;
    text.reserve(dump.size() + originTexts.size() * 16);
    std::size_t from = 0;
    for (const std::string& origin : originTexts) {
        const std::size_t key = dump.find(OriginKeyText, from);
        if (key == std::string::npos) {
            break;
        }
        const std::size_t value = key + OriginKeyText.size() - 1; // the opening quote
        text.append(dump, from, value - from);
        text += origin;
        from = value + 3; // the quote, the mark and the closing quote
    }
    text.append(dump, from, std::string::npos);
    return text;
}

} // namespace

std::string ScanListingText(const core::MapState& state) {
    std::string text;
    AppendSection(text, "WeaponSpawns", state, core::WeaponKind);
    AppendSection(text, "ItemSpawns", state, core::ItemKind);
    return text;
}

std::string ScanListingJson(const core::MapState& state) {
    const readers::SpawnPositions positions = readers::SpawnPositionsOf(state);
    std::vector<std::string> originTexts;
    nlohmann::ordered_json listing;
    listing["weapons"] = SectionJson(state, core::WeaponKind, positions.Weapons, originTexts);
    listing["items"] = SectionJson(state, core::ItemKind, positions.Items, originTexts);
    return WithOrigins(
               listing.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
               originTexts) +
           "\n";
}

} // namespace tambrix::cli
