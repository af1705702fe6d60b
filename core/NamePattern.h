#pragma once

// Finding spawn points by a part of their uniquename, or by a pattern with wildcards.

#include "core/MapState.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::core {

/// A pattern for uniquenames (Windows-1252 bytes, as the map holds them), matched without regard
/// to ASCII letter case; every other byte matches only itself. A pattern with `*` (any run of
/// bytes, also none) or `?` (exactly one byte) must match the whole name; a pattern without them
/// matches any name that holds it, so the empty pattern matches every name. There is no escape:
/// `*` and `?` are always wildcards.
///
/// A match takes at most about (name length + 1) x (pattern length + 1) steps, whatever the
/// pattern: `*` never leads to a search that grows faster.
class NamePattern {
public:
    explicit NamePattern(std::string_view pattern);

    /// Whether `name` matches the pattern.
    bool Matches(std::string_view name) const;
    /// True when the pattern holds `*` or `?` and so must match whole names.
    bool HasWildcards() const { return m_wildcards; }

private:
    std::string m_lowered; ///< the pattern, its ASCII letters lowered
    bool m_wildcards = false;
};

/// The positions, ascending, of the first `count` entries of `table` whose uniquename matches.
std::vector<std::uint32_t> MatchingPositions(const NamePattern& pattern,
                                             const std::vector<SpawnSlot>& table,
                                             std::size_t count);

} // namespace tambrix::core
