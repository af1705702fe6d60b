/*
 * Carries a "--set" or "--set-matching" argument from its text to changed spawn points.
 * ParseSetArgument splits one argument and converts its name and entity to the code page the map
 * uses. ApplySetArguments then takes the parsed arguments in order, and PlanKind matches each
 * against the weapon and the item spawn points, adding to one plan per kind. The state is only
 * read while planning; both plans are handed to it at the end, so an error in the last argument
 * also leaves the map untouched.
 */
#include "cli/SetArgument.h"

#include "cli/TextForTerminal.h"
#include "core/NamePattern.h"
#include "core/Text.h"
#include "loadout/LoadoutImport.h"

#include <algorithm>

namespace tambrix::cli {

namespace {

using core::Quoted;

// This form serves ParseSetArgument before a SetArgument has been filled; the overload below takes
// the same two values from a filled one.
core::Error ArgumentError(bool matching, std::string_view argument, const std::string& reason) {
    return core::Error{(matching ? "--set-matching " : "--set ") + Quoted(argument) + ": " +
                       reason};
}

core::Error ArgumentError(const SetArgument& argument, const std::string& reason) {
    return ArgumentError(argument.Matching, argument.Text, reason);
}

/// Planned changes of the spawn points of one kind; made only once every argument has been
/// checked, in the order of the arguments, so that later arguments win.
struct Plan {
    // Both lists grow in step: updates[n] is for the spawn point at positions[n]. A position may
    // occur twice, as when "a=x" and "a=@5" name the same spawn point, so the order must be kept.
    std::vector<std::uint32_t> positions;
    std::vector<core::SpawnUpdate> updates;
};

/// Finds `argument`'s entity in `choices` and plans the change for every spawn point of one kind
/// that carries its name (or matches its pattern). Gives whether any spawn point of the kind
/// does.
core::Result<bool> PlanKind(const core::MapState& state, core::SpawnKind kind,
                            const std::vector<std::string>& choices, const SetArgument& argument,
                            std::optional<std::int16_t> delay, const char* kindName, Plan& plan) {
    const std::vector<core::SpawnSlot>& spawns = state.Table(kind);
    const std::size_t limit = state.SpawnCount(kind);
    std::optional<std::int16_t> choice;
    bool matched = false;
    // For a plain "--set" the pattern is built from an empty text and never consulted; names are
    // then compared byte for byte.
    const core::NamePattern pattern(argument.Matching ? argument.Name : std::string());
    for (std::size_t i = 0; i < limit; ++i) {
        if (argument.Matching ? !pattern.Matches(spawns[i].UniqueName)
                              : spawns[i].UniqueName != argument.Name) {
            continue;
        }
        matched = true;
        // The entity is looked up at the first match and reused for the rest. A kind without a
        // match never gets here, so a weapon name may be missing from the item pick list as long
        // as no item spawn point is matched.
        if (argument.HasEntity && !choice) {
            choice = argument.Entity.empty() ? std::optional<std::int16_t>(0)
                                             : loadout::FindPickListEntry(choices, argument.Entity);
            if (!choice) {
                return ArgumentError(argument, Quoted(argument.EntityText) +
                                                   " is not an entry of the " + kindName +
                                                   " pick list");
            }
        }
        plan.positions.push_back(static_cast<std::uint32_t>(i));
        // An empty delay or choice stands for "leave as it is", which is how "NAME=@5" changes the
        // delay alone.
        plan.updates.emplace_back(delay, choice);
    }
    return matched;
}

} // namespace

core::Result<SetArgument> ParseSetArgument(std::string_view text, bool matching) {
    // Splitting at the first "=" means that an entity may contain "=" but a name cannot.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        return ArgumentError(matching, text,
                             matching ? "expected PATTERN=ENTITY or PATTERN=ENTITY@DELAY"
                                      : "expected NAME=ENTITY or NAME=ENTITY@DELAY");
    }
    // Only a pattern is refused when empty. A plain "=ENTITY" goes on and addresses the spawn
    // points whose uniquename is empty.
    if (matching && equals == 0) {
        return ArgumentError(matching, text,
                             "the pattern is empty (\"*\" is the pattern of every name)");
    }
    SetArgument argument;
    // Text and Matching are filled first because the error messages below are built from them.
    argument.Text = std::string(text);
    argument.Matching = matching;
    argument.NameText = std::string(text.substr(0, equals));
    const auto name = text.substr(0, equals);
    auto entity = text.substr(equals + 1);
    // Only the part after "=" is searched, so a name may hold "@". The last "@" counts: "a=b@c@5"
    // gives the entity "b@c" and the delay 5, while "a=b@c" fails because "c" is taken as the
    // delay.
    const auto at = entity.rfind('@');
    if (at != std::string_view::npos) {
        argument.DelayText = std::string(entity.substr(at + 1));
        argument.Delay = core::ParseWholeDelay(argument.DelayText);
        if (!argument.Delay) {
            return ArgumentError(argument, "the delay " + Quoted(argument.DelayText) +
                                               " is not a whole number");
        }
        entity = entity.substr(0, at);
        // "a=@5" has no entity and keeps the choice, whereas "a=" never enters this branch, keeps
        // HasEntity true and so selects entry 0.
        argument.HasEntity = !entity.empty();
    }
    argument.EntityText = std::string(entity);
    auto nameBytes = Utf8ToCp1252(name);
    if (!nameBytes) {
        return ArgumentError(
            argument, (matching ? "the pattern cannot be used: " : "the name cannot be used: ") +
                          nameBytes.error().message);
    }
    auto entityBytes = Utf8ToCp1252(entity);
    if (!entityBytes) {
        return ArgumentError(argument, "the entity cannot be used: " + entityBytes.error().message);
    }
    argument.Name = std::move(nameBytes).value();
    argument.Entity = std::move(entityBytes).value();
    return argument;
}

