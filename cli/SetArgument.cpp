#include "cli/SetArgument.h"

#include "cli/TextForTerminal.h"
#include "core/Text.h"

#include <algorithm>

namespace tambrix::cli {

namespace {

using core::Quoted;

constexpr std::int32_t DelayBeyondRange = 1'000'000;

/// An optional sign and at least one decimal digit, nothing else.
std::optional<std::int32_t> ParseDelay(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = std::min(value * 10 + (text[i] - '0'), DelayBeyondRange);
    }
    return negative ? -value : value;
}

core::Error ArgumentError(std::string_view argument, const std::string& reason) {
    return core::Error{"--set " + Quoted(argument) + ": " + reason};
}

/// Planned changes of the spawn points of one kind; made only once every argument has been
/// checked, in the order of the arguments, so that later arguments win.
struct Plan {
    std::vector<std::uint32_t> positions;
    std::vector<core::SpawnUpdate> updates;
};

/// Finds `argument`'s entity in `choices` and plans the change for every spawn point of one kind
/// that carries its name. Gives whether any spawn point of the kind carries the name.
core::Result<bool> PlanKind(const std::vector<core::SpawnSlot>& spawns, std::int32_t count,
                            const std::vector<std::string>& choices, const SetArgument& argument,
                            std::int16_t delay, const char* kindName, Plan& plan) {
    const auto limit = std::min(static_cast<std::size_t>(std::max(count, 0)), spawns.size());
    std::optional<std::int16_t> choice;
    bool matched = false;
    for (std::size_t i = 0; i < limit; ++i) {
        if (spawns[i].UniqueName != argument.Name) {
            continue;
        }
        matched = true;
        if (!choice) {
            const auto found = std::find(choices.begin(), choices.end(), argument.Entity);
            const auto position = found - choices.begin();
            if (found == choices.end() || position > INT16_MAX) {
                return ArgumentError(argument.Text, Quoted(argument.EntityText) +
                                                        " is not an entry of the " + kindName +
                                                        " pick list");
            }
            choice = static_cast<std::int16_t>(position);
        }
        plan.positions.push_back(static_cast<std::uint32_t>(i));
        plan.updates.emplace_back(delay, *choice);
    }
    return matched;
}

} // namespace

core::Result<SetArgument> ParseSetArgument(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        return ArgumentError(text, "expected NAME=ENTITY or NAME=ENTITY@DELAY");
    }
    SetArgument argument;
    argument.Text = std::string(text);
    argument.NameText = std::string(text.substr(0, equals));
    const auto name = text.substr(0, equals);
    auto entity = text.substr(equals + 1);
    const auto at = entity.rfind('@');
    if (at != std::string_view::npos) {
        argument.DelayText = std::string(entity.substr(at + 1));
        argument.Delay = ParseDelay(argument.DelayText);
        if (!argument.Delay) {
            return ArgumentError(text, "the delay " + Quoted(argument.DelayText) +
                                           " is not a whole number");
        }
        entity = entity.substr(0, at);
    }
    argument.EntityText = std::string(entity);
    auto nameBytes = Utf8ToCp1252(name);
    if (!nameBytes) {
        return ArgumentError(text, "the name cannot be used: " + nameBytes.error().message);
    }
    auto entityBytes = Utf8ToCp1252(entity);
    if (!entityBytes) {
        return ArgumentError(text, "the entity cannot be used: " + entityBytes.error().message);
    }
    argument.Name = std::move(nameBytes).value();
    argument.Entity = std::move(entityBytes).value();
    return argument;
}

core::Status ApplySetArguments(core::MapState& state, const std::vector<SetArgument>& arguments,
                               const core::PickLists& lists, std::int16_t minDelay,
                               std::int16_t maxDelay) {
    const auto lowest = std::min(minDelay, maxDelay);
    const auto highest = std::max(minDelay, maxDelay);
    Plan weaponPlan;
    Plan itemPlan;
    for (const auto& argument : arguments) {
        const std::int32_t delay = argument.Delay.value_or(minDelay);
        if (delay < lowest || delay > highest) {
            return ArgumentError(argument.Text, "the delay " + argument.DelayText +
                                                    " is outside the range " +
                                                    std::to_string(lowest) + " to " +
                                                    std::to_string(highest) + " of the settings");
        }
        const auto delay16 = static_cast<std::int16_t>(delay);
        auto weapons = PlanKind(state.WeaponSpawns, state.WeaponSpawnCount, lists.WeaponChoices,
                                argument, delay16, "weapon", weaponPlan);
        if (!weapons) {
            return weapons.error();
        }
        auto items = PlanKind(state.ItemSpawns, state.ItemSpawnCount, lists.ItemChoices, argument,
                              delay16, "item", itemPlan);
        if (!items) {
            return items.error();
        }
        if (!weapons.value() && !items.value()) {
            return ArgumentError(argument.Text, "the map has no weapon or item spawn point named " +
                                                    Quoted(argument.NameText));
        }
    }
    state.Change(core::WeaponKind, weaponPlan.positions, weaponPlan.updates);
    state.Change(core::ItemKind, itemPlan.positions, itemPlan.updates);
    return core::Ok{};
}

} // namespace tambrix::cli
