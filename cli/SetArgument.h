#pragma once

#include "core/MapState.h"
#include "core/Result.h"
#include "core/SettingsStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::cli {

/// One "--set NAME=ENTITY", "--set NAME=@DELAY" or "--set NAME=ENTITY@DELAY" of the command line,
/// or a "--set-matching" of the same forms, whose NAME is a pattern (core::NamePattern).
struct SetArgument {
    std::string Text;       ///< the argument as given (UTF-8), for messages
    std::string NameText;   ///< NAME as given (UTF-8), for messages
    std::string EntityText; ///< ENTITY as given (UTF-8), for messages
    std::string Name;       ///< uniquename or pattern to match, as Windows-1252 bytes
    bool Matching = false;  ///< true for "--set-matching": Name is a pattern
    bool HasEntity = true;  ///< false for NAME=@DELAY, which leaves the entity as it is
    std::string Entity;     ///< pick-list entry to choose, as Windows-1252 bytes
    /// The delay, when one was given; nothing leaves the delay as it is. A number too large for
    /// any delay is held as +-1,000,000 so that the range check refuses it.
    std::optional<std::int32_t> Delay;
    std::string DelayText; ///< the delay as given, for messages

    bool operator==(const SetArgument&) const = default;
};

/// Splits "NAME=ENTITY[@DELAY]": NAME runs up to the first "=", DELAY follows the last "@" (a
/// whole number: an optional sign, decimal digits, optionally a point and zeros), ENTITY is what
/// lies between; "NAME=@DELAY" gives no entity. NAME and ENTITY may be empty and are converted
/// from UTF-8 to Windows-1252. Fails with one sentence naming the argument when "=" is missing,
/// the delay is not a whole number, or a text is not valid UTF-8 or has a character
/// Windows-1252 cannot hold. With `matching` (for "--set-matching") NAME is a pattern, which must
/// not be empty ("*" is the pattern of every name); messages then name that option.
core::Result<SetArgument> ParseSetArgument(std::string_view text, bool matching = false);

/// Gives every spawn point named by an argument (weapon and item spawn points alike, below their
/// counts; for "--set-matching" every one whose uniquename matches its pattern) what the argument
/// gives: its entity, found in the pick list of the spawn point's kind
/// as a loadout import finds it (byte for byte, else without regard to ASCII letter case; an
/// empty ENTITY is the first entry, none), and its delay; what an argument does not give stays
/// as it is. Later arguments win. A delay must lie between `minDelay` and `maxDelay` (in either
/// order). Fails, changing nothing, when a name or pattern matches no spawn point, the entity is
/// missing from the pick list of a kind whose spawn points the name matches, or a delay is outside
/// the range.
core::Status ApplySetArguments(core::MapState& state, const std::vector<SetArgument>& arguments,
                               const core::PickLists& lists, std::int16_t minDelay,
                               std::int16_t maxDelay);

} // namespace tambrix::cli