core::Status ApplySetArguments(core::MapState& state, const std::vector<SetArgument>& arguments,
                               const core::PickLists& lists, std::int16_t minDelay,
                               std::int16_t maxDelay) {
    // Settings of 30 and 5 give the range 5 to 30.
    const auto lowest = std::min(minDelay, maxDelay);
    const auto highest = std::max(minDelay, maxDelay);
    Plan weaponPlan;
    Plan itemPlan;
    for (const auto& argument : arguments) {
        std::optional<std::int16_t> delay;
        if (argument.Delay) {
            // The check must come before the narrowing below: 70000 cast to 16 bits would become
            // 4464 and could pass as a valid delay.
            if (*argument.Delay < lowest || *argument.Delay > highest) {
                return ArgumentError(argument, "the delay " + argument.DelayText +
                                                   " is outside the range " +
                                                   std::to_string(lowest) + " to " +
                                                   std::to_string(highest) + " of the settings");
            }
            delay = static_cast<std::int16_t>(*argument.Delay);
        }
        // Both kinds are tried for each argument. If a name occurs in both, its entity must be in
        // both pick lists, or the whole call fails.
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
        // A match in either kind is enough; only a name found in neither is an error.
        if (!weapons.value() && !items.value()) {
            return ArgumentError(argument,
                                 (argument.Matching ? "the map has no weapon or item spawn point "
                                                      "matching "
                                                    : "the map has no weapon or item spawn point "
                                                      "named ") +
                                     Quoted(argument.NameText));
        }
    }
    // Nothing below can return an error, so both kinds are changed together or, after an earlier
    // return, not at all.
    state.Change(core::WeaponKind, weaponPlan.positions, weaponPlan.updates);
    state.Change(core::ItemKind, itemPlan.positions, itemPlan.updates);
    return core::Ok{};
}

} // namespace tambrix::cli
