#include "core/NamePattern.h"

#include "core/Text.h"

#include <algorithm>

namespace tambrix::core {

namespace {

/// Whether the whole of `name` matches `pattern` (lowered), `*` and `?` as wildcards.
///
/// Greedy, remembering only the last `*` passed: when the bytes after it stop matching, that star
/// takes one byte more and the match goes on from there. A star further left never needs to take
/// more, since the last one can take whatever it would have, so no other choice is kept.
bool MatchesWhole(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos; ///< the position in `pattern` after the last `*`
    std::size_t resume = 0;                    ///< where in `name` that star's run ends
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == Lowered(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star;
            n = ++resume;
        } else {
            return false;
        }
    }
    // What is left of the pattern must be stars only.
    return std::all_of(pattern.begin() + static_cast<std::ptrdiff_t>(p), pattern.end(),
                       [](char c) { return c == '*'; });
}

} // namespace

NamePattern::NamePattern(std::string_view pattern)
    : m_lowered(Lowered(pattern)),
      m_wildcards(pattern.find_first_of("*?") != std::string_view::npos) {}

bool NamePattern::Matches(std::string_view name) const {
    if (m_wildcards) {
        return MatchesWhole(m_lowered, name);
    }
    if (m_lowered.size() > name.size()) {
        return false;
    }
    const auto found = std::search(name.begin(), name.end(), m_lowered.begin(), m_lowered.end(),
                                   [](char a, char b) { return Lowered(a) == b; });
    return found != name.end() || m_lowered.empty();
}

std::vector<std::uint32_t> MatchingPositions(const NamePattern& pattern,
                                             const std::vector<SpawnSlot>& table,
                                             std::size_t count) {
    std::vector<std::uint32_t> positions;
    const std::size_t limit = std::min(count, table.size());
    for (std::size_t i = 0; i < limit; ++i) {
        if (pattern.Matches(table[i].UniqueName)) {
            positions.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return positions;
}

} // namespace tambrix::core
