/*
 * Turns "--set" texts into changes of spawn points in two phases. ParseSetArgument splits one text
 * and converts its parts to the bytes that map names and pick lists use, without looking at a map.
 * ApplySetArguments then checks each argument against the delay range and lets PlanKind match it
 * against the weapon and item tables, collecting changes in one Plan per kind. The state is
 * changed only after the loop over the arguments has ended without an error.
 */
#include "cli/SetArgument.h"

#include "cli/TextForTerminal.h"
#include "core/Text.h"
#include "loadout/LoadoutImport.h"

#include <algorithm>

namespace tambrix::cli {

namespace {

using core::Quoted;

core::Error ArgumentError(std::string_view argument, const std::string& reason) {
    return core::Error{"--set " + Quoted(argument) + ": " + reason};
}

/// Planned change to one spawn point; made only once every argument has been checked.
/// Planned changes of the spawn points of one kind; made only once every argument has been
/// checked, in the order of the arguments, so that later arguments win.
struct Plan {
    // Runs parallel to `updates`: the change at index n belongs to the position at index n, so
    // both must grow together. A position appears twice when two arguments name the same spawn
    // point.
    std::vector<std::uint32_t> positions;
    std::vector<core::SpawnUpdate> updates;
};

/// Finds `argument`'s entity in `choices` and plans the change for every spawn point of one kind
/// that carries its name. Gives whether any spawn point of the kind carries the name.
core::Result<bool> PlanKind(const core::MapState& state, core::SpawnKind kind,
                            const std::vector<std::string>& choices, const SetArgument& argument,
                            std::optional<std::int16_t> delay, const char* kindName, Plan& plan) {
    const std::vector<core::SpawnSlot>& spawns = state.Table(kind);
    const std::size_t limit = state.SpawnCount(kind);
    std::optional<std::int16_t> choice;
    bool matched = false;
    for (std::size_t i = 0; i < limit; ++i) {
        // Names are compared byte for byte, so letter case counts here, and several spawn points
        // may share a name.
        if (spawns[i].UniqueName != argument.Name) {
            continue;
        }
        matched = true;
        // The lookup waits for the first matching spawn point, so an entity missing from this
        // kind's pick list is an error only if the kind has the name. The result then serves the
        // remaining matches.
        if (argument.HasEntity && !choice) {
            choice = argument.Entity.empty() ? std::optional<std::int16_t>(0)
                                             : loadout::FindPickListEntry(choices, argument.Entity);
            if (!choice) {
                return ArgumentError(argument.Text, Quoted(argument.EntityText) +
                                                        " is not an entry of the " + kindName +
                                                        " pick list");
            }
        }
        plan.positions.push_back(static_cast<std::uint32_t>(i));
        // An empty `delay` or `choice` leaves that value of the spawn point as it is.
        plan.updates.emplace_back(delay, choice);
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
    // Searching from the end keeps an earlier "@" in the entity: "A=B@C@30" gives the entity "B@C"
    // and the delay "30". An entity that itself holds "@" therefore needs a delay after it.
    const auto at = entity.rfind('@');
    if (at != std::string_view::npos) {
        argument.DelayText = std::string(entity.substr(at + 1));
        argument.Delay = core::ParseWholeDelay(argument.DelayText);
        if (!argument.Delay) {
            return ArgumentError(text, "the delay " + Quoted(argument.DelayText) +
                                           " is not a whole number");
        }
        entity = entity.substr(0, at);
        // "A=@30" leaves the entity alone, while "A=" never gets here, keeps HasEntity true and so
        // chooses entry 0.
        argument.HasEntity = !entity.empty();
    }
    argument.EntityText = std::string(entity);
    // Converting after the split works because "=" and "@" are ASCII and never occur inside a
    // multi-byte UTF-8 character.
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
    // The limits may come in either order, and both ends are allowed: 30 and 5 accept 5 to 30.
    const auto lowest = std::min(minDelay, maxDelay);
    const auto highest = std::max(minDelay, maxDelay);
    Plan weaponPlan;
    Plan itemPlan;
    for (const auto& argument : arguments) {
        std::optional<std::int16_t> delay;
        if (argument.Delay) {
            if (*argument.Delay < lowest || *argument.Delay > highest) {
                return ArgumentError(argument.Text,
                                     "the delay " + argument.DelayText + " is outside the range " +
                                         std::to_string(lowest) + " to " + std::to_string(highest) +
                                         " of the settings");
            }
            // Narrowing loses nothing, since the check above holds the value between two 16-bit
            // limits.
            delay = static_cast<std::int16_t>(*argument.Delay);
        }
        auto weapons = PlanKind(state, core::WeaponKind, lists.WeaponChoices, argument, delay,
                                "weapon", weaponPlan);
        if (!weapons) {
            return weapons.error();
        }
        auto items =
            PlanKind(state, core::ItemKind, lists.ItemChoices, argument, delay, "item", itemPlan);
        if (!items) {
            return items.error();
        }
        // A match in one kind is enough, so this can be decided only after both tables were
        // searched.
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
