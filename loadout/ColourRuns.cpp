#include "loadout/ColourRuns.h"

#include "core/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace tambrix::loadout {
namespace {

using core::Lowered;

/// Length of the header line "//Created using Tambrix Beta" that every loadout text begins with.
constexpr std::size_t HeaderLength = 28;

/// The places of one character in a text, in order, in either letter case: two memchr scans,
/// one per case, merged. This finds keywords in any letter case without a lowered copy.
class AnchorScan {
public:
    AnchorScan(std::string_view text, char anchor, std::size_t from)
        : m_begin(text.data()), m_end(text.data() + text.size()), m_lower(Lowered(anchor)),
          m_upper(static_cast<char>(m_lower - 'a' + 'A')),
          m_hasUpper(m_lower >= 'a' && m_lower <= 'z') {
        m_nextLower = Find(m_lower, m_begin + std::min(from, text.size()));
        m_nextUpper = m_hasUpper ? Find(m_upper, m_begin + std::min(from, text.size())) : m_end;
    }

    /// The next place, or the end of the text when there is none.
    const char* Next() {
        const char* found = nullptr;
        if (m_nextLower <= m_nextUpper) {
            found = m_nextLower;
            if (found != m_end) {
                m_nextLower = Find(m_lower, found + 1);
            }
        } else {
            found = m_nextUpper;
            m_nextUpper = Find(m_upper, found + 1);
        }
        return found;
    }

    const char* end() const { return m_end; }

private:
    const char* Find(char wanted, const char* from) const {
        if (from >= m_end) {
            return m_end;
        }
        const void* hit = std::memchr(from, wanted, static_cast<std::size_t>(m_end - from));
        return hit == nullptr ? m_end : static_cast<const char*>(hit);
    }

    const char* m_begin;
    const char* m_end;
    char m_lower;
    char m_upper;
    bool m_hasUpper;
    const char* m_nextLower = nullptr;
    const char* m_nextUpper = nullptr;
};

/// Whether `text` at `start` holds `word` (lower case) in any letter case.
bool WordAt(const char* start, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Lowered(start[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

/// Runs are kept to what a 32-bit offset can name; the loadout texts are far shorter.
class RunList {
public:
    explicit RunList(std::size_t textLength)
        : m_limit(std::min<std::size_t>(textLength, static_cast<std::size_t>(INT32_MAX))) {
        // A loadout text has about one run per 24 characters; room for a few more saves copying.
        m_runs.reserve(m_limit / 20 + 16);
    }

    void Add(std::size_t start, std::size_t length, std::uint32_t colour) {
        if (start >= m_limit || length == 0) {
            return;
        }
        length = std::min(length, m_limit - start);
        m_runs.push_back(
            {static_cast<std::int32_t>(start), static_cast<std::int32_t>(length), colour});
    }

    std::vector<ColourRun> Take() { return std::move(m_runs); }

private:
    std::size_t m_limit;
    std::vector<ColourRun> m_runs;
};

/// The places of `word` (lower case) in `text` in any letter case, in order, overlapping ones
/// included, each given to `found`; stops after the first when `onlyFirst`. The search looks for
/// the word's character at `anchor`, one that is rare in loadout texts, and compares the rest in
/// place.
template <class Found>
void EachPlaceOf(std::string_view text, std::string_view word, std::size_t anchor, bool onlyFirst,
                 Found found) {
    if (text.size() < word.size()) {
        return;
    }
    const char* const begin = text.data();
    const char* const last = begin + (text.size() - word.size()); // the last place a word may start
    AnchorScan scan(text, word[anchor], anchor);
    for (const char* at = scan.Next(); at != scan.end(); at = scan.Next()) {
        const char* const start = at - anchor;
        if (start > last) {
            return;
        }
        if (WordAt(start, word)) {
            found(static_cast<std::size_t>(start - begin));
            if (onlyFirst) {
                return;
            }
        }
    }
}

void First(RunList& runs, std::string_view text, std::string_view word, std::size_t anchor) {
    EachPlaceOf(text, word, anchor, true, [&](std::size_t at) { runs.Add(at, word.size(), Blue); });
}

void Every(RunList& runs, std::string_view text, std::string_view word, std::size_t anchor) {
    EachPlaceOf(text, word, anchor, false,
                [&](std::size_t at) { runs.Add(at, word.size(), Blue); });
}

/// Every '{' or '}' by memchr, which is much faster than a general search for one character.
void EveryByte(RunList& runs, std::string_view text, char wanted) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; at < end;) {
        const void* hit = std::memchr(at, wanted, static_cast<std::size_t>(end - at));
        if (hit == nullptr) {
            break;
        }
        const char* found = static_cast<const char*>(hit);
        runs.Add(static_cast<std::size_t>(found - begin), 1, Black);
        at = found + 1;
    }
}

/// Double quotes pair up in order: first with second, third with fourth. A last quote without
/// a partner is left as it is.
void QuotedTexts(RunList& runs, std::string_view text) {
    for (auto open = text.find('"'); open != std::string_view::npos;) {
        const auto close = text.find('"', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        runs.Add(open, close - open + 1, DarkRed);
        open = text.find('"', close + 1);
    }
}

} // namespace

std::vector<ColourRun> LoadoutColourRuns(std::string_view text) {
    RunList runs(text.size());
    runs.Add(0, HeaderLength, Grey);
    First(runs, text, "maploadouts", 8);     // 'u'
    First(runs, text, "weaponloadouts", 11); // 'u'
    First(runs, text, "itemloadouts", 9);    // 'u'

    Every(runs, text, "delay", 4);    // 'y'
    Every(runs, text, "entities", 7); // 's'
    EveryByte(runs, text, '{');
    EveryByte(runs, text, '}');
    QuotedTexts(runs, text);
    return runs.Take();
}

std::vector<std::uint32_t> CharacterColours(std::string_view text) {
    std::vector<std::uint32_t> colours(text.size(), Green);
    for (const ColourRun& run : LoadoutColourRuns(text)) {
        const auto start = colours.begin() + run.Start;
        std::fill(start, start + run.Length, run.Colour);
    }
    return colours;
}

void ColorizeLoadout(RichTextBox& box) {
    const std::string& text = box.Text();
    for (const ColourRun& run : LoadoutColourRuns(text)) {
        box.SetSelStart(run.Start);
        box.SetSelLength(run.Length);
        box.SetSelColor(run.Colour);
    }
    box.SetSelStart(0);
}

} // namespace tambrix::loadout
