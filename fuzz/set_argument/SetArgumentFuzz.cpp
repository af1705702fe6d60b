// Feeds arbitrary text to the "--set NAME=ENTITY[@DELAY]" argument of tambrix-cli: parsing, then
// applying the parsed argument to a small map. A parsed argument must put its pieces back
// together into the text given; names without control characters must print as given; applying
// either changes exactly the spawn points named, and only the values given, or, on failure,
// nothing.

#include "cli/SetArgument.h"
#include "cli/TextForTerminal.h"
#include "core/MapState.h"
#include "core/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tambrix;

constexpr std::int16_t MinDelay = -5;
constexpr std::int16_t MaxDelay = 60;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

/// True when the terminal listing shows every byte of `cp1252` as a character of its own.
bool Printable(std::string_view cp1252) {
    for (const char c : cp1252) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
            byte == 0x90 || byte == 0x9D) {
            return false;
        }
    }
    return true;
}

void CheckPieces(const cli::SetArgument& argument, std::string_view text) {
    Require(argument.Text == text, "argument text differs from the input");
    const auto equals = text.find('=');
    Require(equals != std::string_view::npos, "parsed without an equals sign");
    Require(argument.NameText == text.substr(0, equals), "name is not the text before '='");
    const auto rest = text.substr(equals + 1);
    if (argument.Delay) {
        Require(rest == argument.EntityText + "@" + argument.DelayText, "pieces do not rejoin");
        Require(argument.DelayText.find('@') == std::string::npos, "delay holds an '@'");
        Require(*argument.Delay >= -1'000'000 && *argument.Delay <= 1'000'000,
                "delay beyond its cap");
    } else {
        Require(rest == argument.EntityText, "entity is not the text after '='");
        Require(rest.find('@') == std::string_view::npos, "an '@' without a delay");
    }
    Require(argument.Name.size() <= argument.NameText.size(), "name grew in conversion");
    Require(argument.Entity.size() <= argument.EntityText.size(), "entity grew in conversion");
    if (Printable(argument.Name)) {
        Require(cli::PrintableName(argument.Name) == argument.NameText, "name prints otherwise");
    }
    if (Printable(argument.Entity)) {
        Require(cli::PrintableName(argument.Entity) == argument.EntityText,
                "entity prints otherwise");
    }
}

std::int16_t PositionIn(const std::vector<std::string>& list, const std::string& entry) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == entry) {
            return static_cast<std::int16_t>(i);
        }
    }
    return -1;
}

void CheckApply(const cli::SetArgument& argument) {
    core::MapState state;
    core::ResetMapState(state);
    state.WeaponSpawns = {{1, 0, "other"}, {1, 0, argument.Name}};
    state.WeaponSpawnCount = 2;
    state.ItemSpawns = {{1, 0, argument.Name}, {1, 0, "past the count"}};
    state.ItemSpawnCount = 1;
    core::PickLists lists;
    lists.WeaponChoices = {"None", argument.Entity};
    lists.ItemChoices = {"None", "x", argument.Entity};
    const auto beforeWeapons = state.WeaponSpawns;
    const auto beforeItems = state.ItemSpawns;

    const auto status = cli::ApplySetArguments(state, {argument}, lists, MinDelay, MaxDelay);
    const bool inRange =
        !argument.Delay || (*argument.Delay >= MinDelay && *argument.Delay <= MaxDelay);
    Require(status.ok() == inRange, "range check differs from the delay given");
    if (!status) {
        Require(state.WeaponSpawns == beforeWeapons && state.ItemSpawns == beforeItems,
                "a refused argument changed the map");
        return;
    }
    // A delay given replaces the delay, an entity given replaces the choice (an empty one
    // chooses nothing); what the argument leaves out stays as it was.
    const auto expected = [&](core::SpawnSlot slot, const std::vector<std::string>& choices) {
        if (argument.Delay) {
            slot.Delay = static_cast<std::int16_t>(*argument.Delay);
        }
        if (argument.HasEntity) {
            slot.Choice =
                argument.Entity.empty() ? std::int16_t{0} : PositionIn(choices, argument.Entity);
        }
        return slot;
    };
    Require(state.WeaponSpawns[1] == expected(beforeWeapons[1], lists.WeaponChoices),
            "named weapon spawn point not set");
    Require(state.ItemSpawns[0] == expected(beforeItems[0], lists.ItemChoices),
            "named item spawn point not set");
    if (argument.Name != "other") {
        Require(state.WeaponSpawns[0] == beforeWeapons[0], "another spawn point changed");
    }
    Require(state.ItemSpawns[1] == beforeItems[1], "a spawn point past the count changed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = cli::ParseSetArgument(text);
    if (!parsed) {
        Require(!parsed.error().message.empty(), "failure without a message");
        return 0;
    }
    CheckPieces(parsed.value(), text);
    CheckApply(parsed.value());
    return 0;
}
